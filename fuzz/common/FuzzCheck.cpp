/*
 * When the promise holds, the call returns silently. Otherwise it prints which promise broke, plus
 * the detail when that is non-empty, and aborts.
 */
#include "common/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void Check(bool holds, std::string_view what, std::string_view detail) {
    if (holds) {
        return;
    }
    // %.*s with an explicit length is used because a string_view need not end in a null byte.
    std::fprintf(stderr, "==fuzz== broken promise: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "==fuzz== seen: %.*s\n", static_cast<int>(detail.size()),
                     detail.data());
    }
    std::abort();
}

}  // namespace fuzz
