#!/usr/bin/env bash
# qbem-batch over many fields: 64 fields of 201 x 201 points, each run with two figures, hidden
# lines and PNG pictures, three ways in alternation: one call with --jobs 1, one call with --jobs
# of every core, and 64 single runs in a shell loop. Prints each repetition's times and the ratios
# of their medians, with the core count and the load, since the machine may be shared.
#
#   bench/batch_many.sh [REPETITIONS]      default 3
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QBEM_BUILD_DIR:-build}
reps=${1:-3}
batch="$PWD/$build/qbem-batch"
genfield="$PWD/$build/qbem-genfield"
work=$(mktemp -d /tmp/qbem-batch-many-XXXXXX)
trap 'rm -rf "$work"' EXIT

# 64 fields: 8 modes, 8 phases of each.
mkdir -p "$work/fields"
for mode in TE11 TE21 TE01 TM01 TM11 TE31 TE12 TM21; do
  for phase in 0 20 40 60 80 100 120 140; do
    "$genfield" --mode "$mode" --component ex --points 201 --phase "$phase" \
      --out "$work/fields/${mode,,}p$phase.ex" 2>/dev/null ||
      "$genfield" --mode "$mode" --component ez --points 201 --phase "$phase" --out "$work/fields/${mode,,}p$phase.ex"
  done
done
fields=("$work"/fields/*.ex)
echo "${#fields[@]} fields of 201 points; $(nproc) cores; load: $(uptime | sed 's/.*load average: //')"
options=(--figures 2 --hidden)

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); awk "BEGIN {printf \"%.2f\", $end - $start}"; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
one_call() { rm -rf "$work/out"; "$batch" "${fields[@]}" "${options[@]}" --output-dir "$work/out" --png "$work/out" --jobs "$1"; }
shell_loop() {
  rm -rf "$work/out"
  mkdir -p "$work/out"
  for f in "${fields[@]}"; do "$batch" "$f" "${options[@]}" --output-dir "$work/out" --png "$work/out"; done
}

declare -a t1 tn tl
for ((r = 1; r <= reps; r++)); do
  t1+=("$(seconds one_call 1)")
  tn+=("$(seconds one_call "$(nproc)")")
  tl+=("$(seconds shell_loop)")
  echo "repetition $r: --jobs 1 ${t1[-1]} s, --jobs $(nproc) ${tn[-1]} s, shell loop ${tl[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
m1=$(median "${t1[@]}") mn=$(median "${tn[@]}") ml=$(median "${tl[@]}")
echo "medians: --jobs 1 $m1 s, --jobs $(nproc) $mn s, shell loop $ml s"
echo "ratios: --jobs 1 / --jobs $(nproc) = $(ratio "$m1" "$mn"); shell loop / --jobs $(nproc) = $(ratio "$ml" "$mn"); shell loop / --jobs 1 = $(ratio "$ml" "$m1")"
echo "load after: $(uptime | sed 's/.*load average: //')"
