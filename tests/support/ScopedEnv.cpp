/*
 * Sets or clears one environment variable for the object's lifetime and puts back its earlier
 * state on destruction; with IfSet::Keep a variable that is already set keeps its value.
 */
#include "support/ScopedEnv.h"

#include <cstdlib>

namespace support {

ScopedEnv::ScopedEnv(const char* name, const char* value, IfSet ifSet) : name_(name) {
    if (const char* old = std::getenv(name)) {
        previous_ = old;
    }
    if (previous_ && ifSet == IfSet::Keep) {
        return;
    }
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

}  // namespace support
