#!/usr/bin/env bash
# The libFuzzer targets on their seed corpus (fuzz/corpus), each for a bounded time: a target
# that crashes, leaks or trips a sanitizer on the corpus or soon after fails the run.
#   scripts/fuzz.sh [SECONDS-PER-TARGET]   (default 25; the test command runs it so)
#   scripts/fuzz.sh --make-corpus          (writes fuzz/corpus again)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${KESTAL_JOBS:-$(nproc)}"

if [[ "${1:-}" == "--make-corpus" ]]; then
  rm -rf fuzz/corpus
  build/fuzz/bin/MakeCorpus fuzz/corpus
  exit 0
fi

seconds=${1:-25}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in FuzzFiles FuzzReports; do
  corpus=fuzz/corpus/$([[ $target == FuzzFiles ]] && echo files || echo reports)
  mkdir -p "$scratch/$target"
  echo "=== $target: ${seconds} s from $corpus ==="
  # New inputs go to the scratch folder (the first one named): the corpus in the tree stays as it is.
  status=0
  (cd "$scratch" && "$OLDPWD/build/fuzz/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      "$scratch/$target" "$OLDPWD/$corpus") >"$scratch/$target.log" 2>&1 || status=$?
  grep -E 'INFO: seed corpus|DONE|average_exec_per_sec|number_of_executed' "$scratch/$target.log" || true
  if [[ $status -ne 0 ]]; then
    tail -n 40 "$scratch/$target.log"
    echo "$target failed (status $status)"
    exit 1
  fi
done
