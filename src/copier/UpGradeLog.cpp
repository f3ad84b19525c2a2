/*
 * Builds the single log line that describes a copier run and appends it to the log file. LogLine
 * joins the time, the serial, the installed names, the skipped names and OutcomeText with "; ",
 * and adds the restart result when one is given. AppendLogLine writes that line. OutcomeText is
 * also usable on its own.
 */
#include "copier/UpGradeLog.h"

#include "copier/CopierFiles.h"
#include "updater/Complain.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace copier {
namespace {

// Adds quotes without escaping anything, so names appear exactly as stored.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Example: {"a.exe", "b.dll"} gives "a.exe", "b.dll" each in quotes with ", " between. An empty
// list gives "none", so the field is never blank.
std::string InstalledText(const InstallReport& report) {
    if (report.installed.empty()) {
        return "none";
    }
    std::string text;
    for (const std::string& name : report.installed) {
        text += (text.empty() ? "" : ", ") + Quoted(name);
    }
    return text;
}

// Example: a skipped "x.dll" with reason "busy" gives the quoted "x.dll" followed by " (busy)".
std::string SkippedText(const InstallReport& report) {
    if (report.skipped.empty()) {
        return "none";
    }
    std::string text;
    for (const SkippedFile& file : report.skipped) {
        text += (text.empty() ? "" : ", ") + Quoted(file.name) + " (" + file.reason + ")";
    }
    return text;
}

}  // namespace

std::string OutcomeText(const InstallReport& report) {
    switch (report.outcome) {
        // NotLocked and Refused share one wording and differ only in the problem text.
        case InstallOutcome::NotLocked:
        case InstallOutcome::Refused:
            return "nothing installed: " + updater::OneLine(report.problem);
        case InstallOutcome::NoList:
            return "nothing installed: there is no update list";
        case InstallOutcome::NothingToInstall:
            return "nothing installed: no new or changed file was ready";
        case InstallOutcome::Installed:
            return "installed";
        case InstallOutcome::Failed:
            return "nothing installed, everything put back: " + updater::OneLine(report.problem);
        case InstallOutcome::CutOffRolledBack:
            return "an install cut off earlier was rolled back";
        case InstallOutcome::Stuck:
            return "stopped with the install journal kept for the next start: " +
                   updater::OneLine(report.problem);
    }
    // Reached only for an outcome value that none of the cases names.
    return {};
}

std::string LogLine(base::TDateTime when, const InstallReport& report,
                    const std::optional<platform::Result>& restart) {
    std::string line = base::FormatDateTime(when) + " serial " +
                       (report.serial.empty() ? "-" : report.serial) +
                       "; installed: " + InstalledText(report) +
                       "; skipped: " + SkippedText(report) + "; " + OutcomeText(report);
    // Absent means no restart was asked for, and nothing is added. A result that tests true means
    // started; otherwise its error is given on one line.
    if (restart) {
        line += *restart ? "; Qorvane started again"
                         : "; Qorvane not started: " + updater::OneLine(restart->error());
    }
    return line;
}

void AppendLogLine(const std::string& appDir, const std::string& line) {
    const std::filesystem::path file = std::filesystem::path(appDir) / kLogFile;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line << '\n';
    // Closing before the check also catches a failed final flush. A file that could not be opened
    // leaves the stream failed too, so the same throw covers it.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot append to " + file.string());
    }
}

}  // namespace copier
