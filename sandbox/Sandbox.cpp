/*
 * Runs the gateway and SOAP services behind a front that owns the public loopback port, with
 * httplib serving the rest on an inner port the front forwards to. Gateway requests the front
 * answers itself go through ServeRest. All others pass httplib's pre-routing hook BeforeRouting,
 * then the POST handlers, and end in the logger callback Answered. Each route reads its service's
 * Switches under mutex, pauses and may misbehave before the service's own answer. The switches,
 * the stopping flag and the answered counts are guarded by mutex, and the request and connection
 * counters are atomics. The destructor sets stopping first so every wait in Pause or a hang ends.
 */
#include "sandbox/Sandbox.h"

#include "base/Encoding.h"
#include "base/Xml.h"
#include "platform/UniqueFd.h"
#include "sandbox/Front.h"
#include "sandbox/Pictures.h"
#include "sandbox/RestGateway.h"
#include "sandbox/SoapServices.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace sandbox {
namespace {

// Must list the names in the order of the Service enumerators, since ServiceName indexes this
// array and ServiceByName casts an index back to a Service.
constexpr std::array<std::string_view, kServiceCount> kServiceNames = {"rest", "searchadd", "query",
                                                                       "files", "pic"};
constexpr std::string_view kStatsPath = "/sandbox/stats";

size_t Index(Service service) {
    return static_cast<size_t>(service);
}

// The POST endpoints match exactly and the two GET trees by prefix; any other path belongs to no
// service.
std::optional<Service> ServiceOfPath(std::string_view path) {
    if (path == "/sip/rest") {
        return Service::Rest;
    }
    if (path == "/searchadd.asmx") {
        return Service::SearchAdd;
    }
    if (path == "/Query.asmx") {
        return Service::Query;
    }
    if (path.starts_with("/files/")) {
        return Service::Files;
    }
    if (path.starts_with("/pic/")) {
        return Service::Pictures;
    }
    return std::nullopt;
}

Answer StoppingAnswer() {
    return {503, "text/plain", "The sandbox is stopping.", {}};
}

// What a broken proxy or a crashed server puts in front of a client: HTML that is not XML.
Answer GarbageAnswer() {
    return {200,
            "text/html",
            "<html><head><title>Service Unavailable</title></head><body>\n"
            "<h1>Service Unavailable<br></h1>&nbsp;The server is busy. Please try again later.\n",
            {}};
}

// Valid UTF-8 is re-encoded as GBK with character references. When that leaves the text valid
// UTF-8, as pure ASCII does, a comment with bytes that never occur in UTF-8 is appended so the
// body still fails the check. A body that is already invalid is returned as it is.
std::string BreakUtf8(const std::string& body) {
    std::string broken = base::IsValidUtf8(body) ? base::Utf8ToGbkWithCharRefs(body) : body;
    if (base::IsValidUtf8(broken)) {
        broken += "<!-- \xFF\xFE -->";
    }
    return broken;
}

void Write(const Answer& answer, httplib::Response& res) {
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
    if (!answer.location.empty()) {
        res.set_header("Location", answer.location);
    }
}

// The sandbox's own port: the front takes every connection to it.
platform::UniqueFd ListenOn(int port) {
    // SOCK_CLOEXEC keeps the listening socket out of any program this process execs.
    platform::UniqueFd listening(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Bound to the loopback address only, so the port is reachable from this machine alone.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The backlog is the system's largest: a real gateway takes a client's parallel connects
    // without dropping any (a dropped connect costs the client a second's retry).
    if (!listening.valid() ||
        setsockopt(listening.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening.get(), SOMAXCONN) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    return listening;
}

int PortOf(const platform::UniqueFd& listening) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // With port 0 the kernel picks the port, and getsockname reads back which one it was.
    if (getsockname(listening.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot tell the port the sandbox listens on");
    }
    return ntohs(address.sin_port);
}

SoapRequest ToSoapRequest(const httplib::Request& req) {
    SoapRequest request;
    // An absent header leaves soapAction empty, apart from one sent empty; Accept compares both as
    // "".
    if (req.has_header("SOAPAction")) {
        request.soapAction = req.get_header_value("SOAPAction");
    }
    request.contentType = req.get_header_value("Content-Type");
    request.body = req.body;
    return request;
}

}  // namespace

std::string_view ServiceName(Service service) {
    return kServiceNames[Index(service)];
}

std::optional<Service> ServiceByName(std::string_view name) {
    for (size_t i = 0; i < kServiceCount; ++i) {
        if (kServiceNames[i] == name) {
            return static_cast<Service>(i);
        }
    }
    return std::nullopt;
}

struct Sandbox::Impl {
    explicit Impl(Options o);
    ~Impl();

    Switches SwitchesOf(Service service) const {
        std::lock_guard lock(mutex);
        return switches[Index(service)];
    }

    // Waits out a latency; false when the sandbox stops meanwhile.
    bool Pause(std::chrono::milliseconds latency) {
        std::unique_lock lock(mutex);
        // wait_for with a predicate returns true as soon as stopping is set. A zero latency passes
        // at once unless the sandbox is already stopping.
        return !wake.wait_for(lock, latency, [this] { return stopping; });
    }

    // The answer the switches give instead of the service's own, if any.
    std::optional<Answer> Misbehave(Service service, const Switches& on) {
        // A hang holds the request until the destructor sets stopping, then answers 503.
        if (on.hang) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping; });
            return StoppingAnswer();
        }
        std::optional<Answer> answer;
        // Fault has no answer of its own for Files and Pictures, so for those services garbage or
        // status decides.
        if (on.fault && service == Service::Rest) {
            answer = RestGateway::ErrorAnswer(kCodeCallLimited, "App Call Limited");
        } else if (on.fault && (service == Service::SearchAdd || service == Service::Query)) {
            answer = SoapServices::Fault(
                "soap:Server",
                "Server was unable to process request. ---> The sandbox was told "
                "to fail this call.");
        }
        if (!answer && on.garbage) {
            answer = GarbageAnswer();
        }
        // A status switch makes a short page only when nothing above answered.
        if (!answer && on.status != 0) {
            const std::string code = std::to_string(on.status);
            answer =
                Answer{on.status, "text/html", "<html><body><h1>" + code + "</h1></body></html>",
                       on.status >= 300 && on.status < 400 ? base + "/moved" : ""};
        }
        // The status also overrides a fault or garbage answer: status 404 with fault on Query
        // gives the SOAP fault with status 404 instead of 500.
        if (answer && on.status != 0) {
            answer->status = on.status;
        }
        return answer;
    }

    // A POST service: the switches, else the service's own answer.
    Answer Serve(Service service, const std::function<Answer(const Switches&)>& own) {
        const Switches on = SwitchesOf(service);
        // Latency comes before everything else, a hang included.
        if (!Pause(on.latency)) {
            return StoppingAnswer();
        }
        std::optional<Answer> answer = Misbehave(service, on);
        if (!answer) {
            answer = own(on);
        }
        // A hang only returns the stopping notice, which is left unspoiled.
        if (on.notUtf8 && !on.hang) {
            answer->body = BreakUtf8(answer->body);
        }
        return std::move(*answer);
    }

    // A gateway request that the front answers: counted and served as httplib's are.
    Answer ServeRest(const FrontRequest& req) {
        // The front answers these without httplib, so BeforeRouting never sees them. Counting here
        // keeps total and counts complete.
        ++total;
        ++counts[Index(Service::Rest)];
        Answer answer = ServeGateway(req.Header("Content-Type").value_or(""), req.body);
        // Counted as answered as soon as the answer is made, before the front sends it.
        CountAnswered(Service::Rest);
        Log(req.method, req.path, answer.status);
        return answer;
    }

    // A gateway request, however it came.
    Answer ServeGateway(std::string_view contentType, std::string_view body) {
        return Serve(Service::Rest, [&](const Switches& on) {
            // sellerPerItem is the one switch the service itself reads.
            return rest->Handle(contentType, body, on.sellerPerItem);
        });
    }

    void Log(const std::string& method, const std::string& path, int status) const {
        if (options.verbose) {
            std::fprintf(stderr, "%s %s -> %d\n", method.c_str(), path.c_str(), status);
        }
    }

    void CountAnswered(Service service) {
        {
            std::lock_guard lock(mutex);
            ++answered[Index(service)];
        }
        // Notified after the lock is released, so woken waiters can take it at once.
        answeredMore.notify_all();
    }

    void CountConnection(std::string_view firstPath) {
        if (const std::optional<Service> service = ServiceOfPath(firstPath)) {
            // An atomic counter, so no mutex is taken.
            ++connections[Index(*service)];
        }
    }

    // Counts every request; applies the switches of GET services here, before httplib serves
    // a file (POST services apply theirs once the body has been read).
    httplib::Server::HandlerResponse BeforeRouting(const httplib::Request& req,
                                                   httplib::Response& res) {
        // The statistics page is neither counted nor subject to switches.
        if (req.path == kStatsPath) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        // Unknown paths count toward total but toward no service.
        ++total;
        const std::optional<Service> service = ServiceOfPath(req.path);
        if (!service) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        ++counts[Index(*service)];
        if (req.method != "GET" && req.method != "HEAD") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const Switches on = SwitchesOf(*service);
        if (!Pause(on.latency)) {
            Write(StoppingAnswer(), res);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Any answer replaces the file or picture. Without one, httplib serves as usual. notUtf8
        // is never applied on this path.
        if (std::optional<Answer> answer = Misbehave(*service, on)) {
            Write(*answer, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    // Called once an answer has been sent, whoever made it.
    void Answered(const httplib::Request& req, const httplib::Response& res) {
        // The logger runs for every httplib answer, including the ones BeforeRouting writes, so
        // 503 and misbehaving answers count as answered too.
        if (const std::optional<Service> service = ServiceOfPath(req.path)) {
            CountAnswered(*service);
        }
        Log(req.method, req.path, res.status);
    }

    std::string Stats() const {
        // The counters are read one by one without a lock, so the lines may come from slightly
        // different moments.
        std::string text = "requests " + std::to_string(total.load()) + "\n";
        for (size_t i = 0; i < kServiceCount; ++i) {
            text += std::string(kServiceNames[i]) + " " + std::to_string(counts[i].load()) + "\n";
        }
        return text + "connections " + std::to_string(front->connectionCount()) + "\n";
    }

    Options options;
    Catalogue catalogue;
    httplib::Server server;
    // The public port, the one the front listens on.
    int port = 0;
    std::string base;
    // Optional so they can be built in the constructor body once base is known.
    std::optional<RestGateway> rest;
    std::optional<SoapServices> soap;

    mutable std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex. Set once by the destructor and waited on through wake.
    bool stopping = false;
    std::array<Switches, kServiceCount> switches{};
    mutable std::condition_variable answeredMore;
    // Guarded by mutex and waited on through answeredMore by AwaitAnswered.
    std::array<uint64_t, kServiceCount> answered{};

    std::atomic<uint64_t> total{0};
    std::array<std::atomic<uint64_t>, kServiceCount> counts{};
    // By the service of a connection's first request.
    std::array<std::atomic<uint64_t>, kServiceCount> connections{};
    // Set when listen_after_bind returns, so the constructor's wait also ends when the server
    // never reports running.
    std::atomic<bool> listenEnded{false};
    std::thread thread;
    std::optional<Front> front;
};

Sandbox::Impl::Impl(Options o) : options(std::move(o)), catalogue(options.seed, options.clock()) {
    // libxml2 must be set up once before several threads write and parse with it.
    base::RegisterXmlEncodingAliases();
    platform::UniqueFd listening = ListenOn(options.port);
    // With port 0 in options, this is the port the kernel chose.
    port = PortOf(listening);
    // httplib serves all but the gateway behind the front, on a port of its own. It listens
    // with a backlog of 5; the front may hand on more connections at once.
    socket_t innerListening = INVALID_SOCKET;
    server.set_socket_options([&innerListening](socket_t sock) {
        httplib::default_socket_options(sock);
        // Captures the inner listening socket so the constructor can reach it outside httplib.
        innerListening = sock;
    });
    const int innerPort = server.bind_to_any_port("127.0.0.1");
    // The callback refers to a local of this constructor; no later socket may reach it.
    server.set_socket_options(httplib::default_socket_options);
    // A non-positive innerPort means binding failed. Otherwise listen is called again on the inner
    // socket with SOMAXCONN in place of httplib's backlog.
    if (innerPort <= 0 || ::listen(innerListening, SOMAXCONN) != 0) {
        throw std::runtime_error("the sandbox cannot listen on a port of 127.0.0.1");
    }
    // Built from the public port, so every URL in the answers leads through the front.
    base = "http://127.0.0.1:" + std::to_string(port);
    rest.emplace(catalogue, base);
    // A signer exists only when a key is given, and its constructor throws when the key file holds
    // none.
    std::optional<ListSigner> signer;
    if (!options.signKey.empty()) {
        signer.emplace(options.signKey, options.filesDir, base);
    }
    soap.emplace(options.reportLog, options.updateList, base, options.clock, std::move(signer),
                 options.listSerial);

    // set_mount_point fails when the directory does not exist.
    if (!options.filesDir.empty() && !server.set_mount_point("/files", options.filesDir.string())) {
        throw std::runtime_error("no directory " + options.filesDir.string() +
                                 " to serve files from");
    }
    server.set_keep_alive_timeout(2);
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return BeforeRouting(req, res);
    });
    // Gateway requests in a form the front leaves to httplib (chunked, say) still come here.
    server.Post("/sip/rest", [this](const httplib::Request& req, httplib::Response& res) {
        Write(ServeGateway(req.get_header_value("Content-Type"), req.body), res);
    });
    server.Post("/searchadd.asmx", [this](const httplib::Request& req, httplib::Response& res) {
        Write(Serve(Service::SearchAdd,
                    [&](const Switches&) { return soap->AddSub(ToSoapRequest(req)); }),
              res);
    });
    server.Post("/Query.asmx", [this](const httplib::Request& req, httplib::Response& res) {
        Write(Serve(Service::Query,
                    [&](const Switches&) { return soap->GetUpGradeFileList(ToSoapRequest(req)); }),
              res);
    });
    server.Get(R"(/pic/(\d{1,9})\.svg)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   // The regex allows at most nine digits, so stoul cannot overflow.
                   const size_t index = std::stoul(req.matches[1].str());
                   // An index past the catalogue gets a bare 404. The Pictures switches were
                   // already applied in BeforeRouting.
                   if (index >= catalogue.items().size()) {
                       res.status = 404;
                       return;
                   }
                   res.set_content(ItemPicture(catalogue.items()[index]), "image/svg+xml");
               });
    server.Get(std::string(kStatsPath), [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(Stats(), "text/plain");
    });
    // Answered counts each httplib answer when this logger runs.
    server.set_logger(
        [this](const httplib::Request& req, const httplib::Response& res) { Answered(req, res); });

    // The front takes the public socket and forwards to innerPort what it does not answer itself
    // through ServeRest. CountConnection receives the first path of each connection.
    front.emplace(
        std::move(listening), innerPort,
        FrontOptions{options.connectLatency, options.keepAliveIdle, options.keepAliveMost},
        [this](const FrontRequest& req) { return ServeRest(req); },
        [this](std::string_view path) { CountConnection(path); });
    thread = std::thread([this] {
        server.listen_after_bind();
        listenEnded = true;
    });
    // stop() only takes effect once the server runs.
    while (!server.is_running() && !listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Sandbox::Impl::~Impl() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so no Pause or hang can miss it between testing the flag and
        // starting to wait.
        stopping = true;
    }
    wake.notify_all();
    // The front is destroyed before the server stops and the thread is joined, since its callbacks
    // call into this Impl.
    front.reset();
    server.stop();
    thread.join();
}

Sandbox::Sandbox(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Sandbox::~Sandbox() = default;

int Sandbox::port() const {
    return impl_->port;
}

std::string Sandbox::host() const {
    return "127.0.0.1:" + std::to_string(impl_->port);
}

std::string Sandbox::url(std::string_view path) const {
    return impl_->base + std::string(path);
}

void Sandbox::SetSwitches(Service service, const Switches& switches) {
    std::lock_guard lock(impl_->mutex);
    // A request that has already copied its switches keeps that copy; only later requests see the
    // change.
    impl_->switches[Index(service)] = switches;
}

void Sandbox::SetSwitches(const Switches& switches) {
    std::lock_guard lock(impl_->mutex);
    impl_->switches.fill(switches);
}

Switches Sandbox::switches(Service service) const {
    return impl_->SwitchesOf(service);
}

void Sandbox::SetUpdateList(const std::filesystem::path& updateList) {
    impl_->soap->SetUpdateList(updateList);
}

void Sandbox::SetListSerial(uint64_t serial) {
    impl_->soap->SetListSerial(serial);
}

uint64_t Sandbox::requestCount() const {
    return impl_->total.load();
}

uint64_t Sandbox::requestCount(Service service) const {
    return impl_->counts[Index(service)].load();
}

bool Sandbox::AwaitAnswered(Service service, uint64_t count,
                            std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // The predicate is checked before any waiting, so a count already reached returns true at
    // once. False means the timeout passed first.
    return impl_->answeredMore.wait_for(lock, timeout,
                                        [&] { return impl_->answered[Index(service)] >= count; });
}

uint64_t Sandbox::connectionCount() const {
    return impl_->front->connectionCount();
}

uint64_t Sandbox::connectionCount(Service service) const {
    return impl_->connections[Index(service)].load();
}

uint64_t Sandbox::cookieRequestCount() const {
    return impl_->front->cookieRequestCount();
}

const Catalogue& Sandbox::catalogue() const {
    return impl_->catalogue;
}

}  // namespace sandbox
