#pragma once

#include "base/DateTime.h"
#include "base/Ed25519.h"
#include "base/Paths.h"
#include "copier/Install.h"
#include "platform/Result.h"
#include "platform/StartProgram.h"
#include "updater/TrustedKey.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace copier {

struct CopierSettings {
    // The program directory, with "/" appended: the lists, "$tmpUpGrade", the main program and
    // the log lie in it. The copier's own program file names it, never the current directory.
    std::string appDir = base::GetAppPath();
    // Where the updater's lock lies; empty: the user's runtime directory, where the updater
    // takes it.
    std::filesystem::path lockDir;
    // How long an updater that is still ending may keep the lock.
    std::chrono::milliseconds lockWait = std::chrono::seconds(30);
    // The key update lists must be signed with.
    std::function<const base::Ed25519PublicKey&()> trustedKey = updater::TrustedUpdateKey;
    // The local time the log line gives.
    base::Clock clock = base::NowLocal;
    // Starts the main program (a full path) in a working directory, without waiting for it.
    std::function<platform::Result(const std::string& path, const std::filesystem::path& workDir)>
        startProgram = platform::StartProgramIn;
    // Called after each rename of an install (see MoveHook).
    MoveHook afterMove;
};

struct CopierReport {
    InstallReport install;
    // The start of the main program; nothing when "RestartSoft.tmp" did not ask for it.
    std::optional<platform::Result> restart;
    // The line appended to "UpGrade.log".
    std::string logLine;
};

// One run of the copier, as the updater starts it when it has fetched an upgrade. Holding the
// updater's lock "Vexmoor_UpGrade" (waiting up to lockWait for it), it installs what was fetched
// (InstallUpdate); without the lock it installs nothing and touches none of the upgrade's files.
// Then, either way, when "RestartSoft.tmp" exists it removes it and starts the main program from
// the program directory, with that directory as its working directory and this process's
// environment; and it appends one line to "UpGrade.log" (LogLine). Every problem also goes to
// standard error. Never throws what derives from std::exception.
CopierReport RunCopier(const CopierSettings& settings = {});

}  // namespace copier
