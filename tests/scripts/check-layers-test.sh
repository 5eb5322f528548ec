#!/usr/bin/env bash
# The layer check passes a tree whose includes run down, and fails each way an
# include can run back up.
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
echo "layer check: all cases behave"
