#!/usr/bin/env bash
# The file-access check covers what the compiler cannot see: it passes program
# code that uses the host file service (and comments and code outside the
# checked folders that name POSIX headers or the deprecation switch), and fails
# each POSIX header include, each way of turning off the deprecation error
# that keeps Qt's file classes and std::filesystem out, and each way of making
# program code a system header (where deprecated names are not reported).
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-file-access.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{runtime/core,editor/shell,fileaccess,formats,tools,examples,host/core,tests}
  cat >"$work/tree/editor/shell/ok.cpp" <<'CPP'
#include <algorithm>
#include <cstdio>
#include "host/core/files.h"
// #include <unistd.h> and "-Wno-deprecated-declarations" are named in this comment only.
/* #include <sys/stat.h> */
// #pragma GCC system_header
#define WIDTH 1
bool Form3::open() { return true; }
int w = -WIDTH;
CPP
  printf 'cmake_minimum_required(VERSION 3.25)\n# -Wno-deprecated-declarations in a comment\n' >"$work/tree/CMakeLists.txt"
  # Names that merely hold the words: a target list, a -Wall, a -Wshadow.
  printf 'get_property(t DIRECTORY . PROPERTY BUILDSYSTEM_TARGETS)\nadd_compile_options(-Wall -Wshadow)\n' >>"$work/tree/CMakeLists.txt"
  # The service itself and the tests are not program code.
  printf '#include <unistd.h>\n#include <sys/stat.h>\n' >"$work/tree/host/core/files.cpp"
  printf '#include <dirent.h>\n#pragma GCC diagnostic ignored "-Wdeprecated-declarations"\n' >"$work/tree/tests/t.cpp"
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
expect pass "the file service, comments and code outside the checked folders"

cases=(
  'runtime/core/a.cpp|#include <unistd.h>'
  'runtime/core/a.cpp|#  include <fcntl.h>'
  'editor/shell/a.h|#include <sys/stat.h>'
  'fileaccess/a.c|#include <dirent.h>'
  'formats/a.cpp|#include "spawn.h"'
  'tools/a.cpp|#include <sys/wait.h>'
  'runtime/core/a.cpp|#include <dlfcn.h>'
  'editor/shell/a.cpp|#pragma GCC diagnostic ignored "-Wdeprecated-declarations"'
  'editor/shell/a.cpp|  #pragma GCC diagnostic warning "-Wdeprecated-declarations"'
  'examples/a.cpp|_Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")'
  'editor/shell/a.cpp|QT_WARNING_DISABLE_DEPRECATED'
  'editor/shell/a.cpp|QT_WARNING_DISABLE_GCC("-Wdeprecated-declarations")'
  'editor/shell/a.h|  QT_WARNING_DISABLE_CLANG( "-Wdeprecated-declarations" )'
  'editor/shell/a.h|#pragma GCC system_header'
  'runtime/core/a.cpp|_Pragma("GCC system_header")'
  'tools/a.h|#pragma clang system_header'
  'runtime/core/a.cpp|# 1 "runtime/core/a.cpp" 3'
  'formats/a.cpp|#12 "x.h" 1 3 4'
  'editor/shell/CMakeLists.txt|target_include_directories(velk_editor_shell SYSTEM PUBLIC ${CMAKE_SOURCE_DIR})'
  'CMakeLists.txt|include_directories(SYSTEM ${CMAKE_SOURCE_DIR})'
  'runtime/CMakeLists.txt|target_compile_options(velk_runtime_core PRIVATE -isystem ${CMAKE_SOURCE_DIR})'
  'editor/CMakeLists.txt|add_compile_options(-w)'
  'tools/CMakeLists.txt|target_compile_options(fontsheetmono PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-w>")'
  'editor/shell/CMakeLists.txt|target_compile_options(velk_editor_shell PRIVATE -Wno-deprecated-declarations)'
  'CMakeLists.txt|add_compile_options(-Wno-error=deprecated-declarations)'
)
for c in "${cases[@]}"; do
  make_tree
  file=${c%%|*}
  printf '%s\n' "${c#*|}" >>"$work/tree/$file"
  expect fail "$c"
done
echo "file-access check: all cases behave"
