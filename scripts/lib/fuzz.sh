# The clang builds of the fuzz targets, for scripts: source this file from the source tree's top.
#
#   sanitizer_build               the directory of the sanitizer build (build/asan)
#   fuzz_targets                  prints the name of every target: each folder of fuzz/ that holds
#                                 a corpus
#   configure_sanitizer_build DIR configures DIR with clang, ASan and UBSan: the Qt-free libraries,
#                                 the sandbox, the unit and net tests and the fuzz targets
#   configure_coverage_build DIR  configures DIR with clang's coverage instrumentation: the fuzz
#                                 targets only

sanitizer_build=$(pwd)/build/asan

fuzz_targets() {
  local corpus
  for corpus in fuzz/*/corpus; do
    basename "$(dirname "$corpus")"
  done
}

# Its tests sign update lists with the sandbox's key, as scripts/test's main build does.
configure_sanitizer_build() {
  CC=clang CXX=clang++ cmake -S . -B "$1" -G Ninja -DQORVANE_FUZZ=ON -DQORVANE_QT=OFF \
    -DQORVANE_BENCHMARKS=OFF -DQORVANE_UPDATE_KEY=sandbox/keys/test-update.pub >/dev/null
}

configure_coverage_build() {
  CC=clang CXX=clang++ cmake -S . -B "$1" -G Ninja -DQORVANE_FUZZ=ON -DQORVANE_FUZZ_COVERAGE=ON \
    -DQORVANE_QT=OFF -DBUILD_TESTING=OFF -DQORVANE_BENCHMARKS=OFF >/dev/null
}
