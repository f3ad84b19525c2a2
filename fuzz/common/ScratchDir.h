#pragma once

#include <filesystem>
#include <string_view>

namespace fuzz {

// A directory of the target's own, removed with everything in it when the object goes. It lies
// under $TMPDIR when that is set, else in /dev/shm where there is one: the copier flushes every
// step to the disk, which in memory costs nothing, so the fuzzer runs several times faster.
class ScratchDir {
  public:
    explicit ScratchDir(std::string_view name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace fuzz
