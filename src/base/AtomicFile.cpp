/*
 * Writes a file under a temporary name beside its target and renames it over the target only after
 * the data is flushed, so the target changes in one step. The constructor creates the temporary
 * exclusively, retrying on name clashes; Write pushes the bytes through partial writes; Commit
 * sets the mode, fsyncs, closes and renames, in that order. Until committed_ is set, the
 * destructor unlinks the temporary, which cleans up after a failed write or commit.
 * IsAtomicFileTemporary recognises the names TemporaryName builds, and SyncToDisk can flush a
 * directory after a rename into it.
 */
#include "base/AtomicFile.h"

#include "base/Numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>

namespace base {
namespace {

// The digit count IsAtomicFileTemporary checks for.
constexpr size_t kUniqueDigits = 16;

std::filesystem::path TemporaryName(const std::filesystem::path& target, std::string_view suffix,
                                    std::random_device& random) {
    static_assert(kUniqueDigits == 2 * 8);
    char unique[32];
    // Two random values, each zero-padded to eight hex digits, give a name such as target +
    // ".0a1b2c3d4e5f6071" + suffix; 32 bytes hold the dot, the digits and the terminator.
    std::snprintf(unique, sizeof unique, ".%08x%08x", random(), random());
    std::filesystem::path name = target;
    name += unique;
    name += suffix;
    return name;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target,
                       std::optional<std::filesystem::perms> newFileMode,
                       std::string_view temporarySuffix)
    : target_(std::move(target)), newFileMode_(newFileMode) {
    std::random_device random;
    // Only EEXIST, a clash with an existing name, earns another try with a fresh name, at most 100
    // tries; O_EXCL keeps an existing file from ever being reused.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = TemporaryName(target_, temporarySuffix, random);
        // 0666 lets the umask decide, as for any new file; Commit adopts the old file's bits
        // or the mode asked for.
        fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    // errno is the last open's, e.g. EEXIST after 100 clashes.
    if (fd_ < 0) {
        Fail(errno);
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
    // Also covers a failed Commit: fd_ is already -1 then, but the temporary remains and is
    // removed here.
    if (!committed_) {
        unlink(temporary_.c_str());
    }
}

void AtomicFile::Fail(int error) const {
    throw std::system_error(error != 0 ? error : EIO, std::generic_category(),
                            "cannot write " + target_.string());
}

void AtomicFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is reported as EIO rather than retried forever.
        if (n <= 0) {
            Fail(n < 0 ? errno : EIO);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void AtomicFile::Commit() {
    struct stat old {};
    std::optional<mode_t> mode;
    // An existing target's bits are masked to 0777. Only a missing target takes newFileMode; any
    // other stat failure, or no newFileMode, leaves the bits the umask chose.
    if (stat(target_.c_str(), &old) == 0) {
        mode = old.st_mode & 0777;
    } else if (errno == ENOENT && newFileMode_) {
        mode = static_cast<mode_t>(*newFileMode_ & std::filesystem::perms::all);
    }
    if (mode && fchmod(fd_, *mode) != 0) {
        Fail(errno);
    }
    if (fsync(fd_) != 0) {
        Fail(errno);
    }
    // A failing close can mean the data never reached the disk.
    const int fd = fd_;
    // Cleared before close so that the destructor never closes the descriptor again, even when
    // close fails.
    fd_ = -1;
    if (close(fd) != 0) {
        Fail(errno);
    }
    // rename replaces the target in one step only within one file system, which is why the
    // temporary sits in the target's directory.
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
    }
    // Set only after the rename, so a failure at any earlier step still lets the destructor remove
    // the temporary.
    committed_ = true;
}

bool IsAtomicFileTemporary(std::string_view fileName, std::string_view temporarySuffix) {
    if (!fileName.ends_with(temporarySuffix)) {
        return false;
    }
    fileName.remove_suffix(temporarySuffix.size());
    // Needs at least one name character, the dot and 16 digits: "list.xml.0123456789abcdef.tmp"
    // with suffix ".tmp" leaves 25 characters, a '.' at index 8, and 16 hex digits.
    if (fileName.size() < kUniqueDigits + 2) {
        return false;
    }
    return fileName[fileName.size() - kUniqueDigits - 1] == '.' &&
           IsLowerHex(fileName.substr(fileName.size() - kUniqueDigits));
}

// If Write or Commit throws, the destructor removes the temporary and the target stays as it was.
void ReplaceFile(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.Write(bytes);
    file.Commit();
}

void SyncToDisk(const std::filesystem::path& fileOrDirectory) {
    const int fd = open(fileOrDirectory.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot open " + fileOrDirectory.string() + " to flush it");
    }
    // errno is saved before close, which could overwrite it.
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(),
                                "cannot flush " + fileOrDirectory.string() + " to the disk");
    }
}

}  // namespace base
