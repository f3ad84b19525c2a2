// The whole upgrade as a user lives it, on an X server: Qorvane installed by cmake --install
// starts Tessaly, whose box is answered from outside; Tessaly ends Qorvane and fetches the new
// version, the copier installs it and starts Qorvane again, which runs the new program file,
// shows the new version and finds nothing more to fetch.

#include "platform/WindowMessages.h"
#include "sandbox/Sandbox.h"
#include "updater/SignedList.h"
#include "updater/TrustedKey.h"
#include "updater/UpdateList.h"

#include "support/ChildProcess.h"
#include "support/ReadFile.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestKeys.h"
#include "support/UpdateListXml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::ReadFile;
using testing::HasSubstr;

const std::string kInstalledVersion = QV_INSTALLED_VERSION;
const std::string kNewVersion = "1.0.1";
// The new version's program file: Qorvane with the sandbox's gateway built in, so that a search
// tells which program runs.
const fs::path kNewProgram = QORVANE_TWIN_PATH;
constexpr int kGatewayPort = QORVANE_TEST_GATEWAY_PORT;

// Program files are too long to be shown when they differ.
testing::AssertionResult HoldsBytes(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return testing::AssertionFailure() << file << " is missing";
    }
    const std::string held = ReadFile(file);
    if (held != bytes) {
        return testing::AssertionFailure() << file << " holds other bytes (" << held.size()
                                           << " instead of " << bytes.size() << ")";
    }
    return testing::AssertionSuccess();
}

// Runs a program found on the PATH to its end, stopped after `limit`; its exit code (124 when
// stopped) and its standard output.
support::Finished RunBounded(std::chrono::seconds limit, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/timeout", std::to_string(limit.count())});
    return support::RunToEnd(argv);
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The first visible window that xdotool finds with these criteria within `limit`, and the
// process that owns it; nothing when none showed.
std::optional<std::pair<std::string, pid_t>> AwaitWindow(std::chrono::seconds limit,
                                                         const std::string& criterion,
                                                         const std::string& pattern) {
    const std::string window = FirstLine(
        RunBounded(limit, {"xdotool", "search", "--sync", "--onlyvisible", criterion, pattern})
            .output);
    if (window.empty()) {
        return std::nullopt;
    }
    const std::string pid = FirstLine(RunBounded(10s, {"xdotool", "getwindowpid", window}).output);
    if (pid.empty()) {
        return std::nullopt;
    }
    return std::pair(window, static_cast<pid_t>(std::stoi(pid)));
}

// The installed Config.ini with the sandbox as the vendor's server, the rest kept.
std::string WithServer(const std::string& config, const std::string& server) {
    std::istringstream lines(config);
    std::string result;
    std::string line;
    while (std::getline(lines, line)) {
        result += (line.rfind("Server=", 0) == 0 ? "Server=" + server : line) + "\n";
    }
    return result;
}

std::map<std::string, std::string> InstalledVersions(const fs::path& list) {
    std::map<std::string, std::string> versions;
    for (const updater::UpdateListEntry& entry : updater::ReadUpdateListFile(list.string(), 2)) {
        versions[entry[0]] = entry[1];
    }
    return versions;
}

// A program that another started, ended with its process group (its helpers) should the test
// stop before it ends it properly.
class Adopted {
  public:
    explicit Adopted(pid_t pid) : pid_(pid), watch_(pid) {}
    ~Adopted() {
        if (!watch_.AwaitEnd(0ms)) {
            kill(-pid_, SIGKILL);
        }
    }
    Adopted(const Adopted&) = delete;
    Adopted& operator=(const Adopted&) = delete;

    pid_t pid() const { return pid_; }
    bool AwaitEnd(std::chrono::milliseconds timeout) const { return watch_.AwaitEnd(timeout); }

  private:
    pid_t pid_;
    support::ProcessWatch watch_;
};

TEST(UpGrade, QorvaneIsClosedUpgradedAndStartedAgainOnTheNewVersion) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "needs an X server: run it through tests/support/with-xvfb, as ctest does";
    if (!support::TrustsTestListKey(updater::TrustedUpdateKey())) {
        GTEST_SKIP() << support::kTestKeyNotTrusted;
    }
    ASSERT_NE(kInstalledVersion, kNewVersion);
    const support::TempDir tmp;
    const fs::path install = tmp.path() / "install";
    ASSERT_EQ(
        RunBounded(120s, {QV_CMAKE, "--install", QV_BUILD_DIR, "--prefix", install.string()}).code,
        0);
    const std::string server = "127.0.0.1:" + std::to_string(kGatewayPort);
    tmp.Write("install/Config.ini", WithServer(tmp.Read("install/Config.ini"), server));

    // The vendor's side: the new program file and a Config.ini naming the new version and the
    // same server, and the help page as it is installed.
    const support::TempDir served;
    fs::copy_file(kNewProgram, served.path() / "Qorvane");
    const std::string newConfig =
        "[Version]\nQorvane=" + kNewVersion + "\n\n[UpGrade]\nServer=" + server + "\n";
    served.Write("Config.ini", newConfig);
    served.Write("Help.html", ReadFile(install / "Help.html"));
    served.Write("list.xml",
                 support::UpdateListXml({
                     {"Qorvane", kNewVersion, "", std::to_string(fs::file_size(kNewProgram))},
                     {"Config.ini", kNewVersion, "", std::to_string(newConfig.size())},
                     {"Help.html", kInstalledVersion},
                 }));
    sandbox::Options options;
    options.port = kGatewayPort;
    options.filesDir = served.path();
    options.updateList = served.path() / "list.xml";
    options.signKey = support::TestListKeyFile();
    options.reportLog = tmp.path() / "reports.jsonl";
    std::optional<sandbox::Sandbox> vendor;
    try {
        vendor.emplace(options);
    } catch (const std::exception& e) {
        FAIL() << "The sandbox cannot listen on port " << kGatewayPort
               << ", which the test copy of Qorvane has built in (" << e.what()
               << "). Free the port or configure with -DQORVANE_TEST_GATEWAY_PORT=<free port>.";
    }
    sandbox::Sandbox& sandbox = *vendor;

    // The close channel and the updater's lock live in the user's runtime directory; a private
    // one keeps the test away from any other Qorvane of this user.
    const support::TempDir runtime;
    const support::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    const support::ScopedEnv noProxy("no_proxy", "127.0.0.1");

    support::ChildProcess qorvane({(install / "Qorvane").string()}, install);
    const auto box = AwaitWindow(60s, "--name", "^Tessaly$");
    ASSERT_TRUE(box) << "no box titled Tessaly showed within 60 s";
    const support::ProcessWatch tessaly(box->second);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(box->second) + "/exe"),
              install / "Tessaly");
    // Until the box is answered, the upgrade waits.
    EXPECT_EQ(qorvane.WaitFor(0ms), std::nullopt) << "Qorvane ended before the box was answered";
    EXPECT_EQ(sandbox.requestCount(sandbox::Service::Files), 0u);

    // Return presses the box's one button, OK, as a click would.
    ASSERT_EQ(
        RunBounded(30s, {"xdotool", "windowfocus", "--sync", box->first, "key", "Return"}).code, 0);
    const std::optional<int> qorvaneEnd = qorvane.WaitFor(60s);
    ASSERT_TRUE(qorvaneEnd) << "Qorvane still runs 60 s after the box was answered";
    EXPECT_EQ(*qorvaneEnd, 0);

    const auto window = AwaitWindow(120s, "--class", "^TLumiskSearch$");
    ASSERT_TRUE(window) << "Qorvane did not come back within two minutes";
    const Adopted restarted(window->second);
    const fs::path proc = "/proc/" + std::to_string(restarted.pid());
    // The very file now installed, not the one it replaced, in its work directory.
    EXPECT_TRUE(fs::equivalent(proc / "exe", install / "Qorvane"));
    EXPECT_EQ(fs::read_symlink(proc / "cwd"), install);
    for (const support::ProcessWatch& copier : support::WatchRunning(install / "Brannick")) {
        ASSERT_TRUE(copier.AwaitEnd(60s)) << "the copier still runs after starting Qorvane";
    }
    EXPECT_TRUE(tessaly.AwaitEnd(30s)) << "Tessaly still runs after starting the copier";

    // The second start: Qorvane runs Tessaly again, which finds the new list installed and ends
    // by itself, so without a box.
    ASSERT_TRUE(sandbox.AwaitAnswered(sandbox::Service::Query, 2, 60s))
        << "Qorvane, started again, did not run Tessaly";
    for (const support::ProcessWatch& pass : support::WatchRunning(install / "Tessaly")) {
        ASSERT_TRUE(pass.AwaitEnd(60s)) << "the second pass waits, as for an answer to its box";
    }
    // The changed files once each; the unchanged page never.
    EXPECT_EQ(sandbox.requestCount(sandbox::Service::Files), 2u);

    EXPECT_TRUE(HoldsBytes(install / "Qorvane", ReadFile(kNewProgram)));
    EXPECT_EQ(fs::status(install / "Qorvane").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(ReadFile(install / "Config.ini"), newConfig);
    const std::map<std::string, std::string> versions =
        InstalledVersions(install / "UpGrade_Old.xml");
    EXPECT_EQ(versions.at("Qorvane"), kNewVersion);
    EXPECT_EQ(versions.at("Config.ini"), kNewVersion);
    EXPECT_EQ(versions.at("Tessaly"), kInstalledVersion);
    EXPECT_EQ(updater::InstalledListSerial((install / "UpGrade_Old.xml").string()), 1u);
    for (const char* leftover :
         {"RestartSoft.tmp", "UpGrade_New.xml", "$tmpUpGrade", "$oldUpGrade", "UpGrade.journal"}) {
        EXPECT_FALSE(fs::exists(install / leftover)) << leftover;
    }
    EXPECT_THAT(ReadFile(install / "UpGrade.log"),
                testing::MatchesRegex("[0-9-]+ [0-9:]+ serial 1; installed: \"Qorvane\", "
                                      "\"Config.ini\"; skipped: none; installed; Qorvane "
                                      "started again\n"));

    // What the version label shows goes out with every search's report, to the server that the
    // new Config.ini names.
    ASSERT_EQ(RunBounded(30s, {"xdotool", "mousemove", "--window", window->first, "330", "245",
                               "click", "1", "type", "--delay", "40", "350ml"})
                  .code,
              0);
    ASSERT_EQ(RunBounded(30s, {"xdotool", "key", "Return"}).code, 0);
    ASSERT_TRUE(sandbox.AwaitAnswered(sandbox::Service::SearchAdd, 1, 120s))
        << "the search in Qorvane, started again, sent no report";
    const std::string report = ReadFile(options.reportLog);
    EXPECT_THAT(report, HasSubstr("\"Key\":\"350ml\""));
    EXPECT_THAT(report, HasSubstr("\"Version\":\"" + kNewVersion + "\""));

    EXPECT_TRUE(platform::SendWindowMessage(platform::kMainWindowClass, platform::kMainWindowTitle,
                                            {platform::WM_CLOSEREQUEST, 0, 0}));
    EXPECT_TRUE(restarted.AwaitEnd(30s)) << "Qorvane did not end on the close request";
}

}  // namespace
