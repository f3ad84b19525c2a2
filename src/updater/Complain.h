#pragma once

#include <string>
#include <string_view>

namespace updater {

// The text made fit for one line of a log: control characters, which a list may smuggle into a
// text (and which parse errors carry on purpose), become blanks, and an overlong text is cut,
// not inside a UTF-8 character.
std::string OneLine(std::string_view text);

// Writes "Tessaly: " and the text to standard error as one line, for problems that end nothing
// and show nothing: whoever started the program reads them (the journal, the terminal).
void Complain(std::string_view text);

}  // namespace updater
