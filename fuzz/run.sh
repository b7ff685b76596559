#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang++, AddressSanitizer, UndefinedBehaviorSanitizer) in their
# own build folder and runs each for a bounded time.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     default: 60 seconds each, every target of fuzz/
#   QBEM_FUZZ_JOBS=4 fuzz/run.sh 600      run up to four targets at once
#
# Each target starts from its seeds in fuzz/corpus/<target>/ and the saved regressions in
# tests/data/regressions/<target>/, and keeps what it finds in build-fuzz/corpus/<target>/.
# A crashing input is left in build-fuzz/crashes/<target>/; copy it into
# tests/data/regressions/<target>/ (with a name that says what broke), so that the replay test of
# the normal test suite runs it from then on. The script fails when any target crashed.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${QBEM_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${QBEM_FUZZ_JOBS:-1}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQBEM_FUZZ=ON -DQBEM_BUILD_TESTS=OFF -DQBEM_BUILD_UI=OFF -DQBEM_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build "$build" --parallel "${QBEM_FUZZ_BUILD_JOBS:-6}" || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_target.cpp; do
    t=$(basename "$f" _target.cpp)
    targets+=("$t")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local t=$1
  local corpus="$build/corpus/$t" crashes="$build/crashes/$t" log="$build/logs/$t.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  local seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  [ -d "tests/data/regressions/$t" ] && seeds+=("tests/data/regressions/$t")
  local dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  "$build/fuzz/fuzz_$t" "$corpus" "${seeds[@]}" "${dict[@]}" -max_total_time="$seconds" \
    -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" >"$log" 2>&1
  local rc=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  local found
  found=$(find "$crashes" -type f | wc -l)
  echo "$t: ${runs:-?} executions in ${seconds} s, exit $rc, $found crashing input(s) in $crashes (log $log)"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]
}

status=0
pids=()
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "no fuzz target $t" >&2
    status=1
    continue
  fi
  run_one "$t" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || status=1; done
done
for p in "${pids[@]}"; do wait "$p" 2>/dev/null || status=1; done
exit $status
