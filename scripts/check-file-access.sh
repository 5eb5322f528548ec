#!/usr/bin/env bash
# Program code outside host/ reaches files only through host/core/files.h and
# host/core/paths.h: that is where writes are atomic, reads capped, stored
# paths resolved and game-data writes kept inside the game folder. This check
# fails on any name in program code that would open, create, remove or list
# files itself, read the environment, or include a POSIX header.
#
# Not checked: host/ (the service itself), tests/, bench/ and fuzz/ (they build
# fixtures and scratch folders), and the generators under runtime/*/tools/,
# which run at build time and write only into the build folder.
#
# Usage: check-file-access.sh [SOURCE_ROOT]   (default: this checkout)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=(runtime editor fileaccess formats tools examples)
rules=(
  'C stdio files|\b(fopen|freopen|fdopen|tmpfile|tmpnam)\s*\(|\bFILE\s*\*|std::FILE\b'
  'C++ file streams|std::(i|o)?fstream\b|<fstream>'
  'std::filesystem|std::filesystem\b|<filesystem>'
  'Qt file classes|\b(QFile|QSaveFile|QTemporaryFile)\b'
  'POSIX calls|(^|[^A-Za-z0-9_:.>])::(open|openat|creat|unlink|rename|mkdir|rmdir|opendir|stat|lstat)\s*\(|std::rename\s*\(|(^|[^A-Za-z0-9_:.>])(std::)?remove\s*\([^,()]*\)'
  'POSIX headers|#\s*include\s*<(unistd|fcntl|dirent|sys/[a-z_]+)\.h>'
  'the environment|\b(secure_)?getenv\s*\('
)

status=0
for rule in "${rules[@]}"; do
  name=${rule%%|*}
  pattern=${rule#*|}
  # Whole-line comments are skipped; code after a comment marker is not code.
  hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.c' "$pattern" "${folders[@]}" 2>/dev/null |
    grep -vE '^runtime/[a-z]+/tools/' |
    grep -vE '^[^:]+:[0-9]+:\s*(//|\*|/\*)' || true)
  if [[ -n "$hits" ]]; then
    echo "Program code must use host/core/files.h or paths.h instead ($name):" >&2
    echo "$hits" >&2
    status=1
  fi
done
exit $status
