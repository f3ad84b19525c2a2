// qvsearch: one search from the command line, printing the engine's events.

#include "QvSearchArgs.h"

#include "base/Numbers.h"
#include "platform/InterruptWatch.h"
#include "search/PrepareCriteria.h"
#include "search/unit_SearchEngine.h"

#include <cstdio>
#include <iostream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

// The exit codes main returns. kUsage also covers criteria that PrepareCriteria rejects.
enum ExitStatus {
    kFinished = 0,
    kFailed = 1,
    kUsage = 2,
    kNothingFound = 3,
    kTooManyHits = 4,
    kStopped = 130,  // as a shell reports a program that Ctrl-C ended
};

// One event, one line: line breaks inside a text would split it.
void Print(const std::string& event, std::string text = {}) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // std::endl flushes, so a program reading piped output sees each event line as soon as it is
    // printed.
    std::cout << event << (text.empty() ? "" : " ") << text << std::endl;
}

// The four ending events also write status, which the lambdas hold by reference. That is why main
// keeps status alive until the run has been joined.
void WirePrinting(search::TSearchEngine& engine, int& status) {
    engine.OnStep = [](int32_t step) { Print("OnStep", std::to_string(step)); };
    engine.OnItemCount = [](int32_t count) { Print("OnItemCount", std::to_string(count)); };
    engine.OnProgress = [](int32_t position) { Print("OnProgress", std::to_string(position)); };
    engine.OnStatus = [](const std::string& text) { Print("OnStatus", text); };
    engine.OnAveragePrice = [](double average) {
        Print("OnAveragePrice", base::FormatGeneral(average));
    };
    engine.OnTooManyHits = [&status](int32_t minutes) {
        Print("OnTooManyHits", std::to_string(minutes));
        status = kTooManyHits;
    };
    engine.OnNothingFound = [&status] {
        Print("OnNothingFound");
        status = kNothingFound;
    };
    engine.OnFinished = [&status] {
        Print("OnFinished");
        status = kFinished;
    };
    engine.OnFailed = [&status](const std::string& error) {
        Print("OnFailed", error);
        status = kFailed;
    };
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread: every thread must inherit the blocked signal.
    const platform::InterruptWatch interrupt;
    qvsearch::TArgs args;
    try {
        // argv[0] is skipped, so ParseArgs sees only the arguments after the program name.
        args = qvsearch::ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const qvsearch::UsageError& e) {
        std::cerr << "qvsearch: " << e.what() << "\n\n" << qvsearch::kUsage;
        return kUsage;
    }
    // Help is checked only after a successful parse, so "--help --bogus" still ends with a usage
    // error.
    if (args.help) {
        std::cout << qvsearch::kUsage;
        return 0;
    }
    // A non-empty error means the watch did not take over SIGINT. The run goes on anyway.
    if (!interrupt.error().empty()) {
        std::cerr << "qvsearch: " << interrupt.error() << "; Ctrl-C ends the program at once\n";
    }
    const auto criteria = search::PrepareCriteria(args.keyword, args.startPrice, args.endPrice);
    // The engine is never created when the criteria are rejected.
    if (!criteria) {
        std::cerr << search::kNeedKeyText << "\n";
        return kUsage;
    }

    // The engine is moved into Start below, so the callbacks and Version must be set on it before
    // that call.
    auto engine = search::TSearchEngine::Create(
        args.count, args.gateway.value_or(marketplace::kGatewayUrl), base::NowLocal,
        {.parallel = args.parallel,
         .sellerCache = !args.noCache,
         .reuseConnections = !args.noReuse});
    // Only a stopped run ends without an event that says otherwise.
    int status = kStopped;
    WirePrinting(*engine, status);
    engine->Version = args.version;
    std::jthread run =
        search::TSearchEngine::Start(std::move(engine), criteria->Keyword, criteria->StartPrice,
                                     criteria->EndPrice, args.minLevel, args.force);
    // On SIGINT the run's stop source is asked to stop. If the interrupt came before this line,
    // the callback runs at once, in this thread.
    const std::stop_callback stopOnInterrupt(
        interrupt.interrupted(), [stop = run.get_stop_source()]() mutable { stop.request_stop(); });
    // status is read only after the run thread has ended.
    run.join();
    return status;
}
