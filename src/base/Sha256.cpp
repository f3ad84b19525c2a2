/*
 * Wraps an OpenSSL digest context for SHA-256: the constructor creates and initializes it, Update
 * feeds bytes in order, and HexDigest finishes the digest and turns its raw bytes into lowercase
 * hex; Sha256Hex runs that whole sequence once for a single buffer.
 */
#include "base/Sha256.h"

#include "base/Numbers.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace base {

// The deleter of the unique_ptr is defined here so that the header needs only the forward-declared
// context type.
void Sha256::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("cannot set up a SHA-256 digest");
    }
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("cannot compute a SHA-256 digest");
    }
}

std::string Sha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &size) != 1) {
        throw std::runtime_error("cannot compute a SHA-256 digest");
    }
    return LowerHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.Update(bytes);
    return digest.HexDigest();
}

bool IsSha256Hex(std::string_view text) {
    return text.size() == 64 && IsLowerHex(text);
}

}  // namespace base
