#!/bin/sh
# scripts/include-map --check on a copy of the tree: it passes on the tree as it stands, and for
# each fault planted below (one at a time, in a copy of a file of src/) it fails and names it.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts" "$work/docs"
cp "$root/scripts/include-map" "$work/scripts/"
cp "$root/docs/layout.md" "$work/docs/"
cp -R "$root/src" "$work/src"
failed=0

# check WHAT EXPECTED: the check on the copy fails and says EXPECTED, or, when EXPECTED is
# "passes", succeeds.
check() {
  if out=$("$work/scripts/include-map" --check 2>&1); then
    [ "$2" = passes ] || { echo "FAIL: $1: the check passes"; failed=1; }
  elif [ "$2" = passes ]; then
    printf 'FAIL: %s: the check fails:\n%s\n' "$1" "$out"; failed=1
  elif ! printf '%s\n' "$out" | grep -qF -- "$2"; then
    printf 'FAIL: %s: no "%s" in:\n%s\n' "$1" "$2" "$out"; failed=1
  fi
}

# put_back FILE: FILE of the copy as the tree has it (gone when the tree has none).
put_back() {
  if [ -e "$root/$1" ]; then cp "$root/$1" "$work/$1"; else rm -f "$work/$1"; fi
}

# plant FILE LINE EXPECTED: LINE becomes the first line of FILE (made when it is new).
plant() {
  { printf '%s\n' "$2"; cat "$root/$1" 2>/dev/null || true; } > "$work/$1"
  check "'$2' in $1" "$3"
  put_back "$1"
}

# edit FILE SED EXPECTED: FILE changed by the sed expression SED.
edit() {
  sed "$2" "$root/$1" > "$work/$1"
  cmp -s "$root/$1" "$work/$1" && { echo "FAIL: '$2' changes nothing in $1"; failed=1; }
  check "'$2' on $1" "$3"
  put_back "$1"
}

check "the tree as it stands" passes

events=src/main/events/unsent_copies.cpp
upward='but main/events may not include main/loop'
plant $events '#include <main/loop/loop.hpp>' "$events:1: includes <main/loop/loop.hpp>: a header of src/ goes in quotes"
plant $events '#include <main/loop/loop.hpp>' "$events:1: includes <main/loop/loop.hpp>, $upward"
plant $events '#include <app/app.hpp>' "$events:1: includes <app/app.hpp>: a header of src/ goes in quotes"
plant $events '#  include "main/loop/loop.hpp"' "$events:1: includes \"main/loop/loop.hpp\", $upward"
plant $events '#include"main/loop/loop.hpp"' "$events:1: includes \"main/loop/loop.hpp\", $upward"
plant $events '  # include "main/loop/loop.hpp"' "$events:1: includes \"main/loop/loop.hpp\", $upward"
plant $events '#include "../loop/loop.hpp"' "$events:1: includes \"../loop/loop.hpp\", $upward"
plant src/main/events/unsent_copies.inc '#include "main/loop/loop.hpp"' \
  "src/main/events/unsent_copies.inc:1: includes \"main/loop/loop.hpp\", $upward"
plant $events '#include "fmt/format.h"' "$events:1: includes \"fmt/format.h\", which is no file of src/"
plant $events '#include LOOP_HEADER' "$events:1: an #include that is neither"
plant $events '// #include "main/loop/loop.hpp"' passes

edit src/vault/CMakeLists.txt 's/DEPS kestrel::error/DEPS kestrel::pgp kestrel::error/' \
  "src/vault/CMakeLists.txt: links kestrel::pgp, but vault may not include pgp"
edit src/ui/CMakeLists.txt 's/PRIVATE_DEPS kestrel::text/PRIVATE_DEPS kestrel::input kestrel::text/' \
  "src/ui/CMakeLists.txt: links kestrel::input, but ui may not include input"
edit src/main/CMakeLists.txt 's/kestrel::random/kestrel::random kestrel::json/' \
  "src/main/CMakeLists.txt: links kestrel::json, but main (none of its rooms) may not include platform/json"
edit src/vault/CMakeLists.txt 's/DEPS kestrel::error/DEPS kestrel::error # kestrel::pgp/' passes
edit src/app/CMakeLists.txt 's/kestrel::types/kestrel::typo/' \
  "src/app/CMakeLists.txt: links kestrel::typo, which no kestrel_module of src/ makes"

exit $failed
