/*
 * Decodes form-encoded request bodies and builds the text of the gateway's request signature.
 * DecodeForm splits the body on '&' and '=' and decodes each side with DecodeComponent, which
 * throws FormError on a broken escape. SignatureText joins the secret with every parameter but
 * sip_sign. Md5UpperHex formats an MD5 digest as upper-case hex.
 */
#include "sandbox/Signing.h"

#include "base/Numbers.h"

#include <openssl/evp.h>

namespace sandbox {
namespace {

std::string DecodeComponent(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            const int high = i + 1 < text.size() ? base::HexDigitValue(text[i + 1]) : -1;
            // Missing digits at the end count as broken: "a%4" throws, quoting "%4", since substr
            // stops at the end of the text.
            const int low = i + 2 < text.size() ? base::HexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                throw FormError("broken escape \"" + std::string(text.substr(i, 3)) + "\"");
            }
            // "%2B" gives '+', while a bare '+' gives a space.
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

}  // namespace

FormFields DecodeForm(std::string_view body) {
    FormFields fields;
    while (!body.empty()) {
        const size_t end = body.find('&');
        const std::string_view pair = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        // Empty pairs, as between "&&" or after a trailing '&', are skipped.
        if (pair.empty()) {
            continue;
        }
        const size_t equals = pair.find('=');
        // A pair without '=' keeps its name with an empty value. Fields keep body order,
        // duplicates included.
        fields.emplace_back(DecodeComponent(pair.substr(0, equals)),
                            equals == std::string_view::npos
                                ? std::string()
                                : DecodeComponent(pair.substr(equals + 1)));
    }
    return fields;
}

std::string Md5UpperHex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Two upper-case digits per byte: 32 characters for MD5's 16 bytes.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

std::string SignatureText(std::string_view secret,
                          const std::map<std::string, std::string>& params) {
    std::string text(secret);
    // std::map iterates in name order, so secret "s" with {b:2, a:1, sip_sign:x} gives "sa1b2".
    for (const auto& [name, value] : params) {
        if (name != "sip_sign") {
            text += name;
            text += value;
        }
    }
    return text;
}

}  // namespace sandbox
