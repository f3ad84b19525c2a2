#pragma once

#include <string>
#include <vector>

namespace support {

// One file of a signed update list, with the bytes its sha256 is made from.
struct SignedFile {
    std::string name;
    std::string version;
    std::string bytes;
};

// An update list naming the files in order, in UTF-8, each entry carrying the sha256 of its
// bytes, its download address under https://updates.example/files/ and its size as the fourth
// value; with the given serial and signed with the sandbox's test key (TestListKey).
std::string SignedUpdateListXml(const std::vector<SignedFile>& files,
                                const std::string& serial = "1");

}  // namespace support
