# Stages for the project's scripts (sourced, not run): each step of a long
# script is one `stage NAME COMMAND...` line. A stage prints a line when it
# starts and one with its time when it ends; its output goes to a log of its
# own (LOG_DIR/NAME.log), with a line of it shown every 30 s so that a long
# build shows it is moving. A failing stage shows the end of its log, then
# the summary, and ends the script with the stage's status. Test stages
# (ctest) add their counts of passed and failed tests to the summary.
#
#     source scripts/lib/stages.sh
#     stages_begin build/logs/test        # where the logs go
#     stage build ./scripts/build.sh
#     stage tests ctest --test-dir build -j4
#     stages_end                          # the summary, and the script's end

STAGE_SUMMARY=()
STAGES_START=$SECONDS

stages_begin() {
  LOG_DIR=$1
  mkdir -p "$LOG_DIR"
  rm -f "$LOG_DIR"/*.log
}

# 75 -> "1m15s".
stage_time() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# Copies its input to the log, and shows its latest line every 30 s.
stage_follow() {
  local log=$1 start=$2 line="" latest="" shown=$2 status
  while true; do
    if IFS= read -r -t 5 line; then
      printf '%s\n' "$line" >&3
      latest=$line
    else
      status=$?
      if [ "$status" -le 128 ]; then
        [ -n "$line" ] && printf '%s' "$line" >&3  # a last line without its newline
        break
      fi
      [ -n "$line" ] && { printf '%s' "$line" >&3; latest=$line; }  # read so far: the rest follows
    fi
    if [ $((SECONDS - shown)) -ge 30 ]; then
      printf '   %s  %s\n' "$(stage_time $((SECONDS - start)))" "${latest:0:110}"
      shown=$SECONDS
    fi
  done 3>"$log"
}

# The ctest counts of a log: "412 passed, 0 failed"; empty when it ran no tests.
stage_test_counts() {
  local line total failed
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1) || return 0
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  printf '%d passed, %d failed' $((total - failed)) "$failed"
}

stage() {
  local name=$1
  shift
  local log="$LOG_DIR/$name.log" start=$SECONDS status=0
  echo "== $name"
  "$@" 2>&1 | stage_follow "$log" "$start" || status=${PIPESTATUS[0]}
  local took counts
  took=$(stage_time $((SECONDS - start)))
  counts=$(stage_test_counts "$log")
  if [ "$status" -eq 0 ]; then
    echo "== $name: ok in $took${counts:+ ($counts)}"
    STAGE_SUMMARY+=("$(printf '%-14s ok      %s%s' "$name" "$took" "${counts:+  $counts}")")
    return 0
  fi
  echo "== $name: FAILED in $took (exit status $status); the end of $log, without the tests that passed:"
  grep -vE '^ *Start +[0-9]+: |Test +#[0-9]+: .* Passed' "$log" | tail -n 150 | sed 's/^/   | /'
  STAGE_SUMMARY+=("$(printf '%-14s FAILED  %s%s' "$name" "$took" "${counts:+  $counts}")")
  if grep -q 'The following tests FAILED' "$log"; then
    STAGE_SUMMARY+=("$(sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^\s*/               /')")
  fi
  stages_end "$status"
}

# The summary of the stages so far (`status` 0: all passed).
stages_summary() {
  local status=${1:-0} line
  echo "== Summary ($(stage_time $((SECONDS - STAGES_START)))): $([ "$status" -eq 0 ] && echo "all stages passed" || echo "FAILED")"
  for line in "${STAGE_SUMMARY[@]}"; do echo "   $line"; done
  echo "   Logs, one a stage: $LOG_DIR/"
}

# The summary; ends the script with `status` (0 when every stage passed).
stages_end() {
  echo
  stages_summary "${1:-0}"
  exit "${1:-0}"
}
