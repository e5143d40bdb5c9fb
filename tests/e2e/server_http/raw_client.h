#pragma once
// A client of raw bytes over loopback: what an ordinary HTTP client would never send (broken framing,
// pipelined requests, endless headers), and the answers read back one by one.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace http_test {

struct RawResponse {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class RawConnection {
public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool send(std::string_view bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    /// The next whole answer (framed by its Content-Length), or nullopt when the connection closes or
    /// nothing whole arrives within the limit.
    std::optional<RawResponse> next(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            if (auto answer = take()) return answer;
            if (!receive(end)) return std::nullopt;
        }
    }

    /// Whether the server closes the connection within the limit (whatever it still sends is read).
    bool closesWithin(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (receive(end)) {
        }
        return closed_;
    }

private:
    // Reads what arrives before the deadline; false at the deadline or when the connection is closed.
    bool receive(std::chrono::steady_clock::time_point end) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (closed_ || left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffered_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    std::optional<RawResponse> take() {
        const auto headEnd = buffered_.find("\r\n\r\n");
        if (headEnd == std::string::npos || buffered_.rfind("HTTP/1.", 0) != 0) return std::nullopt;
        RawResponse answer;
        answer.status = std::atoi(buffered_.c_str() + 9);
        for (std::size_t at = buffered_.find("\r\n"); at < headEnd;) {
            const std::size_t lineEnd = buffered_.find("\r\n", at + 2);
            const std::string line = buffered_.substr(at + 2, lineEnd - at - 2);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            at = lineEnd;
        }
        const auto length = answer.headers.count("content-length")
                                ? std::strtoull(answer.headers["content-length"].c_str(), nullptr, 10)
                                : 0;
        if (buffered_.size() < headEnd + 4 + length) return std::nullopt;
        answer.body = buffered_.substr(headEnd + 4, length);
        buffered_.erase(0, headEnd + 4 + length);
        return answer;
    }

    int fd_ = -1;
    bool closed_ = false;
    std::string buffered_;
};

}  // namespace http_test
