// Qorvane itself, with the gateway of the tests' sandbox built in, updating itself or not as
// QORVANE_TWIN_SELF_UPDATE says.

#include "window/Program.h"

int main(int, char** argv) {
    window::RunQorvane(
        argv[0], QORVANE_TWIN_GATEWAY_URL,
        {QORVANE_TWIN_SELF_UPDATE ? window::SelfUpdate::On : window::SelfUpdate::Off});
}
