#!/usr/bin/env bash
# Each runtime layer links alone: a routine planted in a layer that calls one
# defined only in a layer above it leaves the link of that layer's program
# unresolved, while a call down links. The planted programs are targets of
# the build that nothing builds by default (tests/CMakeLists.txt).
# Usage: layer-link-test.sh <build folder>
set -euo pipefail
bin=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# target | pass or fail | the routine the link must report
cases=(
  'velk_planted_platform_calls_engine|fail|StepParticleEmitter(int)'
  'velk_planted_script_calls_engine|fail|StepAnimation(unsigned char*)'
  'velk_planted_state_calls_platform|fail|kaDraw::BltObject(int, int, int, int, int, int, int)'
  'velk_planted_platform_calls_state|pass|'
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r target want routine <<<"$c"
  if cmake --build "$bin" --target "$target" >"$out" 2>&1; then got=pass; else got=fail; fi
  if [[ $got != "$want" ]]; then
    echo "FAIL: $target: expected the link to $want, it did $got" >&2
    tail -n 20 "$out" >&2
    status=1
  elif [[ $want == fail ]] && ! grep -qF "undefined reference to \`$routine'" "$out"; then
    echo "FAIL: $target failed without naming $routine as undefined" >&2
    tail -n 20 "$out" >&2
    status=1
  fi
done
((status == 0)) && echo "layer links: every planted call up fails, the call down links"
exit $status
