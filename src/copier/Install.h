#pragma once

#include "base/Ed25519.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace copier {

enum class InstallOutcome {
    NotLocked,         // another pass held the updater's lock: nothing was touched
    NoList,            // there was no "UpGrade_New.xml"
    Refused,           // the list did not verify: nothing was installed
    NothingToInstall,  // no new or changed file was ready in "$tmpUpGrade"
    Installed,         // the install was committed
    Failed,            // a failure before the commit: the installation and its list are as before
    CutOffRolledBack,  // an install cut off earlier was rolled back; nothing else was tried
    Stuck,             // a roll-back could not finish: the journal stays for the next start
};

// A new or changed file of the list that was not installed, and why.
struct SkippedFile {
    std::string name;  // as the list writes it
    std::string reason;
};

struct InstallReport {
    InstallOutcome outcome = InstallOutcome::NoList;
    // The verified list's serial as written; empty when no list verified.
    std::string serial{};
    // After a commit, the names taken into "UpGrade_Old.xml", as the list writes them, in its
    // order (the copier's own among them when it was the listed one).
    std::vector<std::string> installed{};
    std::vector<SkippedFile> skipped{};
    // Why, for NotLocked, Refused, Failed and Stuck.
    std::string problem{};
    // Problems that leave the outcome as it is, such as a leftover that cannot be removed.
    std::vector<std::string> notes{};
};

// Called after each rename of an install with its number, from 1, so that tests can stop an
// install at any point. What derives from std::exception is a failure, rolled back at once;
// anything else leaves the install as a crash there would, for the next start to roll back.
using MoveHook = std::function<void(size_t move)>;

// Installs what the updater fetched, in the program directory appDir, while the caller holds the
// updater's lock. First an install cut off earlier is rolled back (and then nothing more is
// tried). Then "UpGrade_New.xml" must verify as the updater verifies it, against the installed
// list's serial and key. Every new or changed entry (the updater's comparison) whose file lies in
// "$tmpUpGrade" under its stored name with the listed sha256 is installed, in one transaction
// whose last move is the new "UpGrade_Old.xml" (InstalledListAfter); the copier itself, which
// the updater put in place, is taken into the list when it is the listed file. A replaced file
// keeps its permission bits; a new one gets 0755 when it starts with "\x7fELF" or "#!", else
// 0644. Any failure before the commit puts back every file and the list. In every outcome but
// NotLocked and Stuck, "$tmpUpGrade" and "UpGrade_New.xml" are gone afterwards. Never throws
// what derives from std::exception; the report says what happened.
InstallReport InstallUpdate(const std::string& appDir, const base::Ed25519PublicKey& key,
                            const MoveHook& afterMove = {});

}  // namespace copier
