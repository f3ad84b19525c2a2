#pragma once

#include "base/DateTime.h"
#include "copier/Install.h"
#include "platform/Result.h"

#include <optional>
#include <string>

namespace copier {

// What a run of the copier did, as one line of "UpGrade.log" (without its line break): the local
// time, the list's serial ("-" when none verified), the installed names and the skipped ones
// with the reason, each name in double quotes exactly as the list writes it, the outcome, and
// whether the main program was started again (restart: nothing when it was not asked for).
std::string LogLine(base::TDateTime when, const InstallReport& report,
                    const std::optional<platform::Result>& restart);

// The outcome of an install in words, as the log and the standard error give it.
std::string OutcomeText(const InstallReport& report);

// Appends the line and a line break to "UpGrade.log" in appDir, making the file when there is
// none. Throws std::runtime_error naming the file when it cannot.
void AppendLogLine(const std::string& appDir, const std::string& line);

}  // namespace copier
