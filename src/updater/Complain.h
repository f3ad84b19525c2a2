#pragma once

#include <string_view>

namespace updater {

// Writes "Tessaly: " and the text to standard error as one line, for problems that end nothing
// and show nothing: whoever started the program reads them (the journal, the terminal). Control
// characters, which a list may smuggle into a text, become blanks, and an overlong text is cut.
void Complain(std::string_view text);

}  // namespace updater
