#pragma once

namespace updater {

// The lock that keeps a pass and an install from running at the same time.
inline constexpr char kUpGradeLock[] = "Vexmoor_UpGrade";

// The files of an upgrade, all in the program directory.
inline constexpr char kNewListFile[] = "UpGrade_New.xml";
inline constexpr char kOldListFile[] = "UpGrade_Old.xml";
inline constexpr char kDownloadDir[] = "$tmpUpGrade";
inline constexpr char kRestartMarkerFile[] = "RestartSoft.tmp";

}  // namespace updater
