/*
 * Converts between numbers and text the same way whatever the process locale. The parsers trim
 * blanks, handle the sign themselves, pass the rest to std::from_chars, which ignores the locale,
 * and require it to use every character. The formatters print with snprintf, which follows the
 * locale's decimal point, then turn any "," into ".". The rest are rounding and hexadecimal
 * helpers.
 */
#include "base/Numbers.h"

#include "base/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace base {
namespace {

// Blanks here include CR and LF.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

double StrToFloat(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    std::string_view digits = trimmed;
    bool negative = false;
    // The sign is taken off here because from_chars refuses a leading "+"; a second sign, as in
    // "--5", then fails the check below.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars would accept "inf", "nan" and hexadecimal forms; a price is none of these.
    const bool startsLikeNumber =
        !digits.empty() && (IsDigit(digits.front()) ||
                            (digits.front() == '.' && digits.size() > 1 && IsDigit(digits[1])));
    double value = 0;
    if (startsLikeNumber) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                               std::chars_format::general);
        // Trailing text ("1.5x") or a value out of range both throw.
        if (ec == std::errc() && end == digits.data() + digits.size()) {
            return negative ? -value : value;
        }
    }
    throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

int32_t StrToInt(std::string_view text) {
    std::string_view digits = TrimBlanks(text);
    // from_chars for integers takes "-" but not "+"; "+" is dropped only before a digit, so "+-5"
    // and a lone "+" fail.
    if (digits.size() > 1 && digits.front() == '+' && IsDigit(digits[1])) {
        digits.remove_prefix(1);
    }
    int32_t value = 0;
    if (!digits.empty()) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && end == digits.data() + digits.size()) {
            return value;
        }
    }
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::optional<uint64_t> DecimalDigits(std::string_view text) {
    // 19 nines is below 2^64, so the loop cannot overflow.
    if (text.empty() || text.size() > 19 || !std::ranges::all_of(text, IsDigit)) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::string FormatGeneral(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "INF" : "-INF";
    }
    char buffer[40];
    // %.15g drops trailing zeros: 0.1 + 0.2 prints "0.3".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    // %g always uses a full stop in the "C" locale, but the process locale may differ.
    std::string text(buffer);
    for (char& c : text) {
        if (c == ',') {
            c = '.';
        }
    }
    const size_t e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    // "1e+20" -> "1E20", "1e-07" -> "1E-7"
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    const bool negativeExponent = exponent.front() == '-';
    exponent.erase(0, 1);
    // Strips leading zeros but keeps the last digit: "-07" loses its sign to negativeExponent,
    // then "07" becomes "7", giving "1E-7".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return mantissa + "E" + (negativeExponent ? "-" : "") + exponent;
}

std::string FormatFixed(double value, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    for (char& c : text) {
        if (c == ',') {
            c = '.';
        }
    }
    return text;
}

int64_t RoundHalfEven(double value) {
    // floor keeps the fraction non-negative for negatives: -2.5 has floor -3 and fraction 0.5, and
    // -3 is odd, so it rounds to -2.
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1.0;
    }
    return static_cast<int64_t>(rounded);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string LowerHex(std::string_view bytes) {
    // High half first: byte 0xA5 gives "a5".
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

bool IsLowerHex(std::string_view text) {
    return std::ranges::all_of(
        text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace base
