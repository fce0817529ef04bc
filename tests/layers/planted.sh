#!/usr/bin/env bash
# The layer check must catch an upward include: plant one in a copy of each layer's sources
# (a lower folder including a header of the folder just above it) and expect a failure.
set -u
root=${1:-.}
check="$(dirname "$0")/check.sh"
layers=(runtime scanner rules semantics codegen parser yrnc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; i + 1 < ${#layers[@]}; i++)); do
  rm -rf "${work:?}"/*
  for l in "${layers[@]}"; do
    mkdir -p "$work/$l"
    [ -d "$root/$l" ] && cp -r "$root/$l/." "$work/$l/"
  done
  printf '#include "%s/planted.h"\n' "${layers[i + 1]}" > "$work/${layers[i]}/planted.cpp"
  if bash "$check" "$work" >/dev/null; then
    echo "planted include in ${layers[i]}/ of ${layers[i + 1]}/ was not caught"
    exit 1
  fi
done
echo "layers: every planted upward include caught"
