#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace copier {

// One rename into the installation, named by the installed file's path relative to the program
// directory, "/" between folders.
struct JournalMove {
    std::string name;
    // A file of that name was there; it goes to "$oldUpGrade/NAME" before the new one comes.
    bool replaces = false;
};

// Everything an install is about to change, written before its first move, so that an install
// cut off at any point can be undone.
struct Journal {
    std::vector<std::string> folders;  // the folders it makes, parents first
    std::vector<JournalMove> moves;    // in the order they are made
};

// A journal that cannot be read back. It is written in one step, so this means damage from
// outside; nothing is rolled back by guesswork.
class JournalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes "UpGrade.journal" in appDir in one step and flushes it to the disk. Throws
// std::system_error when it cannot.
void WriteJournal(const std::string& appDir, const Journal& journal);

// Undoes whatever part of the journal's moves was made, last first: every replaced file comes
// back from "$oldUpGrade", every file that had no predecessor goes, and so does every folder the
// install made that is empty again; then "$oldUpGrade" goes and, last, the journal. Every step
// is flushed to the disk, and a roll-back that is itself cut off is finished by the next one.
// Throws std::system_error when a file cannot be put back; the journal then stays.
void RollBack(const std::string& appDir, const Journal& journal);

// A journal there means an install was cut off, which is rolled back (true).
// Throws JournalError for a journal that cannot be read and std::system_error when the roll-back
// cannot finish; the journal then stays for the next start.
bool RecoverCutOffInstall(const std::string& appDir);

}  // namespace copier
