#!/usr/bin/env bash
# Formats every tracked .cpp and .h in place with the root .clang-format.
#   scripts/format.sh           format the tree
#   scripts/format.sh --check   change nothing; fail naming each file that differs
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  if ! printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 clang-format --dry-run --Werror; then
    echo "The sources above differ from .clang-format; run scripts/format.sh and commit the result." >&2
    exit 1
  fi
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 clang-format -i
