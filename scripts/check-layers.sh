#!/usr/bin/env bash
# Fails when an include runs back up between the runtime's layers. A folder
# of runtime/ includes its own headers and those of the folders below it,
# bottom first:
#   state     settings, frame state, event records, scene tables
#   platform  drawing, 3D, sound, input and system services
#   script    the script machine
#   core      the engine: main loop, scenes, events, draw methods, particles
# An upper layer is reached from below only through the declarations a
# lower layer keeps for it (runtime/platform/engine_hooks.h,
# runtime/script/engine_calls.h). A folder missing from the list fails too,
# so a new one gets its place.
# Usage: scripts/check-layers.sh [source root]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

layers=(state platform script core)
status=0

for dir in runtime/*/; do
  name=$(basename "$dir")
  known=0
  for layer in "${layers[@]}"; do [[ $layer == "$name" ]] && known=1; done
  if ((!known)); then
    echo "runtime/$name is in no layer: add it to scripts/check-layers.sh" >&2
    status=1
  fi
done

for ((i = 0; i < ${#layers[@]}; ++i)); do
  from=${layers[i]}
  [[ -d runtime/$from ]] || continue
  for ((j = i + 1; j < ${#layers[@]}; ++j)); do
    up=${layers[j]}
    # Both the rooted form and a relative climb into the upper folder.
    pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]((runtime/)|(\\.\\./)+)$up/"
    if hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inc' \
                   "$pattern" "runtime/$from"); then
      while IFS= read -r hit; do
        echo "$hit: runtime/$from must not include runtime/$up (it sits above)" >&2
      done <<<"$hits"
      status=1
    fi
  done
done

if ((status == 0)); then echo "runtime layers hold: ${layers[*]}"; fi
exit $status
