#!/bin/sh
# scripts/include-map --check on a copy of the tree (what CMake configures and src/): it passes on
# the tree as it stands, and with the faults of each group below planted (each in a file of its
# own, so one run sees them all) it fails and names every one of them, at its file and line.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts" "$work/docs"
cp "$root/scripts/include-map" "$work/scripts/"
cp "$root/docs/layout.md" "$work/docs/"
cp "$root/CMakeLists.txt" "$work/"
cp -R "$root/src" "$root/cmake" "$work/"
failed=0
planted=""

# put_back: every file planted in since the last check as the tree has it (gone when the tree
# has none).
put_back() {
  for file in $planted; do
    if [ -e "$root/$file" ]; then cp "$root/$file" "$work/$file"; else rm -f "$work/$file"; fi
  done
  planted=""
}
# plant FILE TEXT: TEXT (lines) before the first line of FILE (made when it is new).
plant() {
  { printf '%s\n' "$2"; cat "$root/$1" 2>/dev/null || true; } > "$work/$1"
  planted="$planted $1"
}
# edit FILE SED: FILE changed by the sed expression SED.
edit() {
  sed "$2" "$root/$1" > "$work/$1"
  cmp -s "$root/$1" "$work/$1" && { echo "FAIL: '$2' changes nothing in $1"; failed=1; }
  planted="$planted $1"
}
# fails WHAT EXPECTED...: the check on the copy fails and says each EXPECTED; the plants go.
fails() {
  what=$1
  shift
  if out=$("$work/scripts/include-map" --check 2>&1); then
    echo "FAIL: $what: the check passes"; failed=1
  else
    for expected do
      printf '%s\n' "$out" | grep -qF -- "$expected" ||
        { printf 'FAIL: %s: no "%s" in:\n%s\n' "$what" "$expected" "$out"; failed=1; }
    done
  fi
  put_back
}
# passes WHAT: the check on the copy passes; the plants go.
passes() {
  out=$("$work/scripts/include-map" --check 2>&1) || { printf 'FAIL: %s: the check fails:\n%s\n' "$1" "$out"; failed=1; }
  put_back
}

passes "the tree as it stands"

# Includes, however they are spelt: main/events may not include main/loop.
e=src/main/events
upward='but main/events may not include main/loop'
plant $e/apply_direct.cpp '#include <main/loop/loop.hpp>'
plant $e/apply_event.cpp '#include <app/app.hpp>'
plant $e/apply_gateway.cpp '#  include "main/loop/loop.hpp"'
plant $e/apply_jobs.cpp '#include"main/loop/loop.hpp"'
plant $e/apply_lists.cpp '  # include "main/loop/loop.hpp"'
plant $e/apply_profile.cpp '#include "../loop/loop.hpp"'
plant $e/unsent_copies.inc '#include "main/loop/loop.hpp"'
plant $e/apply_rate_limit.cpp '#include "fmt/format.h"'
plant $e/apply_sends.cpp '#include LOOP_HEADER'
plant $e/apply_servers.cpp '/**/#include "main/loop/loop.hpp"'
plant $e/apply_voice.cpp '# /**/ include "main/loop/loop.hpp"'
plant $e/unsent_copies.cpp '#inc\
lude "main/loop/loop.hpp"'
plant $e/apply_event.hpp '%:include "main/loop/loop.hpp"'
plant $e/apply_live.hpp "$(printf '\357\273\277')#include \"main/loop/loop.hpp\""
plant $e/apply_steps.hpp '#define LOOP "main/loop/loop.hpp"
#include LOOP'
plant $e/planted_path.hpp "#include \"$work/src/main/loop/loop.hpp\""
plant $e/planted_next.hpp '#include_next "main/loop/loop.hpp"'
plant $e/planted_import.hpp '#import "main/loop/loop.hpp"'
# Under a definition the library is compiled with.
plant src/rest/endpoints.cpp '#if KESTREL_ENDPOINT_OVERRIDES
#include "vault/vault.hpp"
#endif'
fails "includes" \
  "$e/apply_direct.cpp:1: includes <main/loop/loop.hpp>: a header of src/ goes in quotes" \
  "$e/apply_direct.cpp:1: includes <main/loop/loop.hpp>, $upward" \
  "$e/apply_event.cpp:1: includes <app/app.hpp>: a header of src/ goes in quotes" \
  "$e/apply_gateway.cpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_jobs.cpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_lists.cpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_profile.cpp:1: includes \"../loop/loop.hpp\", $upward" \
  "$e/unsent_copies.inc:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_rate_limit.cpp:1: includes \"fmt/format.h\", which is no file of src/" \
  "$e/apply_sends.cpp:1: #include expects" \
  "$e/apply_servers.cpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_voice.cpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/unsent_copies.cpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_event.hpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_live.hpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/apply_steps.hpp:2: includes \"main/loop/loop.hpp\", $upward" \
  "$e/planted_path.hpp:1: includes \"$work/src/main/loop/loop.hpp\", $upward" \
  "$e/planted_next.hpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "$e/planted_import.hpp:1: includes \"main/loop/loop.hpp\", $upward" \
  "src/rest/endpoints.cpp:2: includes \"vault/vault.hpp\", but rest may not include vault"

# What the compiler does not read is no include.
plant $e/apply_direct.cpp '// #include "main/loop/loop.hpp"'
plant $e/apply_event.cpp '/* #include "main/loop/loop.hpp" */'
plant $e/apply_gateway.cpp '#if 0
#include "main/loop/loop.hpp"
#endif'
plant $e/apply_jobs.cpp '#ifdef KESTREL_ENDPOINT_OVERRIDES
#include "main/loop/loop.hpp"
#endif'
passes "includes the compiler does not read"

# Links, however they are written: vault may not include pgp, ui not input, main's rooms not json.
edit src/vault/CMakeLists.txt 's/DEPS kestrel::error/DEPS kestrel::pgp kestrel::error/'
edit src/ui/CMakeLists.txt 's/PRIVATE_DEPS kestrel::text/PRIVATE_DEPS kestrel::input kestrel::text/'
edit src/main/CMakeLists.txt 's/kestrel::random/kestrel::random kestrel::json/'
fails "links by alias" \
  "kestrel_vault (src/vault) links kestrel_pgp, but vault may not include pgp" \
  "kestrel_ui (src/ui) links kestrel_input, but ui may not include input" \
  "kestrel_main (src/main) links kestrel_json, but main (none of its rooms) may not include platform/json"
edit src/vault/CMakeLists.txt 's/DEPS kestrel::error/DEPS kestrel_pgp kestrel::error/'
fails "a link by the target's own name" "kestrel_vault (src/vault) links kestrel_pgp, but vault may not include pgp"
edit src/vault/CMakeLists.txt 's/DEPS kestrel::error/DEPS kestrel::${other} kestrel::error/; 1i\
set(other pgp)'
fails "a link through a variable" "kestrel_vault (src/vault) links kestrel_pgp, but vault may not include pgp"
plant CMakeLists.txt ''
printf 'target_link_libraries(kestrel_vault PRIVATE kestrel_pgp)\n' >> "$work/CMakeLists.txt"
edit src/ui/CMakeLists.txt 's/account_picker.cpp/account_picker.cpp ..\/input\/slash.cpp/'
fails "a link written at the top, a source of another folder" \
  "kestrel_vault (src/vault) links kestrel_pgp, but vault may not include pgp" \
  "kestrel_ui (src/ui) compiles src/input/slash.cpp, a file of another folder"
edit src/vault/CMakeLists.txt 's/PRIVATE_DEPS kestrel::json/PRIVATE_DEPS $<TARGET_FILE:kestrel_pgp> -lkestrel_pgp kestrel::json/'
fails "a link by the library's file" "/libkestrel_pgp.a, which is no target" "links -lkestrel_pgp, which is no target"
edit src/app/CMakeLists.txt 's/kestrel::types/kestrel::typo/'
fails "a link to no target" "kestrel::typo"
edit src/vault/CMakeLists.txt 's/DEPS kestrel::error/DEPS kestrel::error # kestrel::pgp/'
passes "a link in a comment"

exit $failed
