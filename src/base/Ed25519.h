#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace base {

// A key that cannot be read: not PEM, not Ed25519, or the wrong half.
class KeyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace detail {
struct PkeyFree {
    void operator()(evp_pkey_st* key) const;
};
using PkeyPtr = std::unique_ptr<evp_pkey_st, PkeyFree>;
}  // namespace detail

// The public half of an Ed25519 key pair: checks signatures.
class Ed25519PublicKey {
  public:
    // From a PEM "PUBLIC KEY" block (SubjectPublicKeyInfo). Throws KeyError for anything else.
    static Ed25519PublicKey FromPem(std::string_view pem);

    // True exactly when signature is the 64-byte Ed25519 signature of message under this key.
    bool Verify(std::string_view message, std::string_view signature) const;

  private:
    explicit Ed25519PublicKey(detail::PkeyPtr key) : key_(std::move(key)) {}
    detail::PkeyPtr key_;
};

// The private half: makes signatures. Only the sandbox and the tests hold one; the programs
// never do.
class Ed25519PrivateKey {
  public:
    // From a PEM "PRIVATE KEY" block (PKCS #8, unencrypted). Throws KeyError for anything else.
    static Ed25519PrivateKey FromPem(std::string_view pem);
    // Reads the PEM file at path. Throws KeyError naming the file when it cannot.
    static Ed25519PrivateKey FromPemFile(const std::string& path);

    // The 64-byte Ed25519 signature of message.
    std::string Sign(std::string_view message) const;

  private:
    explicit Ed25519PrivateKey(detail::PkeyPtr key) : key_(std::move(key)) {}
    detail::PkeyPtr key_;
};

}  // namespace base
