#include "updater/UpGradeRun.h"

#include "base/AtomicFile.h"
#include "base/Numbers.h"
#include "base/Sha256.h"
#include "platform/Download.h"
#include "platform/ProgramFiles.h"
#include "platform/RuntimeDir.h"
#include "platform/WindowMessages.h"
#include "updater/Complain.h"
#include "updater/ListedName.h"
#include "updater/TrustedKey.h"
#include "updater/unit_QueryUpGrade.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace updater {
namespace {

using Clock = std::chrono::steady_clock;

// What the pass needs of one new or changed entry.
struct Selected {
    std::string name;
    std::string url;
    std::string pos3;
    std::string sha256;
};

// What a pass that was killed while downloading left behind.
void RemoveLeftovers(const UpGradeSettings& settings) {
    const platform::Result programDir =
        platform::RemoveDownloadLeftovers(settings.appDir, /*withFolders=*/false);
    const platform::Result downloadDir = platform::RemoveDownloadLeftovers(
        std::filesystem::path(settings.appDir) / kDownloadDir, /*withFolders=*/true);
    for (const platform::Result* result : {&programDir, &downloadDir}) {
        if (!*result) {
            Complain(result->error());
        }
    }
}

// Asks the running main program to end and waits until it has; then leaves the empty marker
// "RestartSoft.tmp". Without a main program window that handles the request in time, or a close
// channel that can be tried at all, nothing is closed and no marker is left. Never throws.
void CloseMainProgram(const UpGradeSettings& settings) {
    try {
        const std::filesystem::path channelDir =
            settings.channelDir.empty() ? platform::UserRuntimeDir() : settings.channelDir;
        if (!platform::SendWindowMessage(platform::kMainWindowClass, platform::kMainWindowTitle,
                                         {.msg = platform::WM_CLOSEREQUEST}, channelDir,
                                         settings.closeRequestLimit)) {
            return;
        }
    } catch (const std::exception&) {
        // A channel that cannot be tried finds no window either; the upgrade goes on.
        return;
    }
    try {
        base::ReplaceFile(settings.appDir + kRestartMarkerFile, {});
    } catch (const std::exception&) {
        // Like a download that fails, a marker that cannot be written does not stop the upgrade.
    }
}

// One file, verified and bounded, into its place: the copier into the program directory, any
// other file into "$tmpUpGrade".
platform::Result Download(const Selected& file, const UpGradeSettings& settings,
                          Clock::time_point deadline) {
    const std::optional<std::string> stored = StoredName(file.name);
    if (!stored) {
        return platform::Result::Failure("passed over \"" + file.name +
                                         "\": the name leads out of its folder");
    }
    if (!base::IsSha256Hex(file.sha256)) {
        return platform::Result::Failure("passed over \"" + file.name +
                                         "\": the list gives no SHA-256 to check it by");
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return platform::Result::Failure("passed over \"" + file.name +
                                         "\": the time for the downloads is up");
    }
    platform::DownloadLimits limits;
    limits.timeouts.total = std::min(settings.fileLimit, left);
    limits.exactSize = ListedSize(file.pos3);
    limits.maxSize = kMaxDownloadBytes;
    limits.sha256 = file.sha256;
    if (file.name == platform::kBrannickFile) {
        // A fresh download carries no execute bit, and the copier must start; a copier that was
        // there keeps the bits its owner gave it.
        limits.newFileMode = std::filesystem::perms(0755);
        return platform::DownloadToFile(file.url, settings.appDir + *stored, limits);
    }
    if (file.name == platform::kQorvaneFile) {
        // Its program file is replaced only once it no longer runs.
        CloseMainProgram(settings);
    }
    const std::filesystem::path target =
        std::filesystem::path(settings.appDir) / kDownloadDir / *stored;
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    return platform::DownloadToFile(file.url, target.string(), limits);
}

std::vector<Selected> TakeSelection(TCheckUpGradeFile& check) {
    std::vector<Selected> selected;
    for (size_t i = 0; i < check.UpNames.size(); ++i) {
        selected.push_back({std::move(check.UpNames[i]), std::move(check.UpURLs[i]),
                            std::move(check.UpPos3Values[i]), std::move(check.UpSha256Values[i])});
    }
    return selected;
}

}  // namespace

std::optional<std::uint64_t> ListedSize(std::string_view pos3) {
    return base::DecimalDigits(pos3);
}

UpGradeEnd RunUpGrade(UpGradeWindow& window, const UpGradeSettings& settings) {
    const std::string newList = settings.appDir + kNewListFile;
    try {
        RemoveLeftovers(settings);
        const base::Ed25519PublicKey& key =
            settings.trustedKey != nullptr ? *settings.trustedKey : TrustedUpdateKey();
        if (!TRemoteXMLFile(settings.appDir).FetchToFile(newList, key)) {
            return UpGradeEnd::NoList;
        }
        std::vector<Selected> files;
        {
            TCheckUpGradeFile check;
            check.OldFileName = settings.appDir + kOldListFile;
            check.NewFileName = newList;
            if (!check.CheckFiles()) {
                std::error_code ignored;
                std::filesystem::remove(newList, ignored);
                return UpGradeEnd::NothingNew;
            }
            window.ShowInformationBox(kUpGradeNotice);
            files = TakeSelection(check);
        }

        const Clock::time_point deadline = Clock::now() + settings.passLimit;
        std::error_code ignored;
        std::filesystem::create_directories(settings.appDir + kDownloadDir, ignored);
        window.SetProgressMaximum(static_cast<int>(files.size()));
        for (size_t i = 0; i < files.size(); ++i) {
            window.SetFileName(files[i].name);
            window.SetProgressPosition(static_cast<int>(i + 1));
            // One file that cannot be had must not keep the others, or the copier, away.
            if (const platform::Result fetched = Download(files[i], settings, deadline); !fetched) {
                Complain(fetched.error());
            }
        }
        // The copier works with whatever arrived; one that cannot start leaves the downloads in
        // "$tmpUpGrade".
        if (const platform::Result started =
                settings.startProgram(settings.appDir + platform::kBrannickFile);
            !started) {
            Complain(started.error());
        }
        return UpGradeEnd::HandedOver;
    } catch (const std::exception& e) {
        window.ShowErrorBox(ErrorBoxText(e.what()));
        window.ShowWindow();
        return UpGradeEnd::ErrorShown;
    }
}

std::string ErrorBoxText(const std::string& error) {
    if (!error.empty() && static_cast<unsigned char>(error.back()) > '.') {
        return error + ".";
    }
    return error;
}

}  // namespace updater
