// The rule for what the page views may load, fed a work directory (the first line) and an address
// (the rest). An accepted file: address is checked against the standard library's own reading of
// the path.

#include "base/AsciiCase.h"
#include "base/Numbers.h"
#include "base/PageAddress.h"
#include "common/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A work directory as GetWorkDir gives one: absolute, without empty, "." or ".." segments or NUL,
// one "/" at the end.
std::string WorkDir(std::string_view raw) {
    std::string dir = "/";
    size_t start = 0;
    while (start <= raw.size()) {
        const size_t end = std::min(raw.find('/', start), raw.size());
        std::string segment(raw.substr(start, end - start));
        std::erase(segment, '\0');
        if (!segment.empty() && segment != "." && segment != "..") {
            dir += segment + "/";
        }
        start = end + 1;
    }
    return dir;
}

// The path of a file: address with its escapes decoded, or nothing when it names another host.
std::optional<std::string> FilePath(std::string_view address) {
    std::string_view rest = address.substr(address.find(':') + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::string_view host = rest.substr(0, rest.find('/'));
        if (!host.empty() && !base::SameIgnoringAsciiCase(host, "localhost")) {
            return std::nullopt;
        }
        rest.remove_prefix(host.size());
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && base::HexDigitValue(rest[i + 1]) >= 0 &&
            base::HexDigitValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(base::HexDigitValue(rest[i + 1]) * 16 +
                                      base::HexDigitValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

bool SchemeIs(std::string_view address, std::string_view scheme) {
    return address.size() > scheme.size() && address[scheme.size()] == ':' &&
           base::SameIgnoringAsciiCase(address.substr(0, scheme.size()), scheme);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string workDir = WorkDir(input.substr(0, lineEnd));
    const std::string_view address = input.substr(std::min(lineEnd + 1, input.size()));

    if (!base::PageMayLoad(address, workDir)) {
        return 0;
    }
    if (SchemeIs(address, "http") || SchemeIs(address, "https")) {
        return 0;
    }
    fuzz::Check(SchemeIs(address, "file"), "only http, https and file: addresses load", address);
    const std::optional<std::string> path = FilePath(address);
    fuzz::Check(path.has_value(), "a file: address with a host other than localhost never loads",
                address);
    const std::string normal = std::filesystem::path(*path).lexically_normal().string();
    fuzz::Check(normal.size() > workDir.size() && normal.starts_with(workDir),
                "an accepted file lies inside the work directory", workDir + " " + normal);
    return 0;
}
