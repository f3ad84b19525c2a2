#pragma once

#include "base/Ed25519.h"

namespace updater {

// The key compiled into this build (QORVANE_UPDATE_KEY), read once. Throws base::KeyError when
// the build was configured with a file that is not an Ed25519 public key.
const base::Ed25519PublicKey& TrustedUpdateKey();

}  // namespace updater
