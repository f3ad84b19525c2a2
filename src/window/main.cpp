/*
 * Starts the program by handing RunQorvane its own path, the marketplace gateway URL and the
 * build's self-update and desktop-file settings.
 */
#include "marketplace/unit_TBBasic.h"
#include "window/Program.h"

int main(int, char** argv) {
    window::RunQorvane(argv[0], marketplace::kGatewayUrl,
                       {QORVANE_SELF_UPDATE ? window::SelfUpdate::On : window::SelfUpdate::Off,
                        QORVANE_DESKTOP_FILE_NAME});
}
