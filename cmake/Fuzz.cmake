# QORVANE_FUZZ: the whole build, the project's libraries included, instrumented for libFuzzer and
# either checked by ASan and UBSan (every fault stops the process) or, with
# QORVANE_FUZZ_COVERAGE, measured for line coverage. Needs Debian's clang and its runtimes
# (libclang-rt-14-dev).
option(QORVANE_FUZZ_COVERAGE "With QORVANE_FUZZ: measure line coverage instead of sanitizing" OFF)

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QORVANE_FUZZ needs clang: configure with CC=clang CXX=clang++ "
                      "(this build uses ${CMAKE_CXX_COMPILER_ID})")
endif()

if(QORVANE_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
else()
  # Frame pointers only make the sanitizers' stack traces whole.
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
