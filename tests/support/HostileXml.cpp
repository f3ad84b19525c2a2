/*
 * Builds entity-expansion XML and runs a body under a data-size cap. It detects AddressSanitizer
 * at compile time through either the __SANITIZE_ADDRESS__ macro or __has_feature.
 */
#include "support/HostileXml.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace support {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

bool CanCapMemory() {
    return !kAddressSanitizer;
}

std::string ExpandingDoctype(const std::string& root) {
    return "<!DOCTYPE " + root + " [<!ENTITY e \"" + std::string(10'000, 'x') + "\">]>";
}

std::string EntityReferences(size_t count) {
    std::string references;
    references.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        references += "&e;";
    }
    return references;
}

void RunUnderMemoryCap(size_t bytes, const std::function<void()>& body) {
    // Soft and hard limits are both set, so the body cannot raise the cap again.
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_DATA, &limit) != 0) {
        std::fputs("cannot cap the memory of the test\n", stderr);
        // _Exit ends the process at once, without destructors or atexit handlers, so nothing of
        // the test framework runs on in the capped process. Code 2 tells a failed cap apart from a
        // body that threw.
        std::_Exit(2);
    }
    try {
        body();
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        std::_Exit(1);
    } catch (...) {
        std::_Exit(1);
    }
    std::_Exit(0);
}

}  // namespace support
