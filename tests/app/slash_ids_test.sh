#!/bin/sh
# The slash table and its ids on a copy of app/slash_commands.hpp, compiled with COMPILER and no
# warning flags of the build's: the header as it stands compiles, and so does a new id with its
# record; a new id without one does not, wherever it stands, nor one numbered past a gap.
# Usage: slash_ids_test.sh COMPILER
set -eu
compiler=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/app"
printf '#include "app/slash_commands.hpp"\nint main() { return static_cast<int>(kestrel::app::slash_command(kestrel::app::SlashId::Help).name.size()); }\n' \
  > "$work/use.cpp"
header=src/app/slash_commands.hpp
record='    case SlashId::Foo: return SlashCommand{id, "foo", "a new command"};'
failed=0

# case WHAT compiles|fails SED: the header changed by SED (none when empty) compiles or fails.
case_() {
  sed "$3" "$root/$header" > "$work/$header"
  if [ -n "$3" ] && cmp -s "$root/$header" "$work/$header"; then
    echo "FAIL: $1: '$3' changes nothing"; failed=1; return
  fi
  if "$compiler" -std=c++20 -fsyntax-only -I "$work/src" "$work/use.cpp" > "$work/out" 2>&1; then
    [ "$2" = compiles ] || { echo "FAIL: $1: compiles"; failed=1; }
  elif [ "$2" = compiles ]; then
    echo "FAIL: $1: does not compile:"; cat "$work/out"; failed=1
  fi
}

case_ "the header as it stands" compiles ''
case_ "an id after the last, with its record" compiles \
  "s/^  Help,\$/  Help,\n  Foo,/; /case SlashId::Help:/a\\
$record"
case_ "an id after the last, without a record" fails 's/^  Help,$/  Help,\n  Foo,/'
case_ "an id in the middle, without a record" fails 's/^  Me,$/  Me,\n  Foo,/'
case_ "an id numbered past a gap, with its record" fails \
  "s/^  Help,\$/  Help,\n  Foo = 40,/; /case SlashId::Help:/a\\
$record"
exit $failed
