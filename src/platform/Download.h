#pragma once

#include "base/CurlTimeouts.h"
#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DownloadLimits {
    // No limit on the whole transfer unless timeouts.total sets one: a large file on a slow line
    // may take long, as long as it keeps coming.
    base::CurlTimeouts timeouts{};
    // A PEM file of certificates to trust instead of the system's store; empty: the system's.
    std::string caFile{};
    // The permission bits of a target that did not exist before, exactly as given (the umask
    // does not apply); none: 0666 less the umask. A replaced target keeps its own.
    std::optional<std::filesystem::perms> newFileMode{};
    // The body's exact size in bytes; none: any size up to maxSize.
    std::optional<std::uint64_t> exactSize{};
    // The most bytes a body of no exact size may have.
    std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();
    // The SHA-256 the body must have, as 64 lowercase hex digits; empty: any.
    std::string sha256{};
};

// Fetches an http or https URL into the file `target`, following redirects (never from https
// to plain http) and verifying certificates. Blocks until the transfer ends. The body is
// written, as it arrives, into a base::AtomicFile beside the target (named as
// IsDownloadLeftover knows it), which replaces the target (taking over its permission bits,
// mode & 0777; a new target gets limits.newFileMode) only after the whole body arrived with a
// 2xx status and passed the limits' checks: its size (the transfer ends as soon as the body
// grows past exactSize or maxSize, or announces more; a body shorter than exactSize fails) and
// its SHA-256, computed as it streams. The status is checked before the first byte is stored,
// so the body of an error answer never reaches the disk. On any failure the target is
// untouched, no temporary file remains, and the reason is reported; nothing is thrown.
Result DownloadToFile(const std::string& url, const std::string& target,
                      const DownloadLimits& limits = {});

// True for the name of a download's temporary file: a name, ".", 16 lowercase hex digits and
// ".qvpart". A download cut off by the end of its process (a signal, a power cut) leaves one.
bool IsDownloadLeftover(std::string_view fileName);

// Removes every regular file in dir whose name IsDownloadLeftover, also in its folders when
// withFolders is set (symbolic links are neither followed nor removed). A missing dir holds
// none. Reports the first file that could not be removed; the others are removed all the same.
Result RemoveDownloadLeftovers(const std::filesystem::path& dir, bool withFolders);

}  // namespace platform
