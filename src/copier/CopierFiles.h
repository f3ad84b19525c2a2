#pragma once

#include <filesystem>
#include <system_error>

namespace copier {

// The copier's own files in the program directory, beside the updater's lists, "$tmpUpGrade"
// and "RestartSoft.tmp".
inline constexpr char kJournalFile[] = "UpGrade.journal";  // what an unfinished install changes
inline constexpr char kReplacedDir[] = "$oldUpGrade";      // the files an install replaced
inline constexpr char kLogFile[] = "UpGrade.log";          // one line for every run

// Whether there is anything at the path, a dangling link included.
inline bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace copier
