#pragma once

#include "base/Ed25519.h"

#include <string>

namespace support {

// The sandbox's test key pair (sandbox/keys), the one its signed lists are made with.
std::string TestListKeyFile();        // the private half's PEM file
std::string TestListPublicKeyFile();  // the public half's PEM file
base::Ed25519PrivateKey TestListKey();
base::Ed25519PublicKey TestListPublicKey();

// A fresh key pair that nobody trusts, in PEM.
struct PemKeyPair {
    std::string privatePem;
    std::string publicPem;
};
PemKeyPair NewKeyPair();

}  // namespace support
