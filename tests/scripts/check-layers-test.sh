#!/usr/bin/env bash
# The layer check passes a tree whose includes run down, and fails each way an
# include can run back up; inside an editor folder it passes units that
# include one way, and fails a circle however its includes are spelled.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/runtime"/{state,platform,script,core}
  printf '#include "runtime/state/a.h"\n' >"$work/tree/runtime/platform/p.cpp"
  printf '#include "runtime/platform/p.h"\n#include "runtime/state/a.h"\n' >"$work/tree/runtime/script/s.cpp"
  printf '#include "runtime/script/s.h"\n#include "../platform/p.h"\n' >"$work/tree/runtime/core/c.cpp"
  # editor/events: the window drives the list, the registration both; a
  # subfolder of its own; and units in editor/old that include one way.
  mkdir -p "$work/tree/editor"/{events,map/forms,old}
  local e=$work/tree/editor/events
  printf '#pragma once\n#include <vector>\n' >"$e/list.h"
  printf '#include "editor/events/list.h"\n' >"$e/list.cpp"
  printf '#pragma once\n#include "editor/events/list.h"\n' >"$e/window.h"
  printf '#include "window.h"\n#include "editor/map/forms/w.h"\n' >"$e/window.cpp"
  printf '#pragma once\n' >"$e/registration.h"
  printf '#include "editor/events/registration.h"\n#include "editor/events/window.h"\n' >"$e/registration.cpp"
  local f=$work/tree/editor/map/forms
  printf '#pragma once\n' >"$f/w.h"
  printf '#pragma once\n' >"$f/p.h"
  printf '#include "editor/map/forms/w.h"\n#include "p.h"\n' >"$f/w.cpp"
  printf '#include "p.h"\n' >"$f/p.cpp"
  printf '#pragma once\n' >"$work/tree/editor/old/a.h"
  printf '#pragma once\n' >"$work/tree/editor/old/b.h"
  printf '#include "editor/old/b.h"\n' >"$work/tree/editor/old/a.cpp"
  printf '#pragma once\n' >"$work/tree/editor/old/c.h"
  printf '#include "editor/old/a.h"\n' >"$work/tree/editor/old/c.cpp"
}

expect() {  # expect pass|fail <what>
  if bash "$check" "$work/tree" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if [[ $got != "$1" ]]; then
    echo "FAIL: $2: expected $1, got $got" >&2
    cat "$work/out" >&2
    exit 1
  fi
}

make_tree
expect pass "includes that run down"
printf '#include "runtime/core/../platform/p.h"\n#include "./../state/a.h"\n' >>"$work/tree/runtime/script/s.cpp"
expect pass "includes that climb out and back down"

cases=(
  'runtime/platform/p.cpp|#include "runtime/core/c.h"'
  'runtime/state/a.h|#include "runtime/script/s.h"'
  'runtime/script/s.h|  #  include <runtime/core/c.h>'
  'runtime/platform/sub/q.cpp|#include "../../core/c.h"'
  'runtime/state/x.inc|#include "../script/s.h"'
  'runtime/platform/p.cpp|#include "./../core/c.h"'
  'runtime/platform/p.cpp|#include "runtime/platform/../core/c.h"'
  'runtime/platform/p.cpp|#include "runtime//core/c.h"'
  'runtime/script/s.cpp|#include "runtime/./core/c.h"'
)
for c in "${cases[@]}"; do
  make_tree
  file=${c%%|*}
  mkdir -p "$(dirname "$work/tree/$file")"
  printf '%s\n' "${c#*|}" >>"$work/tree/$file"
  expect fail "$file: ${c#*|}"
done

make_tree
mkdir "$work/tree/runtime/extra"
expect fail "a folder in no layer"

# A new circle inside one editor folder, through the unit's source or its
# header, however the include finds the other unit; also through three units.
circles=(
  'editor/events/list.cpp|#include "editor/events/window.h"'
  'editor/events/list.h|#include "window.h"'
  'editor/events/list.cpp|#include "./registration.h"'
  'editor/events/list.cpp|#include "../events/window.h"'
  'editor/events/list.cpp|  #  include <editor//events/window.h>'
  'editor/map/forms/p.cpp|#include "editor/map/forms/w.h"'
  'editor/old/b.cpp|#include "c.h"'
)
for c in "${circles[@]}"; do
  make_tree
  file=${c%%|*}
  printf '%s\n' "${c#*|}" >>"$work/tree/$file"
  expect fail "$file: ${c#*|}"
done

# Names that only look like another unit of the folder: a header of another
# folder, a system header, a file's own header.
make_tree
printf '#include "editor/map/forms/w.h"\n#include <list.h>\n#include "editor/events/window.h"\n' \
  >>"$work/tree/editor/events/window.h"
expect pass "includes of other folders, system headers and a unit's own header"
echo "layer check: all cases behave"
