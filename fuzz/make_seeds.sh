#!/usr/bin/env bash
# Makes the seed corpus of the fuzz targets with the archiver itself:
#   fuzz/make_seeds.sh [kelvo program, default build/kelvo]
# Writes fuzz/seeds/<target>/ (small files, committed): archives of text,
# binary, short, empty and nested files, plain and scrambled, the Densed
# entry data taken out of them, and a few command lines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kelvo=$(realpath "${1:-$here/../build/kelvo}")
out=$here/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The files: CR LF text, binary with repeats, a short file, an empty file,
# a file in a directory, and text long enough for two blocks.
for i in $(seq 1 60); do printf 'Line %d of the text, with some words repeated %d times.\r\n' "$i" $((i % 7)); done > T.TXT
for i in $(seq 0 255); do printf "\\x$(printf %02x $(( (i * 37) % 256 )))\\x$(printf %02x $((i % 16)))ABC"; done > B.BIN
printf 'short file\r\n' > S.TXT
: > E.TXT
mkdir SUB && printf 'in a directory\n%.0s' $(seq 1 8) > SUB/C.TXT
for i in $(seq 1 1200); do printf 'abcdefghij klmnopqrst uvwxyz %d\r\n' $((i % 10)); done > L.TXT

# Without a controlling terminal the progress display goes to standard error.
run() { if command -v setsid >/dev/null; then setsid -w "$kelvo" "$@"; else "$kelvo" "$@"; fi >/dev/null 2>&1; }
run a /r PLAIN T.TXT B.BIN S.TXT E.TXT C.TXT
run a /gSECRET GARB T.TXT S.TXT B.BIN
run a LONG L.TXT
run a SMALL S.TXT E.TXT

# Regression inputs (regress-*) are kept; everything else is made anew.
find "$out" -type f ! -name 'regress-*' -delete 2>/dev/null || true
mkdir -p "$out/archive_walk_fuzzer" "$out/densed_decode_fuzzer" "$out/command_line_fuzzer" \
  "$out/api_reader_fuzzer"
python3 - "$out" <<'PY'
import os, struct, sys
out = sys.argv[1]
def put(target, name, data):
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data)
def entries(archive):
    p = 8
    while p < len(archive):
        flags = archive[p + 2]; p += 3
        if flags & 2: p += 1 + archive[p]
        n = archive[p]; name = archive[p + 1:p + 1 + n]; p += 1 + n
        attr, time, orig, packed, check, method = struct.unpack_from("<HIiiHB", archive, p)
        p += 17
        yield name, flags, method, archive[p:p + packed]
        p += packed
# Archive seeds: byte 0 is the case (1 prefix, 2 password, 4 extract).
# 16 delete, 32 add: rewrites of the archive.
for arc, modes in (("PLAIN", (0, 1, 4, 16)), ("GARB", (2, 34)), ("LONG", (0,)), ("SMALL", (0, 5, 48))):
    data = open(arc + ".KLV", "rb").read()
    for m in modes:
        put("archive_walk_fuzzer", "%s-%d" % (arc.lower(), m), bytes([m]) + data)
        # The library's reader takes bits 0 and 1 alike.
        if m < 4:
            put("api_reader_fuzzer", "%s-%d" % (arc.lower(), m), bytes([m]) + data)
# Densed seeds: byte 0 bit 0 is FlagText, bit 1 a key in bytes 1-2.
def block_check(b):
    s = 0
    for x in b:
        s = (s + x) & 0xFFFF
        s = ((s << 1) | (s >> 15)) & 0xFFFF
    return (s + len(b)) & 0xFFFF
key = block_check(bytes([6]) + b"SECRET")
for arc in ("PLAIN", "LONG", "GARB"):
    data = open(arc + ".KLV", "rb").read()
    for name, flags, method, body in entries(data):
        if method != 2: continue
        tag = "%s-%s" % (arc.lower(), name.decode("cp866").replace("\\", "_").lower())
        if flags & 4:
            put("densed_decode_fuzzer", tag, bytes([2 | (flags & 1)]) + struct.pack("<H", key) + body)
        else:
            put("densed_decode_fuzzer", tag, bytes([flags & 1]) + body)
# Pair seeds (byte 0 0x10 or 0x11): the first blocks of two entries.
def first_block(body):
    n = (body[0] | body[1] << 8) & 0x7FFF
    return body[:2 + n]
blocks = {}
for name, flags, method, body in entries(open("PLAIN.KLV", "rb").read()):
    if method == 2 and not flags & 1:
        blocks[name.decode("cp866").lower()] = first_block(body)
if len(blocks) >= 2:
    a, b = sorted(blocks)[:2]
    for m in (0x10, 0x11):
        put("densed_decode_fuzzer", "pair-%d" % (m & 1), bytes([m]) + blocks[a] + blocks[b])
# Round-trip seeds (bit 2): the files themselves.
for name in ("T.TXT", "B.BIN", "S.TXT"):
    put("densed_decode_fuzzer", "roundtrip-" + name.lower(), bytes([4]) + open(name, "rb").read())
# Long round trips (bits 2 and 3): a line of text repeated past two blocks,
# with a CR LF pair across the first block's end.
put("densed_decode_fuzzer", "roundtrip-long-text", bytes([12]) + struct.pack("<H", 30000) + b"A line of text.\r\n")
put("densed_decode_fuzzer", "roundtrip-long-binary", bytes([12]) + struct.pack("<H", 1) + bytes(range(256)))
# Command lines: words split at NUL.
for i, words in enumerate((
        ["a", "ARC", "*.TXT", "/r"], ["e", "/y", "/n", "ARC", "SUB\\*.*"],
        ["t", "/v1440", "VOL"], ["s", "/gPASS", "ARC"], ["d", "ARC", "*.*", "A.TXT"],
        ["u", "/v$FFFF", "-p", "A" * 70 + ".KLV"], ["l", "/c", "ARC.EXE", "\u0444.TXT"])):
    put("command_line_fuzzer", "line-%d" % i, "\0".join(words).encode("utf-8"))
PY
echo "seeds in $out: $(find "$out" -type f | wc -l) files, $(du -sk "$out" | cut -f1) KB"
