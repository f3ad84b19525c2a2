#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace support {

// The bytes this process has read so far, from files, pipes and devices alike (rchar of
// /proc/self/io). Throws std::runtime_error when the kernel does not tell.
uint64_t BytesRead();

// Markup that names the file as a picture, with some text around it: a label that took it as
// rich text would read the whole file to draw it.
std::string PictureMarkup(const std::filesystem::path& file);

// A sparse file of the given size, which takes no room on disk but reads as that many bytes.
void WriteSparseFile(const std::filesystem::path& file, uint64_t size);

}  // namespace support
