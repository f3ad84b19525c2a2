// The date-time reader behind every delist time, fed the text of the element.

#include "base/DateTime.h"
#include "base/Errors.h"
#include "common/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    base::TDateTime time = 0;
    try {
        time = base::ParseDateTime(text);
    } catch (const base::ConvertError&) {
        return 0;
    }
    fuzz::Check(std::isfinite(time), "a time is a finite number");
    const base::DateTimeParts parts = base::DecodeDateTime(time);
    fuzz::Check(parts.year >= 1 && parts.year <= 9999, "a time lies in the years 1 to 9999");
    // Whole seconds, so written and read again it is the same time.
    const std::string written = base::FormatDateTime(time);
    fuzz::Check(base::ParseDateTime(written) == time, "a time reads back as written", written);
    return 0;
}
