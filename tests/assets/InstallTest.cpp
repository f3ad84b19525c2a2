/*
 * Checks the installation by running cmake --install from the build directory into a prefix under
 * a temporary directory, sometimes staged under DESTDIR, and then inspecting what was laid out
 * there. The parameterized test checks the expected files and their contents, the keys of
 * Config.ini, the desktop entry's validity and its Path, Exec and Icon keys, and the installed
 * list UpGrade_Old.xml. DesktopEntry, ReadInstalledList and ListedFiles turn the launcher, the
 * list and the directory into plain values that can be compared. A second test installs twice with
 * a rewritten list in between, to show that the serial survives while the entries are redone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/Xml.h"
#include "support/ChildProcess.h"
#include "support/ReadFile.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs a program to its end, with DESTDIR set to destDir (or unset when it is empty); its exit
// code.
int RunProgram(const std::vector<std::string>& args, const std::string& destDir = {}) {
    // The guard lives for the whole RunToEnd call, so the child sees it; destDir outlives it,
    // which keeps the c_str pointer valid.
    const support::ScopedEnv stage("DESTDIR", destDir.empty() ? nullptr : destDir.c_str());
    return support::RunToEnd(args).code;
}

// The keys of the [Desktop Entry] group, values as written.
std::map<std::string, std::string> DesktopEntry(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        // Any line that opens with '[' starts a new group, and only the exact "[Desktop Entry]"
        // turns collecting on. Lines before the first group, and the keys of any later group, are
        // therefore ignored.
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
        } else if (const size_t eq = line.find('='); inGroup && eq != std::string::npos) {
            keys.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return keys;
}

// The list's serial attribute, or "(none)" when the root element has none.
struct InstalledList {
    std::string serial;
    // Every entry as "name version" when its other three values are empty, else "name ?".
    std::vector<std::string> entries;
};

InstalledList ReadInstalledList(const fs::path& file) {
    const base::XmlDocument list = base::XmlDocument::Parse(support::ReadFile(file));
    InstalledList read;
    // xmlGetProp hands back its own copy, so it is copied into the std::string before xmlFree
    // releases it.
    xmlChar* serial = xmlGetProp(list.Root(), BAD_CAST "serial");
    read.serial = serial != nullptr ? reinterpret_cast<const char*>(serial) : "(none)";
    xmlFree(serial);
    // Each child node of the root counts as one entry, and each of that entry's children counts as
    // one value, with empty text read as "".
    for (const xmlNode* entry = list.Root()->children; entry != nullptr; entry = entry->next) {
        std::vector<std::string> values;
        for (const xmlNode* value = entry->children; value != nullptr; value = value->next) {
            values.push_back(base::ElementValue(value).value_or(""));
        }
        // Only an entry with exactly five values whose last three are empty keeps its version. For
        // example, N=Qorvane, V=9, U=u, S=1, T=t gives "Qorvane ?".
        const bool rest =
            values.size() == 5 && values[2].empty() && values[3].empty() && values[4].empty();
        read.entries.push_back(values.at(0) + " " + (rest ? values.at(1) : "?"));
    }
    return read;
}

// Every file of the installation but those the installed list leaves out, as that list names it.
std::vector<std::string> ListedFiles(const fs::path& dir) {
    // Paths are relative to dir, such as "img/0.jpg", and each one gets the project version
    // appended.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        if (entry.is_regular_file() && name != "Qorvane.desktop" && name != "UpGrade_Old.xml") {
            names.push_back(name + " " + QV_PROJECT_VERSION);
        }
    }
    // The sort fixes the order, and the vector comparisons in the tests need the installed list to
    // name the files in this same order.
    std::sort(names.begin(), names.end());
    return names;
}

// Each case also gives its instance name, which names the test.
struct InstallCase {
    const char* name;
    // The prefix, under the temporary directory unless absolute.
    std::string prefix;
    // Stage the installation under DESTDIR = <temporary directory>/stage.
    bool staged;
    // Exec as the desktop entry must spell it, with the prefix in place of @.
    std::string exec;
};

// Makes gtest messages show the case by its name instead of by its bytes.
void PrintTo(const InstallCase& c, std::ostream* os) {
    *os << c.name;
}

class Installation : public testing::TestWithParam<InstallCase> {};

TEST_P(Installation, LaysOutOneDirectoryWithSettingsAndALauncher) {
    const InstallCase& c = GetParam();
    const support::TempDir tmp;
    // Only an absolute prefix is used as it stands. Every case has a non-empty prefix, so front()
    // always has a character to read.
    const std::string prefix =
        c.prefix.front() == '/' ? c.prefix : (tmp.path() / c.prefix).string();
    // An empty destDir leaves DESTDIR unset for the install.
    const std::string destDir = c.staged ? (tmp.path() / "stage").string() : std::string();
    ASSERT_EQ(RunProgram({QV_CMAKE, "--install", QV_BUILD_DIR, "--prefix", prefix}, destDir), 0);
    // This is string concatenation, not a path join. For example, ".../stage" +
    // "/opt/qorvane-test" gives ".../stage/opt/qorvane-test", and unstaged cases get just the
    // prefix.
    const fs::path dir = destDir + prefix;

    std::vector<std::string> files = {"Config.ini", "Help.html", "img/Search.gif", "Qorvane.png",
                                      "Qorvane.desktop"};
    // Levels 0 to 20, the same range as the window's seller-credit slider, which loads
    // img/<level>.jpg.
    for (int level = 0; level <= 20; ++level) {
        files.push_back("img/" + std::to_string(level) + ".jpg");
    }
    for (const std::string& f : files) {
        EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
    }
    EXPECT_EQ(support::ReadFile(dir / "Qorvane.png"),
              support::ReadFile(fs::path(QV_ASSETS_DIR) / "window/Icon.png"));
    EXPECT_EQ(support::ReadFile(dir / "Help.html"),
              support::ReadFile(fs::path(QV_ASSETS_DIR) / "Help.html"));

    const base::IniFile config((dir / "Config.ini").string());
    EXPECT_EQ(config.ReadString("Version", "Qorvane", "missing"), QV_PROJECT_VERSION);
    EXPECT_EQ(config.ReadString("UpGrade", "Server", "missing"), "stats.vexmoor.example");

    const fs::path launcher = dir / "Qorvane.desktop";
    // The launcher must pass the desktop-file validator with exit code 0.
    EXPECT_EQ(RunProgram({"/usr/bin/desktop-file-validate", launcher.string()}), 0);
    const auto entry = DesktopEntry(launcher);
    std::string exec = c.exec;
    // Example: in WithBlank, "\"@/Qorvane\"" becomes the quoted path of Qorvane under ".../Qorvane
    // Apps/qorvane".
    exec.replace(exec.find('@'), 1, prefix);
    // A missing key reads as "" so that it shows up as a mismatch instead of a throw. Path, Exec
    // and Icon all name the final prefix, not the DESTDIR stage.
    EXPECT_EQ(entry.count("Path") ? entry.at("Path") : "", prefix);
    EXPECT_EQ(entry.count("Exec") ? entry.at("Exec") : "", exec);
    EXPECT_EQ(entry.count("Icon") ? entry.at("Icon") : "", prefix + "/Qorvane.png");

    // What the updater compares the vendor's list with: everything installed, at this version.
    const InstalledList installed = ReadInstalledList(dir / "UpGrade_Old.xml");
    // A fresh installation writes serial "0".
    EXPECT_EQ(installed.serial, "0");
    // The list has to name every installed file, at this version, in sorted order.
    EXPECT_EQ(installed.entries, ListedFiles(dir));
    EXPECT_THAT(installed.entries,
                testing::IsSupersetOf({std::string("Qorvane ") + QV_PROJECT_VERSION,
                                       std::string("Tessaly ") + QV_PROJECT_VERSION,
                                       std::string("libqorvane-pageviews.so ") + QV_PROJECT_VERSION,
                                       std::string("img/20.jpg ") + QV_PROJECT_VERSION}));
}

// Installs, rewrites the list the way a later update leaves it, then installs again over the same
// prefix.
TEST(Installation, AReinstallKeepsTheSerialOfTheInstalledList) {
    const support::TempDir tmp;
    const std::string prefix = (tmp.path() / "qorvane").string();
    // The list written next lands on tmp/"qorvane", the same place as this prefix.
    ASSERT_EQ(RunProgram({QV_CMAKE, "--install", QV_BUILD_DIR, "--prefix", prefix}), 0);
    // As the copier leaves it after installing list 12 (every other entry its own).
    tmp.Write("qorvane/UpGrade_Old.xml",
              "<?xml version=\"1.0\"?>\n<UpGrade serial=\"12\" signature=\"c2ln\">"
              "<File sha256=\"ab\"><N>Qorvane</N><V>9</V><U>u</U><S>1</S><T>t</T></File>"
              "</UpGrade>");
    ASSERT_EQ(RunProgram({QV_CMAKE, "--install", QV_BUILD_DIR, "--prefix", prefix}), 0);

    const InstalledList installed = ReadInstalledList(fs::path(prefix) / "UpGrade_Old.xml");
    // The serial from the rewritten list survives the reinstall.
    EXPECT_EQ(installed.serial, "12");
    // The entries are rebuilt from the files on disk. Had the old entry survived, it would read
    // "Qorvane ?" and fail this comparison.
    EXPECT_EQ(installed.entries, ListedFiles(prefix));
}

// The name lambda uses each case's name field, so these names must stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, Installation,
    testing::Values(InstallCase{"Plain", "qorvane", false, "@/Qorvane"},
                    InstallCase{"WithBlank", "Qorvane Apps/qorvane", false, "\"@/Qorvane\""},
                    InstallCase{"StagedUnderDestDir", "/opt/qorvane-test", true, "@/Qorvane"}),
    [](const testing::TestParamInfo<InstallCase>& info) { return info.param.name; });

}  // namespace
