#!/usr/bin/env bash
# Program code reaches files, folders, other programs and the environment only
# through host/ (host/core/files.h, paths.h, process.h). The compiler holds
# that rule: host/core/file_service_rules.h, read before every program source,
# makes each other call a compile error. This check covers what a compiler
# cannot see:
# - an #include of a POSIX header: the file, folder and process functions in
#   it stay unusable, but program code is kept off the POSIX interface (and
#   dlopen/dlsym, which could fetch any of them by name) altogether;
# - a pragma, a Qt macro or a compile option that stops reporting deprecated
#   names (or stops making that an error), which would let Qt's file classes
#   and std::filesystem back in;
# - a way to make program code count as a system header, where the compiler
#   reports no deprecated name: `#pragma GCC system_header`, a line marker
#   (`# 1 "x.h" 3`), or a build file that adds a program folder as a system
#   include folder (SYSTEM, -isystem); and `-w`, which silences every warning,
#   the ones made errors included.
#
# Not checked: host/ (the service itself), tests/, bench/ and fuzz/ (they make
# fixture files and scratch folders and start the programs they test).
#
# Usage: check-file-access.sh [SOURCE_ROOT]   (default: this checkout)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=(runtime editor fileaccess formats tools examples)
rules=(
  'POSIX headers|#\s*include\s*[<"](unistd|fcntl|dirent|spawn|dlfcn|ftw|fts|glob|wordexp|sys/[a-z_]+)\.h[>"]'
  'the rule turned off|diagnostic\s+(ignored|warning)\s*\\?"-W(no-)?(error=)?deprecated|QT_WARNING_DISABLE_DEPRECATED|QT_WARNING_DISABLE_[A-Z]+\s*\(\s*\\?"-W(no-)?(error=)?deprecated|-Wno-(error=)?deprecated'
  'code made a system header|(GCC|clang)\s+system_header|^\s*#\s*[0-9]+(\s|$)'
)

status=0
report() {  # report <what> <hits>
  if [[ -n "$2" ]]; then
    echo "Program code must reach files through host/ ($1):" >&2
    echo "$2" >&2
    status=1
  fi
}
for rule in "${rules[@]}"; do
  # Whole-line comments are skipped.
  report "${rule%%|*}" "$(grep -rnE --include='*.cpp' --include='*.h' --include='*.c' "${rule#*|}" "${folders[@]}" 2>/dev/null |
    grep -vE '^[^:]+:[0-9]+:\s*(//|/\*|\*)' || true)"
done
# Compile options in the program folders' build files (comments skipped).
report "the rule turned off by a compile option" \
  "$(grep -rnE --include='CMakeLists.txt' --include='*.cmake' -- '-Wno-(error=)?deprecated|(^|[[:space:](":])-w($|[[:space:])">])|\bSYSTEM\b|-isystem|--system-header-prefix' \
       CMakeLists.txt "${folders[@]}" 2>/dev/null |
    grep -vE '^[^:]+:[0-9]+:\s*#' || true)"
exit $status
