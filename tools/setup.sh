#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and builds the plug-in, the
# test suites and the benchmarks; then the unit tests again under ThreadSanitizer
# and, with the window tests, under AddressSanitizer, and the fuzz targets with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    cmake g++ make pkg-config \
    juce-modules-source \
    libgtest-dev libbenchmark-dev \
    xvfb xauth libx11-dev \
    clang-14 libclang-rt-14-dev python3

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLE_TSAN=ON \
      -DORVELLE_BUILD_TOOLS=OFF -DORVELLE_BUILD_BENCHMARKS=OFF
cmake --build build-tsan -j"$jobs" --target OrvelleTests

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLE_ASAN=ON \
      -DORVELLE_BUILD_TOOLS=OFF -DORVELLE_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs" --target OrvelleTests OrvelleWindowTests

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLE_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DORVELLE_BUILD_TESTS=OFF -DORVELLE_BUILD_TOOLS=OFF -DORVELLE_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz -j"$jobs" --target OrvelleFuzz
