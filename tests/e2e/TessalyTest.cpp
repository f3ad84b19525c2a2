#include "sandbox/Sandbox.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestKeys.h"
#include "support/UpdateListXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using support::TempDir;

// An installed updater whose installed list is the one the sandbox serves, so that a pass finds
// nothing to do; it runs on Qt's offscreen platform with a runtime directory of its own.
class Tessaly : public testing::Test {
  protected:
    static sandbox::Options SigningOptions() {
        sandbox::Options options;
        options.signKey = support::TestListKeyFile();
        return options;
    }

    Tessaly() {
        fs::copy_file(TESSALY_PATH, install_.path() / "Tessaly");
        install_.Write("Config.ini", "[UpGrade]\nServer=" + sandbox_.host() + "\n");
        const std::string list = support::UpdateListXml({{"Help.html", "1.02"}});
        install_.Write("UpGrade_Old.xml", list);
        lists_.Write("list.xml", list);
        sandbox_.SetUpdateList(lists_.path() / "list.xml");
    }

    std::string Program() const { return (install_.path() / "Tessaly").string(); }

    // The pass went to its end: nothing new, so the fetched list is gone again.
    bool PassEnded() const { return !fs::exists(install_.path() / "UpGrade_New.xml"); }

    const TempDir install_;
    const TempDir runtime_;  // the user's runtime directory, holding the single-instance lock
    const TempDir lists_;
    sandbox::Sandbox sandbox_{SigningOptions()};
    const support::ScopedEnv platform_{"QT_QPA_PLATFORM", "offscreen"};
    const support::ScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
    const support::ScopedEnv noProxy_{"no_proxy", "127.0.0.1"};
};

TEST_F(Tessaly, TwoCopiesStartedTogetherMakeOnePass) {
    // Slow enough that the first copy still holds the lock when the second one starts.
    sandbox_.SetSwitches(sandbox::Service::Query, {.latency = std::chrono::milliseconds(3000)});
    support::ChildProcess first({Program()});
    support::ChildProcess second({Program()});

    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(sandbox_.requestCount(sandbox::Service::Query), 1u);
    EXPECT_TRUE(PassEnded());
}

TEST_F(Tessaly, TakesNoOptionsFromItsCommandLine) {
    // Read by Qt, the first would end the program before its pass: no such platform exists.
    support::ChildProcess tessaly(
        {Program(), "-platform", "no-such-platform", "-style", "no-such-style"});

    EXPECT_EQ(tessaly.Wait(), 0);
    EXPECT_EQ(sandbox_.requestCount(sandbox::Service::Query), 1u);
    EXPECT_TRUE(PassEnded());
}

}  // namespace
