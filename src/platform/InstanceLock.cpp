/*
 * Gives InstanceLock its lock file, named from the escaped name plus ".lock", inside the user's
 * runtime directory or a directory the caller chooses.
 */
#include "platform/InstanceLock.h"

#include "platform/RuntimeDir.h"

#include <exception>

namespace platform {
namespace {

std::filesystem::path LockFile(std::string_view name, const std::filesystem::path& dir) {
    return dir / (RuntimeFileName(name) + ".lock");
}

}  // namespace

InstanceLock::InstanceLock(std::string_view name, std::chrono::milliseconds wait) {
    try {
        // UserRuntimeDir may throw; its message becomes the error of an Unavailable lock.
        lock_ = FileLock::Take(LockFile(name, UserRuntimeDir()), wait);
    } catch (const std::exception& e) {
        lock_.state = State::Unavailable;
        lock_.error = e.what();
    }
}

// Nothing is caught in this overload, so anything thrown while building the path or taking the
// lock reaches the caller.
InstanceLock::InstanceLock(std::string_view name, const std::filesystem::path& dir,
                           std::chrono::milliseconds wait)
    : lock_(FileLock::Take(LockFile(name, dir), wait)) {}

}  // namespace platform
