#pragma once

#include "window/Installation.h"

#include <string>

namespace window {

// Settings the process needs before its application object exists: the encoding aliases and
// libcurl.
void PrepareProcess();

// Settings of the application object, once it exists: the program's names (the title of its
// boxes, the window class by which a desktop groups its windows, and the desktop entry's name),
// icon, style and font.
void ConfigureApplication(const std::string& desktopFileName = platform::kQorvaneFile);

// The whole program Qorvane: the search window with gatewayUrl as its gateway, the hidden
// notice window and, when the installation updates itself, the close-request channel, until
// the window closes. No command-line option is read, Qt's own included. Never returns: each way
// out that the program controls (the close button, the close request, the end of the event
// loop) ends the process at once with exit code 0, so that no destructor runs under a search
// still running; SIGTERM and SIGINT keep their default action, which ends the process without
// running any of its code. Exit code 1 when libcurl cannot start.
[[noreturn]] void RunQorvane(const char* programPath, const std::string& gatewayUrl,
                             const Installation& installation);

}  // namespace window
