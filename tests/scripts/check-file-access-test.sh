#!/usr/bin/env bash
# The file-access check passes program code that uses the host file service
# and names that merely look alike, and fails each way of opening, removing or
# listing files, reading the environment or including a POSIX header.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-file-access.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{runtime/core/tools,editor/shell,fileaccess,formats,tools,examples,host/core,tests}
  cat >"$work/tree/editor/shell/ok.cpp" <<'CPP'
#include <algorithm>
#include <cstdio>
#include "host/core/files.h"
// fopen, std::ifstream and getenv are named in this comment only.
bool Form3::open() { return true; }
void Drop(std::vector<int>& v) { v.erase(std::remove(v.begin(), v.end(), 0), v.end()); }
void Say() { std::fprintf(stderr, "%d\n", 1); list.remove(x); file.open(mode); }
CPP
  # The service itself, tests and build-time generators are not program code.
  printf 'FILE* f = fopen("x", "rb");\n' >"$work/tree/host/core/files.cpp"
  printf 'std::ofstream out("x");\n' >"$work/tree/tests/t.cpp"
  printf 'FILE* o = std::fopen(argv[1], "wb");\n' >"$work/tree/runtime/core/tools/gen.cpp"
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
expect pass "the file service, look-alike names and code outside the checked folders"

cases=(
  'runtime/core/a.cpp|FILE* f = std::fopen(path, "rb");'
  'fileaccess/a.h|  std::FILE* f = nullptr;'
  'formats/a.cpp|std::ifstream in(path, std::ios::binary);'
  'tools/a.cpp|#include <fstream>'
  'editor/shell/a.cpp|namespace fs = std::filesystem;'
  'examples/a.cpp|#include <filesystem>'
  'editor/shell/a.cpp|QFile f(path);'
  'runtime/core/a.cpp|const int fd = ::open(path, O_RDONLY);'
  'runtime/core/a.cpp|std::remove(kTempName);'
  'runtime/core/a.cpp|std::rename(a, b);'
  'runtime/core/a.cpp|#include <unistd.h>'
  'runtime/core/a.cpp|#include <sys/stat.h>'
  'runtime/core/a.cpp|const char* home = std::getenv("HOME");'
)
for c in "${cases[@]}"; do
  make_tree
  file=${c%%|*}
  printf '%s\n' "${c#*|}" >"$work/tree/$file"
  expect fail "$c"
done
echo "file-access check: all cases behave"
