/*
 * Test helpers: one reads rchar from /proc/self/io, one builds rich-text markup naming a file as a
 * picture, and one makes a sparse file.
 */
#include "support/BytesRead.h"

#include <fstream>
#include <stdexcept>

namespace support {

uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    // The file is read as name/value pairs such as "rchar: 4096", so each value is consumed before
    // the next name is compared.
    for (std::string name; io >> name;) {
        uint64_t value = 0;
        io >> value;
        if (name == "rchar:") {
            return value;
        }
    }
    throw std::runtime_error("/proc/self/io does not tell the bytes read");
}

std::string PictureMarkup(const std::filesystem::path& file) {
    return "手机<img src=\"" + file.string() + "\"><font color=red>&lt;包邮&gt;</font><b>7折</b>";
}

void WriteSparseFile(const std::filesystem::path& file, uint64_t size) {
    std::ofstream{file};
    std::filesystem::resize_file(file, size);
}

}  // namespace support
