// Options the sanitizer runtimes read at start, so that a target started by hand with libFuzzer's
// flags alone runs as scripts/fuzz and the tests run it.

extern "C" {

// A UBSan report is worthless without the call that led to it.
const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}

}  // extern "C"
