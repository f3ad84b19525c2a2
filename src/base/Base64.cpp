#include "base/Base64.h"

#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace base {

std::string EncodeBase64(std::string_view bytes) {
    if (bytes.size() > static_cast<size_t>(INT_MAX / 4 * 3)) {
        throw std::length_error("too many bytes for base64");
    }
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(written));
    return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0 || text.size() > static_cast<size_t>(INT_MAX)) {
        return std::nullopt;
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts padding as zero bytes and skips blanks; the padding tells how many
    // of the last bytes are real.
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    if (static_cast<size_t>(decoded) < padding) {
        return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(decoded) - padding);
    // Only the one spelling EncodeBase64 writes: this refuses blanks, misplaced padding and
    // stray low bits, which would let one signature be written in several ways.
    if (EncodeBase64(bytes) != text) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace base
