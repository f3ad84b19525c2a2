/*
 * Checks that Complain writes any text to standard error as one prefixed line, with control
 * characters turned into spaces and overlong text cut.
 */
#include "updater/Complain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Said(const std::string& text) {
    // Captures standard error around the one call, so the result is exactly what Complain wrote.
    testing::internal::CaptureStderr();
    updater::Complain(text);
    return testing::internal::GetCapturedStderr();
}

std::string Repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(Complain, WritesOneLineWhateverTheTextHolds) {
    // Each character of the overlong case takes three UTF-8 bytes, so the cut keeps 666 of them,
    // 1,998 bytes, before the ellipsis.
    const struct {
        const char* what;
        std::string text;
        std::string line;
    } cases[] = {
        {"plain", "update list refused: it is not signed",
         "Tessaly: update list refused: it is not signed\n"},
        {"line breaks and an escape", "serial \"1\r\nTessaly: forged\x1b[0m\x7f\"",
         "Tessaly: serial \"1  Tessaly: forged [0m \"\n"},
        // 3,000 bytes: cut to 2,000, but not inside the character that straddles the cut.
        {"overlong", Repeated("说", 1000), "Tessaly: " + Repeated("说", 666) + "...\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Said(c.text), c.line) << c.what;
    }
}

}  // namespace
