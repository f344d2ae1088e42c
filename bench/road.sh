#!/usr/bin/env bash
# Prints the road's table (bench/road_bench.cpp): per moment of a player's
# road, the worst frame and the frames over budget (16.7 ms on 2 cores, 33.3
# ms on 1 core), unpaced and paced at 60 Hz, as medians of REPS runs; then
# the road's peak memory, and the road on 1 core under a memory limit (a
# memory cgroup, where the machine lets this user make one).
#
# Given several build directories (a base and a new one), the runs alternate
# between them (A B A B), so that a change of the machine's load meets both.
#
#     bench/road.sh [BUILD_DIR ...]      # default: build
#     REPS=5 CORES2=12,13 CORE1=14 LIMIT_MB=128 bench/road.sh base/build build
set -euo pipefail
REPS=${REPS:-3}
CORES2=${CORES2:-2,3}
CORE1=${CORE1:-${CORES2%%,*}}
LIMIT_MB=${LIMIT_MB:-128}
[ $# -eq 0 ] && set -- build
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# A child of this process's memory cgroup (v1) limited to LIMIT_MB, or
# nothing when the machine does not allow one.
make_cgroup() {
  local own parent dir
  own=$(awk -F: '$2 == "memory" { print $3 }' /proc/self/cgroup)
  parent=/sys/fs/cgroup/memory${own}
  dir=$parent/quillora-road-$$-$1
  [ -w "$parent" ] && mkdir "$dir" 2>/dev/null || return 0
  if echo $((LIMIT_MB << 20)) >"$dir/memory.limit_in_bytes" 2>/dev/null; then
    echo "$dir"
  else
    rmdir "$dir"
  fi
}

run() {  # build, label, cores, extra arguments...
  local build=$1 label=$2 cores=$3
  shift 3
  taskset -c "$cores" "$build/bench/road_bench" "$@" 2>/dev/null >"$out/$label" || true
}

for rep in $(seq "$REPS"); do
  b=0
  for build in "$@"; do
    b=$((b + 1))
    echo "load average $(cut -d' ' -f1-3 /proc/loadavg), run $rep of $REPS, $build" >&2
    run "$build" "$b.2u.$rep" "$CORES2"
    run "$build" "$b.2p.$rep" "$CORES2" --paced
    run "$build" "$b.1u.$rep" "$CORE1"
    run "$build" "$b.1p.$rep" "$CORE1" --paced
    cg=$(make_cgroup "$b-$rep")
    if [ -n "$cg" ]; then
      # The process moves itself into the cgroup, then becomes the road.
      # (A subshell, so that a kill is not announced on the terminal.)
      (taskset -c "$CORE1" sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh "$cg" \
        "$build/bench/road_bench" --cgroup "$cg" >"$out/$b.limit.$rep") 2>/dev/null || true
      # Killed by the kernel: the run ends without its summary.
      grep -q '^road finished' "$out/$b.limit.$rep" || echo "killed under the limit" >>"$out/$b.limit.$rep"
      rmdir "$cg" 2>/dev/null || true
    fi
  done
done

# The median over the repetitions of column `col` of every moment's line,
# for runs "$b.$kind.*".
medians() {  # b kind col
  awk -F'\t' -v col="$3" '
    FNR == 1 { next }
    NF >= 8 { if (!(($1) in seen)) { seen[$1] = 1; order[++n] = $1 } v[$1] = v[$1] " " $col }
    END {
      for (i = 1; i <= n; ++i) {
        m = split(substr(v[order[i]], 2), a, " ")
        for (x = 1; x <= m; ++x) for (y = x + 1; y <= m; ++y) if (a[y] + 0 < a[x] + 0) { t = a[x]; a[x] = a[y]; a[y] = t }
        med = m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
        printf "%s\t%s\n", order[i], med
      }
    }' "$out/$1.$2".*
}

# One table per core count: worst frame and frames over budget per build, unpaced and paced.
table() {  # cores ("2 cores" or "1 core"), column of the count over budget, budget
  local cores=$1 overcol=$2 budget=$3
  printf '\n%s, worst frame in ms (frames over %s ms), medians of %s runs\n\n' "$cores" "$budget" "$REPS"
  local header="| moment |" rule="| --- |"
  local b=0
  for build in "${builds[@]}"; do
    b=$((b + 1))
    header="$header $build unpaced | $build paced |"
    rule="$rule --- | --- |"
  done
  echo "$header"
  echo "$rule"
  local k=${cores:0:1}
  local files=()
  b=0
  for build in "${builds[@]}"; do
    b=$((b + 1))
    for pace in u p; do
      medians "$b" "$k$pace" 4 >"$out/w.$b$pace"
      medians "$b" "$k$pace" "$overcol" >"$out/o.$b$pace"
      files+=("$out/w.$b$pace" "$out/o.$b$pace")
    done
  done
  awk -F'\t' '
    FNR == 1 { f++ }
    { if (f == 1) order[++n] = $1; cell[f, $1] = $2 }
    END {
      for (i = 1; i <= n; ++i) {
        line = "| " order[i] " |"
        for (g = 1; g <= f; g += 2) line = line " " cell[g, order[i]] " (" cell[g + 1, order[i]] ") |"
        print line
      }
    }' "${files[@]}"
}

builds=("$@")
table "2 cores" 5 16.7
table "1 core" 6 33.3

printf '\nPeak memory (MB, medians), and the road on 1 core under %s MB\n\n' "$LIMIT_MB"
b=0
for build in "${builds[@]}"; do
  b=$((b + 1))
  rss=$(medians "$b" 1u 7 | awk -F'\t' '$2 > m { m = $2 } END { print m }')
  launch=$(cat "$out/$b.1u".* | awk -F'\t' '/^launch to a title/ { print $2 }' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "$build: peak RSS $rss; launch to a title that answers touches, 1 core unpaced: $launch ms"
  if compgen -G "$out/$b.limit.*" >/dev/null; then
    for f in "$out/$b.limit".*; do
      charge=$(awk -F'\t' '/^road peak charge/ { print $2 }' "$f")
      verdict=$(awk -F'\t' '/^road finished/ { print "finished, progress saved: " $2 } /^killed/ { print "killed" }' "$f")
      echo "  under ${LIMIT_MB} MB: ${verdict}; peak charge ${charge:--}"
    done
    echo "  peak charge per moment (last run):"
    awk -F'\t' 'NF >= 8 { printf "    %s: %s\n", $1, $8 }' "$(ls "$out/$b.limit".* | tail -1)"
  else
    echo "  no memory cgroup could be made here: no run under a limit"
  fi
done
