/*
 * Runs one copier pass: it installs under the updater's lock, then, whatever the install did,
 * restarts the main program when the marker asks for it, builds the log line from both results,
 * reports every problem on standard error and appends the line to the log. The lock exists only
 * inside InstallUnderLock, so it is released before the restart. Failures are kept in the report
 * instead of being thrown, so the restart and the log line always happen.
 */
#include "copier/CopierRun.h"

#include "copier/CopierFiles.h"
#include "copier/UpGradeLog.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFiles.h"
#include "updater/Complain.h"
#include "updater/UpGradeFiles.h"

#include <exception>
#include <iostream>
#include <system_error>

namespace copier {
namespace {

namespace fs = std::filesystem;

// Every message starts with the copier's own program file name.
void Complain(const std::string& problem) {
    std::cerr << platform::kBrannickFile << ": " << updater::OneLine(problem) << '\n';
}

// The lock is let go before the main program starts again, since the main program starts the
// updater, which must find it free.
InstallReport InstallUnderLock(const CopierSettings& settings) {
    using State = platform::InstanceLock::State;
    // An empty lockDir picks the constructor without a directory; either way the lock waits up to
    // lockWait.
    const platform::InstanceLock lock =
        settings.lockDir.empty()
            ? platform::InstanceLock(updater::kUpGradeLock, settings.lockWait)
            : platform::InstanceLock(updater::kUpGradeLock, settings.lockDir, settings.lockWait);
    if (lock.state() == State::HeldByAnother) {
        // The wait is shown in whole seconds: 30000 ms reads "30 s", and 1500 ms would read "1 s"
        // because duration_cast truncates.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings.lockWait);
        return {.outcome = InstallOutcome::NotLocked,
                .problem = "an upgrade pass still held the lock after " +
                           std::to_string(seconds.count()) + " s"};
    }
    if (lock.state() != State::Owned) {
        return {.outcome = InstallOutcome::NotLocked,
                .problem = "the upgrade lock cannot be taken: " + lock.error()};
    }
    try {
        return InstallUpdate(settings.appDir, settings.trustedKey(), settings.afterMove);
    } catch (const std::exception& e) {
        // Only the key can fail here, before anything was touched.
        return {.outcome = InstallOutcome::Failed, .problem = e.what()};
    }
}

std::optional<platform::Result> RestartMainProgram(const CopierSettings& settings) {
    const fs::path marker = fs::path(settings.appDir) / updater::kRestartMarkerFile;
    if (!Exists(marker)) {
        return std::nullopt;
    }
    std::error_code ec;
    // When remove returns false with no error, the marker was already gone, which is not a
    // problem.
    if (!fs::remove(marker, ec) && ec) {
        // The user still gets the program back; the next run may start it once more.
        Complain("cannot remove " + marker.string() + ": " + ec.message());
    }
    // appDir ends in "/", so the file name is appended directly to make the full path.
    return settings.startProgram(settings.appDir + platform::kQorvaneFile, settings.appDir);
}

void ComplainAbout(const CopierReport& report) {
    for (const SkippedFile& file : report.install.skipped) {
        Complain("\"" + file.name + "\" not installed: " + file.reason);
    }
    switch (report.install.outcome) {
        case InstallOutcome::NotLocked:
        case InstallOutcome::Refused:
        case InstallOutcome::Failed:
        case InstallOutcome::Stuck:
            // Only these four outcomes are problems; the others are normal ends of a pass.
            Complain(OutcomeText(report.install));
            break;
        default:
            break;
    }
    for (const std::string& note : report.install.notes) {
        Complain(note);
    }
    // Complains only when a restart was tried and its Result is false.
    if (report.restart && !*report.restart) {
        Complain(report.restart->error());
    }
}

}  // namespace

CopierReport RunCopier(const CopierSettings& settings) {
    CopierReport report;
    report.install = InstallUnderLock(settings);
    report.restart = RestartMainProgram(settings);
    report.logLine = LogLine(settings.clock(), report.install, report.restart);
    ComplainAbout(report);
    try {
        AppendLogLine(settings.appDir, report.logLine);
    } catch (const std::exception& e) {
        Complain(e.what());
    }
    return report;
}

}  // namespace copier
