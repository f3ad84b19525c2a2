#pragma once

#include "base/Ed25519.h"

#include <string>

namespace support {

// The sandbox's test key pair (sandbox/keys), the one its signed lists are made with.
std::string TestListKeyFile();        // the private half's PEM file
std::string TestListPublicKeyFile();  // the public half's PEM file
base::Ed25519PrivateKey TestListKey();
base::Ed25519PublicKey TestListPublicKey();

// Whether `trusted` accepts what the test key signs. The programs of a build trust the test key
// only when it was configured with -DQORVANE_UPDATE_KEY=sandbox/keys/test-update.pub; a test
// that runs them on the sandbox's signed lists skips with kTestKeyNotTrusted otherwise.
bool TrustsTestListKey(const base::Ed25519PublicKey& trusted);
inline constexpr char kTestKeyNotTrusted[] =
    "this build's programs do not trust the sandbox's test key, so they refuse its signed "
    "lists; configure with -DQORVANE_UPDATE_KEY=sandbox/keys/test-update.pub (scripts/test does)";

// A fresh key pair that nobody trusts, in PEM.
struct PemKeyPair {
    std::string privatePem;
    std::string publicPem;
};
PemKeyPair NewKeyPair();

}  // namespace support
