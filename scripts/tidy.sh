#!/usr/bin/env bash
# Runs clang-tidy, with the checks in .clang-tidy, over every tracked .cpp file that the build's
# compile database lists: build/compile_commands.json, or that of the build folder given as the
# first argument (scripts/build.sh exports it). Further arguments name the files to check
# instead of all. Files the build generates (AUTOMOC's mocs_compilation.cpp, ...) are not
# tracked and so are not checked; their headers and Qt's are filtered out as well.
#
# Prints each warning once (a header's warning shows once, however many files include it), then
# the number per check. The whole output of clang-tidy, with notes and code excerpts, goes to
# $TIDY_LOG (default: <build folder>/clang-tidy.log).
# Exit status: 0 no warnings, 1 warnings, 2 clang-tidy could not check a file (compile error).
# TIDY_JOBS sets the number of parallel runs (default: the number of processors); CLANG_TIDY
# the clang-tidy program.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build}
[ $# -gt 0 ] && shift

if [ ! -f "$dir/compile_commands.json" ]; then
  echo "tidy.sh: $dir/compile_commands.json not found; run scripts/build.sh $dir first" >&2
  exit 2
fi
dir=$(cd "$dir" && pwd)
db=$dir/compile_commands.json
log=${TIDY_LOG:-$dir/clang-tidy.log}
jobs=${TIDY_JOBS:-$(nproc 2>/dev/null || echo 4)}
clang_tidy=${CLANG_TIDY:-clang-tidy}
if ! command -v "$clang_tidy" >/dev/null 2>&1; then
  echo "tidy.sh: $clang_tidy not found (apt-get install clang-tidy)" >&2
  exit 2
fi

# The checkout as the compile database may spell it: as given and with symbolic links resolved.
root=$(pwd)
root_real=$(pwd -P)
regex_escape() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }
roots_re="($(regex_escape "$root")|$(regex_escape "$root_real"))"
header_filter="^$roots_re/(platform|widgets|help|common|editor|explorer|tools|tests)/"

# Files in the database, relative to the checkout.
db_files=$(grep -oE '"file": *"[^"]+"' "$db" | sed -E 's/^"file": *"(.*)"$/\1/' \
  | sed -E "s#^$roots_re/##" | sort -u)

if [ $# -gt 0 ]; then
  wanted=$(for f in "$@"; do
    f=${f#./}
    case $f in
      "$root"/*) f=${f#"$root"/} ;;
      "$root_real"/*) f=${f#"$root_real"/} ;;
    esac
    printf '%s\n' "$f"
  done | sort -u)
else
  wanted=$(git ls-files -- '*.cpp' | sort -u)
fi
files=()
while IFS= read -r f; do
  [ -n "$f" ] && files+=("$f")
done < <(comm -12 <(printf '%s\n' "$wanted") <(printf '%s\n' "$db_files"))
missing=$(comm -23 <(printf '%s\n' "$wanted") <(printf '%s\n' "$db_files"))
if [ -n "$missing" ]; then
  echo "tidy.sh: not in $db, not checked:" >&2
  printf '%s\n' "$missing" | sed 's/^/  /' >&2
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy.sh: no file to check" >&2
  exit 2
fi

# GCC's compile commands: warning options clang does not know are not errors.
extra=(-Wno-unknown-warning-option -Wno-unused-command-line-argument)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "tidy.sh: checking ${#files[@]} files with $jobs parallel runs of $clang_tidy" >&2

status=0
mkdir "$tmp/each"
export TIDY_EACH=$tmp/each TIDY_BIN=$clang_tidy TIDY_DB_DIR=$dir TIDY_HEADER_FILTER=$header_filter
export TIDY_EXTRA="${extra[*]}"
# One output file per source, so that parallel runs do not mix their lines.
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" bash -c '
  out=$TIDY_EACH/$(printf "%s" "$1" | tr / _).log
  args=()
  for a in $TIDY_EXTRA; do args+=("--extra-arg=$a"); done
  "$TIDY_BIN" -p "$TIDY_DB_DIR" --quiet --header-filter="$TIDY_HEADER_FILTER" "${args[@]}" "$1" >"$out" 2>&1
' tidy-one || status=$?
cat "$tmp/each"/*.log >"$tmp/out" 2>/dev/null || true
# The log and the list below are plain text.
sed -E 's/\x1b\[[0-9;]*m//g' "$tmp/out" >"$log"

# One line per diagnostic, paths relative to the checkout, "dir/../" folded. A warning that the
# analyzer places inside Qt's or the system's headers is followed by "<- file:line:col", the first
# place in the checkout on its path.
awk -v r1="$root/" -v r2="$root_real/" '
  function ours(line) { return index(line, r1) == 1 || index(line, r2) == 1 }
  function flush() {
    if (held != "") print (from != "" ? held " <- " from : held)
    held = ""; from = ""
  }
  /^\/[^ :]+:[0-9]+:[0-9]+: (warning|error): / { flush(); held = $0; outside = !ours($0); next }
  /^\/[^ :]+:[0-9]+:[0-9]+: note: / {
    if (held != "" && outside && from == "" && ours($0)) { split($0, part, ": note: "); from = part[1] }
    next
  }
  END { flush() }
' "$log" \
  | sed -E "s#(^| <- )$roots_re/#\1#g" \
  | sed -E -e ':a' -e 's#(^|/| )[^/. ][^/ ]*/\.\./#\1#' -e 'ta' \
  | sort -u | sort -t: -k1,1 -k2,2n -k3,3n >"$tmp/diags" || true

if [ -s "$tmp/diags" ]; then
  cat "$tmp/diags"
  echo
  echo "Warnings per check:"
  grep -oE '\[[^] ]+\]( <- .*)?$' "$tmp/diags" | sed -E 's/ <- .*//' | tr -d '[]' | sort | uniq -c | sort -rn
fi
count=$(grep -c ': warning: ' "$tmp/diags" || true)
errors=$(grep -c ': error: ' "$tmp/diags" || true)
echo "tidy.sh: $count warnings, $errors errors in ${#files[@]} files; full output in $log" >&2

if [ "$errors" -gt 0 ] || [ "$status" -ne 0 ]; then
  [ "$status" -ne 0 ] && echo "tidy.sh: clang-tidy failed on some files (status $status); see $log" >&2
  exit 2
fi
[ "$count" -eq 0 ] || exit 1
