#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace platform {
namespace {

// How often a waiting taker tries again. The kernel offers no blocking flock with a time limit,
// and a holder that ends is noticed soon enough at this pace.
constexpr std::chrono::milliseconds kRetryInterval(50);

}  // namespace

FileLock FileLock::Take(const std::filesystem::path& file, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    FileLock lock;
    // Close-on-exec: a program started from here must not keep the lock after this process ends.
    lock.fd.Reset(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.fd.valid()) {
        lock.error = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
        return lock;
    }
    while (flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (error == EWOULDBLOCK && now < deadline) {
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(kRetryInterval, deadline - now));
            continue;
        }
        lock.fd.Reset();
        if (error == EWOULDBLOCK) {
            lock.state = State::HeldByAnother;
        } else {
            lock.error = "cannot lock " + file.string() + ": " + std::strerror(error);
        }
        return lock;
    }
    lock.state = State::Owned;
    return lock;
}

}  // namespace platform
