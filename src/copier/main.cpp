#include "copier/CopierRun.h"

#include <exception>
#include <iostream>

int main() {
    try {
        copier::RunCopier();
    } catch (const std::exception& e) {
        // Only the program directory can be missing here, and without it there is nothing to do.
        std::cerr << "Brannick: " << e.what() << '\n';
    }
    return 0;
}
