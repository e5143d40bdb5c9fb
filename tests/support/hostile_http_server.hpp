#pragma once
// Test support: an HTTP server that misbehaves on purpose, for clients that must survive one.
// It speaks just enough HTTP to be believed (reads the request head, writes a status line and
// headers) and then does what its Behaviour says, until the client hangs up or the server is
// destroyed. Each connection gets a thread of its own; writes give up once the peer is gone.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HostileHttpServer {
public:
    enum class Behaviour {
        announcedGiant,  // Content-Length: 2 GiB, then bytes for as long as the client reads
        endlessBody,     // no length, Connection: close, bytes forever
        endlessChunked,  // Transfer-Encoding: chunked, chunks forever
        gzipBomb,        // Content-Encoding: gzip, a small stream that inflates to 4 GiB
        giantPicture,    // a real PNG of 16384 x 16384 pixels (about 800 KB on the wire)
        neverAnswers,    // reads the request, then says nothing
    };

    explicit HostileHttpServer(Behaviour behaviour) : behaviour_(behaviour) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~HostileHttpServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (const int fd : peers_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& thread : connections_) thread.join();
        ::close(listener_);
    }

    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    /// Bytes written to clients so far, over every connection.
    std::uint64_t bytesSent() const { return sent_.load(); }

    /// A PNG of width x height black pixels, compressed row by row (nothing that size is held).
    static std::vector<std::uint8_t> blackPng(std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        std::vector<std::uint8_t> header;
        putBigEndian(header, width);
        putBigEndian(header, height);
        header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
        putChunk(png, "IHDR", header);
        z_stream stream{};
        // Run-length matching: as small as the best compression for rows of zeros, many times faster.
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE);
        std::vector<std::uint8_t> row(1 + static_cast<std::size_t>(width) * 3, 0);
        std::vector<std::uint8_t> compressed;
        std::vector<std::uint8_t> buffer(1 << 16);
        for (std::uint32_t y = 0; y <= height; ++y) {
            const bool last = y == height;
            stream.next_in = last ? nullptr : row.data();
            stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
            do {
                stream.next_out = buffer.data();
                stream.avail_out = static_cast<uInt>(buffer.size());
                deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                compressed.insert(compressed.end(), buffer.data(),
                                  buffer.data() + (buffer.size() - stream.avail_out));
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
        putChunk(png, "IDAT", compressed);
        putChunk(png, "IEND", {});
        return png;
    }

private:
    static void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    static void putChunk(std::vector<std::uint8_t>& out, const char* type,
                         const std::vector<std::uint8_t>& data) {
        putBigEndian(out, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
        putBigEndian(out, static_cast<std::uint32_t>(crc));
    }

    void acceptLoop() {
        while (!stopping_) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            peers_.push_back(fd);
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    bool readHead(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    bool send(int fd, const void* data, std::size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0 && !stopping_) {
            const ssize_t put = ::send(fd, bytes, size, MSG_NOSIGNAL);
            if (put <= 0) return false;
            sent_ += static_cast<std::uint64_t>(put);
            bytes += put;
            size -= static_cast<std::size_t>(put);
        }
        return size == 0;
    }

    bool send(int fd, const std::string& text) { return send(fd, text.data(), text.size()); }

    void serve(int fd) {
        if (!readHead(fd)) return;
        const std::vector<char> zeros(64 * 1024, 'z');
        switch (behaviour_) {
            case Behaviour::announcedGiant:
                if (!send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n")) return;
                while (send(fd, zeros.data(), zeros.size())) {
                }
                return;
            case Behaviour::endlessBody:
                if (!send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
                while (send(fd, zeros.data(), zeros.size())) {
                }
                return;
            case Behaviour::endlessChunked: {
                if (!send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
                const std::string size = "10000\r\n";  // 64 KiB in hexadecimal
                while (send(fd, size) && send(fd, zeros.data(), zeros.size()) && send(fd, "\r\n")) {
                }
                return;
            }
            case Behaviour::gzipBomb:
                serveGzipBomb(fd);
                return;
            case Behaviour::giantPicture: {
                const auto png = blackPng(16384, 16384);
                if (!send(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                  std::to_string(png.size()) + "\r\n\r\n"))
                    return;
                send(fd, png.data(), png.size());
                return;
            }
            case Behaviour::neverAnswers: {
                pollfd waiting{fd, POLLIN, 0};
                while (!stopping_ && ::poll(&waiting, 1, 50) >= 0) {
                    if ((waiting.revents & (POLLHUP | POLLERR)) != 0) return;
                    if ((waiting.revents & POLLIN) != 0) {
                        char byte;
                        if (::recv(fd, &byte, 1, 0) <= 0) return;
                    }
                }
                return;
            }
        }
    }

    // 4 GiB of zeros deflated on the fly: about 4 MB on the wire, never held whole.
    void serveGzipBomb(int fd) {
        if (!send(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n")) return;
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        std::vector<std::uint8_t> zeros(1 << 20, 0);
        std::vector<std::uint8_t> out(1 << 16);
        for (int mebibyte = 0; mebibyte <= 4096 && !stopping_; ++mebibyte) {
            const bool last = mebibyte == 4096;
            stream.next_in = last ? nullptr : zeros.data();
            stream.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
            do {
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                if (!send(fd, out.data(), out.size() - stream.avail_out)) {
                    deflateEnd(&stream);
                    return;
                }
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
    }

    Behaviour behaviour_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> peers_;
    std::vector<std::thread> connections_;
};

}  // namespace testsupport
