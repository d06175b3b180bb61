#!/usr/bin/env bash
# Runs every test: the unit tests under ThreadSanitizer, the unit and window tests
# under AddressSanitizer, then the unit, real-time, host and window tests of the
# Release build (the window tests and the host's editor check run under xvfb-run),
# then the fuzz targets for a bounded number of runs each.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# The golden reference of the chain is compared bit for bit.
export ORVELLE_GOLDEN_EXACT=1
# A variable left exported by hand would otherwise rewrite every reference.
unset ORVELLE_WRITE_GOLDEN
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs"
ASAN_OPTIONS="halt_on_error=1 detect_leaks=1" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash tests/fuzz/run_fuzz.sh build-fuzz
