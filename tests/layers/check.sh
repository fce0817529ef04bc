#!/usr/bin/env bash
# Checks the layers of the compiler, bottom to top: a source file includes only headers of
# its own folder or of folders below it. Prints each upward include; fails when there is one.
set -u
root=${1:-.}
layers=(runtime scanner rules semantics codegen parser yrnc)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  low=${layers[i]}
  [ -d "$root/$low" ] || continue
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    high=${layers[j]}
    if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$high/" "$root/$low" \
        --include='*.h' --include='*.cpp'; then
      status=1
    fi
  done
done
[ $status = 0 ] && echo "layers: no upward include"
exit $status
