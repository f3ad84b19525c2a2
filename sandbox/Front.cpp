/*
 * Serves the sandbox's port as a small HTTP front. One accepting thread waits on the listening
 * socket and the stop eventfd, starts a thread per connection and joins those that have ended.
 * Each connection thread reads requests into a buffer: a POST to /sip/rest with a Content-Length
 * body is answered through the rest handler and may keep the connection, while the first request
 * of any other form hands the connection, with its buffered bytes, to the inner server on
 * loopback. The destructor makes the eventfd readable, and each wait in this file watches it, so
 * all threads end and are joined.
 */
#include "sandbox/Front.h"

#include "base/AsciiCase.h"
#include "base/Numbers.h"
#include "platform/StopWait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <system_error>

namespace sandbox {
namespace {

constexpr std::string_view kRestPath = "/sip/rest";
// A client that has begun a request and sends no more for this long has gone.
constexpr auto kReadTimeout = std::chrono::seconds(5);
// Far above any gateway request; a larger one is the inner server's to refuse.
constexpr size_t kMostHead = 64 * 1024;
// A Content-Length above 8 MiB makes OwnBodyLength give nothing, so that request is relayed rather
// than read here.
constexpr size_t kMostBody = 8 * 1024 * 1024;

// The waits take an int: a negative wait becomes 0, and anything past INT_MAX, say 3,000,000,000
// ms, becomes 2,147,483,647.
int Milliseconds(std::chrono::milliseconds wait) {
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
}

// Appends what the connection sends within `wait` to buffer; false when nothing came (the
// client closed, fell silent or the front stops).
bool Receive(int fd, int stopFd, std::string& buffer, std::chrono::milliseconds wait) {
    if (platform::WaitReadableOrStop(fd, stopFd, Milliseconds(wait)) !=
        platform::WaitEnd::Readable) {
        return false;
    }
    char chunk[16384];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
}

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The request line and the header lines, without the blank line that ends them.
std::optional<FrontRequest> ParseHead(std::string_view head) {
    // Without a CRLF the whole head is the request line. It needs two separate spaces: in "GET /x
    // HTTP/1.1" the first is at 3 and the last at 6, giving the target "/x"; a line with one space
    // or none fails.
    const size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const size_t afterMethod = line.find(' ');
    const size_t beforeVersion = line.rfind(' ');
    if (afterMethod == std::string_view::npos || beforeVersion == afterMethod) {
        return std::nullopt;
    }
    FrontRequest request;
    request.method = line.substr(0, afterMethod);
    const std::string_view target = line.substr(afterMethod + 1, beforeVersion - afterMethod - 1);
    request.path = target.substr(0, target.find('?'));
    request.version = line.substr(beforeVersion + 1);
    std::string_view rest = lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view header = rest.substr(0, end);
        rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
        const size_t colon = header.find(':');
        // One malformed header line fails the whole head; ReadRequest then has no request, and the
        // connection is relayed.
        if (colon == std::string_view::npos || colon == 0) {
            return std::nullopt;
        }
        request.headers.emplace_back(header.substr(0, colon), Trim(header.substr(colon + 1)));
    }
    return request;
}

// The body length of a request the front answers itself: a gateway request in the plain form
// the programs send. Anything else is the inner server's.
std::optional<size_t> OwnBodyLength(const FrontRequest& request) {
    // Any other method, path or version, or a Transfer-Encoding or Expect header, sends the
    // request to the inner server, since the front reads only a body of exactly Content-Length
    // bytes and sends no interim answer.
    if (request.method != "POST" || request.path != kRestPath ||
        (request.version != "HTTP/1.0" && request.version != "HTTP/1.1") ||
        request.Header("Transfer-Encoding") || request.Header("Expect")) {
        return std::nullopt;
    }
    const std::optional<std::string> length = request.Header("Content-Length");
    const std::optional<uint64_t> bytes = length ? base::DecimalDigits(*length) : std::nullopt;
    // The limit is inclusive: 8,388,608 bytes are read here, and 8,388,609 are relayed.
    return bytes && *bytes <= kMostBody ? std::optional(static_cast<size_t>(*bytes)) : std::nullopt;
}

// Matches one comma-separated token, trimmed and in any case: "Upgrade, Keep-Alive" holds
// "keep-alive", and an empty list holds nothing.
bool HasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (base::SameIgnoringAsciiCase(Trim(list.substr(0, comma)), token)) {
            return true;
        }
        list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
    }
    return false;
}

// HTTP/1.1 keeps a connection unless told otherwise; HTTP/1.0 only when asked to.
bool AsksToKeep(const FrontRequest& request) {
    // A missing header reads as empty, so HTTP/1.1 keeps the connection and HTTP/1.0 closes it;
    // "Connection: Close" closes an HTTP/1.1 one.
    const std::string connection = request.Header("Connection").value_or("");
    return request.version == "HTTP/1.1" ? !HasToken(connection, "close")
                                         : HasToken(connection, "keep-alive");
}

std::string_view Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string AnswerBytes(const std::string& version, const Answer& answer, bool keep,
                        uint64_t connection) {
    // The status line echoes the request's version. Content-Length lets the client find the
    // answer's end on a kept connection, and the Connection header states the keep decision. The
    // cookie carries the connection's number, so connection 7 sets sandbox_session=7 for paths
    // under /sip.
    std::string bytes = version + " " + std::to_string(answer.status) + " ";
    bytes += Reason(answer.status);
    bytes += "\r\nContent-Type: " + answer.contentType;
    bytes += "\r\nContent-Length: " + std::to_string(answer.body.size());
    bytes += keep ? "\r\nConnection: keep-alive" : "\r\nConnection: close";
    bytes += "\r\nSet-Cookie: sandbox_session=" + std::to_string(connection) + "; Path=/sip";
    if (!answer.location.empty()) {
        bytes += "\r\nLocation: " + answer.location;
    }
    bytes += "\r\n\r\n";
    bytes += answer.body;
    return bytes;
}

void NoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

std::optional<std::string> FrontRequest::Header(std::string_view name) const {
    for (const auto& [headerName, value] : headers) {
        if (base::SameIgnoringAsciiCase(headerName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

Front::Front(platform::UniqueFd listening, int innerPort, FrontOptions options, RestHandler rest,
             FirstRequest first)
    : listening_(std::move(listening)),
      stop_(eventfd(0, EFD_CLOEXEC)),
      innerPort_(innerPort),
      options_(options),
      rest_(std::move(rest)),
      first_(std::move(first)) {
    if (!stop_.valid()) {
        throw std::system_error(errno, std::generic_category(),
                                "the sandbox cannot make an eventfd");
    }
    accepting_ = std::thread([this] { Accept(); });
}

Front::~Front() {
    const uint64_t one = 1;
    // The eventfd counter is never read, so after this write it stays readable and every wait on
    // stop_ ends; the write's result is ignored.
    [[maybe_unused]] const ssize_t written = write(stop_.get(), &one, sizeof one);
    accepting_.join();
}

void Front::Accept() {
    while (platform::WaitReadableOrStop(listening_.get(), stop_.get()) ==
           platform::WaitEnd::Readable) {
        // Ended connections are joined and removed before each accept; ended is set as the
        // thread's last step, so join returns at once.
        for (auto it = served_.begin(); it != served_.end();) {
            if (it->ended) {
                it->thread.join();
                it = served_.erase(it);
            } else {
                ++it;
            }
        }
        platform::UniqueFd client(accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) {
            // When descriptors run out, the listening socket stays readable, so without this 100
            // ms pause, which a stop cuts short, the loop would spin; other errors just retry.
            if (errno == EMFILE || errno == ENFILE) {
                // Until a connection ends and gives a descriptor back.
                platform::WaitReadableOrStop(-1, stop_.get(), 100);
            }
            continue;
        }
        const uint64_t number = ++connections_;
        NoDelay(client.get());
        // A std::list keeps this element's address while others are added and erased, which the
        // thread's reference to it needs.
        Connection& connection = served_.emplace_back();
        try {
            connection.thread =
                std::thread([this, &connection, number, fd = std::move(client)]() mutable {
                    Serve(std::move(fd), number);
                    connection.ended = true;
                });
        } catch (const std::system_error&) {
            // The lambda that owned the client descriptor is gone, so the connection is closed,
            // and the empty element is removed.
            served_.pop_back();
        }
    }
    for (Connection& connection : served_) {
        connection.thread.join();
    }
}

Front::Read Front::ReadRequest(int fd, std::chrono::milliseconds wait, std::string& buffer,
                               std::optional<FrontRequest>& request) const {
    // The caller's wait applies only when nothing is buffered, so bytes left from a pipelined
    // request are used at once; later parts of a request get kReadTimeout.
    if (buffer.empty() && !Receive(fd, stop_.get(), buffer, wait)) {
        return Read::Ended;
    }
    size_t headEnd = buffer.find("\r\n\r\n");
    // Reading stops once more than 64 KiB are buffered without a blank line; headEnd stays npos,
    // no request parses, and the buffer is relayed as it is.
    while (headEnd == std::string::npos && buffer.size() <= kMostHead) {
        if (!Receive(fd, stop_.get(), buffer, kReadTimeout)) {
            return Read::Ended;
        }
        headEnd = buffer.find("\r\n\r\n");
    }
    if (headEnd != std::string::npos) {
        request = ParseHead(std::string_view(buffer).substr(0, headEnd));
    }
    const std::optional<size_t> length = request ? OwnBodyLength(*request) : std::nullopt;
    if (!length) {
        return Read::Other;
    }
    // For headEnd 100 and Content-Length 20 the request ends at 124; bytes past it stay in the
    // buffer for the next request.
    const size_t end = headEnd + 4 + *length;
    while (buffer.size() < end) {
        if (!Receive(fd, stop_.get(), buffer, kReadTimeout)) {
            return Read::Ended;
        }
    }
    request->body = buffer.substr(headEnd + 4, *length);
    buffer.erase(0, end);
    return Read::Gateway;
}

void Front::Serve(platform::UniqueFd client, uint64_t number) {
    const int fd = client.get();
    std::string buffer;
    uint64_t answered = 0;
    for (bool first = true;; first = false) {
        std::optional<FrontRequest> request;
        const Read read =
            ReadRequest(fd, first ? kReadTimeout : options_.keepAliveIdle, buffer, request);
        if (read == Read::Ended) {
            return;
        }
        if (first) {
            // first_ runs once per connection, with an empty path when the head did not parse; the
            // latency then delays the first answer or relay, and a stop during it ends the
            // connection.
            first_(request ? request->path : "");
            if (options_.connectLatency.count() > 0 &&
                platform::WaitReadableOrStop(-1, stop_.get(),
                                             Milliseconds(options_.connectLatency)) ==
                    platform::WaitEnd::Stopped) {
                return;
            }
        }
        if (read == Read::Other) {
            Relay(fd, buffer);
            return;
        }
        if (request->Header("Cookie")) {
            ++cookieRequests_;
        }
        const Answer answer = rest_(*request);
        ++answered;
        // With keepAliveMost 3, the first two answers keep the connection and the third says
        // close; 0 sets no limit.
        const bool keep = AsksToKeep(*request) &&
                          (options_.keepAliveMost == 0 || answered < options_.keepAliveMost);
        if (!SendAll(fd, AnswerBytes(request->version, answer, keep, number)) || !keep) {
            // Closes the write side after the last answer or a failed send; the descriptor itself
            // closes when client goes out of scope.
            shutdown(fd, SHUT_WR);
            return;
        }
    }
}

void Front::Relay(int client, const std::string& buffered) const {
    const platform::UniqueFd inner(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(innerPort_));
    if (!inner.valid() ||
        connect(inner.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return;
    }
    NoDelay(inner.get());
    if (!SendAll(inner.get(), buffered)) {
        return;
    }
    bool clientSends = true;
    char chunk[16384];
    for (;;) {
        // poll ignores a negative descriptor, so once the client has half-closed, only the inner
        // server and stop_ are watched.
        pollfd fds[] = {{inner.get(), POLLIN, 0},
                        {clientSends ? client : -1, POLLIN, 0},
                        {stop_.get(), POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stop is checked before any data, so a stopping front drops a relay even with bytes
        // pending.
        if (fds[2].revents != 0) {
            return;
        }
        if (fds[0].revents != 0) {
            const ssize_t n = recv(inner.get(), chunk, sizeof chunk, 0);
            if (n <= 0 || !SendAll(client, std::string_view(chunk, static_cast<size_t>(n)))) {
                return;
            }
        }
        if (fds[1].revents != 0) {
            const ssize_t n = recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) {
                // The client has said all it will; the inner server still answers.
                shutdown(inner.get(), SHUT_WR);
                clientSends = false;
            } else if (!SendAll(inner.get(), std::string_view(chunk, static_cast<size_t>(n)))) {
                return;
            }
        }
    }
}

// Gives up when the peer is gone or the front stops, also while the peer reads nothing.
bool Front::SendAll(int fd, std::string_view bytes) const {
    while (!bytes.empty()) {
        // MSG_DONTWAIT keeps send from blocking, so a peer that reads nothing is waited on by poll
        // together with stop_; MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        pollfd fds[] = {{fd, POLLOUT, 0}, {stop_.get(), POLLIN, 0}};
        if ((poll(fds, 2, -1) < 0 && errno != EINTR) || fds[1].revents != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace sandbox
