#pragma once

#include "platform/UniqueFd.h"
#include "sandbox/Answer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace sandbox {

// One request as the front read it off a connection.
struct FrontRequest {
    std::string method;
    std::string path;     // the target without its query
    std::string version;  // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name, the name in any case.
    std::optional<std::string> Header(std::string_view name) const;
};

struct FrontOptions {
    // The first request on every new connection waits this much more, as a connection's round
    // trip costs on a real network.
    std::chrono::milliseconds connectLatency{0};
    // A kept connection on which no request starts for this long is closed, without notice.
    std::chrono::milliseconds keepAliveIdle{std::chrono::seconds(2)};
    // The answer that reaches this count on a connection says so and closes it; 0: no limit.
    uint64_t keepAliveMost = 0;
};

// Takes every connection to the sandbox's port, each on a thread of its own, so that any
// number of kept connections are served at once. It answers the gateway's requests
// (POST /sip/rest) itself and keeps the connections that ask for it, HTTP/1.0 ones included:
// cpp-httplib closes those unless the header is spelt "Keep-Alive", which the programs do not
// send. Every gateway answer sets a cookie, as web fronts do, and the front counts the requests
// that send one back. From the first request that is not the gateway's, in whatever form, it
// hands the connection on, byte for byte in both directions, to the httplib server that serves
// the rest.
class Front {
  public:
    // Answers one gateway request. It may block (latency, hang), but must return soon once the
    // sandbox stops, before the front goes.
    using RestHandler = std::function<Answer(const FrontRequest&)>;
    // Called once per connection, with the path of its first request.
    using FirstRequest = std::function<void(std::string_view path)>;

    // listening: a listening socket; innerPort: the port of the server on 127.0.0.1 that serves
    // all but the gateway. Takes connections from the start. Throws std::system_error when no
    // thread can be started.
    Front(platform::UniqueFd listening, int innerPort, FrontOptions options, RestHandler rest,
          FirstRequest first);
    // Closes every connection, abandoning what is under way, and waits for the threads.
    ~Front();
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // Connections accepted so far.
    uint64_t connectionCount() const { return connections_.load(); }
    // Gateway requests that carried a Cookie header.
    uint64_t cookieRequestCount() const { return cookieRequests_.load(); }

  private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> ended{false};
    };

    // What the next request on a connection is: a gateway request the front answers (in
    // `request`, its bytes taken from `buffer`), any other (its bytes left in `buffer`, and in
    // `request` if they parse), or none, the connection having ended, fallen silent for `wait`
    // or the front stopping.
    enum class Read { Gateway, Other, Ended };

    void Accept();
    Read ReadRequest(int fd, std::chrono::milliseconds wait, std::string& buffer,
                     std::optional<FrontRequest>& request) const;
    void Serve(platform::UniqueFd client, uint64_t number);
    // Sends buffered (what the client sent that is not handled yet) and then whatever either
    // side sends to the other, until the inner server closes or the front stops.
    void Relay(int client, const std::string& buffered) const;
    bool SendAll(int fd, std::string_view bytes) const;

    const platform::UniqueFd listening_;
    const platform::UniqueFd stop_;
    const int innerPort_;
    const FrontOptions options_;
    const RestHandler rest_;
    const FirstRequest first_;
    std::atomic<uint64_t> connections_{0};
    std::atomic<uint64_t> cookieRequests_{0};
    // Only the accepting thread touches the list.
    std::list<Connection> served_;
    std::thread accepting_;
};

}  // namespace sandbox
