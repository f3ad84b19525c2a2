/*
 * Runs a loopback HTTP server on its own thread that accepts connections one at a time. It splits
 * each byte stream into requests by the end of the head and Content-Length, records each request
 * with its connection number under the mutex, and sends back what the responder returns. An
 * eventfd written by the destructor ends every wait, in Serve and inside a connection alike, so
 * the thread can be joined.
 */
#include "support/RawHttpServer.h"

#include "platform/StopWait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace support {
namespace {

std::string Lower(std::string_view text) {
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

size_t ContentLength(const std::string& head) {
    const size_t at = Lower(head).find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    // 17 is the length of "\r\ncontent-length:". strtoul skips the spaces after the colon and
    // gives 0 when it reads no number. A header always follows a line break, because the request
    // line comes first.
    return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

bool KeepsConnection(const std::string& answer) {
    // Only the head counts, and the value must be exactly keep-alive, on a middle line or the last
    // one.
    const std::string head = Lower(answer.substr(0, answer.find("\r\n\r\n")));
    return head.find("\r\nconnection: keep-alive\r\n") != std::string::npos ||
           head.ends_with("\r\nconnection: keep-alive");
}

}  // namespace

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    // Port 0, left from the zeroed address, lets the kernel pick a free port, which getsockname
    // then reads back.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("test server cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer() {
    const uint64_t one = 1;
    // The eventfd turns readable and ends the wait in Serve or in a connection; the write's result
    // is not needed.
    [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
    thread_.join();
    close(listenFd_);
    close(stopFd_);
}

std::string RawHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> RawHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<int> RawHttpServer::requestConnections() const {
    std::lock_guard lock(mutex_);
    return requestConnections_;
}

std::string RawHttpServer::Answer(const std::string& status, const std::string& body,
                                  const std::string& extraHeaders) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::string RawHttpServer::KeptAnswer(const std::string& status, const std::string& body,
                                      const std::string& extraHeaders) {
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: keep-alive\r\n" + extraHeaders + "\r\n" + body;
}

void RawHttpServer::Serve() {
    int connections = 0;
    while (platform::WaitReadableOrStop(listenFd_, stopFd_) == platform::WaitEnd::Readable) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // Connections are numbered from 1 in the order they are accepted; a failed accept
            // takes no number.
            ServeConnection(fd, ++connections);
            close(fd);
        }
    }
}

void RawHttpServer::ServeConnection(int fd, int number) {
    std::string received;
    char buffer[8192];
    for (bool first = true, more = true; more; first = false) {
        size_t headEnd = received.find("\r\n\r\n");
        size_t end = std::string::npos;
        for (;;) {
            if (headEnd != std::string::npos) {
                // The head passed on keeps the last header's line break. For example, "\r\n\r\n"
                // at index 100 with Content-Length 5 makes end 109, and any bytes past it stay in
                // received for the next request.
                end = headEnd + 4 + ContentLength(received.substr(0, headEnd + 2));
                if (received.size() >= end) {
                    break;
                }
            }
            if (platform::WaitReadableOrStop(fd, stopFd_) != platform::WaitEnd::Readable) {
                return;
            }
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // A kept connection the client closes between requests ends here.
                if (received.empty() && !first) {
                    return;
                }
                // When the client stops sending, whatever has arrived counts as the request, even
                // if it is shorter than Content-Length.
                end = received.size();
                break;
            }
            received.append(buffer, static_cast<size_t>(n));
            if (headEnd == std::string::npos) {
                headEnd = received.find("\r\n\r\n");
            }
        }
        const std::string request = received.substr(0, end);
        received.erase(0, end);
        {
            // The request is recorded before the responder runs, so a test sees it even when no
            // answer comes.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            requestConnections_.push_back(number);
        }
        const std::optional<std::string> answer = responder_(request);
        if (!answer) {
            platform::WaitReadableOrStop(-1, stopFd_);
            return;
        }
        size_t sent = 0;
        while (sent < answer->size()) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send fails instead and
            // the connection ends.
            const ssize_t n = send(fd, answer->data() + sent, answer->size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<size_t>(n);
        }
        more = KeepsConnection(*answer);
    }
    // Half-closes after the last answer so the client sees the end of the stream; Serve then
    // closes the socket.
    shutdown(fd, SHUT_WR);
}

}  // namespace support
