/*
 * Computes an MD5 digest of a byte string with OpenSSL's one-shot EVP_Digest and returns it as hex
 * text.
 */
#include "marketplace/MD5.h"

#include "base/Numbers.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace marketplace {

std::string MD5(std::string_view bytes) {
    // Large enough for any digest; size receives the real length, 16 for MD5.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error(
            "OpenSSL refused to compute an MD5 digest (is MD5 disabled by the system policy?)");
    }
    return base::LowerHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

}  // namespace marketplace
