#!/bin/sh
# Wraps the self-extractor program into the image that the archiver writes in
# front of every self-extracting archive.
#
#   make_image.sh STUB IMAGE
#
# The image is at once a file beginning with "MZ" and a POSIX shell script:
#
#   offset 0   MZ='KelvoSFX image??'   line 1, a shell assignment; the two
#                                      bytes ?? at offset 18 are the image
#                                      length, 16-bit little-endian
#   offset 22  the launcher            a few lines of sh, ending in "exit",
#                                      then line feeds up to offset G
#   offset G   the stub, gzip'd        N bytes
#   G + N      zero bytes              up to the image length
#
# The archive header follows the image, at the offset the word at 18 gives.
# The length is the smallest one not below G + N whose two bytes are neither
# control characters (shells take a first line holding one of them, 0x00
# above all, for the sign of a binary and refuse to run the file; a line feed
# would split line 1) nor DEL, nor the quote (it would end the string).
# An image longer than 65535 bytes cannot be described by the word: the build
# fails then.
#
# The launcher unpacks the stub into a private temporary file (mktemp, mode
# 700, removed by a trap on every way out; a break can neither stop that
# removal nor fall between the making of the file and the noting of its
# name), trying the next temporary place when one does not allow running
# programs, runs it with the archive's own path followed by the user's
# arguments, and ends with the stub's exit status. A break ends it with 255
# before the stub runs, and with the stub's own status (255 when the stub
# took the break) once it has; an extractor that cannot be unpacked anywhere
# ends it with 101, as a failed write. It needs only sh, dd, gzip, mktemp,
# chmod and rm.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 STUB IMAGE" >&2
  exit 2
fi
stub=$1
image=$2
work="$image.parts"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

gzip -9 -n -c "$stub" >"$work/stub.gz"
n=$(wc -c <"$work/stub.gz" | tr -d ' ')

# The launcher text for a stub at offset $1 (the dd block size) of $n bytes.
launcher() {
  g=$1
  q=$((n / g))
  r=$((n % g))
  # Two dd runs on one shared input take exactly the N bytes of the stub:
  # whole blocks of G bytes, then the rest byte by byte.
  if [ "$r" -gt 0 ]; then
    take="{ dd bs=$g skip=1 count=$q && dd bs=1 count=$r; }"
  else
    take="dd bs=$g skip=1 count=$q"
  fi
  cat <<EOF
# Self-extracting archive: runs its extractor on the archive behind it.
t=
r=
trap 'trap "" HUP INT TERM; rm -f "\$t"' EXIT
trap 's=\$?; trap "" HUP INT TERM; rm -f "\$t"; [ -n "\$r" ] || s=255; exit \$s' HUP INT TERM
for d in "\${TMPDIR:-/tmp}" /tmp /var/tmp /dev/shm "\$HOME"; do
[ -d "\$d" ] || continue
t=\$( (trap '' HUP INT TERM; exec mktemp "\$d/kelvosfx.XXXXXX") 2>/dev/null) || { t=; continue; }
if $take <"\$0" 2>/dev/null | gzip -dc >"\$t" 2>/dev/null &&
chmod 700 "\$t" && (exec "\$t") 2>/dev/null; then
r=1
"\$t" "\$0" "\$@"
exit
fi
rm -f "\$t"
t=
done
echo "\$0: cannot unpack the extractor" >&2
exit 101
EOF
}

head1=22
# The launcher's length depends on the numbers in it. Move the offset up
# until the launcher fits in front of it; the bytes left over are line feeds
# after its last line, which the shell never reaches.
g=$((head1 + 400))
while :; do
  len=$(launcher "$g" | wc -c | tr -d ' ')
  [ $((head1 + len)) -le "$g" ] && break
  g=$((head1 + len))
done
gap=$((g - head1 - len))

length=$((g + n))
while :; do
  lo=$((length % 256))
  hi=$((length / 256))
  ok=1
  for b in $lo $hi; do
    if [ "$b" -lt 32 ] || [ "$b" -eq 39 ] || [ "$b" -eq 127 ]; then ok=0; fi
  done
  [ "$ok" -eq 1 ] && break
  length=$((length + 1))
done
if [ "$length" -gt 65535 ]; then
  echo "make_image.sh: the image would be $length bytes, more than 65535" >&2
  exit 1
fi

octal() { printf '\\%03o' "$1"; }
{
  printf "MZ='KelvoSFX image"
  printf "$(octal "$lo")$(octal "$hi")"
  printf "'\n"
  launcher "$g"
  i=0
  while [ "$i" -lt "$gap" ]; do
    printf '\n'
    i=$((i + 1))
  done
  cat "$work/stub.gz"
  dd if=/dev/zero bs=1 count=$((length - g - n)) 2>/dev/null
} >"$work/image"

size=$(wc -c <"$work/image" | tr -d ' ')
if [ "$size" -ne "$length" ]; then
  echo "make_image.sh: built $size bytes, expected $length" >&2
  exit 1
fi
mv "$work/image" "$image"
echo "make_image.sh: $image is $length bytes (stub $n bytes gzip'd at offset $g)"
