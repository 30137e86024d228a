#!/usr/bin/env bash
# Installs what is missing, builds every library, test program, benchmark
# and fuzz target once with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test there and the benchmarks at a
# tiny size, then fuzzes the transport's reader, the client requests, the
# older structure layouts' converters and the other readers of outside bytes
# for a bounded time each. Exits non-zero on any failure; a table of the
# phases' wall and CPU seconds comes last but one, and the last line sums up
# every run.
#
# ./test.sh --plain builds and runs the tests uninstrumented instead (gcc,
# Debug, each case in a process of its own), with nothing else.
#
# Q7_TEST_SEED=N runs the cases in the order and the crash matrices at the
# points of an earlier run that printed that seed; Q7_CRASH_MATRIX=full runs
# every crash point of every matrix.
set -euo pipefail
cd "$(dirname "$0")"

# Each phase's wall seconds and CPU seconds (user + system of the commands it
# waited for), printed as a table before the last line, so that a change that
# slows the run is seen the day it lands.
phase_rows=()
clock_ticks=$(getconf CLK_TCK)
# The CPU seconds of every child this shell has waited for (fields 16 and 17
# of its stat line count their descendants too).
children_cpu() { awk -v hz="$clock_ticks" '{ printf "%.1f", ($16 + $17) / hz }' "/proc/$$/stat"; }
phase_begin() {
  phase_name=$1
  phase_wall=$(date +%s.%N)
  phase_cpu=$(children_cpu)
}
phase_end() {
  local wall cpu
  wall=$(date +%s.%N)
  cpu=$(children_cpu)
  phase_rows+=("$(awk -v n="$phase_name" -v w0="$phase_wall" -v w1="$wall" -v c0="$phase_cpu" \
    -v c1="$cpu" 'BEGIN { printf "%-44s %8.0f %8.0f", n, w1 - w0, c1 - c0 }')")
}
print_phases() {
  printf '%-44s %8s %8s\n' "phase" "wall s" "CPU s"
  printf '%s\n' "${phase_rows[@]}"
}

phase_begin "install and checks"
./scripts/install-deps
./scripts/check-layers
./scripts/check-format
./scripts/list-hooks --check --summary
phase_end

jobs=${Q7_JOBS:-$(nproc)}
# ccache (CMakeLists.txt uses it when it is installed) keys its entries on
# paths relative to the checkout, so a fresh clone in another folder reuses
# what an earlier clone compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
# Its statistics start from zero, so that the hit rate printed at the end is
# this run's.
if command -v ccache >/dev/null; then ccache -z >/dev/null; fi
export CTEST_OUTPUT_ON_FAILURE=1
# The tests' scratch folders go under TMPDIR; a memory-backed folder spares
# the disk the many syncs of the file tests (those proving durability model a
# lost disk cache themselves, so they hold on any medium). A TMPDIR the
# caller chose is kept: the tests hold wherever it lies, however deep.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
  [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
  export TMPDIR=/dev/shm
fi
log=$(mktemp)
failing_cases=$(mktemp)
trap 'rm -f "$log" "$failing_cases"' EXIT
passed=0
failed=0
status=0

run_config() {
  local dir=$1
  shift
  phase_begin "build ${dir}"
  cmake -S . -B "$dir" -G Ninja -DQ7_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  phase_end
  phase_begin "tests ${dir}"
  local rc=0
  # Executables run whole (label whole-executable) leave their cases' results
  # here; CTest counts each of them as one test.
  local results=$dir/gtest-results
  rm -rf "$results"
  # A failing test's own output goes into the log, where CI shows it.
  ctest --test-dir "$dir" -j "$jobs" --timeout 900 --output-on-failure 2>&1 | tee "$log" || rc=$?
  [ "${PIPESTATUS[0]}" -eq 0 ] || rc=1
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)
  if [ -n "$line" ]; then
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    local whole
    whole=$(ctest --test-dir "$dir" -N -L whole-executable | sed -nE 's/^Total Tests: ([0-9]+)/\1/p')
    if [ "${whole:-0}" -gt 0 ]; then
      # Each executable's passing or failing stays in bad and total; its cases
      # are counted from its results (a crash that wrote none counts one).
      local counted
      counted=$(python3 scripts/gtest-counts "$results")
      python3 scripts/gtest-counts --failing "$results" >>"$failing_cases"
      passed=$((passed + ${counted% *}))
      failed=$((failed + ${counted#* }))
      local failing_whole
      failing_whole=$(grep -cE '^[[:space:]]*[0-9]+ - [A-Za-z0-9_]+_tests(\.[0-9]+)? \(' "$log" || true)
      bad=$((bad - failing_whole))
      total=$((total - whole))
      [ "$failing_whole" -eq 0 ] || [ "${counted#* }" -gt 0 ] || failed=$((failed + failing_whole))
    fi
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  else
    rc=1
  fi
  [ "$rc" -eq 0 ] || status=1
  phase_end
}

# Line tables (-g1) are all a failing test or a sanitizer report needs to name
# its file and line; the full debug information of -g costs a tenth of the
# build. Their columns (a report names the line either way) would add a
# twentieth to every instrumented compile and to each link.
debug_info=("-DCMAKE_C_FLAGS_DEBUG=-g1 -gno-column-info" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -gno-column-info")

# One seed orders the cases of every test program (GoogleTest shuffles them)
# and draws the crash points that the crash matrices sample; each run draws a
# new one unless told which.
seed=${Q7_TEST_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}
export Q7_TEST_SEED=$seed GTEST_RANDOM_SEED=$seed
echo "== test seed ${seed} (Q7_TEST_SEED=${seed} ./test.sh runs the same order and crash points)"

# The table of phases, ccache's hits and the count of every run, last.
finish() {
  print_phases
  if command -v ccache >/dev/null; then
    echo "ccache: $(ccache -s | sed -nE 's/^ *Hits: *(.*)/hits \1/p' | head -n 1)"
  fi
  if [ -s "$failing_cases" ]; then
    echo "failed cases (the seed above repeats their order):"
    sed 's/^/  /' "$failing_cases"
  fi
  echo "$passed passed, $failed failed"
  exit "$status"
}

if [ "${1:-}" = "--plain" ]; then
  echo "== plain build (gcc, Debug, a process per case)"
  run_config build/debug -DCMAKE_BUILD_TYPE=Debug -DQ7_BUILD_BENCH=ON "${debug_info[@]}"
  finish
fi

# Every library, test program, benchmark and fuzz target once, with clang:
# coverage for libFuzzer and the two sanitizers. The test programs run whole,
# in shards, their cases shuffled; the fuzz targets replay their corpora as
# tests, the benchmarks run at a tiny size (bench.RunAllTables: bench/run-all
# still reads every line they print), and the bounded fuzz runs below start
# from the same build. One build only: on two cores a second one (gcc's
# release, as ./run.sh builds it) cost a quarter of the run; ./test.sh
# --plain builds and tests with gcc.
echo "== instrumented build (clang, AddressSanitizer + UndefinedBehaviorSanitizer, libFuzzer)"
CC=clang CXX=clang++ ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_config build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQ7_FUZZ=ON -DQ7_BUILD_BENCH=ON \
  -DQ7_TEST_PROCESS_PER_CASE=OFF "${debug_info[@]}"

# Fuzzing for a bounded time each, starting from a copy of the target's
# checked-in corpus (which the run above replays). Each run counts as one
# test; a finding leaves its input in build/sanitize/. A run keeps one core
# busy for its time, so as many run at once as the machine has cores, the
# longest first: on two cores the eight (144 s) take 76 s, not 144. Longer
# searches are run by hand (the Q7_FUZZ_*_SECONDS variables below); CI's
# share is a short one at every run.
corpora=()
trap 'rm -f "$log" "$failing_cases"; rm -rf "${corpora[@]}"' EXIT
fuzz_slots=$(nproc 2>/dev/null || echo 1)
fuzz_targets=()
fuzz_times=()
fuzz_outputs=()
echo "== bounded fuzz runs (clang, libFuzzer, ${fuzz_slots} at a time)"
phase_begin "fuzz runs, ${fuzz_slots} at a time"
# run_fuzz TARGET SECONDS [libFuzzer options...]: starts the run once a core
# is free; its output and exit status go to files of its own.
run_fuzz() {
  local target=$1 seconds=$2
  shift 2
  local corpus output
  corpus=$(mktemp -d)
  output=$(mktemp)
  corpora+=("$corpus" "$output" "$output.status")
  cp "fuzz/corpus/${target}"/* "$corpus"/
  while [ "$(jobs -rp | wc -l)" -ge "$fuzz_slots" ]; do wait -n || true; done
  (
    set +e
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TZ=UTC LC_ALL=C \
      "build/sanitize/fuzz/${target}" -max_total_time="$seconds" -rss_limit_mb=2048 "$@" \
      -artifact_prefix=build/sanitize/ -print_final_stats=1 "$corpus" >"$output" 2>&1
    echo $? >"$output.status"
  ) &
  fuzz_targets+=("$target")
  fuzz_times+=("$seconds")
  fuzz_outputs+=("$output")
}
# Waits for every run, then shows each one's end and counts it.
finish_fuzz() {
  wait
  local i
  for i in "${!fuzz_targets[@]}"; do
    echo "== ${fuzz_targets[i]} fuzz run (clang, libFuzzer, ${fuzz_times[i]} s)"
    tail -n 60 "${fuzz_outputs[i]}"
    if [ "$(cat "${fuzz_outputs[i]}.status" 2>/dev/null)" = 0 ]; then
      passed=$((passed + 1))
    else
      echo "${fuzz_targets[i]}: a finding (input in build/sanitize/)"
      failed=$((failed + 1))
      status=1
    fi
  done
  phase_end
}
# queue_fuzz TARGET SECONDS [libFuzzer options...]: a run for
# start_queued_fuzz to start.
fuzz_queue=()
queue_fuzz() { fuzz_queue+=("$2 $1 ${*:3}"); }
# Starts the queued runs longest first, whatever the order they were queued
# in and whatever times the variables below give: a long run started last
# would keep one core busy alone while the others idle at the end.
start_queued_fuzz() {
  local seconds target options
  while read -r -u 3 seconds target options; do
    # shellcheck disable=SC2086 # the options hold no spaces
    run_fuzz "$target" "$seconds" $options
  done 3< <(printf '%s\n' "${fuzz_queue[@]}" | sort -s -k1,1nr)
}
# The reader of the client/server transport.
queue_fuzz fuzz_tcp_peer "${Q7_FUZZ_SECONDS:-40}"
# Client requests served in-process, from the dictionary of request codes.
queue_fuzz fuzz_requests "${Q7_FUZZ_REQUESTS_SECONDS:-30}" -dict=fuzz/fuzz_requests.dict
# The converters of older structure layouts: every input converts within its
# bytes or is clamped, never read past.
queue_fuzz fuzz_older_layouts "${Q7_FUZZ_OLDER_SECONDS:-12}"
# The expansion of compressed BLOBs, both methods: damaged containers and
# codec streams are refused within their bytes.
queue_fuzz fuzz_compressed_container "${Q7_FUZZ_COMPRESSION_SECONDS:-12}"
# The folder pack's reader: damaged archives are refused within the filters'
# blocks, and an unpacking writes nothing outside its folder.
queue_fuzz fuzz_archive "${Q7_FUZZ_ARCHIVE_SECONDS:-12}"
# Documents imported by every reader over the real engine: whatever the
# bytes, a reader refuses them or imports exactly the records it read.
queue_fuzz fuzz_import_documents "${Q7_FUZZ_IMPORT_SECONDS:-14}"
# The compact form reader: damaged forms are refused within their bytes, and
# nothing of a refused form stays behind.
queue_fuzz fuzz_compact_form "${Q7_FUZZ_COMPACT_FORM_SECONDS:-12}"
# The choice lists' reader: damaged 'List' bytes are read within their
# bytes and depth, and what was read writes out and reads back whole.
queue_fuzz fuzz_choice_list "${Q7_FUZZ_CHOICE_LIST_SECONDS:-12}"
start_queued_fuzz
finish_fuzz

finish
