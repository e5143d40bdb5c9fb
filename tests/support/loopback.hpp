#pragma once
// Test support: loopback ports. A port the system has just handed out and taken back has nothing
// listening on it, so a connection to it is refused at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

/// A loopback port that was free a moment ago (0 when the system gave none).
inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

/// A loopback URL with nothing listening on it, without a trailing slash: connections are
/// refused (response code -1).
inline std::string refusedUrl() {
    return "http://127.0.0.1:" + std::to_string(freeLoopbackPort());
}

}  // namespace testsupport
