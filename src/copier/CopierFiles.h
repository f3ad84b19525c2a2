#pragma once

namespace copier {

// The copier's own files in the program directory, beside the updater's lists, "$tmpUpGrade"
// and "RestartSoft.tmp".
inline constexpr char kJournalFile[] = "UpGrade.journal";  // what an unfinished install changes
inline constexpr char kReplacedDir[] = "$oldUpGrade";      // the files an install replaced
inline constexpr char kLogFile[] = "UpGrade.log";          // one line for every run

}  // namespace copier
