/*
 * Tests InstanceLock, a lock on a name kept in a directory. Holders in other processes are played
 * by the helper's hold-lock mode, which prints owned or held; holders in this process, a killed
 * holder, a bounded wait and an unusable directory are covered too. The UserRuntimeDir fixture
 * points XDG_RUNTIME_DIR at a temporary session directory, so platform::UserRuntimeDir and the
 * directory InstanceLock uses when given none resolve under it. Other tests pass RuntimePlaces
 * directly to check the fallback to a cache directory. RuntimeFileName is checked to turn each
 * text into a distinct name with no path separator.
 */
#include "platform/InstanceLock.h"
#include "platform/RuntimeDir.h"

#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

using platform::InstanceLock;
using support::ChildProcess;

// The helper program (Helper.cpp) that plays the other process.
const std::string kHelper = PLATFORM_TEST_HELPER;
using State = InstanceLock::State;

constexpr char kName[] = "Vexmoor_UpGrade";

TEST(InstanceLock, ASecondProcessLearnsAtOnceThatTheNameIsHeld) {
    const support::TempDir dir;
    // The holder keeps the lock until its input is closed (CloseInput below), so owned must be
    // read before the second helper starts, or the second could win the race.
    ChildProcess holder({kHelper, "hold-lock", dir.path(), kName});
    ASSERT_EQ(holder.ReadLine(), "owned");

    ChildProcess second({kHelper, "hold-lock", dir.path(), kName});
    // The second helper prints held and exits 0 instead of waiting, so a held name is an ordinary
    // outcome and not an error.
    EXPECT_EQ(second.ReadLine(), "held");
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(InstanceLock(kName, dir.path()).state(), State::HeldByAnother);
    // Locks are per name: another name in the same directory is unaffected by the held one.
    EXPECT_EQ(InstanceLock("Another_Name", dir.path()).state(), State::Owned);

    // Closing its input lets the holder release and exit, after which the name can be owned again.
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(InstanceLock(kName, dir.path()).state(), State::Owned);
}

TEST(InstanceLock, IsFreeAgainAfterItsHolderWasKilled) {
    const support::TempDir dir;
    ChildProcess holder({kHelper, "hold-lock", dir.path(), kName});
    ASSERT_EQ(holder.ReadLine(), "owned");
    // SIGKILL leaves the holder no chance to run any release step, so the name must come free
    // through the process ending alone.
    holder.Kill(SIGKILL);
    // Wait reports a death by signal as 128 plus the signal number.
    ASSERT_EQ(holder.Wait(), 128 + SIGKILL);

    ChildProcess next({kHelper, "hold-lock", dir.path(), kName});
    EXPECT_EQ(next.ReadLine(), "owned");
}

TEST(InstanceLock, IsHeldAgainstOtherHoldersInTheSameProcessUntilReleased) {
    const support::TempDir dir;
    {
        const InstanceLock first(kName, dir.path());
        ASSERT_EQ(first.state(), State::Owned);
        // While first is alive, a second lock on the same name in the same process is refused, so
        // holders within one process do not share the lock.
        EXPECT_EQ(InstanceLock(kName, dir.path()).state(), State::HeldByAnother);
    }
    // Leaving the scope destroys first, which gives the name up.
    EXPECT_EQ(InstanceLock(kName, dir.path()).state(), State::Owned);
}

TEST(InstanceLock, WaitsUpToTheGivenTimeForItsHolderToEnd) {
    using namespace std::chrono_literals;
    const support::TempDir dir;
    ChildProcess holder({kHelper, "hold-lock", dir.path(), kName});
    ASSERT_EQ(holder.ReadLine(), "owned");
    // With the holder still running, a 100 ms wait runs out and the constructor reports
    // HeldByAnother.
    EXPECT_EQ(InstanceLock(kName, dir.path(), 100ms).state(), State::HeldByAnother);

    // Whether the waiter starts before or after the holder ends, its wait of up to one minute
    // should end in Owned.
    auto waiter = std::async(std::launch::async,
                             [&dir] { return InstanceLock(kName, dir.path(), 1min).state(); });
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(waiter.get(), State::Owned);
}

TEST(InstanceLock, ReportsADirectoryItCannotUseInsteadOfThrowing) {
    const support::TempDir dir;
    // A directory that does not exist yields Unavailable, with an error naming the path, instead
    // of an exception.
    const InstanceLock lock(kName, dir.path() / "missing");
    EXPECT_EQ(lock.state(), State::Unavailable);
    EXPECT_NE(lock.error().find("missing"), std::string::npos) << lock.error();
}

class UserRuntimeDir : public ::testing::Test {
  protected:
    std::filesystem::path Expected() const {
        // For effective uid 1000 this is the session directory joined with qorvane-1000.
        return session_.path() / ("qorvane-" + std::to_string(geteuid()));
    }
    support::TempDir session_;
    // Members initialize in declaration order, so session_ exists before the variable is set to
    // its path.
    const support::ScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", session_.path().c_str()};
};

TEST_F(UserRuntimeDir, IsCreatedPrivateInTheSessionsRuntimeDirectory) {
    EXPECT_EQ(platform::UserRuntimeDir(), Expected());
    struct stat info {};
    // lstat does not follow links, so a planted link would show up as a link and not as its
    // target.
    ASSERT_EQ(lstat(Expected().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the owner may read, write or enter it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(InstanceLock(kName).state(), State::Owned);
}

TEST_F(UserRuntimeDir, RefusesADirectoryOthersCouldEnterOrALinkPlantedInItsPlace) {
    const support::TempDir elsewhere;
    const struct {
        const char* what;
        void (*plant)(const std::filesystem::path& at, const std::filesystem::path& elsewhere);
    } cases[] = {
        {"open directory",
         [](const auto& at, const auto&) {
             std::filesystem::create_directory(at);
             std::filesystem::permissions(at, std::filesystem::perms(0755));
         }},
        {"symbolic link",
         [](const auto& at, const auto& to) { std::filesystem::create_directory_symlink(to, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty place, which also removes what the previous case planted.
        std::filesystem::remove_all(Expected());
        c.plant(Expected(), elsewhere.path());
        // UserRuntimeDir throws on a 0755 directory or a link, while InstanceLock turns the same
        // refusal into Unavailable with the path in its error.
        EXPECT_THROW(platform::UserRuntimeDir(), std::runtime_error);
        const InstanceLock lock(kName);
        EXPECT_EQ(lock.state(), State::Unavailable);
        EXPECT_NE(lock.error().find(Expected().string()), std::string::npos) << lock.error();
    }
}

TEST(UserRuntimeDirWithoutASession, FallsBackToTheCacheWhenTheSharedNameIsTaken) {
    const support::TempDir shared;
    const support::TempDir elsewhere;
    const std::string name = "qorvane-" + std::to_string(geteuid());
    const struct {
        const char* what;
        void (*plant)(const std::filesystem::path& at, const std::filesystem::path& elsewhere);
        bool fallsBack;
    } cases[] = {
        {"free", [](const auto&, const auto&) {}, false},
        {"open directory",
         [](const auto& at, const auto&) {
             std::filesystem::create_directory(at);
             std::filesystem::permissions(at, std::filesystem::perms(0777));
         },
         true},
        {"a file", [](const auto& at, const auto&) { std::ofstream(at) << "x"; }, true},
        {"symbolic link",
         [](const auto& at, const auto& to) { std::filesystem::create_directory_symlink(to, at); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const support::TempDir home;
        std::filesystem::remove_all(shared.path() / name);
        c.plant(shared.path() / name, elsewhere.path());
        // The cache directory need not exist yet.
        const platform::RuntimePlaces places{
            .session = {}, .shared = shared.path(), .cache = home.path() / ".cache"};

        // With no session directory, the shared directory is tried first.
        const std::filesystem::path dir = platform::UserRuntimeDir(places);
        // Only the free case stays in shared. A world-open directory, a plain file or a link under
        // the name all move the result to places.cache / name, created along with .cache itself.
        EXPECT_EQ(dir, (c.fallsBack ? places.cache : shared.path()) / name);
        struct stat info {};
        ASSERT_EQ(lstat(dir.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(InstanceLock(kName, dir).state(), State::Owned);
        if (c.fallsBack) {
            // With the shared name taken and no cache given, there is nowhere left to go, so it
            // throws.
            EXPECT_THROW(
                platform::UserRuntimeDir({.session = {}, .shared = shared.path(), .cache = {}}),
                std::runtime_error)
                << "without a cache directory";
        }
    }
}

// Names are percent-escaped. Because '%' itself becomes %25, the texts a b and a%20b map to a%20b
// and a%2520b and stay apart. Dots and slashes are escaped, so ../etc/passwd yields a single file
// name with no separator. Text outside ASCII is escaped byte by byte in UTF-8.
TEST(RuntimeFileName, KeepsDifferentTextsApartAndInsideTheDirectory) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"Vexmoor_UpGrade", "Vexmoor_UpGrade"},
        {"../etc/passwd", "%2E%2E%2Fetc%2Fpasswd"},
        {"a b", "a%20b"},
        {"a%20b", "a%2520b"},
        {"升级", "%E5%8D%87%E7%BA%A7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::RuntimeFileName(c.text), c.name) << c.text;
    }
}

}  // namespace
