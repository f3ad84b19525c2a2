/*
 * Reads Ed25519 keys from PEM text with OpenSSL and signs or verifies with them. ReadPem serves
 * both key classes: it reads the text through a memory BIO with the reader it is given and refuses
 * anything that does not parse or is not an Ed25519 key, so every key object holds one. Sign and
 * Verify each build a fresh digest context and use the one-shot calls with no digest named, since
 * Ed25519 hashes the message itself.
 */
#include "base/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <fstream>
#include <iterator>

namespace base {
namespace detail {

void PkeyFree::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

}  // namespace detail
namespace {

constexpr size_t kSignatureSize = 64;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

// An encrypted key is refused rather than asked for on the terminal.
int NoPassword(char*, int, int, void*) {
    // Answering -1 makes the PEM read fail, which ReadPem reports as KeyError.
    return -1;
}

template <typename Read>
detail::PkeyPtr ReadPem(std::string_view pem, Read read, const char* what) {
    // BIO_new_mem_buf takes an int length.
    if (pem.size() > static_cast<size_t>(INT_MAX)) {
        throw KeyError(std::string("not a PEM ") + what);
    }
    const std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        throw std::bad_alloc();
    }
    // A block of the other half does not match the reader's PEM label and fails here too.
    detail::PkeyPtr key(read(bio.get(), nullptr, NoPassword, nullptr));
    if (!key) {
        throw KeyError(std::string("not a PEM ") + what);
    }
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        throw KeyError(std::string("the ") + what + " is not an Ed25519 key");
    }
    return key;
}

MdContext NewContext() {
    MdContext context(EVP_MD_CTX_new());
    if (!context) {
        throw std::bad_alloc();
    }
    return context;
}

}  // namespace

Ed25519PublicKey Ed25519PublicKey::FromPem(std::string_view pem) {
    return Ed25519PublicKey(ReadPem(pem, PEM_read_bio_PUBKEY, "public key"));
}

bool Ed25519PublicKey::Verify(std::string_view message, std::string_view signature) const {
    // Any length but 64 is false without asking OpenSSL.
    if (signature.size() != kSignatureSize) {
        return false;
    }
    const MdContext context = NewContext();
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1) {
        return false;
    }
    // EVP_DigestVerify gives 0 for a wrong signature and a negative value for other failures; both
    // come out false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

Ed25519PrivateKey Ed25519PrivateKey::FromPem(std::string_view pem) {
    return Ed25519PrivateKey(ReadPem(pem, PEM_read_bio_PrivateKey, "private key"));
}

Ed25519PrivateKey Ed25519PrivateKey::FromPemFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw KeyError("cannot open the key file " + path);
    }
    const std::string pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        return FromPem(pem);
    } catch (const KeyError& e) {
        // Only KeyError gains the path; other exceptions pass unchanged.
        throw KeyError(path + ": " + e.what());
    }
}

std::string Ed25519PrivateKey::Sign(std::string_view message) const {
    const MdContext context = NewContext();
    std::string signature(kSignatureSize, '\0');
    // size is in and out: the room given, then the bytes written.
    size_t size = signature.size();
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        size != kSignatureSize) {
        throw std::runtime_error("cannot sign with the Ed25519 key");
    }
    return signature;
}

}  // namespace base
