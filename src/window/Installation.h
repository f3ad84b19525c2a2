#pragma once

#include "platform/ProgramFiles.h"

#include <string>

namespace window {

// Whether the program keeps its own files up to date. The one-directory install does: the
// window starts the updater and listens for its close request. A package's files belong to the
// package manager, so a packaged program does neither.
enum class SelfUpdate { On, Off };

// What differs between the ways the program is installed; fixed when it is built.
struct Installation {
    SelfUpdate selfUpdate = SelfUpdate::On;
    // The desktop entry's file name without ".desktop", by which a desktop matches the window to
    // its entry and icon.
    std::string desktopFileName = platform::kQorvaneFile;
};

}  // namespace window
