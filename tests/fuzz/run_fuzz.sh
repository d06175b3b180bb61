#!/usr/bin/env bash
# Runs the fuzz targets of a build made with ORVELLE_FUZZ: first every committed
# regression input and every large bound input once, then each target for a bounded
# number of executions from the seed corpus (all three at once). A crash, a sanitizer
# report or a broken property fails the run and leaves the input under
# <build>/fuzz/artifacts; commit it as a regression case under
# tests/fuzz/regressions/<target>/.
#
# Usage: tests/fuzz/run_fuzz.sh [build folder, default build-fuzz]
# ORVELLE_FUZZ_RUNS scales every target's run count (default 1); ORVELLE_FUZZ_SEED
# picks libFuzzer's seed (default 1, so every CI run tries the same mutations).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build-fuzz}
bin=$build/tests/fuzz
work=$build/fuzz
scale=${ORVELLE_FUZZ_RUNS:-1}
seed=${ORVELLE_FUZZ_SEED:-1}

# Executions per target: each takes about a minute on one core of the CI machine.
declare -A runs=(
    [OrvelleFuzzStateBlock]=$((20000 * scale))
    [OrvelleFuzzPresetFolder]=$((6000 * scale))
    [OrvelleFuzzParameterText]=$((400000 * scale))
)
declare -A dict=(
    [OrvelleFuzzStateBlock]=tests/fuzz/state.dict
    [OrvelleFuzzPresetFolder]=tests/fuzz/state.dict
    [OrvelleFuzzParameterText]=tests/fuzz/text.dict
)

rm -rf "$work"
mkdir -p "$work/tmp" "$work/artifacts"
# Scratch documents folders and anything a crash leaves behind stay in the build.
export TMPDIR="$PWD/$work/tmp"

"$bin/OrvelleFuzzSeeds" "$work/seeds"
python3 tests/fuzz/make_bound_inputs.py "$work/seeds/state/fresh.state" "$work/seeds/bounds" "$work/large"

corpus_of() {
    case "$1" in
        OrvelleFuzzParameterText) echo "$work/seeds/text" ;;
        *) echo "$work/seeds/state $work/seeds/preset $work/seeds/bounds" ;;
    esac
}

# Replays of single inputs: the committed regression cases, and for the two block
# targets the inputs too large for the fuzzing corpus.
replay() {
    local target=$1 files=()
    local regressions=tests/fuzz/regressions/$target
    if [ -d "$regressions" ]; then
        while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$regressions" -type f -print0)
    fi
    if [ "$target" != OrvelleFuzzParameterText ]; then
        while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$work/large" -type f -print0)
    fi
    [ ${#files[@]} -eq 0 ] && return 0
    echo "== $target: replaying ${#files[@]} inputs"
    "$bin/$target" -timeout=60 -artifact_prefix="$work/artifacts/$target-" "${files[@]}" \
        > "$work/$target-replay.log" 2>&1 \
        || { tail -n 60 "$work/$target-replay.log"; echo "== $target: a replayed input failed"; return 1; }
}

fuzz() {
    local target=$1
    mkdir -p "$work/corpus/$target"
    # shellcheck disable=SC2046
    "$bin/$target" -runs="${runs[$target]}" -seed="$seed" -max_len=16384 -timeout=30 \
        -dict="${dict[$target]}" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/$target-" \
        "$work/corpus/$target" $(corpus_of "$target") > "$work/$target.log" 2>&1
}

targets=(OrvelleFuzzStateBlock OrvelleFuzzPresetFolder OrvelleFuzzParameterText)
status=0

for target in "${targets[@]}"; do
    replay "$target" || status=1
done

declare -A pids
for target in "${targets[@]}"; do
    fuzz "$target" & pids[$target]=$!
done

for target in "${targets[@]}"; do
    if wait "${pids[$target]}"; then
        # libFuzzer's last status line: executions, coverage (cov) and features (ft).
        summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -n 1)
        echo "== $target: $summary"
    else
        tail -n 60 "$work/$target.log"
        echo "== $target: FAILED; the input is in $work/artifacts (keep it under tests/fuzz/regressions/$target/)"
        status=1
    fi
done

exit $status
