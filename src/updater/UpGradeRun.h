#pragma once

#include "base/Ed25519.h"
#include "base/Paths.h"
#include "platform/Result.h"
#include "platform/StartProgram.h"
#include "updater/UpGradeFiles.h"
#include "updater/UpGradeWindow.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The text of the information box that announces an upgrade.
inline constexpr char kUpGradeNotice[] =
    "Qorvane检测到有更新版本，即将自动升级；升级期间Qorvane可能会自动关闭，请等待提示升级完成后继续"
    "使用！谢谢。";

struct UpGradeSettings {
    // The program directory, with "/" appended: the lists, "$tmpUpGrade", the copier and the
    // marker lie in it, and its Config.ini names the update server.
    std::string appDir = base::GetAppPath();
    // Where the main program's window listens for the close request; empty: the user's runtime
    // directory, where the main program listens.
    std::filesystem::path channelDir;
    // Starts the copier (a full path, no arguments) without waiting for it.
    std::function<platform::Result(const std::string& path)> startProgram = platform::StartProgram;
    // The key the list must be signed with; none: the key compiled into this build.
    const base::Ed25519PublicKey* trustedKey = nullptr;
    // How long a running main program has to handle the close request; after that it counts as
    // not running.
    std::chrono::milliseconds closeRequestLimit = std::chrono::seconds(10);
    // How long one file's download may take in all (besides the stall limit of every transfer),
    // and how long the downloads of the pass may take together, counted from the moment the
    // information box was closed: how long the box waits is the user's affair.
    std::chrono::milliseconds fileLimit = std::chrono::minutes(10);
    std::chrono::milliseconds passLimit = std::chrono::minutes(30);
};

// The most bytes a listed file may have when the list does not give its exact size.
inline constexpr std::uint64_t kMaxDownloadBytes = 256ull * 1024 * 1024;

// The exact size a list's fourth value (trimmed) gives a file: 1 to 19 ASCII digits; none for
// any other text.
std::optional<std::uint64_t> ListedSize(std::string_view pos3);

// How a pass ended.
enum class UpGradeEnd {
    NoList,      // the service gave no list; nothing shown, nothing touched
    NothingNew,  // nothing new or changed; "UpGrade_New.xml" deleted
    HandedOver,  // every listed file tried, the copier's start tried
    ErrorShown,  // an error ended the pass: the error box was closed and the window is on
                 // screen, and the program is to wait until the user closes it
};

// The upgrade pass: removes the temporary files of downloads that an earlier pass left when it
// was killed (in the program directory and in "$tmpUpGrade"), fetches the update list and keeps
// it only when it is signed with the trusted key and not older than the installed one (see
// TRemoteXMLFile::FetchToFile), compares it with the installed one, announces the upgrade in the
// information box, downloads every new or changed file into "$tmpUpGrade" (the copier into the
// program directory itself) and starts the copier. A download is kept only when it has the
// entry's `sha256` and, when its fourth value is 1 to 19 digits, exactly that many bytes
// (otherwise at most kMaxDownloadBytes), within the time limits of the settings. Before the main
// program's file is downloaded, a running main program is asked to end and waited for, and then
// the empty marker "RestartSoft.tmp" is left (a failure to write it is ignored); with no main
// program window listening, one that does not handle the request within the limit, or a close
// channel that cannot be tried at all, neither happens. A failed download (said on standard
// error), a name that would leave its directory and a copier that cannot start are passed over;
// once the pass's time is up, the files not yet fetched are passed over too. Any error raised on
// the way (the list service's, the comparison's) is shown in the error box, after which the
// window is shown; nothing is thrown. Blocks while a box is open, while the main program ends and
// during the downloads.
UpGradeEnd RunUpGrade(UpGradeWindow& window, const UpGradeSettings& settings = {});

// The error box's text for an error text: a full stop added when its last character is above
// "." in the code page.
std::string ErrorBoxText(const std::string& error);

}  // namespace updater
