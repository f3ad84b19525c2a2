/*
 * Decides whether an address may be loaded as a page. PageMayLoad refuses spaces, control
 * characters and DEL anywhere, takes the scheme before the first ":", then lets http and https
 * through and hands file addresses to FileMayLoad; other schemes fail. FileMayLoad accepts only an
 * empty or "localhost" host, percent-decodes the path, resolves "." and ".." as text and requires
 * the result to lie strictly below the working directory, segment by segment. Nothing here touches
 * the file system.
 */
#include "base/PageAddress.h"

#include "base/AsciiCase.h"
#include "base/Numbers.h"

#include <optional>
#include <string>
#include <vector>

namespace base {
namespace {

bool IsSchemeChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

std::optional<std::string_view> Scheme(std::string_view address) {
    const size_t colon = address.find(':');
    // An empty scheme or no colon at all is refused; "C:\x" does yield scheme "C", which no check
    // below accepts.
    if (colon == 0 || colon == std::string_view::npos) {
        return std::nullopt;
    }
    for (size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(address[i], i == 0)) {
            return std::nullopt;
        }
    }
    return address.substr(0, colon);
}

// std::nullopt for a bad escape, and for an escaped "/" or NUL, which a file path cannot hold.
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Fewer than two characters after "%" is a bad escape.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        const char c = static_cast<char>(high * 16 + low);
        // Decoding comes before Resolved, so "%2e%2e" counts as ".."; a decoded "/" would add a
        // segment the earlier checks never saw.
        if (c == '/' || c == '\0') {
            return std::nullopt;
        }
        decoded += c;
        i += 2;
    }
    return decoded;
}

// The segments of an absolute path once "." and ".." and empty segments are resolved as text.
std::vector<std::string_view> Resolved(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 0;
    // Using <= lets the text after the last "/" form a segment; a trailing "/" gives an empty one,
    // which is skipped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." at the root stays there: "/../etc" resolves to just "etc".
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    return segments;
}

bool FileMayLoad(std::string_view rest, std::string_view workDir) {
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !SameIgnoringAsciiCase(host, "localhost")) {
            return false;
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!rest.starts_with('/') || rest.find('\\') != std::string_view::npos ||
        !workDir.starts_with('/')) {
        return false;
    }
    const std::optional<std::string> path = PercentDecoded(rest);
    if (!path) {
        return false;
    }
    const std::vector<std::string_view> file = Resolved(*path);
    const std::vector<std::string_view> dir = Resolved(workDir);
    // Segments are compared, not text: with workDir "/srv/app", "/srv/app/../app/x.html" is below
    // it but "/srv/application/x" is not, and the directory itself is refused.
    if (file.size() <= dir.size()) {
        return false;
    }
    for (size_t i = 0; i < dir.size(); ++i) {
        if (file[i] != dir[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool PageMayLoad(std::string_view address, std::string_view workDir) {
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass.
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    const std::optional<std::string_view> scheme = Scheme(address);
    if (!scheme) {
        return false;
    }
    if (SameIgnoringAsciiCase(*scheme, "http") || SameIgnoringAsciiCase(*scheme, "https")) {
        return true;
    }
    if (SameIgnoringAsciiCase(*scheme, "file")) {
        return FileMayLoad(address.substr(scheme->size() + 1), workDir);
    }
    return false;
}

}  // namespace base
