/*
 * Tests ChildProcess, RunToEnd and WatchRunning with real programs: writing to a child that has
 * ended, a destructor whose child the kernel reaped, exit code, output and error file, and
 * watching a copied program until it is killed.
 */
#include "support/ChildProcess.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <stdexcept>

namespace {

using support::ChildProcess;

TEST(ChildProcess, WriteToAChildThatHasEndedThrows) {
    ChildProcess child({"/bin/true"});
    ASSERT_EQ(child.Wait(), 0);
    // /bin/true has exited and been reaped, so its input pipe has no reader and the write fails
    // with EPIPE.
    EXPECT_THROW(child.Write("x"), std::runtime_error);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "SIGPIPE left to be delivered later";
}

TEST(ChildProcessDeathTest, EndsQuietlyWhenItsChildWasReapedElsewhere) {
    EXPECT_EXIT(
        {
            // The kernel reaps ignored children itself: waiting for one fails.
            signal(SIGCHLD, SIG_IGN);
            { const ChildProcess child({"/bin/sleep", "60"}); }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RunToEnd, GivesTheExitCodeAndOutputAndWritesStandardErrorToTheFile) {
    const support::TempDir dir;
    const support::Finished run = support::RunToEnd(
        {"/bin/sh", "-c", "pwd -P; echo said >&2; exit 3"}, dir.path(), dir.path() / "err.txt");
    EXPECT_EQ(run.code, 3);
    // pwd -P prints the physical directory, which canonical resolves the same way.
    EXPECT_EQ(run.output, std::filesystem::canonical(dir.path()).string() + "\n");
    EXPECT_EQ(dir.Read("err.txt"), "said\n");
}

TEST(WatchRunning, FindsTheProcessesOfAProgramFileUntilTheyEnd) {
    const support::TempDir dir;
    const std::filesystem::path program = dir.path() / "sleeper";
    // A private copy of sleep makes this test's child the only process running that file.
    std::filesystem::copy_file("/bin/sleep", program);
    ChildProcess sleeper({program.string(), "60"});
    const std::list<support::ProcessWatch> running = support::WatchRunning(program);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_FALSE(running.front().AwaitEnd(std::chrono::milliseconds(0)));

    sleeper.Kill(SIGKILL);
    EXPECT_TRUE(running.front().AwaitEnd(std::chrono::seconds(10)));
    // Ended but not yet reaped counts as ended.
    EXPECT_TRUE(support::WatchRunning(program).empty());
}

}  // namespace
