#include "marketplace/ClientPool.h"

#include "support/GatewayRequests.h"
#include "support/RawHttpServer.h"

#include "sandbox/Sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using marketplace::ClientPool;
using support::RawHttpServer;

const std::string kAnswer = "<rsp/>";

// 1, 2, ... n: a connection of its own for every request.
std::vector<int> EachOnItsOwn(int n) {
    std::vector<int> numbers;
    for (int i = 1; i <= n; ++i) {
        numbers.push_back(i);
    }
    return numbers;
}

TEST(ClientPool, SendsConsecutiveRequestsOnTheConnectionTheGatewayKeeps) {
    const std::vector<std::string> bodies = {"a=1", "b=22", "c=333", "d=4", "e=5", "f=6", "g=7"};
    const int posts = static_cast<int>(bodies.size());
    const std::string cookie = "Set-Cookie: session=4711; Path=/\r\n";
    const auto kept = [&](int) { return RawHttpServer::KeptAnswer("200 OK", kAnswer, cookie); };
    const struct {
        const char* what;
        bool reuse;
        // The answer to the server's request number n, from 1.
        std::function<std::string(int n)> answer;
        // For every request the server received, the connection it came on.
        std::vector<int> connections;
    } cases[] = {
        {"kept, with a cookie", true, kept, std::vector<int>(bodies.size(), 1)},
        {"HTTP/1.0 without keep-alive", true,
         [](int) { return "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\n" + kAnswer; },
         EachOnItsOwn(posts)},
        {"closed by the answer", true, [](int) { return RawHttpServer::Answer("200 OK", kAnswer); },
         EachOnItsOwn(posts)},
        {"kept, but no reuse asked", false, kept, EachOnItsOwn(posts)},
        // As if the gateway closed every connection for being idle just as its second request
        // came: each request after the first goes again, on a new connection. More often than
        // libcurl 7.88 retries on one handle.
        {"kept, then closed without an answer",
         true,
         [&](int n) { return n % 2 == 0 ? std::string() : kept(n); },
         {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int received = 0;
        RawHttpServer server(
            [&](const std::string&) -> std::optional<std::string> { return c.answer(++received); });
        ClientPool pool(server.url("/sip/rest"), c.reuse);
        for (const std::string& body : bodies) {
            const ClientPool::Lease lease = pool.Borrow();
            EXPECT_EQ(lease.client().PostRequest(body), kAnswer) << body;
        }
        EXPECT_EQ(server.requestConnections(), c.connections);
        // Every request goes out as the first would, to the byte: no Cookie line, nothing else.
        const std::vector<std::string> requests = server.requests();
        size_t sent = 0;
        for (size_t i = 0; i < requests.size(); ++i) {
            if (i > 0 && requests[i] == requests[i - 1]) {
                continue;  // the same request again, on a new connection
            }
            ASSERT_LT(sent, bodies.size());
            const std::string& body = bodies[sent++];
            EXPECT_EQ(requests[i], support::RequestHead(server.port(), body.size()) + body);
        }
        EXPECT_EQ(sent, bodies.size());
    }
}

TEST(ClientPool, LendsEachClientToOneRequestAtATimeAndKeepsWhatItMade) {
    const sandbox::Sandbox box({});
    ClientPool pool(box.url("/sip/rest"), true);
    for (int round = 0; round < 3; ++round) {
        const ClientPool::Lease first = pool.Borrow();
        const ClientPool::Lease second = pool.Borrow();
        ASSERT_NE(&first.client(), &second.client());
        EXPECT_FALSE(first.client().PostRequest("a=1").empty());
        EXPECT_FALSE(second.client().PostRequest("a=2").empty());
    }
    // Two clients, each on the connection it opened first.
    EXPECT_EQ(box.connectionCount(), 2u);
}

}  // namespace
