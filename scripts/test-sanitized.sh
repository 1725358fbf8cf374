#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitized/ (or $TARNIC_SANITIZED_BUILD_DIR), runs every test there, then runs each
# fuzz program for $TARNIC_FUZZ_SECONDS seconds (30 unless set) from its seed inputs and
# prints how many inputs it tried. Any sanitizer report, failed test or fuzz finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNIC_SANITIZED_BUILD_DIR:-$root/build-sanitized}
fuzz_seconds=${TARNIC_FUZZ_SECONDS:-30}

"$root/scripts/setup-debian.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# One build serves both: the fuzz programs add libFuzzer to the same sanitized libraries.
# The benchmarks measure speed, which a sanitized build does not show.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTARNIC_SANITIZE=ON -DTARNIC_FUZZ=ON -DTARNIC_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Leaks are looked for too (the suite runs without any, Qt's and fontconfig's included).
# A request too large for memory fails as it does without the sanitizer (the progress bar
# tests rely on it); everything else the sanitizer finds ends the test.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300

# Each fuzz program starts from its seeds and the inputs earlier runs in this build folder
# kept; a finding is written to fuzz-findings/ and ends the script.
mkdir -p fuzz-inputs fuzz-findings
for program in fuzz/fuzz_*; do
  # CMake's own folders (fuzz_<name>_autogen) sit beside the programs.
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=${program#fuzz/fuzz_}
  mkdir -p "fuzz-inputs/$name"
  log="fuzz-findings/$name.log"
  dictionary=()
  if [ -f "$root/fuzz/dictionaries/$name.dict" ]; then
    dictionary=(-dict="$root/fuzz/dictionaries/$name.dict")
  fi
  if ! "$program" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="fuzz-findings/$name-" "${dictionary[@]}" \
      "fuzz-inputs/$name" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$name found a fault; the input is in $build/fuzz-findings/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 inputs in \2 s/p' "$log")
  echo "fuzz_$name: ${runs:-no count printed}"
done
