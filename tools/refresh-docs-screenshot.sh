#!/usr/bin/env bash
# Refreshes docs/editor-screenshot.png, the picture at the top of the README, from the
# screenshot the window tests take of the editor at its full 570 x 1104 size. Builds the
# Release tree (or the one given as the first argument) as far as the window tests need,
# runs them under a virtual X server as CTest does, and copies the picture.
# Not part of CI: run it by hand after a change that alters the editor's looks.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target OrvelleWindowTests
ctest --test-dir "$build" -R '^WindowTests$' --output-on-failure
mkdir -p docs
cp "$build/tests/editor-screenshot.png" docs/editor-screenshot.png
echo "docs/editor-screenshot.png refreshed"
