/*
 * Makes a text one bounded log line and writes it, after the program's name, to standard error.
 */
#include "updater/Complain.h"

#include "platform/ProgramFiles.h"

#include <iostream>
#include <string>

namespace updater {
namespace {

constexpr size_t kMostBytes = 2000;

}  // namespace

std::string OneLine(std::string_view text) {
    std::string line(text.substr(0, kMostBytes));
    if (text.size() > kMostBytes) {
        // Not in the middle of a UTF-8 character.
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
            line.pop_back();
        }
        // A lead byte left at the end starts a character whose continuation bytes were cut: "é" is
        // C3 A9, and a cut after C3 leaves C3, which goes too.
        if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) {
            line.pop_back();
        }
        line += "...";
    }
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            c = ' ';
        }
    }
    return line;
}

void Complain(std::string_view text) {
    std::cerr << platform::kTessalyFile << ": " << OneLine(text) << std::endl;
}

}  // namespace updater
