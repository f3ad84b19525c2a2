// qvsandbox: the marketplace gateway and the vendor's services on 127.0.0.1 until SIGINT or
// SIGTERM. Prints "listening on 127.0.0.1:PORT" once it serves.
#include "sandbox/Sandbox.h"

#include <pthread.h>

#include <array>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed whole to stdout on --help and to stderr after each usage error; the switch names listed
// here are the ones Parse accepts below.
constexpr const char* kUsage =
    "usage: qvsandbox [--port N] [--seed N] [--report-log FILE] [--update-list FILE]\n"
    "                 [--sign-key FILE] [--list-serial N] [--files DIR]\n"
    "                 [--connect-latency MS] [--verbose] [SWITCH...]\n"
    "\n"
    "  --port N           port on 127.0.0.1; 0 (the default) takes any free port\n"
    "  --seed N           seed of the generated catalogue (default 1)\n"
    "  --report-log FILE  append every accepted usage report to FILE as one JSON line\n"
    "  --update-list FILE the update list GetUpGradeFileList answers with; \"{SANDBOX}\" in it\n"
    "                     becomes http://127.0.0.1:PORT\n"
    "  --sign-key FILE    sign every update list served with the Ed25519 private key in\n"
    "                     FILE (PEM), each entry's sha256 from the file served at its URL\n"
    "  --list-serial N    the serial of the signed lists, 1 to 2^63-1 (default 1)\n"
    "  --files DIR        serve the files under DIR at /files/\n"
    "  --connect-latency MS  the first request on every new connection waits MS\n"
    "                     milliseconds more, as a connection's round trip would cost\n"
    "  --verbose          one line per request on stderr\n"
    "\n"
    "Switches act on every service, or on one when prefixed with its name\n"
    "(rest-, searchadd-, query-, files-, pic-), e.g. --rest-latency 20:\n"
    "  --latency MS   wait MS milliseconds before answering\n"
    "  --status CODE  answer with this HTTP status\n"
    "  --garbage      answer 200 with a body that is not XML\n"
    "  --not-utf8     answer with a body that is not valid UTF-8\n"
    "  --hang         never answer (until the sandbox stops)\n"
    "  --fault        REST: an error answer; SOAP: a SOAP fault\n"
    "  --seller-per-item  REST: every item offered by a seller of its own\n"
    "\n"
    "GET /sandbox/stats shows the requests served so far and the connections taken. On\n"
    "SIGINT or SIGTERM the sandbox prints the same counts and ends.\n";

// Separates command-line mistakes, which main answers with the usage text and exit status 2, from
// other failures, which exit with 1.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Accepts text only as a whole number within [low, high]. std::stoll throws on text with no digits
// or beyond long long, and those cases are folded into used = 0. Comparing used with the length
// refuses a trailing part: "20ms" stops at used 2 of 4 and fails, while "20" gives 20.
long long Number(const std::string& option, const std::string& text, long long low,
                 long long high) {
    size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < low || value > high) {
        throw UsageError("--" + option + " takes a number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    }
    return value;
}

// Parse's result, with one Switches per service indexed by service number; all are
// value-initialized, so a service that no switch names keeps the defaults.
struct CommandLine {
    sandbox::Options options;
    std::array<sandbox::Switches, sandbox::kServiceCount> switches{};
    bool help = false;
};

// Each argument must begin with "--". A value comes either after "=" in the same argument or as
// the next argument, which value() fetches only when the option needs one, moving i past it. A
// later option overwrites an earlier one, e.g. "--port 0 --port=8080" ends with 8080.
CommandLine Parse(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (!name.starts_with("--")) {
            throw UsageError("unexpected argument \"" + name + "\"");
        }
        name.erase(0, 2);
        std::optional<std::string> inlineValue;
        if (const size_t equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.erase(equals);
        }
        const auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw UsageError("--" + name + " needs a value");
            }
            return args[++i];
        };

        if (name == "help") {
            line.help = true;
        } else if (name == "port") {
            // Zero is allowed and leaves the choice of a free port to the sandbox.
            line.options.port = static_cast<int>(Number(name, value(), 0, 65535));
        } else if (name == "seed") {
            // The cap is LLONG_MAX because Number works in long long, so seeds above 2^63-1 cannot
            // be given.
            line.options.seed = static_cast<uint64_t>(Number(name, value(), 0, LLONG_MAX));
        } else if (name == "report-log") {
            line.options.reportLog = value();
        } else if (name == "update-list") {
            line.options.updateList = value();
        } else if (name == "sign-key") {
            line.options.signKey = value();
        } else if (name == "list-serial") {
            line.options.listSerial = static_cast<uint64_t>(Number(name, value(), 1, LLONG_MAX));
        } else if (name == "files") {
            line.options.filesDir = value();
        } else if (name == "connect-latency") {
            // 3600000 ms is one hour, the same cap as the latency switch.
            line.options.connectLatency =
                std::chrono::milliseconds(Number(name, value(), 0, 3600000));
        } else if (name == "verbose") {
            line.options.verbose = true;
        } else {
            // Any other name is a switch. When the text before the first dash names a service,
            // e.g. "rest-latency", only that service gets switch "latency"; otherwise the whole
            // name is the switch, as for "seller-per-item", and every service gets it.
            std::vector<size_t> targets;
            std::string switchName = name;
            const size_t dash = name.find('-');
            const auto service = dash == std::string::npos
                                     ? std::nullopt
                                     : sandbox::ServiceByName(name.substr(0, dash));
            if (service) {
                targets.push_back(static_cast<size_t>(*service));
                switchName = name.substr(dash + 1);
            } else {
                for (size_t s = 0; s < sandbox::kServiceCount; ++s) {
                    targets.push_back(s);
                }
            }
            // The setter reads its value once and is then applied to every target, so "--latency
            // 20" gives all services 20 ms while consuming only one argument.
            std::function<void(sandbox::Switches&)> set;
            if (switchName == "latency") {
                // Errors name the full option as typed, e.g. "--rest-latency".
                const auto ms = std::chrono::milliseconds(Number(name, value(), 0, 3600000));
                set = [ms](sandbox::Switches& s) { s.latency = ms; };
            } else if (switchName == "status") {
                // 100 to 599 spans the HTTP status codes.
                const int status = static_cast<int>(Number(name, value(), 100, 599));
                set = [status](sandbox::Switches& s) { s.status = status; };
            } else if (switchName == "garbage") {
                set = [](sandbox::Switches& s) { s.garbage = true; };
            } else if (switchName == "not-utf8") {
                set = [](sandbox::Switches& s) { s.notUtf8 = true; };
            } else if (switchName == "hang") {
                set = [](sandbox::Switches& s) { s.hang = true; };
            } else if (switchName == "fault") {
                set = [](sandbox::Switches& s) { s.fault = true; };
            } else if (switchName == "seller-per-item") {
                set = [](sandbox::Switches& s) { s.sellerPerItem = true; };
            } else {
                throw UsageError("unknown option --" + name);
            }
            // Switches apply in command-line order: "--latency 5 --rest-latency 20" leaves rest at
            // 20 ms and the others at 5.
            for (const size_t target : targets) {
                set(line.switches[target]);
            }
        }
    }
    return line;
}

// "N things (rest R, searchadd S, query Q, files F, pic P)"
std::string PerService(uint64_t all, const char* things,
                       const std::function<uint64_t(sandbox::Service)>& count) {
    // Builds text such as "12 requests (rest 7, searchadd 3, ...)", with services in index order
    // and no comma before the first.
    std::string text = std::to_string(all) + " " + things + " (";
    for (size_t s = 0; s < sandbox::kServiceCount; ++s) {
        const auto service = static_cast<sandbox::Service>(s);
        text += (s == 0 ? "" : ", ") + std::string(sandbox::ServiceName(service)) + " " +
                std::to_string(count(service));
    }
    return text + ")";
}

// The summary printed at shutdown: "served N requests (...) over M connections (...)".
std::string Counts(const sandbox::Sandbox& box) {
    return "served " +
           PerService(box.requestCount(), "requests",
                      [&box](sandbox::Service s) { return box.requestCount(s); }) +
           " over " + PerService(box.connectionCount(), "connections", [&box](sandbox::Service s) {
               return box.connectionCount(s);
           });
}

}  // namespace

// Exit status is 0 after --help or a run ended by a signal, 2 for a usage error, and 1 when the
// sandbox throws.
int main(int argc, char** argv) {
    CommandLine line;
    try {
        // argv + 1 skips the program name.
        line = Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "qvsandbox: %s\n\n%s", e.what(), kUsage);
        return 2;
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // Blocked before any thread starts, so that every thread inherits the mask and the signal
    // is taken only by sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // Built only after the mask is set; each service's switches are applied straight after
        // construction.
        sandbox::Sandbox box(line.options);
        for (size_t s = 0; s < sandbox::kServiceCount; ++s) {
            box.SetSwitches(static_cast<sandbox::Service>(s), line.switches[s]);
        }
        // Flushed at once because stdout to a pipe or file is fully buffered, and a process
        // waiting for this line would otherwise not see it.
        std::printf("listening on %s\n", box.host().c_str());
        std::fflush(stdout);
        int signal = 0;
        // Returns once SIGINT or SIGTERM is pending. Since both are blocked, their default action
        // of ending the process never runs, so the counts below are printed and box is destroyed
        // as the try block ends.
        sigwait(&stopSignals, &signal);
        std::printf("%s\n", Counts(box).c_str());
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvsandbox: %s\n", e.what());
        return 1;
    }
    return 0;
}
