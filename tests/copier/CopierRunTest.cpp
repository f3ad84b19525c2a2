/*
 * Runs the copier end to end in a program directory that has an update fetched for it, checking
 * that it installs only while it holds the updater's lock, starts the main program again after the
 * lock is free, and writes one log line per run. The fixture wires the copier's settings to a
 * temporary lock folder, the test public key, a fixed clock and a start hook that records each
 * program it starts. Each test adjusts these settings before calling RunCopier.
 */
#include "copier/CopierRun.h"

#include "platform/InstanceLock.h"
#include "updater/UpGradeFiles.h"

#include "support/GatewayRequests.h"
#include "support/ProgramDir.h"
#include "support/TestKeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using copier::InstallOutcome;
using State = platform::InstanceLock::State;
using support::ProgramDir;
using testing::ElementsAre;
using testing::HasSubstr;

// A program directory with an upgrade fetched for it, and a copier that records the programs it
// starts and takes the updater's lock in a folder of the test's.
class CopierRun : public testing::Test {
  protected:
    // The key lambda returns key_ by reference, so the fixture must outlive every run. The fixed
    // clock keeps the times in UpGrade.log the same on each run.
    CopierRun() {
        settings_.appDir = dir_.dir();
        settings_.lockDir = lockDir_.path();
        settings_.trustedKey = [this]() -> const base::Ed25519PublicKey& { return key_; };
        settings_.clock = support::FixedClock();
        settings_.startProgram = [this](const std::string& path, const fs::path& workDir) {
            started_.push_back(path + " in " + workDir.string());
            // A fresh probe finds the lock Owned only when no one holds it, so this records
            // whether the copier released the lock before starting the program.
            lockFreeAtStart_ = LockState() == State::Owned;
            return platform::Result::Success();
        };
        // Installed list serial 4 against a fetched list serial 5 of three entries, one of them a
        // new file in a folder written with a backslash.
        dir_.Installed("Qorvane", "program 1.0.0", 0755);
        dir_.InstalledList({{"Qorvane", "1.0.0"}, {"Notes.txt", "1"}}, "4");
        dir_.Fetched({{"Qorvane", "1.0.1", "program 1.0.1"},
                      {"资料\\说明.txt", "1", "说明"},
                      {"Notes.txt", "2", "notes"}},
                     "5");
        // Its entry stays in the fetched list, so the copier must skip it as not downloaded.
        fs::remove(dir_.path() / "$tmpUpGrade/Notes.txt");
    }

    // A new probe of the updater's lock in the test's lock folder: HeldByAnother while the copier
    // holds it.
    State LockState() const {
        return platform::InstanceLock(updater::kUpGradeLock, lockDir_.path()).state();
    }
    // What the start hook records for the main program started in the program directory.
    std::string Started() const { return dir_.dir() + "Qorvane in " + dir_.dir(); }

    ProgramDir dir_;
    support::TempDir lockDir_;
    const base::Ed25519PublicKey key_ = support::TestListPublicKey();
    std::vector<std::string> started_;
    bool lockFreeAtStart_ = false;
    copier::CopierSettings settings_;
};

TEST_F(CopierRun, InstallsUnderTheLockStartsTheMainProgramAgainAndLogsEachRun) {
    // The restart marker asks for the main program to be started again; a run must delete it.
    dir_.Write("RestartSoft.tmp", "");
    std::vector<State> lockDuringMoves;
    settings_.afterMove = [&](size_t) { lockDuringMoves.push_back(LockState()); };

    const copier::CopierReport report = copier::RunCopier(settings_);
    EXPECT_EQ(report.install.outcome, InstallOutcome::Installed) << report.install.problem;
    EXPECT_EQ(dir_.Read("Qorvane"), "program 1.0.1");
    ASSERT_FALSE(lockDuringMoves.empty());
    // Every move ran while the copier held the lock, as the probe found it held by another.
    EXPECT_THAT(lockDuringMoves, testing::Each(State::HeldByAnother));
    EXPECT_THAT(started_, ElementsAre(Started()));
    EXPECT_TRUE(lockFreeAtStart_) << "the main program would start an updater that finds the "
                                     "lock taken";
    EXPECT_FALSE(dir_.Has("RestartSoft.tmp"));

    // Nothing fetched, nothing asked for: a line all the same, and no start.
    copier::RunCopier(settings_);
    EXPECT_THAT(started_, ElementsAre(Started()));
    // The log keeps the backslash spelling of the list entry and gives the reason for each skip; a
    // run with no list shows serial "-".
    EXPECT_EQ(dir_.Read("UpGrade.log"),
              "2009-03-03 08:05:09 serial 5; installed: \"Qorvane\", \"资料\\说明.txt\"; "
              "skipped: \"Notes.txt\" (it was not downloaded); installed; Qorvane started again\n"
              "2009-03-03 08:05:09 serial -; installed: none; skipped: none; nothing installed: "
              "there is no update list\n");
}

TEST_F(CopierRun, WithoutTheLockInstallsNothingButStillStartsTheMainProgramAgain) {
    // The test holds the updater's lock itself, and a zero wait makes the copier give up at once.
    const platform::InstanceLock updater(updater::kUpGradeLock, lockDir_.path());
    ASSERT_EQ(updater.state(), State::Owned);
    settings_.lockWait = std::chrono::milliseconds(0);
    const auto before = dir_.Installation();
    dir_.Write("RestartSoft.tmp", "");

    const copier::CopierReport report = copier::RunCopier(settings_);
    EXPECT_EQ(report.install.outcome, InstallOutcome::NotLocked);
    // The files are the updater's while it holds the lock: none is touched.
    auto after = dir_.Installation();
    // The log line is the one file added; the fetched list and downloads stay for a later pass.
    EXPECT_EQ(after.erase("UpGrade.log"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(dir_.Has("UpGrade_New.xml"));
    EXPECT_TRUE(dir_.Has("$tmpUpGrade/Qorvane"));
    // The main program is started even when nothing could be installed.
    EXPECT_THAT(started_, ElementsAre(Started()));
    EXPECT_THAT(dir_.Read("UpGrade.log"),
                HasSubstr("nothing installed: an upgrade pass still held the lock after 0 s; "
                          "Qorvane started again\n"));
}

// The parse error names the line on lines of its own, for the updater's error box; the log keeps
// one line a run all the same.
TEST_F(CopierRun, LogsAListThatCannotBeReadOnOneLine) {
    // The list breaks off in the middle of a tag on its third line.
    dir_.Write("UpGrade_New.xml", "<UpGrade>\n<List><Item><Value>Qorvane</Value></Item>\n<List");

    const copier::CopierReport report = copier::RunCopier(settings_);
    EXPECT_EQ(report.install.outcome, InstallOutcome::Refused);
    ASSERT_THAT(report.install.problem, HasSubstr("\r\n"));
    const std::string log = dir_.Read("UpGrade.log");
    // find_first_of finds the first CR or LF; sitting at the last index it means only the closing
    // newline of the single log line.
    EXPECT_EQ(log.find_first_of("\r\n"), log.size() - 1) << log;
    EXPECT_THAT(log, HasSubstr("; nothing installed: "));
}

// The lock sits in an optional so it can be released while the copier waits for it.
TEST_F(CopierRun, WaitsForAnUpdaterThatIsStillEnding) {
    std::optional<platform::InstanceLock> updater(std::in_place, updater::kUpGradeLock,
                                                  lockDir_.path());
    ASSERT_EQ(updater->state(), State::Owned);
    settings_.lockWait = std::chrono::minutes(1);

    // The copier runs on its own thread and may take the lock before or after reset; with a
    // one-minute wait it installs either way.
    auto run = std::async(std::launch::async, [this] { return copier::RunCopier(settings_); });
    updater.reset();
    const copier::CopierReport report = run.get();
    EXPECT_EQ(report.install.outcome, InstallOutcome::Installed) << report.install.problem;
    EXPECT_EQ(dir_.Read("Qorvane"), "program 1.0.1");
}

}  // namespace
