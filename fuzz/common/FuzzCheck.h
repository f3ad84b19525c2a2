#pragma once

#include <string_view>

namespace fuzz {

// Stops the run as a crash when a promise of the code under test does not hold, so that libFuzzer
// keeps the input that broke it. what says which promise, detail what was seen.
void Check(bool holds, std::string_view what, std::string_view detail = {});

}  // namespace fuzz
