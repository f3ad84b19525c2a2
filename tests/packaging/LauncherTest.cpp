// The package's launcher, run as a user runs it, with a temporary HOME: the work directory and
// its links to the packaged files, what belongs to the user, and no HOME at all.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "support/ChildProcess.h"
#include "support/ReadFile.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The launcher's exit code, its standard output, and its standard error read back from a file.
struct Launch {
    int code = 0;
    std::string output;
    std::string errors;
};

// A variable's value as a case gives it: nullptr leaves it unset, a leading "=" keeps the rest
// as it is, and anything else is a path below the temporary directory.
std::optional<std::string> Value(const support::TempDir& tmp, const char* given) {
    // nullptr means the variable is left unset.
    if (given == nullptr) {
        return std::nullopt;
    }
    // For example, "=" gives an empty value and "=data" gives the relative value data, while
    // "home" gives the absolute path tmp/home.
    return given[0] == '=' ? std::string(given + 1) : (tmp.path() / given).string();
}

// Runs the launcher with HOME and XDG_DATA_HOME given as Value reads them.
Launch RunLauncher(const support::TempDir& tmp, const char* home, const char* dataHome = nullptr) {
    const std::optional<std::string> homeValue = Value(tmp, home);
    const std::optional<std::string> dataHomeValue = Value(tmp, dataHome);
    // nullptr leaves the variable unset for the run.
    const support::ScopedEnv homeSetting("HOME", homeValue ? homeValue->c_str() : nullptr);
    const support::ScopedEnv dataHomeSetting("XDG_DATA_HOME",
                                             dataHomeValue ? dataHomeValue->c_str() : nullptr);
    // Errors go to a file inside tmp. The file is removed after reading, so the place tests that
    // count entries in tmp do not see it.
    const fs::path errorFile = tmp.path() / "stderr";
    const support::Finished finished = support::RunToEnd({QV_LAUNCHER}, {}, errorFile);
    Launch launch{finished.code, finished.output, support::ReadFile(errorFile)};
    fs::remove(errorFile);
    return launch;
}

// The line the launcher is expected to print. canonical resolves links and requires dir to exist,
// so it throws if the work directory was never made.
std::string Ran(const fs::path& dir) {
    return "ran in " + fs::canonical(dir).string() + " with 0 arguments\n";
}

// What the launcher may have made or changed in a directory: every entry with its kind, its link
// target and its inode, so that a link made afresh counts as a change.
std::map<std::string, std::string> Entries(const fs::path& dir) {
    // Each entry is keyed by its name. The value is the inode, plus the raw link target or a
    // directory mark.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        struct stat info {};
        // lstat, not stat, so a link's own inode is recorded; recreating a link then changes the
        // value even if the target stays the same.
        lstat(entry.path().c_str(), &info);
        std::string what = std::to_string(info.st_ino);
        if (entry.is_symlink()) {
            what += " -> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            what += " directory";
        }
        entries.emplace(entry.path().filename().string(), what);
    }
    return entries;
}

const std::map<std::string, fs::path>& PackagedFiles() {
    // The three entries the work directory links to. Help.html and img come from the data
    // directory, and Config.ini from a separate config file path.
    static const std::map<std::string, fs::path> files = {
        {"Help.html", fs::path(QV_LAUNCHER_DATA_DIR) / "Help.html"},
        {"img", fs::path(QV_LAUNCHER_DATA_DIR) / "img"},
        {"Config.ini", QV_LAUNCHER_CONFIG_FILE},
    };
    return files;
}

TEST(Launcher, FirstStartMakesThePrivateWorkDirectoryAndLinksSecondChangesNothing) {
    const support::TempDir tmp;
    fs::create_directory(tmp.path() / "home");
    const fs::path work = tmp.path() / "home/.local/share/qorvane";

    const Launch first = RunLauncher(tmp, "home");
    EXPECT_EQ(first.code, 0) << first.errors;
    EXPECT_EQ(first.output, Ran(work));
    EXPECT_EQ(first.errors, "a line on stderr\n");
    // Exactly owner read, write and search (0700), with nothing for group or others.
    EXPECT_EQ(fs::status(work).permissions(), fs::perms::owner_all);
    for (const auto& [name, target] : PackagedFiles()) {
        ASSERT_TRUE(fs::is_symlink(work / name)) << name;
        EXPECT_EQ(fs::read_symlink(work / name), target) << name;
    }
    const std::map<std::string, std::string> made = Entries(work);
    // Nothing is made beside the three links.
    EXPECT_EQ(made.size(), PackagedFiles().size());

    const Launch second = RunLauncher(tmp, "home");
    EXPECT_EQ(second.code, 0) << second.errors;
    EXPECT_EQ(second.output, Ran(work));
    // Equal inodes and targets show that the second run recreated nothing.
    EXPECT_EQ(Entries(work), made);
}

// One environment for the work-directory test, printed by its name.
struct PlaceCase {
    const char* name;
    // As Value reads them.
    const char* home;
    const char* dataHome;
    // Where the work directory must be, below the temporary directory; nullptr: nowhere.
    const char* work;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkDirectoryPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(WorkDirectoryPlace, IsUnderAnAbsoluteDataHomeOrHomeAndWithoutEitherNothingIsMade) {
    const PlaceCase& c = GetParam();
    const support::TempDir tmp;
    fs::create_directory(tmp.path() / "home");
    tmp.Write("a-file", "");
    const Launch launch = RunLauncher(tmp, c.home, c.dataHome);
    if (c.work != nullptr) {
        EXPECT_EQ(launch.code, 0) << launch.errors;
        EXPECT_EQ(launch.output, Ran(tmp.path() / c.work));
        EXPECT_TRUE(fs::is_symlink(tmp.path() / c.work / "Help.html"));
        return;
    }
    EXPECT_EQ(launch.code, 1);
    EXPECT_EQ(launch.output, "");
    EXPECT_NE(launch.errors.find("HOME"), std::string::npos) << launch.errors;
    // Exactly one newline, at the very end: the error is a single line.
    EXPECT_EQ(launch.errors.find('\n'), launch.errors.size() - 1) << launch.errors;
    EXPECT_TRUE(fs::is_empty(tmp.path() / "home"));
    // home and a-file are the only entries; the stderr file was already removed by RunLauncher.
    EXPECT_EQ(Entries(tmp.path()).size(), 2u) << "something was made beside home and a-file";
}

// An unset, empty or relative XDG_DATA_HOME falls back to home/.local/share. An absolute one is
// used even when missing, and the directory is made. An unset or empty HOME, a HOME that is a
// file, or a missing HOME gives an error, with nothing made.
INSTANTIATE_TEST_SUITE_P(
    Environments, WorkDirectoryPlace,
    testing::Values(PlaceCase{"DataHomeUnset", "home", nullptr, "home/.local/share/qorvane"},
                    PlaceCase{"DataHomeEmpty", "home", "=", "home/.local/share/qorvane"},
                    PlaceCase{"DataHomeRelative", "home", "=data", "home/.local/share/qorvane"},
                    PlaceCase{"DataHomeAbsoluteAndMissing", "home", "xdg/data", "xdg/data/qorvane"},
                    PlaceCase{"HomeUnset", nullptr, nullptr, nullptr},
                    PlaceCase{"HomeEmpty", "=", nullptr, nullptr},
                    PlaceCase{"HomeAFile", "a-file", nullptr, nullptr},
                    PlaceCase{"HomeMissing", "gone", nullptr, nullptr}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// The work directory already holds the user's own Config.ini and img as real entries, a notes
// file, a Help.html link to some other place, an unrelated relative link, and mode 0750. Only the
// stray Help.html link is repointed; everything else, including the mode, must stay as it was.
TEST(Launcher, LeavesTheUsersOwnFilesAndPointsAStrayLinkBack) {
    const support::TempDir tmp;
    const fs::path work = tmp.path() / "home/.local/share/qorvane";
    tmp.Write("home/.local/share/qorvane/Config.ini", "[UpGrade]\nServer=mine.example\n");
    tmp.Write("home/.local/share/qorvane/img/0.jpg", "my own picture");
    tmp.Write("home/.local/share/qorvane/notes.txt", "mine");
    fs::create_symlink("/usr/share/qorvane-0.9/Help.html", work / "Help.html");
    fs::create_symlink("Help.html", work / "Commend.html");
    fs::permissions(work, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    const Launch launch = RunLauncher(tmp, "home");
    EXPECT_EQ(launch.code, 0) << launch.errors;
    EXPECT_EQ(launch.output, Ran(work));

    EXPECT_EQ(fs::read_symlink(work / "Help.html"), PackagedFiles().at("Help.html"));
    EXPECT_FALSE(fs::is_symlink(work / "Config.ini"));
    EXPECT_EQ(tmp.Read("home/.local/share/qorvane/Config.ini"), "[UpGrade]\nServer=mine.example\n");
    EXPECT_FALSE(fs::is_symlink(work / "img"));
    EXPECT_EQ(tmp.Read("home/.local/share/qorvane/img/0.jpg"), "my own picture");
    EXPECT_EQ(tmp.Read("home/.local/share/qorvane/notes.txt"), "mine");
    EXPECT_EQ(fs::read_symlink(work / "Commend.html"), "Help.html");
    EXPECT_EQ(fs::status(work).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace
