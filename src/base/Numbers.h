#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Reads a decimal number written with "." whatever the locale. Blanks around the number are
// allowed; an empty text, other characters, "inf" or "nan" throw ConvertError.
double StrToFloat(std::string_view text);

// Reads a 32-bit signed decimal integer; blanks around it are allowed. Anything else, or a
// value out of range, throws ConvertError.
int32_t StrToInt(std::string_view text);

// Reads 1 to 19 ASCII digits (leading zeros allowed, so every value fits); std::nullopt for any
// other text, blanks and signs included.
std::optional<uint64_t> DecimalDigits(std::string_view text);

// The general number format: the shortest text with at most 15 significant digits, "." as the
// decimal point, no thousands separators; an exponent ("1E20", "1E-7") only for very large or
// small magnitudes. NaN and the infinities are written "NaN", "INF" and "-INF".
std::string FormatGeneral(double value);

// Fixed notation with the given number of decimals and "." whatever the locale ("%.2f").
std::string FormatFixed(double value, int decimals);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
int64_t RoundHalfEven(double value);

// The value of a hexadecimal digit, 0-9, A-F or a-f; -1 for any other character.
int HexDigitValue(char c);

// Bytes as lowercase hexadecimal digits, two a byte, as digests are written.
std::string LowerHex(std::string_view bytes);

// Whether every character is a lowercase hexadecimal digit, 0-9 or a-f (an empty text is).
bool IsLowerHex(std::string_view text);

}  // namespace base
