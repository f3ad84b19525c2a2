/*
 * Parses the PEM text into a key on the first call; later calls return that same object.
 */
#include "updater/TrustedKey.h"

#include "updater/TrustedKeyPem.h"

namespace updater {

const base::Ed25519PublicKey& TrustedUpdateKey() {
    static const base::Ed25519PublicKey key = base::Ed25519PublicKey::FromPem(kTrustedUpdateKeyPem);
    return key;
}

}  // namespace updater
