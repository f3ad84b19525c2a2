// The copier as the updater starts it: a program file of its own in the program directory, with
// no arguments, from any current directory.

#include "platform/StopWait.h"
#include "updater/SignedList.h"
#include "updater/TrustedKey.h"
#include "updater/UpdateList.h"

#include "support/ChildProcess.h"
#include "support/ProgramDir.h"
#include "support/ReadFile.h"
#include "support/ScopedEnv.h"
#include "support/TestKeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// What a started program writes into a pipe, waited for up to 60 s.
std::string AwaitLine(int pipe) {
    if (platform::WaitReadableOrStop(-1, pipe, 60'000) != platform::WaitEnd::Stopped) {
        return "nothing within 60 s";
    }
    char text[4096];
    const ssize_t n = read(pipe, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : "nothing";
}

TEST(Brannick, InstallsBesideItsOwnFileAndStartsTheNewMainProgramThere) {
    if (!support::TrustsTestListKey(updater::TrustedUpdateKey())) {
        GTEST_SKIP() << support::kTestKeyNotTrusted;
    }
    const support::ProgramDir app;
    const support::TempDir elsewhere;  // the current directory it is started from
    const support::TempDir runtime;    // the user's runtime directory, holding the lock
    fs::copy_file(BRANNICK_PATH, app.path() / "Brannick");

    // The new main program says where it runs; the old one would say nothing.
    const fs::path pipe = elsewhere.path() / "started";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int started = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(started, 0);
    const std::string newProgram = "#!/bin/sh\npwd >'" + pipe.string() + "'\n";
    app.Installed("Qorvane", "#!/bin/sh\n", 0755);
    app.InstalledList({{"Qorvane", "1.0.0"}, {"Brannick", "1"}}, "1");
    app.Fetched({{"Qorvane", "1.0.1", newProgram}}, "2");
    app.Write("RestartSoft.tmp", "");

    const support::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    const support::Finished copier = support::RunToEnd(
        {(app.path() / "Brannick").string()}, elsewhere.path(), elsewhere.path() / "stderr");
    EXPECT_EQ(copier.code, 0);
    EXPECT_EQ(support::ReadFile(elsewhere.path() / "stderr"), "");

    EXPECT_EQ(AwaitLine(started), app.path().string() + "\n");
    close(started);
    EXPECT_EQ(app.Read("Qorvane"), newProgram);
    EXPECT_EQ(app.Mode("Qorvane"), 0755u);
    EXPECT_EQ(updater::InstalledListSerial(app.dir() + "UpGrade_Old.xml"), 2u);
    EXPECT_FALSE(app.Has("RestartSoft.tmp"));
    EXPECT_FALSE(app.Has("$tmpUpGrade"));
    EXPECT_THAT(app.Read("UpGrade.log"),
                testing::MatchesRegex("[0-9-]+ [0-9:]+ serial 2; installed: \"Qorvane\"; "
                                      "skipped: none; installed; Qorvane started again\n"));
}

}  // namespace
