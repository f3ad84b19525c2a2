#pragma once

#include "platform/UniqueFd.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace platform {

// An exclusive flock on a file. The kernel drops it when the last descriptor of the open file
// goes, so it ends with its process however the process ends; the file itself is left in place,
// because removing it would let two processes lock two different files of the same name.
struct FileLock {
    enum class State { Owned, HeldByAnother, Unavailable };

    // Takes the lock; while another holds it, tries again until `wait` has passed (none: a
    // single try). Blocks at most that long.
    static FileLock Take(const std::filesystem::path& file, std::chrono::milliseconds wait = {});

    State state = State::Unavailable;
    UniqueFd fd;        // open while Owned
    std::string error;  // why Unavailable
};

}  // namespace platform
