#!/usr/bin/env bash
# Checks the headers of an installed Fovix: exactly the public headers of
# Universal/ (none from Universal/Internal/) are installed, every one is
# reachable from fovix.h, none includes a header that is not installed, and
# each compiles on its own in a translation unit that includes only it:
#
#   install_headers.sh PREFIX SOURCE_DIR COMPILER [FLAG...]
set -eu
include=$1/include/fovix
source=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

installed=$(cd "$include" && find . -name '*.h' | sed 's|^\./||' | LC_ALL=C sort)
public=$(cd "$source/Universal" && find . -name '*.h' -not -path './Internal/*' | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$public" ] ||
  { echo "the installed headers are not the public headers of Universal/:"; diff <(echo "$public") <(echo "$installed"); exit 1; }

# From fovix.h through every quoted include; a quoted name is looked up beside
# the including header, then in the include folder, as the compiler does.
reached=" fovix.h "
pending=(fovix.h)
while [ ${#pending[@]} -gt 0 ]; do
  header=${pending[0]}
  pending=("${pending[@]:1}")
  folder=$(dirname "$header")
  for name in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$include/$header"); do
    if [ "$folder" != . ] && [ -f "$include/$folder/$name" ]; then
      found=$folder/$name
    elif [ -f "$include/$name" ]; then
      found=$name
    else
      echo "$header includes \"$name\", which is not installed"
      exit 1
    fi
    case $reached in
      *" $found "*) ;;
      *) reached="$reached$found "; pending+=("$found") ;;
    esac
  done
done
for header in $installed; do
  case $reached in
    *" $header "*) ;;
    *) echo "$header is installed but fovix.h does not include it"; exit 1 ;;
  esac
done

count=0
for header in $installed; do
  echo "#include <$header>" >"$work/unit.cpp"
  "$@" -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$include" "$work/unit.cpp" 2>"$work/errors" ||
    { echo "$header does not compile on its own:"; cat "$work/errors"; exit 1; }
  count=$((count + 1))
done
echo "$count installed headers, all reachable from fovix.h, each compiles on its own"
