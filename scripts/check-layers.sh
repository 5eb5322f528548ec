#!/usr/bin/env bash
# Fails when an include runs back up between the runtime's layers. A folder
# of runtime/ includes its own headers and those of the folders below it,
# bottom first:
#   state     settings, frame state, event records, scene tables
#   platform  drawing, 3D, sound, input and system services
#   script    the script machine
#   core      the engine: main loop, scenes, events, draw methods, particles
# Each layer is also its own library linked only to those below it
# (runtime/layers.cmake), so a call up fails to link; what a lower layer needs
# from the engine is handed down in a table (runtime/platform/engine_hooks.h,
# runtime/script/engine_calls.h). A folder missing from the list fails too,
# so a new one gets its place.
#
# Inside each editor folder, the files include one way too: a file and its
# header count as one unit (a.h with a.cpp), and no units of one folder may
# include each other in a circle (a.cpp including b.h while b.cpp includes
# a.h). Where a window drives a window beside it, the lower one declares what
# it needs as a small interface the upper one implements.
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

# Every include of a runtime folder, its path taken apart the way the
# compiler finds it: against the including file's folder and against the
# source root, with "." , ".." and doubled slashes resolved. Either reading
# that lands in a folder above the includer's is a climb.
order=""
# A path with ".", ".." and doubled slashes resolved, as the compiler reads it.
normal_path='
  function normal(path,   n, parts, out, k, i, res) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; ++i) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (k > 0) --k; else out[++k] = ".."; continue }
      out[++k] = parts[i]
    }
    res = ""
    for (i = 1; i <= k; ++i) res = res (i > 1 ? "/" : "") out[i]
    return res
  }
'
for ((i = 0; i < ${#layers[@]}; ++i)); do order+="${layers[i]}=$i "; done
if hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inc' \
               '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' runtime 2>/dev/null |
          awk -v order="$order" "$normal_path"'
            function layerOf(path,   p) {
              p = normal(path)
              if (p !~ /^runtime\/[^\/]+\//) return ""
              split(p, q, "/")
              return q[2]
            }
            BEGIN { n = split(order, pairs, " "); for (i = 1; i <= n; ++i) { split(pairs[i], kv, "="); rank[kv[1]] = kv[2] } }
            {
              file = $0; sub(/:.*/, "", file)
              text = $0; sub(/^[^:]*:[^:]*:/, "", text)
              inc = text; sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/, "", inc); sub(/[">].*/, "", inc)
              from = layerOf(file)
              if (!(from in rank)) next
              dir = file; sub(/\/[^\/]*$/, "", dir)
              n = split(layerOf(dir "/" inc) " " layerOf(inc), cands, " ")
              for (i = 1; i <= n; ++i)
                if ((cands[i] in rank) && rank[cands[i]] > rank[from]) {
                  line = $0; sub(/:[[:space:]]*#.*/, "", line)
                  printf "%s: %s: runtime/%s must not include runtime/%s (it sits above)\n", line, inc, from, cands[i]
                  break
                }
            }'); then
  if [[ -n $hits ]]; then
    echo "$hits" >&2
    status=1
  fi
fi

# Each include of an editor file found where the compiler finds it (a quoted
# name beside the includer first, then from the source root), kept when it
# lands in another unit of the includer's own folder.
if [[ -d editor ]]; then
  edges=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inc' \
               '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' editor 2>/dev/null |
          awk "$normal_path"'
            function exists(path,   line, r) { r = (getline line < path); close(path); return r >= 0 }
            function dirOf(p) { if (p !~ /\//) return ""; sub(/\/[^\/]*$/, "", p); return p }
            function unit(p) { sub(/\.[^.\/]*$/, "", p); return p }
            {
              file = $0; sub(/:.*/, "", file)
              text = $0; sub(/^[^:]*:[^:]*:/, "", text)
              quoted = text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/
              inc = text; sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/, "", inc); sub(/[">].*/, "", inc)
              dir = dirOf(file)
              target = ""
              if (quoted && exists(normal(dir "/" inc))) target = normal(dir "/" inc)
              else if (exists(normal(inc))) target = normal(inc)
              if (target != "" && dirOf(target) == dir && unit(target) != unit(file)) print unit(file), unit(target)
            }' | sort -u)
  # tsort names the units of each circle it finds.
  if ! loops=$(tsort <<<"$edges" 2>&1 >/dev/null); then
    awk '/input contains a loop/ { if (line != "") print line; line = "include circle inside an editor folder:"; next }
         { sub(/^tsort: /, ""); line = line " " $0 }
         END { if (line != "") print line }' <<<"$loops" >&2
    status=1
  fi
fi

if ((status == 0)); then echo "runtime layers hold: ${layers[*]}; no include circle inside an editor folder"; fi
exit $status
