#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// Standard base64 (RFC 4648 section 4) with padding.
std::string EncodeBase64(std::string_view bytes);

// The bytes of a text in standard base64 with padding, written exactly as EncodeBase64 writes
// them: no blanks or line breaks, no missing or extra padding, no stray bits in the last
// character. std::nullopt for anything else, so that one value has one spelling.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace base
