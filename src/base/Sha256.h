#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace base {

// A SHA-256 digest computed piece by piece, so that a file can be hashed as it streams.
class Sha256 {
  public:
    // Throws std::runtime_error when the digest cannot be set up (the crypto library is broken).
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::string_view bytes);
    // The digest of everything given so far, as 64 lowercase hex digits. At most once.
    std::string HexDigest();

  private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// The SHA-256 of bytes as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);

// True for exactly 64 lowercase hex digits, the form a SHA-256 is written in.
bool IsSha256Hex(std::string_view text);

}  // namespace base
