/*
 * Tests the base hashing, Base64 and Ed25519 helpers: SHA-256 against fixed digests and fed in
 * pieces, the strict check of its lowercase hexadecimal form, a Base64 that accepts one spelling
 * per byte string, and signing and verifying with the test list key, including the refusal of keys
 * of the wrong half or kind.
 */
#include "base/Base64.h"
#include "base/Ed25519.h"
#include "base/Sha256.h"

#include "support/TestKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Sha256, MatchesTheStandardVectorsWholeAndInPieces) {
    EXPECT_EQ(base::Sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(base::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Feeding "a", an empty piece and "bc" must give the same digest as "abc" in one call, so an
    // empty Update changes nothing.
    base::Sha256 pieces;
    pieces.Update("a");
    pieces.Update("");
    pieces.Update("bc");
    EXPECT_EQ(pieces.HexDigest(), base::Sha256Hex("abc"));
}

TEST(Sha256, TellsTheWrittenFormApart) {
    const std::string digest = base::Sha256Hex("abc");
    EXPECT_TRUE(base::IsSha256Hex(digest));
    // Refused in turn: empty, one digit short, one too many, uppercase digits, a non-hexadecimal
    // letter, a leading blank; only 64 lowercase hexadecimal digits pass.
    for (const std::string& bad :
         {std::string(), digest.substr(1), digest + "0", "BA" + digest.substr(2),
          "g" + digest.substr(1), " " + digest.substr(1)}) {
        EXPECT_FALSE(base::IsSha256Hex(bad)) << bad;
    }
}

TEST(Base64, DecodesOnlyTheOneSpellingItEncodes) {
    // A case with no bytes must be refused by DecodeBase64.
    const struct {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"AP8A", std::string("\0\xff\0", 3)},
        {"QQ", std::nullopt},        // padding missing
        {"QQ=", std::nullopt},       // padding short
        {"QR==", std::nullopt},      // stray bits in the last character
        {"QUJ=", std::nullopt},      // stray bits with one padding character
        {"Q===", std::nullopt},      // too much padding
        {"QQ==QQ==", std::nullopt},  // padding inside
        {" QQ=", std::nullopt},      // a blank
        {"QQ\n=", std::nullopt},     // a line break
        {"Q-_A", std::nullopt},      // the URL alphabet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::DecodeBase64(c.text), c.bytes) << c.text;
        // Every accepted text must be what EncodeBase64 writes for its bytes, so no two texts
        // decode to the same bytes.
        if (c.bytes) {
            EXPECT_EQ(base::EncodeBase64(*c.bytes), c.text);
        }
    }
}

TEST(Ed25519, VerifiesItsOwnSignatureAndNothingElse) {
    const base::Ed25519PrivateKey key = support::TestListKey();
    const base::Ed25519PublicKey publicKey = support::TestListPublicKey();
    const std::string signature = key.Sign("message");
    // An Ed25519 signature is 64 bytes.
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(publicKey.Verify("message", signature));
    // A changed letter in the message, a signature one byte short, one bit flipped in byte 10, and
    // a key pair made fresh for this run must each fail.
    EXPECT_FALSE(publicKey.Verify("messagE", signature));
    EXPECT_FALSE(publicKey.Verify("message", signature.substr(1)));
    std::string flipped = signature;
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(publicKey.Verify("message", flipped));

    const support::PemKeyPair other = support::NewKeyPair();
    EXPECT_FALSE(base::Ed25519PublicKey::FromPem(other.publicPem).Verify("message", signature));
}

// FromPem throws KeyError rather than returning a key that cannot verify; FromPemFile does the
// same for a file that cannot be read.
TEST(Ed25519, RefusesWhatIsNotTheRightHalfOfAnEd25519Key) {
    const support::PemKeyPair pair = support::NewKeyPair();
    EXPECT_THROW(base::Ed25519PublicKey::FromPem(pair.privatePem), base::KeyError);
    EXPECT_THROW(base::Ed25519PrivateKey::FromPem(pair.publicPem), base::KeyError);
    EXPECT_THROW(base::Ed25519PublicKey::FromPem("not a key"), base::KeyError);
    // A P-256 key is a real public key, of the wrong kind.
    EXPECT_THROW(base::Ed25519PublicKey::FromPem(
                     "-----BEGIN PUBLIC KEY-----\n"
                     "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEyEFJAuql2VxC7h6StGacdocIiG9o\n"
                     "tMO0Sl/tiBo+qYu+I0p0n93U215IH7Pri7iew4J4DoAFEduVrRXaqqX5oQ==\n"
                     "-----END PUBLIC KEY-----\n"),
                 base::KeyError);
    EXPECT_THROW(base::Ed25519PrivateKey::FromPemFile("/nonexistent/key.pem"), base::KeyError);
}

}  // namespace
