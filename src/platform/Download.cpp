/*
 * Streams an http or https body into a base::AtomicFile beside the target, counting and hashing it
 * as it arrives, and commits the file only once the status, size and digest checks pass; every
 * other path returns a Failure before Commit. DownloadToFile hands kLeftoverSuffix to AtomicFile,
 * and IsDownloadLeftover and RemoveDownloadLeftovers look for the same suffix, so all three must
 * keep sharing it.
 */
#include "platform/Download.h"

#include "base/AsciiCase.h"
#include "base/AtomicFile.h"
#include "base/Curl.h"
#include "base/Sha256.h"

#include <exception>
#include <system_error>

namespace platform {
namespace {

constexpr std::string_view kLeftoverSuffix = ".qvpart";

bool IsHttps(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    return base::SameIgnoringAsciiCase(url.substr(0, kScheme.size()), kScheme);
}

}  // namespace

Result DownloadToFile(const std::string& url, const std::string& target,
                      const DownloadLimits& limits) {
    // Built before the try so that the catch at the end can prefix its message the same way.
    const std::string failed = "download of " + url + " to " + target + " failed: ";
    try {
        base::AtomicFile file{std::filesystem::path(target), limits.newFileMode, kLeftoverSuffix};
        base::CurlEasy curl;
        const bool secure = IsHttps(url);
        curl.Set(CURLOPT_URL, url.c_str());
        curl.Set(CURLOPT_PROTOCOLS_STR, "http,https");
        // A download asked for over https must not be handed to anyone on the way by a redirect.
        curl.Set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl.Set(CURLOPT_FOLLOWLOCATION, 1L);
        curl.Set(CURLOPT_MAXREDIRS, 20L);
        curl.Set(CURLOPT_SSL_VERIFYPEER, 1L);
        curl.Set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!limits.caFile.empty()) {
            curl.Set(CURLOPT_CAINFO, limits.caFile.c_str());
        }
        curl.SetTimeouts(limits.timeouts);
        // Judged in the body's first piece, not by libcurl's CURLOPT_MAXFILESIZE, which would
        // also judge the pages of redirects on the way and the bodies of error answers.
        const std::uint64_t most = limits.exactSize.value_or(limits.maxSize);

        base::Sha256 digest;
        std::uint64_t received = 0;
        bool refused = false;
        bool tooLong = false;
        // Returning false from this callback aborts the transfer, and libcurl then reports an
        // error code; refused and tooLong record why, so the checks after Perform can tell a
        // deliberate stop from a real failure.
        const CURLcode code = curl.Perform([&](std::string_view piece) {
            const long status = curl.ResponseCode();
            // An error status is seen on its first piece and stops the transfer there, so the body
            // of that answer is never written.
            if (status < 200 || status > 299) {
                refused = true;
                return false;
            }
            // An answer that announces more is refused before anything of it is stored.
            const curl_off_t announced = curl.AnnouncedLength();
            // Only on the first piece; an unknown length (zero or negative) is left to the running
            // count below.
            if (received == 0 && announced > 0 && static_cast<std::uint64_t>(announced) > most) {
                tooLong = true;
                return false;
            }
            // Written as a subtraction so it cannot overflow, since received never exceeds most:
            // with most 100 and received 90, a piece of 20 exceeds the 10 left and is refused
            // before any of it is written.
            if (piece.size() > most - received) {
                tooLong = true;
                return false;
            }
            received += piece.size();
            digest.Update(piece);
            file.Write(piece);
            return true;
        });
        const long status = curl.ResponseCode();
        // With an https URL only https is allowed for redirects, so this code means a redirect
        // tried to leave https.
        if (code == CURLE_UNSUPPORTED_PROTOCOL && secure) {
            return Result::Failure(failed + "the server redirected it away from https (" +
                                   curl.ErrorText(code) + ")");
        }
        if (tooLong) {
            return Result::Failure(failed + "the body is longer than " + std::to_string(most) +
                                   " bytes");
        }
        // After a refused status, the abort code from libcurl is expected; the status check below
        // reports it instead.
        if (code != CURLE_OK && !refused) {
            return Result::Failure(failed + curl.ErrorText(code));
        }
        // Also catches an answer with no body, where the callback never ran.
        if (status < 200 || status > 299) {
            return Result::Failure(failed + "the server answered with HTTP status " +
                                   std::to_string(status));
        }
        // A longer body was stopped in the callback, so only a shorter one reaches this check.
        if (limits.exactSize && received != *limits.exactSize) {
            return Result::Failure(failed + "the body has " + std::to_string(received) +
                                   " bytes, not " + std::to_string(*limits.exactSize));
        }
        // A plain string comparison, so limits.sha256 must be spelled exactly as HexDigest gives
        // it.
        if (const std::string sha256 = digest.HexDigest();
            !limits.sha256.empty() && sha256 != limits.sha256) {
            return Result::Failure(failed + "its SHA-256 is " + sha256 + ", not " + limits.sha256);
        }
        file.Commit();
        return Result::Success();
    } catch (const std::exception& e) {
        // Keeps the promise that nothing is thrown: failures from the file, libcurl setup or
        // writing all end here.
        return Result::Failure(failed + e.what());
    }
}

bool IsDownloadLeftover(std::string_view fileName) {
    return base::IsAtomicFileTemporary(fileName, kLeftoverSuffix);
}

Result RemoveDownloadLeftovers(const std::filesystem::path& dir, bool withFolders) {
    std::string firstError;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!withFolders) {
            // Cancelled for each entry before the next increment, so only dir's own entries are
            // visited.
            it.disable_recursion_pending();
        }
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError) ||
            !IsDownloadLeftover(it->path().filename().native())) {
            continue;
        }
        // A false return with no error means the file was already gone, which is not reported.
        if (!std::filesystem::remove(it->path(), entryError) && entryError && firstError.empty()) {
            firstError = "cannot remove " + it->path().string() + ": " + entryError.message();
        }
    }
    // A missing dir simply holds no leftovers.
    if (ec && ec != std::errc::no_such_file_or_directory && firstError.empty()) {
        firstError = "cannot look for leftover downloads in " + dir.string() + ": " + ec.message();
    }
    return firstError.empty() ? Result::Success() : Result::Failure(firstError);
}

}  // namespace platform
