/*
 * Tests a whole update pass through RunUpGrade against a local sandbox. The sandbox serves files
 * and a list signed with the test key. The fixture points a temporary program directory's
 * Config.ini at the sandbox, records every window call, and replaces the starting of the copier
 * with a recorder. Tests then check the returned UpGradeEnd, the window calls, the files staged in
 * $tmpUpGrade, the sandbox's download count and stderr. One test runs the real copier. Others
 * cover the close request sent to the main program, hostile names, failed downloads, the time
 * limit and unreadable lists. Short tests of ListedSize and ErrorBoxText close the file.
 */
#include "base/Ed25519.h"
#include "base/Sha256.h"
#include "platform/ProgramFiles.h"
#include "platform/StartProgram.h"
#include "platform/WindowMessages.h"
#include "sandbox/Sandbox.h"
#include "updater/TrustedKey.h"
#include "updater/UpGradeRun.h"

#include "support/ChildProcess.h"
#include "support/ReadFile.h"
#include "support/RecordingUpGradeWindow.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestKeys.h"
#include "support/UpdateListXml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <semaphore>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using support::ListedFile;
using support::ReadFile;
using support::TempDir;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using updater::UpGradeEnd;

// The folder the sandbox serves. Served reads the expected contents straight from it.
const fs::path kFiles = SANDBOX_FILES_DIR;
// The first window call of every pass that fetches files.
const std::string kInfo = std::string("info: ") + updater::kUpGradeNotice;

std::string Served(const std::string& name) {
    return ReadFile(kFiles / name);
}

// Keeps the permission and setuid, setgid and sticky bits and drops the file type. A failed stat
// is reported as a test failure and yields 0.
unsigned Mode(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

// A program directory whose Config.ini names the sandbox, which serves sandbox/files. The copier
// is not started but recorded, unless a test asks for the real start.
class UpGradePass : public testing::Test {
  protected:
    // The constructor body runs after every member is built, so the sandbox's host is known when
    // Config.ini is written.
    UpGradePass() : sandbox_(SandboxOptions()) {
        app_.Write("Config.ini", "[UpGrade]\nServer=" + sandbox_.host() + "\n");
        settings_.appDir = app_.dir();
        settings_.channelDir = channel_.path();
        // Records the path and reports success, so no process starts. started_ shows whether the
        // copier would have run and which one.
        settings_.startProgram = [this](const std::string& path) {
            started_.push_back(path);
            return platform::Result::Success();
        };
        // settings_ holds only a pointer, so the key must live as long as the fixture. A test may
        // point it at its own key.
        settings_.trustedKey = &key_;
    }

    // Signs what it serves as the vendor does, with the key the pass is told to trust.
    static sandbox::Options SandboxOptions() {
        sandbox::Options options;
        options.filesDir = kFiles;
        options.signKey = support::TestListKeyFile();
        return options;
    }

    void ServeList(const std::vector<ListedFile>& entries) {
        // The list file is written under lists_, away from the served files. The sandbox serves it
        // with the signature made by its sign key.
        lists_.Write("list.xml", support::UpdateListXml(entries));
        sandbox_.SetUpdateList(lists_.path() / "list.xml");
    }
    void Install(const std::vector<ListedFile>& entries) {
        // The installed list, whose versions decide which files count as new.
        app_.Write("UpGrade_Old.xml", support::UpdateListXml(entries));
    }

    UpGradeEnd Run() { return updater::RunUpGrade(window_, settings_); }

    fs::path AppFile(const std::string& name) const { return app_.path() / name; }
    fs::path Downloaded(const std::string& name) const {
        // Fetched files are staged here before the copier moves them.
        return app_.path() / "$tmpUpGrade" / name;
    }
    // Counts only requests to the Files service, not the list request.
    uint64_t Downloads() const { return sandbox_.requestCount(sandbox::Service::Files); }
    std::string Copier() const { return app_.dir() + platform::kBrannickFile; }

    // The sandbox is local; a proxy from the environment must not get in the way.
    support::ScopedEnv noProxy_{"no_proxy", "127.0.0.1"};
    TempDir app_;
    TempDir channel_;
    TempDir lists_;
    sandbox::Sandbox sandbox_;
    support::RecordingUpGradeWindow window_;
    std::vector<std::string> started_;
    // Declared before settings_, which points at it.
    const base::Ed25519PublicKey key_ = support::TestListPublicKey();
    updater::UpGradeSettings settings_;
};

// Every file and folder below dir with its content, to tell whether anything changed.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        files[entry.path().lexically_relative(dir).string()] =
            entry.is_regular_file() ? ReadFile(entry.path()) : "(folder)";
    }
    return files;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A trailing newline adds no empty line, so the count equals the number of messages.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Without a served list, the pass leaves an earlier UpGrade_New.xml alone and makes no staging
// folder.
TEST_F(UpGradePass, NoListEndsSilentlyAndKeepsAnEarlierOne) {
    app_.Write("UpGrade_New.xml", "earlier");
    EXPECT_EQ(Run(), UpGradeEnd::NoList);
    EXPECT_THAT(window_.calls, ElementsAre());
    EXPECT_THAT(started_, ElementsAre());
    EXPECT_EQ(app_.Read("UpGrade_New.xml"), "earlier");
    EXPECT_FALSE(fs::exists(app_.path() / "$tmpUpGrade"));
}

TEST_F(UpGradePass, ARefusedListChangesNothingButTheLeftoversOfAKilledPass) {
    // The partial ".qvpart" files mimic a pass that was killed. They are the only things a refused
    // pass removes.
    app_.Write("Qorvane.0123456789abcdef.qvpart", "cut off");
    app_.Write("$tmpUpGrade/资料/关键字.txt.fedcba9876543210.qvpart", "cut off");
    app_.Write("$tmpUpGrade/Help.html", "fetched before");
    app_.Write("RestartSoft.tmp", "");
    app_.Write("UpGrade_New.xml", "earlier");
    Install({{"Help.html", "1.01"}});
    // Taken before the run, minus the partials that are expected to go.
    std::map<std::string, std::string> expected = Snapshot(app_.path());
    expected.erase("Qorvane.0123456789abcdef.qvpart");
    expected.erase("$tmpUpGrade/资料/关键字.txt.fedcba9876543210.qvpart");
    ServeList({{"Help.html", "1.02"}});
    const base::Ed25519PublicKey otherKey =
        base::Ed25519PublicKey::FromPem(support::NewKeyPair().publicPem);
    // The sandbox still signs with the test key, so the signature fails against this other key.
    settings_.trustedKey = &otherKey;

    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), UpGradeEnd::NoList);
    const std::vector<std::string> said = Lines(testing::internal::GetCapturedStderr());

    EXPECT_THAT(window_.calls, ElementsAre());
    EXPECT_THAT(started_, ElementsAre());
    EXPECT_EQ(Downloads(), 0u);
    EXPECT_EQ(Snapshot(app_.path()), expected);
    // Exactly one stderr line, giving the refusal.
    EXPECT_THAT(said, ElementsAre(testing::StartsWith("Tessaly: update list refused: ")));
}

// The installed and served lists are identical, so nothing is fetched and the new list is deleted.
TEST_F(UpGradePass, NothingNewEndsWithoutABoxAndDeletesTheNewList) {
    const std::vector<ListedFile> list = {{"Help.html", "1.02", "{SANDBOX}/files/Help.html"}};
    ServeList(list);
    Install(list);
    EXPECT_EQ(Run(), UpGradeEnd::NothingNew);
    EXPECT_THAT(window_.calls, ElementsAre());
    EXPECT_THAT(started_, ElementsAre());
    EXPECT_FALSE(fs::exists(AppFile("UpGrade_New.xml")));
    EXPECT_FALSE(fs::exists(app_.path() / "$tmpUpGrade"));
    EXPECT_EQ(Downloads(), 0u);
}

// With no installed list, every entry is new. "max" is the count, followed by a file and position
// call per entry in list order.
TEST_F(UpGradePass, WithoutAnInstalledListEveryFileIsFetchedInListOrder) {
    ServeList({
        {"Help.html", "1.02", "{SANDBOX}/files/Help.html"},
        {"Notes.txt", "1.02", "{SANDBOX}/files/Notes.txt"},
        // Written for Windows: its folder is made inside "$tmpUpGrade".
        {"资料\\热门关键字.txt", "1",
         "{SANDBOX}/files/%E8%B5%84%E6%96%99/%E7%83%AD%E9%97%A8%E5%85%B3%E9%94%AE%E5%AD%97.txt"},
    });
    EXPECT_EQ(Run(), UpGradeEnd::HandedOver);
    EXPECT_THAT(window_.calls,
                ElementsAre(kInfo, "max: 3", "file: Help.html", "position: 1", "file: Notes.txt",
                            "position: 2", "file: 资料\\热门关键字.txt", "position: 3"));
    EXPECT_EQ(ReadFile(Downloaded("Help.html")), Served("Help.html"));
    EXPECT_EQ(ReadFile(Downloaded("Notes.txt")), Served("Notes.txt"));
    EXPECT_EQ(ReadFile(Downloaded("资料/热门关键字.txt")), Served("资料/热门关键字.txt"));
    EXPECT_THAT(started_, ElementsAre(Copier()));
    // The new list stays for the copier.
    EXPECT_TRUE(fs::exists(AppFile("UpGrade_New.xml")));
}

// Help.html keeps version 1.02 and is skipped. Notes.txt goes from 1.01 to 1.02, so "max" counts
// only that one.
TEST_F(UpGradePass, OnlyNewAndChangedFilesAreFetched) {
    Install({{"Help.html", "1.02", "x"}, {"Notes.txt", "1.01", "x"}});
    ServeList({
        {"Help.html", "1.02", "{SANDBOX}/files/Help.html"},
        {"Notes.txt", "1.02", "{SANDBOX}/files/Notes.txt"},
    });
    EXPECT_EQ(Run(), UpGradeEnd::HandedOver);
    EXPECT_THAT(window_.calls, ElementsAre(kInfo, "max: 1", "file: Notes.txt", "position: 1"));
    EXPECT_EQ(Downloads(), 1u);
    EXPECT_FALSE(fs::exists(Downloaded("Help.html")));
    EXPECT_EQ(ReadFile(Downloaded("Notes.txt")), Served("Notes.txt"));
}

// The real copier, served like any file: the one that runs is the one the list names, and it
// finds what the pass fetched in place.
TEST_F(UpGradePass, AListedCopierLandsInTheProgramDirectoryAndRunsWithTheFetchedFiles) {
    // The copier checks the fetched list against the key built into it.
    if (!support::TrustsTestListKey(updater::TrustedUpdateKey())) {
        GTEST_SKIP() << support::kTestKeyNotTrusted;
    }
    // A second sandbox serves the real copier under its listed name, Help.html and a list naming
    // both, signed like the fixture's.
    const TempDir served;
    fs::copy_file(BRANNICK_PATH, served.path() / "Brannick");
    served.Write("Help.html", Served("Help.html"));
    served.Write("list.xml", support::UpdateListXml({{"Brannick", "2"}, {"Help.html", "1.02"}}));
    sandbox::Options options = SandboxOptions();
    options.filesDir = served.path();
    options.updateList = served.path() / "list.xml";
    const sandbox::Sandbox vendor(options);
    app_.Write("Config.ini", "[UpGrade]\nServer=" + vendor.host() + "\n");
    // The copier takes the updater's lock in the user's runtime directory.
    const TempDir runtime;
    const support::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    // The real start, so the copier actually runs and installs.
    settings_.startProgram = platform::StartProgram;

    EXPECT_EQ(Run(), UpGradeEnd::HandedOver);
    // Waits up to 60 seconds for each running process started from the copier's file.
    for (const support::ProcessWatch& copier : support::WatchRunning(AppFile("Brannick"))) {
        ASSERT_TRUE(copier.AwaitEnd(std::chrono::seconds(60))) << "the copier still runs";
    }

    // The copier now in the program directory is the served binary, with mode 0755.
    EXPECT_EQ(ReadFile(AppFile("Brannick")), ReadFile(BRANNICK_PATH));
    EXPECT_EQ(Mode(AppFile("Brannick")), 0755u);
    EXPECT_EQ(ReadFile(AppFile("Help.html")), Served("Help.html"));
    EXPECT_THAT(app_.Read("UpGrade.log"),
                HasSubstr("; installed: \"Brannick\", \"Help.html\"; skipped: none; installed\n"));
    EXPECT_FALSE(fs::exists(app_.path() / "$tmpUpGrade"));
}

TEST_F(UpGradePass, AReplacedCopierKeepsItsPermissions) {
    app_.Write("Brannick", "#!/bin/sh\n");
    // The existing copier's mode is 0700, and the replacement must keep it.
    fs::permissions(AppFile("Brannick"), fs::perms(0700));
    // The copier's URL serves Notes.txt, so the content shows the file was replaced.
    ServeList({{"Brannick", "2", "{SANDBOX}/files/Notes.txt"}});
    EXPECT_EQ(Run(), UpGradeEnd::HandedOver);
    EXPECT_EQ(ReadFile(AppFile("Brannick")), Served("Notes.txt"));
    EXPECT_EQ(Mode(AppFile("Brannick")), 0700u);
    EXPECT_THAT(started_, ElementsAre(Copier()));
}

// A close request is sent only when a listener runs, the channel is usable and the name matches
// exactly in case. Received captures, at the moment of receipt, whether the fetched file or an
// empty marker already existed.
TEST_F(UpGradePass, TheMainProgramIsClosedBeforeItsFileIsFetched) {
    struct Received {
        platform::WindowMessage message;
        bool fileThere = false;
        bool markerThere = false;
    };
    const struct {
        const char* what;
        std::string name;
        bool listener;
        bool channelUsable;
        bool answers;
        size_t messages;
        bool closes;
    } cases[] = {
        {"listened for", "Qorvane", true, true, true, 1, true},
        {"not running", "Qorvane", false, true, true, 0, false},
        {"no usable channel", "Qorvane", true, false, true, 0, false},
        {"a name differing in case", "qorvane", true, true, true, 0, false},
        // A frozen program: the request is taken and never handled.
        {"a window that does not answer", "Qorvane", true, true, false, 1, false},
    };
    // Bounds the wait on a window that never answers. The pass still hands over once the limit is
    // reached.
    settings_.closeRequestLimit = std::chrono::milliseconds(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        TempDir channel;
        app.Write("Config.ini", "[UpGrade]\nServer=" + sandbox_.host() + "\n");
        if (c.closes) {
            // The stale marker is not empty. At receipt markerThere stays false unless the pass
            // has already emptied it, and afterwards the test expects size 0.
            app.Write("RestartSoft.tmp", "stale");
        }
        ServeList({{c.name, "2", "{SANDBOX}/files/Notes.txt"}});
        const fs::path downloaded = app.path() / "$tmpUpGrade" / c.name;

        // Read only once the listener has stopped.
        std::vector<Received> received;
        // In the non-answering case the callback blocks on this until the pass has ended.
        std::binary_semaphore answer(0);
        std::optional<platform::WindowMessageListener> listener;
        if (c.listener) {
            listener.emplace(
                platform::kMainWindowClass, platform::kMainWindowTitle,
                [&](const platform::WindowMessage& message) {
                    std::error_code ec;
                    // The error_code overload keeps a missing marker from throwing inside the
                    // callback.
                    const auto markerSize = fs::file_size(app.path() / "RestartSoft.tmp", ec);
                    received.push_back({message, fs::exists(downloaded), !ec && markerSize == 0});
                    if (!c.answers) {
                        answer.acquire();
                    }
                },
                channel.path());
        }
        settings_.appDir = app.dir();
        // Longer than a unix socket's address can hold.
        settings_.channelDir =
            c.channelUsable ? channel.path() : channel.path() / std::string(120, 'x');
        support::RecordingUpGradeWindow window;
        EXPECT_EQ(updater::RunUpGrade(window, settings_), UpGradeEnd::HandedOver);
        // Released before reset so that a blocked callback returns and the listener can stop.
        answer.release();
        // Stopping the listener first makes reading received safe.
        listener.reset();

        // In every case the main program's file is still fetched.
        EXPECT_EQ(ReadFile(downloaded), Served("Notes.txt"));
        ASSERT_EQ(received.size(), c.messages);
        if (c.closes) {
            EXPECT_EQ(received[0].message.msg, 2029u);
            EXPECT_EQ(received[0].message.wParam, 0);
            EXPECT_EQ(received[0].message.lParam, 0);
            EXPECT_FALSE(received[0].fileThere) << "fetched before the main program ended";
            EXPECT_FALSE(received[0].markerThere) << "marker made before the main program ended";
            EXPECT_EQ(fs::file_size(app.path() / "RestartSoft.tmp"), 0u);
        } else {
            // With no close request, no marker is made.
            EXPECT_FALSE(fs::exists(app.path() / "RestartSoft.tmp"));
        }
    }
}

// Names that climb out with "..", with either separator, or are absolute get no request. Only
// kept.txt is downloaded.
TEST_F(UpGradePass, HostileNamesArePassedOverLikeFailedDownloads) {
    const std::string absolute = app_.dir() + "absolute.txt";
    ServeList({
        {"../up.txt", "1", "{SANDBOX}/files/Notes.txt"},
        {"..\\back.txt", "1", "{SANDBOX}/files/Notes.txt"},
        {"sub/../../climb.txt", "1", "{SANDBOX}/files/Notes.txt"},
        {absolute, "1", "{SANDBOX}/files/Notes.txt"},
        {"kept.txt", "1", "{SANDBOX}/files/Notes.txt"},
    });
    EXPECT_EQ(Run(), UpGradeEnd::HandedOver);
    EXPECT_EQ(Downloads(), 1u);
    EXPECT_EQ(ReadFile(Downloaded("kept.txt")), Served("Notes.txt"));
    for (const char* escaped : {"up.txt", "back.txt", "climb.txt", "absolute.txt"}) {
        EXPECT_FALSE(fs::exists(AppFile(escaped))) << escaped;
    }
    // Positions still reach 5, so skipped names count towards progress.
    EXPECT_THAT(window_.calls, testing::Contains("position: 5"));
    EXPECT_THAT(started_, ElementsAre(Copier()));
}

TEST_F(UpGradePass, AFailedDownloadKeepsTheOldFileLeavesNothingAndStopsNothing) {
    // Copies staged by an earlier pass must survive their failed downloads.
    app_.Write("$tmpUpGrade/Missing.txt", "old");
    app_.Write("$tmpUpGrade/Tampered.txt", "old");
    const std::string help = Served("Help.html");
    // The entries fail in turn on a 404, a refused connection on port 1, a wrong hash, a listed
    // size one byte short and one byte long. Help.html's size has a leading space and is still
    // fetched whole.
    ServeList({
        {"Missing.txt", "2", "{SANDBOX}/files/no-such-file.txt"},
        {"Refused.txt", "2", "http://127.0.0.1:1/Refused.txt"},
        {"Tampered.txt", "2", "{SANDBOX}/files/Notes.txt", "any", base::Sha256Hex("other")},
        {"Longer.txt", "2", "{SANDBOX}/files/Help.html", std::to_string(help.size() - 1)},
        {"Shorter.txt", "2", "{SANDBOX}/files/Help.html", std::to_string(help.size() + 1)},
        {"Help.html", "1.02", "{SANDBOX}/files/Help.html", " " + std::to_string(help.size())},
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), UpGradeEnd::HandedOver);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(ReadFile(Downloaded("Missing.txt")), "old");
    EXPECT_EQ(ReadFile(Downloaded("Tampered.txt")), "old");
    EXPECT_EQ(ReadFile(Downloaded("Help.html")), help);
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(app_.path() / "$tmpUpGrade")) {
        left.push_back(entry.path().filename().string());
    }
    // No partial files are left, only the old copies and Help.html.
    EXPECT_THAT(left, testing::UnorderedElementsAre("Help.html", "Missing.txt", "Tampered.txt"));
    EXPECT_THAT(started_, ElementsAre(Copier()));
    // Each failure is told where the program's starter reads it.
    const std::vector<std::string> lines = Lines(said);
    ASSERT_EQ(lines.size(), 5u) << said;
    EXPECT_THAT(lines[0], HasSubstr("HTTP status 404"));
    EXPECT_THAT(lines[2], HasSubstr("its SHA-256 is " + base::Sha256Hex(Served("Notes.txt"))));
    EXPECT_THAT(lines[3], HasSubstr("longer than " + std::to_string(help.size() - 1) + " bytes"));
    // The listed size is one byte more than the file's.
    EXPECT_THAT(lines[4], HasSubstr(std::to_string(help.size()) + " bytes, not"));
}

TEST_F(UpGradePass, FilesLeftWhenTheTimeForTheDownloadsIsUpArePassedOver) {
    // A zero limit is up before the first download. Both files are reported and passed over, and
    // the copier still starts.
    settings_.passLimit = std::chrono::milliseconds(0);
    ServeList({{"Help.html", "1.02"}, {"Notes.txt", "1.02"}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), UpGradeEnd::HandedOver);
    const std::vector<std::string> said = Lines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(Downloads(), 0u);
    EXPECT_THAT(said, testing::Each(HasSubstr("the time for the downloads is up")));
    EXPECT_EQ(said.size(), 2u);
    EXPECT_THAT(started_, ElementsAre(Copier()));
}

// Each case ends with an "error: " call followed by "show", and no copier. An ill-formed answer
// gives a line number and the offending tag with a full stop, and its new list is removed. An
// installed entry without a version keeps the new list.
TEST_F(UpGradePass, AListThatCannotBeReadEndsInTheErrorBoxAndTheWindow) {
    const struct {
        const char* what;
        bool illFormedAnswer;
        std::string installed;
        bool newListKept;
        testing::Matcher<std::string> text;
    } cases[] = {
        {"an ill-formed answer", true, "", false,
         testing::AllOf(HasSubstr("\r\nLine: 9\r\n"), EndsWith("\r\n  </Fiel>."))},
        {"an installed entry without a version", false,
         "<UpGrade><File><Name>Help.html</Name></File></UpGrade>", true,
         "List index out of bounds (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        app.Write("Config.ini", "[UpGrade]\nServer=" + sandbox_.host() + "\n");
        if (!c.installed.empty()) {
            app.Write("UpGrade_Old.xml", c.installed);
        }
        if (c.illFormedAnswer) {
            sandbox_.SetUpdateList(fs::path(SANDBOX_LISTS_DIR) / "ill-formed.xml");
        } else {
            ServeList({{"Help.html", "1.02", "{SANDBOX}/files/Help.html"}});
        }
        settings_.appDir = app.dir();
        support::RecordingUpGradeWindow window;

        EXPECT_EQ(updater::RunUpGrade(window, settings_), UpGradeEnd::ErrorShown);
        ASSERT_EQ(window.calls.size(), 2u);
        EXPECT_THAT(window.calls[0], testing::StartsWith("error: "));
        // Strips "error: " to match the text alone.
        EXPECT_THAT(window.calls[0].substr(7), c.text);
        EXPECT_EQ(window.calls[1], "show");
        EXPECT_EQ(fs::exists(app.path() / "UpGrade_New.xml"), c.newListKept);
        EXPECT_FALSE(fs::exists(app.path() / "$tmpUpGrade"));
        EXPECT_THAT(started_, ElementsAre());
    }
    // Both cases share sandbox_, so this covers both.
    EXPECT_EQ(Downloads(), 0u);
}

// Leading zeros are accepted. 9999999999999999999 fits, while twenty digits, a sign, an exponent
// and full-width digits do not.
TEST(ListedSize, IsOneToNineteenDigits) {
    const struct {
        std::string pos3;
        std::optional<std::uint64_t> size;
    } cases[] = {
        {"0", 0},
        {"251", 251},
        {"007", 7},
        {"9999999999999999999", 9999999999999999999u},
        {"10000000000000000000", std::nullopt},
        {"", std::nullopt},
        {"any", std::nullopt},
        {"-1", std::nullopt},
        {"1e3", std::nullopt},
        {"２５１", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(updater::ListedSize(c.pos3), c.size) << c.pos3;
    }
}

// A stop is added only when the last byte is above '.'. ')' is 0x29, below '.' (0x2E), so it gets
// none; '/' is 0x2F, so it gets one. UTF-8 bytes of Chinese characters are above it too, and empty
// text stays empty.
TEST(ErrorBoxText, AddsAFullStopAfterALastCharacterAboveIt) {
    const struct {
        std::string error;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Element does not contain a single text node",
         "Element does not contain a single "
         "text node."},
        {"List index out of bounds (1)", "List index out of bounds (1)"},
        {"already ends.", "already ends."},
        {"dash-", "dash-"},
        {"ends in a line break\r\n", "ends in a line break\r\n"},
        {"path/", "path/."},
        {"</Fiel>", "</Fiel>."},
        {"文件无法写入", "文件无法写入."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(updater::ErrorBoxText(c.error), c.shown) << c.error;
    }
}

}  // namespace
