#!/bin/bash
# Every test that CTest knows has a readable name: letters, digits and
# "_", ".", "-", "/" only, and no parameterised case known just by its
# index. (A case named by its parameter's printed value shows spaces,
# quotes, braces or a dump of the parameter's bytes.)
# Usage: readable_names.sh <ctest> <build directory>
set -euo pipefail
names=$("$1" --test-dir "$2" -N | sed -n 's/^ *Test *#[0-9]*: //p')
if [[ -z $names ]]; then
  echo "no tests listed in $2"
  exit 1
fi
bad=$(awk '!/^[A-Za-z0-9_.\/-]+$/ || /\/[0-9]+$/' <<<"$names")
if [[ -n $bad ]]; then
  echo "tests without a readable name:"
  echo "$bad"
  exit 1
fi
