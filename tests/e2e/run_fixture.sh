#!/usr/bin/env bash
# Runs one end-to-end fixture and compares bytes.
#
#   run_fixture.sh PROGRAM CASE_DIR
#
# A case directory holds:
#   args              the program's arguments, one per line (may be empty)
#   stdin             optional: bytes fed to standard input (else /dev/null)
#   env               optional: NAME=VALUE lines added to the environment
#   files/            optional: copied into a fresh working directory first
#   expected/status   the exit status (default 0)
#   expected/stdout   optional: standard output, byte for byte
#   expected/stderr   optional: standard error, byte for byte
#   expected/files/   optional: each file must exist in the working directory
#                     afterwards with exactly these bytes
#   expected/absent   optional: names (one per line) that must not exist afterwards
#
# With UPDATE_FIXTURES=1 the actual stdout, status and the files already listed
# under expected/files/ are written back into the fixture instead of compared.
set -u
prog=$1
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
capture=$(mktemp -d)
trap 'rm -rf "$work" "$capture"' EXIT

[ -d "$case_dir/files" ] && cp -a "$case_dir/files/." "$work/"
args=()
[ -f "$case_dir/args" ] && mapfile -t args < "$case_dir/args"
envs=()
[ -f "$case_dir/env" ] && mapfile -t envs < "$case_dir/env"
input=/dev/null
[ -f "$case_dir/stdin" ] && input="$case_dir/stdin"

(cd "$work" && exec env "${envs[@]}" timeout 60 "$prog" "${args[@]}") \
  < "$input" > "$capture/stdout" 2> "$capture/stderr"
status=$?
echo "$status" > "$capture/status"

exp="$case_dir/expected"
if [ "${UPDATE_FIXTURES:-0}" = 1 ]; then
  mkdir -p "$exp"
  cp "$capture/status" "$exp/status"
  cp "$capture/stdout" "$exp/stdout"
  [ -f "$exp/stderr" ] && cp "$capture/stderr" "$exp/stderr"
  if [ -d "$exp/files" ]; then
    for f in "$exp/files"/*; do
      [ -e "$f" ] || continue
      [ -f "$work/$(basename "$f")" ] && cp "$work/$(basename "$f")" "$f"
    done
  fi
  echo "updated $case_dir"
  exit 0
fi

fail=0
report() { echo "FAIL: $*"; fail=1; }
show_diff() { diff <(od -An -c "$1") <(od -An -c "$2") | head -40; }

want_status=0
[ -f "$exp/status" ] && want_status=$(tr -d '[:space:]' < "$exp/status")
[ "$status" = "$want_status" ] || report "exit status $status, expected $want_status"

for stream in stdout stderr; do
  if [ -f "$exp/$stream" ] && ! cmp -s "$exp/$stream" "$capture/$stream"; then
    report "$stream differs (expected < > actual, as od -c)"
    show_diff "$exp/$stream" "$capture/$stream"
  fi
done

if [ -d "$exp/files" ]; then
  for f in "$exp/files"/*; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    if [ ! -f "$work/$name" ]; then
      report "file $name was not written"
    elif ! cmp -s "$f" "$work/$name"; then
      report "file $name differs (expected < > actual, as od -c)"
      show_diff "$f" "$work/$name"
    fi
  done
fi

if [ -f "$exp/absent" ]; then
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    [ -e "$work/$name" ] && report "file $name exists but must not"
  done < "$exp/absent"
fi

if [ "$fail" != 0 ]; then
  echo "--- stdout:"; head -c 2000 "$capture/stdout"; echo
  echo "--- stderr:"; head -c 2000 "$capture/stderr"; echo
  exit 1
fi
exit 0
