#!/usr/bin/env bash
# Runs every test: the unit tests and the headless-host tests of the built VST3.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
ctest --test-dir build --output-on-failure -j"$jobs"
