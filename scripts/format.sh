#!/usr/bin/env bash
# Formats every tracked C++ source (*.cpp, *.h) in place with clang-format and the style in
# .clang-format. With --check nothing is changed: the files that are not formatted are named
# and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/format.sh [--check]" >&2
  exit 2
}

check=false
case $# in
  0) ;;
  1) [ "$1" = --check ] && check=true || usage ;;
  *) usage ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "format.sh: $clang_format not found (apt-get install clang-format)" >&2
  exit 2
fi

# Tracked files only; deleted but not yet committed files are left out.
files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ ${#files[@]} -eq 0 ]; then
  echo "format.sh: no sources found" >&2
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 4)
if $check; then
  # --dry-run -Werror: each file that would change is reported and makes clang-format fail.
  if ! printf '%s\0' "${files[@]}" \
      | xargs -0 -n 16 -P "$jobs" "$clang_format" --style=file --dry-run -Werror; then
    echo "format.sh: files above are not formatted; run scripts/format.sh" >&2
    exit 1
  fi
  echo "format.sh: all ${#files[@]} files are formatted"
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" "$clang_format" --style=file -i
fi
