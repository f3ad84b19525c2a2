#pragma once

#include <string>
#include <vector>

namespace support {

// One file of an update list.
struct ListedFile {
    std::string name;
    std::string version;
    // Where it is downloaded from, "{SANDBOX}" standing for the sandbox's address; empty: the
    // sandbox's file of the same name, "{SANDBOX}/files/" + name.
    std::string url{};
    // The fourth value: the file's exact size when it is a number; "any" leaves it open.
    std::string size = "any";
    // The digest the list states for it, kept by a sandbox that signs the list; empty: the
    // sandbox puts the digest of the file it serves.
    std::string sha256{};
};

// An update list naming the files in order, one File element a line, the values inserted as
// they are.
std::string UpdateListXml(const std::vector<ListedFile>& files);

}  // namespace support
