#pragma once

#include "support/SignedUpdateList.h"
#include "support/TempDir.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace support {

// A program directory as the updater leaves it for the copier: installed files and their list,
// the fetched list and what was downloaded into "$tmpUpGrade".
class ProgramDir : public TempDir {
  public:
    // An installed file with the given permission bits.
    void Installed(const std::string& name, const std::string& bytes, unsigned mode = 0644) const;
    // "UpGrade_Old.xml": a name and a version for each entry, and the serial.
    void InstalledList(const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& serial) const;
    // "UpGrade_New.xml" signed with the test key, and every file's bytes in "$tmpUpGrade" under
    // its stored name, as the updater downloads them (passing over names that leave the folder).
    void Fetched(const std::vector<SignedFile>& files, const std::string& serial) const;

    // Every file, folder and link below the directory, each with its kind, permission bits and
    // content, apart from what the updater fetched ("UpGrade_New.xml" and "$tmpUpGrade").
    std::map<std::string, std::string> Installation() const;
    // Whether the path exists below the directory, as a link too.
    bool Has(const std::string& name) const;
    // The permission bits of a file below the directory.
    unsigned Mode(const std::string& name) const;
};

}  // namespace support
