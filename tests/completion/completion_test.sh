#!/usr/bin/env bash
# The bash completion of kelvo and kelvo-ru, called as bash calls it (with
# COMP_WORDS and COMP_CWORD) under bash-completion, in a scratch directory
# with archives the programs wrote there: what it offers for the command
# word, the switches, the archive word and, after it, entry names or disk
# files. Exits with 77 (a skip) without bash-completion.
#   completion_test.sh COMPLETION KELVO KELVO-RU
set -uo pipefail
completion=$1 kelvo=$2 kelvo_ru=$3

loader=/usr/share/bash-completion/bash_completion
[ -r "$loader" ] || {
  echo "bash-completion is not installed (tools/ensure-deps --checks installs it)"
  exit 77
}
# shellcheck disable=SC1090
source "$loader"
# shellcheck disable=SC1090
source "$completion"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
# The programs under the names the completion is registered for, the way a
# user runs them.
mkdir bin
ln -s "$kelvo" bin/kelvo
ln -s "$kelvo_ru" bin/kelvo-ru
PATH=$scratch/bin:$PATH

mkdir -p tree/DOCS/DEEP tree/"TWO WORDS" SUBDIR
printf 'top\r\n' >tree/TOP.TXT
printf 'read me\r\n' >tree/DOCS/README.TXT
printf 'deep\r\n' >tree/DOCS/DEEP/SMALL.TXT
printf 'more\r\n' >tree/DOCS/DEEP/SMALL.DAT
printf 'spaced\r\n' >"tree/TWO WORDS/A B.TXT"
head -c 20000 "$kelvo" >tree/LARGE.BIN
(cd tree && kelvo a /r ../ARC.KLV '*.*' >/dev/null 2>&1) || { echo "kelvo did not write ARC.KLV"; exit 1; }
cp ARC.KLV lower.klv
cp ARC.KLV SELF.Exe
cp ARC.KLV "MY ARC.KLV"
printf 'not an archive\n' >NOTES.TXT
printf 'plain\n' >plain.bin

failures=0
# expect WHAT EXPECTED WORD...: the completion of the last WORD offers
# exactly the words of EXPECTED (one per line, in any order).
expect() {
  local what=$1 expected=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kelvo "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort)
  want=$(printf '%s\n' "$expected" | sed '/^$/d' | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what ($*)"
    echo "  expected: $(tr '\n' '|' <<<"$want")"
    echo "  offered:  $(tr '\n' '|' <<<"$got")"
    failures=$((failures + 1))
  fi
}
lines() { printf '%s\n' "$@"; }

every_entry=$(lines TOP.TXT README.TXT SMALL.TXT SMALL.DAT "A B.TXT" LARGE.BIN)
files_here=$(lines ARC.KLV lower.klv SELF.Exe "MY ARC.KLV" NOTES.TXT plain.bin SUBDIR tree bin)

# The command word, before or after switches.
expect "command letters" "$(lines a f n u m d e x l v t s)" kelvo ""
expect "command letters after a switch" "$(lines a f n u m d e x l v t s)" kelvo /y ""
expect "a command letter in capitals" "$(lines e)" kelvo E
# Switches, in the form they are begun with, in either case.
expect "switches with /" "$(lines /c /d /f /g /n /p /r /s /t /u /v /y)" kelvo /
expect "switches with -" "$(lines -c -d -f -g -n -p -r -s -t -u -v -y)" kelvo a -
expect "a switch letter in capitals" "/r" kelvo x ARC.KLV /R
expect "no such switch" "" kelvo /q
# The archive word: archives in any letter case, and directories.
expect "archives and directories" "$(lines ARC.KLV lower.klv SELF.Exe "MY ARC.KLV" SUBDIR tree bin)" kelvo l ""
expect "archives after switches" "$(lines ARC.KLV)" kelvo /y e /r A
expect "only .EXE for the self-extracting command" "$(lines SELF.Exe SUBDIR tree bin)" kelvo s ""
# After the archive: the file-name parts of its entries, matched in any
# letter case, for the commands that read it.
expect "entries to extract" "$every_entry" kelvo x ARC.KLV ""
expect "entries to extract, begun in small letters" "$(lines SMALL.TXT SMALL.DAT)" kelvo e ARC sm
expect "entries after switches and a pattern" "$(lines README.TXT)" kelvo /y t lower.klv TOP.TXT /r R
expect "entries of a self-extracting archive" "$every_entry" kelvo l SELF.Exe ""
expect "entries to delete" "$(lines "A B.TXT")" kelvo d ARC.KLV "A"
expect "entries of the Russian edition's listing" "$every_entry" kelvo-ru v ARC.KLV ""
expect "no entries of what is not an archive" "" kelvo l NOTES.TXT ""
# The archive word as typed, with the shell's quotes and escapes, which are
# taken away, and never expanded: a command substitution in it is not run.
expect "an archive word in quotes" "$(lines TOP.TXT)" kelvo x "'MY ARC.KLV'" T
expect "an archive word with an escaped space" "$(lines TOP.TXT)" kelvo x 'MY\ ARC.KLV' T
expect "an archive word partly in double quotes" "$(lines TOP.TXT)" kelvo x '"MY "ARC.KLV' T
expect "an archive word with a command in it" "" kelvo x '$(touch RAN)ARC.KLV' T
[ ! -e RAN ] || { echo "FAIL: the completion ran a command of the archive word"; failures=$((failures + 1)); }
expect "no entries of a missing archive" "" kelvo l MISSING.KLV ""
# The add commands take disk files.
expect "files to add" "$files_here" kelvo a ARC.KLV ""
expect "files to move" "$(lines plain.bin)" kelvo m NEW.KLV pl
expect "entries and files to update" "$(lines TOP.TXT tree)" kelvo u ARC.KLV t

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case passed"
