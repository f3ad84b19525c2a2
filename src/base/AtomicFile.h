#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace base {

// A file written beside its target under a unique temporary name and moved over the target in
// one step once complete, so that a reader, a crash or a power cut meets either the old file
// whole or the new one whole. The new file keeps the permission bits (mode & 0777) of the file
// it replaces, never its setuid, setgid or sticky bit; a file that had no predecessor gets the
// mode asked for when the object was made, else the usual 0666 less the umask. Until Commit
// succeeds the target is untouched, and a temporary file that was not committed is removed when
// the object ends.
class AtomicFile {
  public:
    // Creates the temporary file in the target's directory, named the target's name, ".", 16
    // lowercase hex digits and temporarySuffix, so that a writer whose leftovers must be found
    // again can give them a suffix of its own. newFileMode: the permission bits (mode & 0777) of
    // a target that does not exist yet, exactly as given, the umask not applied. Throws
    // std::system_error naming the target when it cannot.
    explicit AtomicFile(std::filesystem::path target,
                        std::optional<std::filesystem::perms> newFileMode = std::nullopt,
                        std::string_view temporarySuffix = ".tmp");
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes. Throws std::system_error naming the target when they cannot be written.
    void Write(std::string_view bytes);

    // Takes over the replaced file's permission bits (or sets newFileMode), flushes the data to the
    // disk and renames the temporary file over the target. Throws std::system_error naming the
    // target on any failure, which leaves the target as it was. At most once.
    void Commit();

    const std::filesystem::path& target() const { return target_; }

  private:
    [[noreturn]] void Fail(int error) const;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::optional<std::filesystem::perms> newFileMode_;
    int fd_ = -1;
    bool committed_ = false;
};

// Whether a file name is one an AtomicFile made with that temporary suffix: some name, ".", 16
// lowercase hex digits and the suffix.
bool IsAtomicFileTemporary(std::string_view fileName, std::string_view temporarySuffix);

// Replaces the file at target with bytes through an AtomicFile. Throws std::system_error
// naming the target when it cannot be written or replaced.
void ReplaceFile(const std::filesystem::path& target, std::string_view bytes);

// Flushes a file's data, or a directory's entries (the files renamed into or out of it), to the
// disk, so that what was done to it survives a power cut. Throws std::system_error naming it
// when it cannot.
void SyncToDisk(const std::filesystem::path& fileOrDirectory);

}  // namespace base
