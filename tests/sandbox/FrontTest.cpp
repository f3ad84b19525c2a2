/*
 * Tests the sandbox's front end over raw loopback sockets, so each test decides exactly which
 * bytes go out on one connection and what comes back. Connection sends whole requests and splits
 * the incoming stream into answers, keeping any bytes past one answer for the next call.
 * GatewayRequest builds the signed items call with a chosen HTTP version and extra headers, and
 * Says looks for a header line in an answer's head. The tests then compare the sandbox's request
 * and connection counts with what was sent.
 */
#include "support/GatewayClient.h"

#include "sandbox/Sandbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using sandbox::Service;

// One connection to the sandbox, spoken to byte by byte.
class Connection {
  public:
    // The socket is created in the initializer list; connected_ stays false if either socket or
    // connect fails, so callers assert connected() before sending.
    explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = fd_ >= 0 &&
                     connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }

    void Send(const std::string& bytes) {
        ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // One answer, head and body as far as its Content-Length says (to the end without one);
    // "" when the connection ends before a head.
    std::string Receive() {
        size_t headEnd = std::string::npos;
        // An earlier answer's leftover bytes may already hold the blank line, so the buffer is
        // searched before each read.
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadMore()) {
                return "";
            }
        }
        const size_t at = buffer_.find("Content-Length: ");
        size_t end = std::string::npos;
        if (at != std::string::npos && at < headEnd) {
            // 16 is the length of "Content-Length: " and 4 that of the blank line: a head ending
            // at 100 with a length of 50 gives an end of 154.
            end = headEnd + 4 + std::strtoul(buffer_.c_str() + at + 16, nullptr, 10);
        }
        // Without a length, end stays npos, so this reads until the peer closes and the whole
        // buffer becomes the answer.
        while (buffer_.size() < end && ReadMore()) {
        }
        const std::string answer = buffer_.substr(0, end);
        // Bytes after the answer stay buffered for the next Receive.
        buffer_.erase(0, answer.size());
        return answer;
    }

    // True when the sandbox has closed the connection.
    bool Closed() { return buffer_.empty() && !ReadMore(); }

  private:
    bool ReadMore() {
        char chunk[65536];
        // recv gives 0 when the peer closes and a negative value on error; both end reading.
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    bool connected_ = false;
    std::string buffer_;
};

std::string GatewayRequest(const std::string& version, const std::string& extraHeaders) {
    const std::string body = support::SignedBody(support::ItemsCall("保温杯"));
    return "POST /sip/rest " + version + "\r\n" + extraHeaders +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool Says(const std::string& answer, const std::string& line) {
    // Only a header line counts. The leading CRLF keeps the status line out, and a match must
    // start before the head end plus two, which is where the body's first line would begin. A line
    // that is missing gives npos and fails.
    return answer.find("\r\n" + line + "\r\n") < answer.find("\r\n\r\n") + 2;
}

TEST(Front, KeepsTheGatewayConnectionsThatAskAndHandsOnTheRest) {
    const sandbox::Sandbox box({});
    {
        Connection kept(box.port());
        ASSERT_TRUE(kept.connected());
        // As the programs send it, lower case, and once with the cookie sent back.
        for (const std::string cookie : {"", "Cookie: sandbox_session=1\r\n"}) {
            kept.Send(GatewayRequest("HTTP/1.0", "Connection: keep-alive\r\n" + cookie));
            const std::string answer = kept.Receive();
            EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK\r\n")) << answer.substr(0, 200);
            EXPECT_TRUE(Says(answer, "Connection: keep-alive")) << answer.substr(0, 200);
            EXPECT_TRUE(Says(answer, "Set-Cookie: sandbox_session=1; Path=/sip"));
            EXPECT_NE(answer.find("<totalResults>350</totalResults>"), std::string::npos);
        }
        // Whatever else comes on the connection reaches the other services.
        kept.Send("GET /pic/0.svg HTTP/1.0\r\n\r\n");
        // This request was sent as HTTP/1.0 without keep-alive and is answered as HTTP/1.1, after
        // which the sandbox ends the connection.
        const std::string picture = kept.Receive();
        EXPECT_TRUE(picture.starts_with("HTTP/1.1 200 OK\r\n")) << picture.substr(0, 200);
        EXPECT_NE(picture.find("<svg"), std::string::npos);
        EXPECT_TRUE(kept.Closed());
    }
    // The block has already closed the socket. One connection carried three requests: two for REST
    // and one for pictures.
    EXPECT_EQ(box.connectionCount(), 1u);
    EXPECT_EQ(box.connectionCount(Service::Rest), 1u);
    EXPECT_EQ(box.requestCount(Service::Rest), 2u);
    EXPECT_EQ(box.requestCount(Service::Pictures), 1u);
    EXPECT_EQ(box.cookieRequestCount(), 1u);

    const struct {
        const char* what;
        std::string request;
    } closing[] = {
        {"HTTP/1.0 without keep-alive", GatewayRequest("HTTP/1.0", "")},
        {"HTTP/1.1 with close", GatewayRequest("HTTP/1.1", "Connection: close\r\n")},
    };
    // Each closing case uses a fresh connection, which must be told to close and then be closed by
    // the sandbox.
    for (const auto& c : closing) {
        Connection connection(box.port());
        ASSERT_TRUE(connection.connected()) << c.what;
        connection.Send(c.request);
        const std::string answer = connection.Receive();
        EXPECT_TRUE(Says(answer, "Connection: close")) << c.what;
        EXPECT_TRUE(connection.Closed()) << c.what;
    }
}

TEST(Front, TheFirstRequestOnANewConnectionWaitsTheConnectLatency) {
    sandbox::Options options;
    options.connectLatency = 300ms;
    const sandbox::Sandbox box(options);
    Connection connection(box.port());
    ASSERT_TRUE(connection.connected());
    // Timing starts only after connect has returned, so the 300 ms has to pass before the first
    // answer arrives.
    const auto start = std::chrono::steady_clock::now();
    connection.Send(GatewayRequest("HTTP/1.0", "Connection: keep-alive\r\n"));
    EXPECT_FALSE(connection.Receive().empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

}  // namespace
