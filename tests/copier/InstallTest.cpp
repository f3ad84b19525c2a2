/*
 * Tests InstallUpdate on throwaway program directories: a verified list installs new and changed
 * files and becomes the installed list; a failure after any move, or a process cut off at one,
 * leaves the installation as it was; and lists that do not verify or files that cannot be trusted
 * or placed are refused or skipped with a reason. PrepareUpgrade builds the common case of eight
 * moves. The afterMove hook fails or cuts the install at a chosen move.
 */
#include "copier/Install.h"

#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include "support/ProgramDir.h"
#include "support/TestKeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using copier::InstallOutcome;
using copier::InstallReport;
using support::ProgramDir;
using support::SignedFile;
using testing::ElementsAre;
using testing::HasSubstr;

// Both start with the bytes "\177ELF"; a new file that starts like this is installed as a program.
const std::string kProgram = "\177ELF program";
const std::string kNewProgram = "\177ELF program 1.0.1";

// Stands for the process dying at a move: not an error the install handles, so it rolls nothing
// back.
struct PowerCut {};

// afterMove is called after each move with its number counted from 1; an exception it throws ends
// the install at that move.
InstallReport Install(const ProgramDir& dir, const copier::MoveHook& afterMove = {}) {
    return copier::InstallUpdate(dir.dir(), support::TestListPublicKey(), afterMove);
}

// name -> version of every entry of the installed list, in order, and its serial.
std::vector<std::string> ListedVersions(const ProgramDir& dir) {
    std::vector<std::string> listed;
    // Each entry of the installed list as its first two values, name and version.
    for (const auto& entry : updater::ReadUpdateListFile(dir.dir() + "UpGrade_Old.xml", 2)) {
        listed.push_back(entry[0] + " " + entry[1]);
    }
    return listed;
}

// Serial of the list now in place as UpGrade_Old.xml, as text for comparison.
std::string ListSerial(const ProgramDir& dir) {
    return std::to_string(updater::InstalledListSerial(dir.dir() + "UpGrade_Old.xml"));
}

// What the updater left once it had nothing more to do.
void ExpectNothingLeftOver(const ProgramDir& dir) {
    // The journal, the saved old files, the downloads and the fetched list.
    for (const char* name : {"UpGrade.journal", "$oldUpGrade", "$tmpUpGrade", "UpGrade_New.xml"}) {
        EXPECT_FALSE(dir.Has(name)) << name;
    }
}

// An installation at 1.0.0 and an upgrade that replaces two files, adds one in new folders and
// one beside them, and any more files: eight moves without them, the list's two last.
void PrepareUpgrade(const ProgramDir& dir, const std::vector<SignedFile>& more = {}) {
    // The modes 0750 and 0600 let the test see that replaced files keep their bits.
    dir.Installed("Qorvane", kProgram, 0750);
    dir.Installed("Config.ini", "[Version]\nQorvane=1.0.0\n", 0600);
    dir.Installed("Help.html", "help");
    // Help.html is fetched at the version already installed, so it is not installed again.
    dir.InstalledList({{"Qorvane", "1.0.0"}, {"Config.ini", "1.0.0"}, {"Help.html", "1.0"}}, "4");
    std::vector<SignedFile> files = {{"Qorvane", "1.0.1", kNewProgram},
                                     {"Config.ini", "1.0.1", "[Version]\nQorvane=1.0.1\n"},
                                     {"Help.html", "1.0", "help"},
                                     {"docs\\guide\\说明.txt", "1", "说明"},
                                     {"run.sh", "1", "#!/bin/sh\n"}};
    files.insert(files.end(), more.begin(), more.end());
    dir.Fetched(files, "5");
}
// Moves the hook sees in the upgrade PrepareUpgrade builds with no extra files.
constexpr size_t kUpgradeMoves = 8;

// An extra program in a new folder brings the install to five files; Help.html is left out of the
// report as unchanged.
TEST(Install, InstallsNewAndChangedFilesAndTakesThemIntoTheInstalledList) {
    const ProgramDir dir;
    PrepareUpgrade(dir, {{"bin/tool", "1", kProgram}});

    const InstallReport report = Install(dir);
    EXPECT_EQ(report.outcome, InstallOutcome::Installed) << report.problem;
    EXPECT_EQ(report.serial, "5");
    EXPECT_THAT(report.installed, ElementsAre("Qorvane", "Config.ini", "docs\\guide\\说明.txt",
                                              "run.sh", "bin/tool"));
    EXPECT_THAT(report.skipped, ElementsAre());

    // A replaced file keeps its bits; a new one is a program when it starts like one.
    const std::map<std::string, std::string> expected = {
        {"Qorvane", "0750 file " + kNewProgram},
        {"Config.ini", "0600 file [Version]\nQorvane=1.0.1\n"},
        {"Help.html", "0644 file help"},
        {"docs", "0755 folder"},
        {"docs/guide", "0755 folder"},
        {"docs/guide/说明.txt", "0644 file 说明"},
        {"run.sh", "0755 file #!/bin/sh\n"},
        {"bin", "0755 folder"},
        {"bin/tool", "0755 file " + kProgram},
    };
    std::map<std::string, std::string> installation = dir.Installation();
    installation.erase("UpGrade_Old.xml");
    EXPECT_EQ(installation, expected);
    // The list keeps each entry's own spelling, backslashes included, and the order of the fetched
    // list.
    EXPECT_THAT(ListedVersions(dir),
                ElementsAre("Qorvane 1.0.1", "Config.ini 1.0.1", "Help.html 1.0",
                            "docs\\guide\\说明.txt 1", "run.sh 1", "bin/tool 1"));
    EXPECT_EQ(ListSerial(dir), "5");
    ExpectNothingLeftOver(dir);
}

TEST(Install, AFailureAfterAnyMoveLeavesTheInstallationAndItsListAsTheyWere) {
    size_t failed = 0;
    // Fails after move 1, 2 and so on until a run passes without reaching the failing number; that
    // run ends the loop.
    for (size_t failAt = 1;; ++failAt) {
        SCOPED_TRACE("failure after move " + std::to_string(failAt));
        const ProgramDir dir;
        PrepareUpgrade(dir);
        const auto before = dir.Installation();
        const InstallReport report = Install(dir, [failAt](size_t move) {
            if (move == failAt) {
                // The message of a std::runtime_error becomes the report's problem.
                throw std::runtime_error("disk full");
            }
        });
        if (report.outcome == InstallOutcome::Installed) {
            break;
        }
        ++failed;
        EXPECT_EQ(report.outcome, InstallOutcome::Failed);
        EXPECT_EQ(report.problem, "disk full");
        EXPECT_EQ(dir.Installation(), before);
        ExpectNothingLeftOver(dir);
    }
    // Eight failed runs, so the ninth was the first to pass: the upgrade makes exactly
    // kUpgradeMoves moves.
    EXPECT_EQ(failed, kUpgradeMoves);
}

TEST(Install, AnInstallCutOffAfterAnyMoveIsRolledBackAtTheNextStart) {
    for (size_t cutAt = 1; cutAt <= kUpgradeMoves; ++cutAt) {
        SCOPED_TRACE("cut off after move " + std::to_string(cutAt));
        const ProgramDir dir;
        PrepareUpgrade(dir);
        const auto before = dir.Installation();
        // PowerCut is not caught by the install, so it reaches the test and leaves the journal
        // behind, as if the process had died.
        EXPECT_THROW(Install(dir,
                             [cutAt](size_t move) {
                                 if (move == cutAt) {
                                     throw PowerCut();
                                 }
                             }),
                     PowerCut);
        ASSERT_TRUE(dir.Has("UpGrade.journal"));
        // By the last move the new list, serial 5, is already in place, yet the next start must
        // still roll it back.
        if (cutAt == kUpgradeMoves) {
            EXPECT_EQ(ListSerial(dir), "5") << "the new list was not in place yet";
        }

        // The next start finds the journal and restores every file and the old list before
        // anything else.
        const InstallReport report = Install(dir);
        EXPECT_EQ(report.outcome, InstallOutcome::CutOffRolledBack) << report.problem;
        EXPECT_EQ(dir.Installation(), before);
        ExpectNothingLeftOver(dir);
    }
}

TEST(Install, AFileWhereANewFolderBelongsRollsTheWholeInstallBack) {
    const ProgramDir dir;
    // A plain file named docs stands where docs/readme.txt needs a folder.
    dir.Installed("docs", "a file, not a folder");
    dir.InstalledList({{"docs", "1"}}, "1");
    dir.Fetched({{"a.txt", "1", "a"}, {"docs/readme.txt", "1", "readme"}}, "2");
    const auto before = dir.Installation();

    const InstallReport report = Install(dir);
    // a.txt comes first and could be placed, yet the whole install rolls back and the problem
    // names docs.
    EXPECT_EQ(report.outcome, InstallOutcome::Failed);
    EXPECT_THAT(report.problem, HasSubstr("docs"));
    EXPECT_EQ(dir.Installation(), before);
    ExpectNothingLeftOver(dir);
}

TEST(Install, InstallsNothingFromAListThatDoesNotVerify) {
    struct Case {
        std::string what;
        std::string list;
        std::string reason;
    };
    const std::string list = support::SignedUpdateListXml({{"Qorvane", "1.0.1", kNewProgram}}, "5");
    std::string tampered = list;
    // Replaces the first "1.0.1" in the signed text, which no longer matches its signature.
    tampered.replace(tampered.find("1.0.1"), 5, "1.0.2");
    std::string withDoctype = list;
    withDoctype.insert(withDoctype.find("<UpGrade"), "<!DOCTYPE UpGrade []>\n");
    // Refused in turn: a changed value, serial 3 below the installed 4, and a document type
    // declaration.
    const Case cases[] = {
        {"a value changed after signing", tampered, "does not verify"},
        {"an older list than the installed one",
         support::SignedUpdateListXml({{"Qorvane", "1.0.1", kNewProgram}}, "3"), "lower"},
        {"a document type declaration", withDoctype, "document type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramDir dir;
        dir.Installed("Qorvane", kProgram, 0755);
        dir.InstalledList({{"Qorvane", "1.0.0"}}, "4");
        dir.Write("$tmpUpGrade/Qorvane", kNewProgram);
        dir.Write("UpGrade_New.xml", c.list);
        const auto before = dir.Installation();

        const InstallReport report = Install(dir);
        EXPECT_EQ(report.outcome, InstallOutcome::Refused);
        EXPECT_THAT(report.problem, HasSubstr(c.reason));
        // A refused list reports no serial.
        EXPECT_EQ(report.serial, "");
        EXPECT_EQ(dir.Installation(), before);
        ExpectNothingLeftOver(dir);
    }
}

TEST(Install, PassesOverFilesItCannotTrustOrPlaceAndInstallsTheRest) {
    const ProgramDir dir;
    dir.Installed("Help.html", "help");
    // Makes img/logo.png a folder, where the fetched file of that name would go.
    dir.Installed("img/logo.png/old.png", "a folder where the new file would go");
    dir.InstalledList({{"Help.html", "1.0"}}, "4");
    dir.Fetched({{"Help.html", "1.1", "new help"},
                 {"differs.txt", "1", "listed bytes"},
                 {"missing.txt", "1", "never downloaded"},
                 {"link.txt", "1", "linked"},
                 {"../outside.txt", "1", "outside"},
                 {"UpGrade_Old.xml", "1", "a list of the vendor's"},
                 {"$oldUpGrade/x", "1", "x"},
                 {"Help.html", "1.2", "new help"},
                 {"img/logo.png", "1", "logo"}},
                "5");
    dir.Write("$tmpUpGrade/differs.txt", "other bytes");
    fs::remove(dir.path() / "$tmpUpGrade/missing.txt");
    fs::remove(dir.path() / "$tmpUpGrade/link.txt");
    // The download is replaced with a symbolic link to an installed file.
    fs::create_symlink(dir.path() / "Help.html", dir.path() / "$tmpUpGrade/link.txt");

    const InstallReport report = Install(dir);
    EXPECT_EQ(report.outcome, InstallOutcome::Installed) << report.problem;
    EXPECT_THAT(report.installed, ElementsAre("Help.html"));
    std::vector<std::string> skipped;
    for (const copier::SkippedFile& file : report.skipped) {
        skipped.push_back(file.name + ": " + file.reason);
    }
    // Reasons come in list order; the second Help.html entry is the one skipped, so the first,
    // version 1.1, is installed.
    EXPECT_THAT(skipped,
                ElementsAre("differs.txt: its bytes differ from the listed sha256",
                            "missing.txt: it was not downloaded",
                            "link.txt: what was downloaded is not a plain file",
                            "../outside.txt: its name leaves the program directory",
                            "UpGrade_Old.xml: its name is one the upgrade itself uses",
                            "$oldUpGrade/x: its name is one the upgrade itself uses",
                            "Help.html: another entry names the same file",
                            "img/logo.png: a folder has its name in the program directory"));
    EXPECT_EQ(dir.Read("Help.html"), "new help");
    EXPECT_FALSE(dir.Has("differs.txt"));
    // The name with ".." must not have put a file beside the program directory.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside.txt"));
    // What was not installed stays out of the list, so the next pass fetches it again.
    EXPECT_THAT(ListedVersions(dir), ElementsAre("Help.html 1.1"));
    ExpectNothingLeftOver(dir);
}

TEST(Install, TakesTheCopierIntoTheListOnlyWhenItIsTheListedOne) {
    // The copier's own file is never replaced; its entry moves to version 2 only when the listed
    // bytes equal the installed copier.
    for (const bool listedOne : {true, false}) {
        SCOPED_TRACE(listedOne ? "the listed copier" : "another copier");
        const ProgramDir dir;
        dir.Installed("Brannick", "#!/bin/sh\ncopier 2\n", 0755);
        dir.InstalledList({{"Brannick", "1"}}, "4");
        // No download is written, so the listed bytes are compared with the copier already in the
        // program directory.
        dir.Write("UpGrade_New.xml",
                  support::SignedUpdateListXml(
                      {{"Brannick", "2", listedOne ? "#!/bin/sh\ncopier 2\n" : "copier 3"}}, "5"));

        const InstallReport report = Install(dir);
        EXPECT_EQ(dir.Read("Brannick"), "#!/bin/sh\ncopier 2\n");
        if (listedOne) {
            EXPECT_EQ(report.outcome, InstallOutcome::Installed) << report.problem;
            EXPECT_THAT(ListedVersions(dir), ElementsAre("Brannick 2"));
        } else {
            // Its only entry skipped, the install reports nothing to install and keeps the old
            // list.
            EXPECT_EQ(report.outcome, InstallOutcome::NothingToInstall) << report.problem;
            ASSERT_EQ(report.skipped.size(), 1u);
            EXPECT_EQ(report.skipped[0].reason,
                      "the copier in the program directory is not the listed one");
            EXPECT_THAT(ListedVersions(dir), ElementsAre("Brannick 1"));
        }
        ExpectNothingLeftOver(dir);
    }
}

TEST(Install, ClearsAwayWhatACommittedInstallLeftAndKeepsADamagedJournal) {
    {
        const ProgramDir dir;
        PrepareUpgrade(dir);
        // Saved old files with no journal are what a committed install left; they are removed and
        // the install goes ahead.
        dir.Write("$oldUpGrade/Qorvane", "replaced by an install that was committed");
        EXPECT_EQ(Install(dir).outcome, InstallOutcome::Installed);
        ExpectNothingLeftOver(dir);
    }
    {
        const ProgramDir dir;
        PrepareUpgrade(dir);
        dir.Write("$oldUpGrade/Qorvane", "saved");
        // A journal that names a path outside the program directory counts as damaged.
        dir.Write("UpGrade.journal", "Qorvane install journal 1\nreplace ../../etc/passwd\nend\n");
        const auto before = dir.Installation();

        const InstallReport report = Install(dir);
        // Stuck: nothing is rolled back or installed, and the journal, saved files and downloads
        // all stay.
        EXPECT_EQ(report.outcome, InstallOutcome::Stuck);
        EXPECT_THAT(report.problem, HasSubstr("damaged"));
        EXPECT_EQ(dir.Installation(), before);
        EXPECT_TRUE(dir.Has("$tmpUpGrade/Qorvane"));
    }
}

}  // namespace
