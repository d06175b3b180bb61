#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and builds the plug-in, the
# test suites and the benchmarks; then the unit tests again under ThreadSanitizer
# and under AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    cmake g++ make pkg-config \
    juce-modules-source \
    libgtest-dev libbenchmark-dev \
    xvfb xauth libx11-dev

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLE_TSAN=ON \
      -DORVELLE_BUILD_TOOLS=OFF -DORVELLE_BUILD_BENCHMARKS=OFF
cmake --build build-tsan -j"$jobs" --target OrvelleTests

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLE_ASAN=ON \
      -DORVELLE_BUILD_TOOLS=OFF -DORVELLE_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs" --target OrvelleTests
