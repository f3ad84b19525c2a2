/*
 * Locates, loads and probes the sandbox's Ed25519 test key pair, and makes throwaway pairs as PEM
 * through OpenSSL. The key paths are fixed under the source directory given at build time.
 * TrustsTestListKey signs a fixed probe text with the private half and asks the given public key
 * to verify it.
 */
#include "support/TestKeys.h"

#include "support/ReadFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace support {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Writes the key through the given PEM writer into a memory BIO and copies the bytes out; a failed
// BIO allocation or a writer not returning 1 throws.
template <typename Write>
std::string ToPem(EVP_PKEY* key, Write write) {
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get(), key) != 1) {
        throw std::runtime_error("cannot write a test key");
    }
    char* data = nullptr;
    // The pointer belongs to the BIO, so the bytes are copied into the string before the BIO is
    // freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

}  // namespace

std::string TestListKeyFile() {
    return std::string(QORVANE_SOURCE_DIR) + "/sandbox/keys/test-update.key";
}

std::string TestListPublicKeyFile() {
    return std::string(QORVANE_SOURCE_DIR) + "/sandbox/keys/test-update.pub";
}

base::Ed25519PrivateKey TestListKey() {
    return base::Ed25519PrivateKey::FromPemFile(TestListKeyFile());
}

base::Ed25519PublicKey TestListPublicKey() {
    return base::Ed25519PublicKey::FromPem(ReadFile(TestListPublicKeyFile()));
}

bool TrustsTestListKey(const base::Ed25519PublicKey& trusted) {
    constexpr std::string_view kProbe = "does this build trust the test key?";
    return trusted.Verify(kProbe, TestListKey().Sign(kProbe));
}

PemKeyPair NewKeyPair() {
    const std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) {
        throw std::runtime_error("cannot make a test key pair");
    }
    return {ToPem(key.get(),
                  [](BIO* bio, EVP_PKEY* k) {
                      return PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr,
                                                      nullptr);
                  }),
            ToPem(key.get(), [](BIO* bio, EVP_PKEY* k) { return PEM_write_bio_PUBKEY(bio, k); })};
}

}  // namespace support
