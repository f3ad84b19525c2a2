#pragma once

#include "base/Ed25519.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace sandbox {

// Signs the update lists the sandbox serves the way the vendor signs its own.
class ListSigner {
  public:
    // keyFile: a PEM file with an Ed25519 private key. filesDir is served at baseUrl + "/files/".
    // Throws base::KeyError when keyFile holds no such key.
    ListSigner(const std::filesystem::path& keyFile, std::filesystem::path filesDir,
               const std::string& baseUrl);

    // The list text (characters, as the client will read them, "{SANDBOX}" already replaced),
    // written anew in UTF-8 with `serial` on its document element, a `sha256` on every entry
    // that has none (the digest of the file served at its URL; 64 zeros, a digest no file has,
    // for a URL elsewhere or a file that is not there) and the signature. A text that does not
    // parse, or that cannot be signed (an entry with fewer than five values, say), comes back
    // as it was, unsigned.
    std::string Sign(const std::string& text, std::uint64_t serial) const;

  private:
    std::string FileSha256(const std::string& url) const;

    base::Ed25519PrivateKey key_;
    std::filesystem::path filesDir_;
    std::string filesUrl_;
};

}  // namespace sandbox
