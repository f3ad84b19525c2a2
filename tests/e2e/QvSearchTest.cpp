/*
 * Runs the built qvsearch program end to end against a sandbox gateway and checks its exit status
 * and the event lines on standard output. It also checks the GBK page Commend.html in its work
 * directory, the reports the sandbox logs, and the requests and connections the sandbox counted.
 * The QvSearch fixture starts one sandbox per test and points Config.ini at it. Run prepends the
 * gateway option, and RunQvSearch collects stdout as lines and stderr from a file. Request counts
 * add up over every run in one test, so later expectations build on earlier ones.
 */
#include "support/ChildProcess.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"
#include "support/TestServers.h"

#include "base/Encoding.h"
#include "sandbox/Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

struct TResult {
    int status = -1;
    std::vector<std::string> lines;  // stdout
    std::string errors;              // stderr
};

// Runs qvsearch to its end in dir, as a user would run it there.
TResult RunQvSearch(const support::TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QVSEARCH_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // Standard error goes to qvsearch.err in the same directory and is read back after the run
    // ends.
    const support::Finished run = support::RunToEnd(argv, dir.path(), dir.path() / "qvsearch.err");
    TResult result;
    result.status = run.code;
    std::istringstream out(run.output);
    // Splits stdout on newlines, so each event line is one element without its terminator.
    for (std::string line; std::getline(out, line);) {
        result.lines.push_back(line);
    }
    result.errors = dir.Read("qvsearch.err");
    return result;
}

class QvSearch : public ::testing::Test {
  protected:
    // sandbox_ is declared after logs_, so logs_ already exists when its path is handed to the
    // sandbox here; reordering the members would break that.
    QvSearch() : sandbox_(Options(logs_)) {
        work_.Write("Config.ini", "[UpGrade]\nServer=" + sandbox_.host() + "\n");
    }

    static sandbox::Options Options(const support::TempDir& logs) {
        sandbox::Options options;
        options.reportLog = logs.path() / "reports.jsonl";
        return options;
    }

    TResult Run(std::vector<std::string> args) {
        // The gateway option goes before the caller's arguments; calling RunQvSearch directly, as
        // for --help, sends none.
        args.insert(args.begin(), {"--gateway", sandbox_.url("/sip/rest")});
        return RunQvSearch(work_, args);
    }

    // How many sellers offer the items the words find.
    size_t Sellers(const std::vector<std::string>& words) const {
        // Repeats the program's query against the sandbox catalogue and counts distinct sellers
        // through the set, matching one credit lookup per seller.
        sandbox::ItemQuery query;
        query.terms = words;
        std::set<size_t> sellers;
        for (const sandbox::Item* item : sandbox_.catalogue().Search(query)) {
            sellers.insert(item->seller);
        }
        return sellers.size();
    }

    std::string Reports() const {
        // Empty when nothing was ever reported, so tests can compare the result with an empty
        // string.
        return std::filesystem::exists(logs_.path() / "reports.jsonl") ? logs_.Read("reports.jsonl")
                                                                       : std::string();
    }

    support::TempDir logs_;
    support::TempDir work_;
    sandbox::Sandbox sandbox_;
};

TEST_F(QvSearch, RunsAWholeSearchAgainstTheSandbox) {
    // --count 5 limits the page to five results, so No. 5 appears and No. 6 does not.
    const TResult result = Run({"--count", "5", "--version", "2.10", "保温杯", "儿童"});
    ASSERT_EQ(result.status, 0) << result.errors;
    ASSERT_GE(result.lines.size(), 10u);
    EXPECT_THAT(std::vector(result.lines.begin(), result.lines.begin() + 3),
                ElementsAre("OnStep 1", "OnItemCount 89", "OnProgress 89"));
    EXPECT_EQ(result.lines.back(), "OnFinished");
    EXPECT_THAT(result.lines, testing::Contains(testing::StartsWith("OnAveragePrice ")));
    EXPECT_THAT(result.lines, testing::Contains(testing::StartsWith("OnStatus 正在查询")));

    // The page is written in GBK, so it is converted before its Chinese title is matched.
    const std::string page = base::GbkToUtf8(work_.Read("Commend.html"));
    EXPECT_THAT(page, HasSubstr("<title>推荐结果 - [保温杯+儿童  - 元]</title>"));
    EXPECT_THAT(page, HasSubstr("No. 5</div>"));
    EXPECT_THAT(page, testing::Not(HasSubstr("No. 6</div>")));
    EXPECT_THAT(page, EndsWith("</body></html>\r\n"));

    const std::string reports = Reports();
    EXPECT_THAT(reports, HasSubstr("\"Key\":\"保温杯+儿童\""));
    EXPECT_THAT(reports, HasSubstr("\"GoodsCount\":89"));
    EXPECT_THAT(reports, HasSubstr("\"Version\":\"2.10\""));
    // One page, one credit lookup per seller, one report.
    EXPECT_EQ(sandbox_.requestCount(sandbox::Service::Rest), 1u + Sellers({"保温杯", "儿童"}));
    EXPECT_EQ(sandbox_.requestCount(sandbox::Service::SearchAdd), 1u);
}

TEST_F(QvSearch, EndsWithTheStatusOfItsLastEvent) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string last;
    } cases[] = {
        {{"飞行汽车"}, 3, "OnNothingFound"},
        {{"机械键盘"}, 4, "OnTooManyHits 3"},
        {{"--start-price", "0", "--end-price", "1,000,000", "--min-level", "20", "双肩包"},
         0,
         "OnFinished"},
    };
    // All cases share one fixture, so the work directory and sandbox counts carry over between
    // them; the streamed case name labels a failing status.
    for (const auto& c : cases) {
        const TResult result = Run(c.args);
        EXPECT_EQ(result.status, c.status) << c.last;
        ASSERT_FALSE(result.lines.empty());
        EXPECT_EQ(result.lines.back(), c.last);
    }
}

TEST_F(QvSearch, ReportsAFailedRun) {
    // A directory where the page should go: the page cannot be written.
    std::filesystem::create_directories(work_.path() / "Commend.html" / "inside");
    const TResult result = Run({"蓝牙耳机"});
    EXPECT_EQ(result.status, 1);
    ASSERT_FALSE(result.lines.empty());
    EXPECT_THAT(result.lines.back(), testing::StartsWith("OnFailed "));
    EXPECT_THAT(result.lines.back(), HasSubstr("Commend.html"));
    // A failed run sends no report, so the report log never appears.
    EXPECT_EQ(Reports(), "");
}

TEST_F(QvSearch, RefusesAMissingKeywordOrABadOption) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "请输入一个关键字\n"},
        {{" ", "{请输入关键字组合}", " "}, "请输入一个关键字\n"},
        {{"--count", "101", "手机"}, "--count takes a whole number from 1 to 100"},
        {{"--colour", "手机"}, "unknown option --colour"},
    };
    // Every case must end with status 2 and no stdout, and together they must not reach the
    // sandbox at all.
    for (const auto& c : cases) {
        const TResult result = Run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.lines.empty());
        EXPECT_THAT(result.errors, HasSubstr(c.error));
    }
    EXPECT_EQ(sandbox_.requestCount(), 0u);
    // --help bypasses Run, so it carries no gateway option, and it still exits 0.
    const TResult help = RunQvSearch(work_, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.lines, testing::Contains(testing::StartsWith("Usage: qvsearch")));
}

TEST_F(QvSearch, GivesTheSameEventsAndReportInEveryModeAndAsksEachSellerOnce) {
    const std::vector<std::string> keyword = {"保温杯"};  // 350 hits: two pages
    const size_t sellers = Sellers(keyword);
    // Fewer sellers than hits is what makes the cached run's 2 + sellers differ from the uncached
    // 2 + 350.
    ASSERT_LT(sellers, 350u);

    std::vector<std::string> oneByOneArgs = {"--parallel", "1", "--no-cache"};
    oneByOneArgs.insert(oneByOneArgs.end(), keyword.begin(), keyword.end());
    const TResult oneByOne = Run(oneByOneArgs);
    ASSERT_EQ(oneByOne.status, 0) << oneByOne.errors;
    // Uncached and one at a time: two pages plus one credit lookup for each of the 350 items.
    EXPECT_EQ(sandbox_.requestCount(sandbox::Service::Rest), 2u + 350u);

    const TResult parallel = Run(keyword);
    ASSERT_EQ(parallel.status, 0) << parallel.errors;
    EXPECT_EQ(parallel.lines, oneByOne.lines);
    // Counts are cumulative: the parallel, cached run adds its two pages and one lookup per
    // seller.
    EXPECT_EQ(sandbox_.requestCount(sandbox::Service::Rest), 2u + 350u + 2u + sellers);

    // The same report twice, but for the time the sandbox took it.
    const std::string reports =
        std::regex_replace(Reports(), std::regex("\"time\":\"[^\"]*\""), "\"time\":T");
    // With two identical lines "A\nA\n", firstEnd is the length of A and both substrings are
    // "A\n"; a third report would make the tail longer than the head.
    const size_t firstEnd = reports.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_EQ(reports.substr(firstEnd + 1), reports.substr(0, firstEnd + 1));
}

TEST_F(QvSearch, ReusesConnectionsWithoutChangingEventsPageOrReport) {
    // The time left is counted from the clock, which moves between runs, and the pictures are
    // on the sandbox's port; the report has the time it was taken.
    const auto withoutTimes = [](const std::string& text) {
        const std::string page =
            std::regex_replace(std::regex_replace(text, std::regex("\\d+ (小时|天)"), "T"),
                               std::regex("127\\.0\\.0\\.1:\\d+"), "SANDBOX");
        return std::regex_replace(page, std::regex("\"time\":\"[^\"]*\""), "\"time\":T");
    };
    const std::vector<std::string> args = {"--parallel", "4", "保温杯"};  // two pages
    std::vector<std::string> noReuseArgs = args;
    noReuseArgs.insert(noReuseArgs.begin(), "--no-reuse");
    const TResult noReuse = Run(noReuseArgs);
    ASSERT_EQ(noReuse.status, 0) << noReuse.errors;
    const std::string page = withoutTimes(base::GbkToUtf8(work_.Read("Commend.html")));
    const std::string report = withoutTimes(Reports());
    const uint64_t requests = sandbox_.requestCount(sandbox::Service::Rest);
    // Without reuse, every request opens its own connection; this run is the baseline that the
    // reusing runs must reproduce.
    EXPECT_EQ(sandbox_.connectionCount(sandbox::Service::Rest), requests);

    const struct {
        const char* what;
        std::chrono::milliseconds idle;
        uint64_t most;
    } gateways[] = {
        {"a gateway that keeps connections", std::chrono::seconds(2), 0},
        {"a gateway that closes a connection after 5 answers", std::chrono::seconds(2), 5},
        {"a gateway that closes a connection as soon as it is idle", std::chrono::seconds(0), 0},
    };
    // Each case starts a fresh sandbox with its own log and points Config.ini at it; its counts
    // start from zero, so they are compared with the baseline's totals rather than added.
    for (const auto& gateway : gateways) {
        SCOPED_TRACE(gateway.what);
        const support::TempDir logs;
        sandbox::Options options = Options(logs);
        options.keepAliveIdle = gateway.idle;
        options.keepAliveMost = gateway.most;
        const sandbox::Sandbox box(options);
        work_.Write("Config.ini", "[UpGrade]\nServer=" + box.host() + "\n");
        std::vector<std::string> boxArgs = {"--gateway", box.url("/sip/rest")};
        boxArgs.insert(boxArgs.end(), args.begin(), args.end());
        const TResult reused = RunQvSearch(work_, boxArgs);
        ASSERT_EQ(reused.status, 0) << reused.errors;
        EXPECT_EQ(reused.lines, noReuse.lines);
        EXPECT_EQ(withoutTimes(base::GbkToUtf8(work_.Read("Commend.html"))), page);
        EXPECT_EQ(withoutTimes(logs.Read("reports.jsonl")), report);
        EXPECT_EQ(box.requestCount(sandbox::Service::Rest), requests);
        EXPECT_EQ(box.cookieRequestCount(), 0u) << "a request sent the gateway's cookie back";
        const uint64_t connections = box.connectionCount(sandbox::Service::Rest);
        // By the case descriptions, only the gateway that keeps connections and caps none lets
        // four parallel workers finish on at most four connections; the other two must force new
        // ones.
        if (gateway.idle.count() > 0 && gateway.most == 0) {
            EXPECT_LE(connections, 4u);
        } else {
            EXPECT_GT(connections, 4u) << "the gateway closed no connection";
        }
    }
}

TEST_F(QvSearch, StopsOnCtrlCWithoutAnotherLineAndLeavesThePage) {
    std::vector<support::TCannedItem> items;
    // Twenty canned items with numbered values; the expected status line names n0, the first
    // item's.
    for (int i = 0; i < 20; ++i) {
        items.push_back(
            {"i" + std::to_string(i), "t" + std::to_string(i), "n" + std::to_string(i)});
    }
    std::promise<void> stalling;
    support::RawHttpServer gateway(
        [&items, &stalling](const std::string& request) -> std::optional<std::string> {
            // Requests for taobao.user.get are never answered; the promise lets the test wait
            // until the program is stuck in one before it sends SIGINT.
            if (request.find("sip_apiname=taobao.user.get") != std::string::npos) {
                stalling.set_value();
                return std::nullopt;  // until the gateway goes: only a stop ends the run
            }
            return support::RawHttpServer::Answer("200 OK", support::ItemsXml(20, items));
        });
    // Earlier page content that must survive the interrupted run untouched.
    work_.Write("Commend.html", "the previous page");
    support::ChildProcess qvsearch({QVSEARCH_PATH, "--gateway", gateway.url("/sip/rest"), "杯子"},
                                   work_.path());
    stalling.get_future().wait();
    qvsearch.Kill(SIGINT);
    // 130 must be a normal exit code, not a death by signal, as the next line checks.
    EXPECT_EQ(qvsearch.Wait(), 130);
    EXPECT_FALSE(qvsearch.endedBySignal()) << "SIGINT ended the program, not the search";
    const std::string output = qvsearch.ReadAll();
    // Output stops right after the first progress line; no OnFinished or OnFailed follows the
    // stop.
    EXPECT_THAT(output, EndsWith("OnStep 3\nOnItemCount 20\nOnStatus 正在查询n0的信用记录...\n"
                                 "OnProgress 1\n"));
    EXPECT_EQ(work_.Read("Commend.html"), "the previous page");
    EXPECT_EQ(Reports(), "");
}

}  // namespace
