/*
 * Makes a uniquely named directory from the given name plus six mkdtemp characters. The destructor
 * removes the whole tree and ignores any error.
 */
#include "common/ScratchDir.h"

#include "common/FuzzCheck.h"

#include <stdlib.h>

#include <string>

namespace fuzz {
namespace {

std::filesystem::path ScratchBase() {
    std::error_code ec;
    // /dev/shm is used only when TMPDIR is unset. Otherwise temp_directory_path is used, which
    // honours TMPDIR.
    if (getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec)) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

}  // namespace

ScratchDir::ScratchDir(std::string_view name) {
    std::string pattern = (ScratchBase() / (std::string(name) + ".XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in place in pattern's buffer, so pattern then holds the real
    // path. A failure aborts through Check.
    Check(mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made", pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace fuzz
