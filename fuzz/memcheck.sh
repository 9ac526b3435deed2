#!/usr/bin/env bash
# Runs add, list, test, extract and delete of the archiver under valgrind's
# memcheck: any invalid access, use of undefined memory or leak fails. When
# the self-extractor kelvosfx lies beside kelvo, a self-extracting archive is
# also listed, tested and extracted by it.
#   fuzz/memcheck.sh [kelvo program, default build/kelvo]
# Needs a build without sanitizers (valgrind and AddressSanitizer exclude
# each other). Takes about half a minute.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kelvo=$(realpath "${1:-$here/../build/kelvo}")
command -v valgrind >/dev/null || {
  echo "memcheck: valgrind is not installed (tools/ensure-deps --checks installs it)" >&2
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Text over two blocks, binary that does not compress, a short and an empty
# file, and one in a directory.
for i in $(seq 1 1500); do printf 'Line %d of the text, with a few repeated words in it.\r\n' "$i"; done > T.TXT
head -c 40000 /dev/urandom > B.BIN
printf 'short\r\n' > S.TXT
: > E.TXT
mkdir SUB && printf 'in a directory\n' > SUB/C.TXT

# program, its own last line, the exit status it must end with, then its
# words. valgrind ends a run in which it found errors with status 99.
memcheck() {
  local program=$1 last=$2 want=$3
  shift 3
  local log=$work/valgrind.log
  local status=0
  # The console device is standard error here (setsid: no terminal).
  setsid -w valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
      --errors-for-leak-kinds=definite,indirect,possible --log-file="$log" "$program" "$@" \
      >"$work/out.txt" 2>/dev/null </dev/null || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "memcheck: $(basename "$program") $* failed under valgrind (status $status, not $want):" >&2
    cat "$log" "$work/out.txt" >&2
    exit 1
  fi
  if ! grep -q "$last" "$work/out.txt"; then
    echo "memcheck: $(basename "$program") $* did not end normally:" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
  echo "ok: $(basename "$program") $*"
}
vg() { memcheck "$kelvo" "^Time of work: " 0 "$@"; }

vg a /r ARC T.TXT B.BIN S.TXT E.TXT C.TXT
vg a /gSECRET GARB T.TXT S.TXT
vg l ARC
vg v /c ARC
vg t ARC
vg t /gSECRET GARB
mkdir OUT && (cd OUT && vg e /y ../ARC)
cmp OUT/T.TXT T.TXT && cmp OUT/B.BIN B.BIN && cmp OUT/SUB/C.TXT SUB/C.TXT
vg d ARC B.BIN
vg l ARC
# A damaged archive: every entry header read, a damaged entry skipped, which
# makes the status 2.
bad=2
python3 - <<'PY' 2>/dev/null || { cp ARC.KLV BAD.KLV; bad=0; }
data = bytearray(open("ARC.KLV", "rb").read())
data[len(data) // 2] ^= 0x5A
open("BAD.KLV", "wb").write(data)
PY
memcheck "$kelvo" "^Time of work: " "$bad" t BAD
# The self-extractor, run as its launcher runs it: the archive's path first.
sfx=$(dirname "$kelvo")/kelvosfx
if [ -x "$sfx" ]; then
  vg s SELF T.TXT B.BIN S.TXT
  if [ "$(head -c 2 SELF.EXE)" = MZ ]; then
    memcheck "$sfx" " file(s) " 0 "$work/SELF.EXE" l
    memcheck "$sfx" "Tested " 0 "$work/SELF.EXE" t
    mkdir SFX && (cd SFX && memcheck "$sfx" "Extracted " 0 "$work/SELF.EXE" x)
    cmp SFX/T.TXT T.TXT && cmp SFX/B.BIN B.BIN
  fi
fi
echo "memcheck: no errors"
