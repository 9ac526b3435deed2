#!/usr/bin/env python3
"""Kelvo benchmark: builds the release programs and a corpus of real files,
then measures kelvo beside gzip, zstd, xz, bzip2, zip and libdeflate in one
run and prints one Markdown table.

  bench/bench.py            full corpus (about 45 MB)
  bench/bench.py --quick    small corpus (about 4 MB), fewer runs
  bench/bench.py --deflate  kelvo against libdeflate on tars of the corpus
                            (all of it, the text part, the binary part):
                            kelvo a / libdeflate-gzip -9 and kelvo t /
                            libdeflate-gunzip in alternating rounds
  bench/bench.py --blocks   the corpus tar as one entry, coded in memory by
                            the block-parallel encoder on 1, 2, 4, 8 and 15
                            workers (build-release/bench/bench_parallel), then
                            decoded by the block-parallel decoder on as many
                            (build-release/bench/bench_parallel_decode)

The corpus is copied from files of the machine's own packages (documentation,
manual pages, headers, programs and libraries), in sorted order, so the same
machine always yields the same corpus; corpus/MANIFEST lists every source.
Files get short names (NNNN.TXT, NNNN.BIN) in directories of 100, so that
every name fits the archive's 8.3 world.
"""
import argparse
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "out")
BUILD = os.path.join(ROOT, "build-release")  # --build DIR chooses another

TEXT_SOURCES = ["/usr/share/doc", "/usr/share/man", "/usr/include"]
BINARY_SOURCES = ["/usr/bin", "/usr/lib"]
MAX_FILE = 4 << 20  # keep single files below the archive's practical sizes


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def build_programs():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DKELVO_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2)],
                   check=True, stdout=subprocess.DEVNULL)


def find_program(name):
    for dirpath, _, files in os.walk(BUILD):
        if name in files and os.access(os.path.join(dirpath, name), os.X_OK):
            return os.path.join(dirpath, name)
    sys.exit(f"{name} not found under {BUILD}")


def walk_sorted(top):
    for dirpath, dirnames, files in os.walk(top):
        dirnames.sort()
        for f in sorted(files):
            p = os.path.join(dirpath, f)
            if os.path.islink(p) or not os.path.isfile(p):
                continue
            yield p


def read_text_source(path):
    """Text files as they are; gzip'd manual pages unpacked."""
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_FILE + 1)
        if path.endswith(".gz"):
            data = gzip.decompress(data)
    except (OSError, EOFError, gzip.BadGzipFile):
        return None
    if not data or len(data) > MAX_FILE or b"\0" in data[:4096]:
        return None
    return data


def read_binary_source(path):
    try:
        if os.path.getsize(path) > MAX_FILE or os.path.getsize(path) == 0:
            return None
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if data[:4] != b"\x7fELF":
        return None
    return data


def build_part(target, sources, reader, ext, budget, manifest):
    os.makedirs(target, exist_ok=True)
    total = 0
    count = 0
    # Each source directory gets an equal share, so the part mixes them.
    for n, top in enumerate(sources):
        share = budget * (n + 1) // len(sources)
        for path in walk_sorted(top):
            if total >= share:
                break
            data = reader(path)
            if data is None:
                continue
            d = os.path.join(target, f"{count // 100:02d}")
            os.makedirs(d, exist_ok=True)
            name = os.path.join(d, f"{count % 10000:04d}.{ext}")
            with open(name, "wb") as f:
                f.write(data)
            manifest.write(f"{os.path.relpath(name, os.path.dirname(target))}\t{path}\t{len(data)}\n")
            total += len(data)
            count += 1
    return total, count


def build_corpus(quick):
    corpus = os.path.join(OUT, "corpus-quick" if quick else "corpus")
    stamp = os.path.join(corpus, "MANIFEST")
    if os.path.exists(stamp):
        return corpus
    shutil.rmtree(corpus, ignore_errors=True)
    os.makedirs(corpus)
    text_budget, binary_budget = ((2 << 20), (2 << 20)) if quick else ((22 << 20), (24 << 20))
    with open(stamp + ".tmp", "w") as manifest:
        t, tn = build_part(os.path.join(corpus, "TEXT"), TEXT_SOURCES, read_text_source,
                           "TXT", text_budget, manifest)
        b, bn = build_part(os.path.join(corpus, "BIN"), BINARY_SOURCES, read_binary_source,
                           "BIN", binary_budget, manifest)
    os.rename(stamp + ".tmp", stamp)
    log(f"corpus: text {t} bytes in {tn} files, binary {b} bytes in {bn} files")
    return corpus


def concatenate(corpus, part, name, limit):
    """One large file of exactly limit bytes: the files of a part in order,
    from the start again when the part is smaller than limit."""
    out = os.path.join(OUT, name)
    if os.path.exists(out) and os.path.getsize(out) == limit:
        return out
    paths = list(walk_sorted(os.path.join(corpus, part)))
    with open(out + ".tmp", "wb") as f:
        size = 0
        while size < limit:
            for path in paths:
                with open(path, "rb") as src:
                    data = src.read()
                data = data[: limit - size]
                f.write(data)
                size += len(data)
                if size >= limit:
                    break
    os.rename(out + ".tmp", out)
    return out


TIME = shutil.which("time") or "/usr/bin/time"


def timed(cmd, cwd, stdin=None, stdout=None, memory=True):
    """Wall time and peak resident memory (KiB) of one run.

    The memory comes from GNU time, which forks a small process of its own
    before it starts the program: the resource usage of a child forked from
    this Python process would count the interpreter's pages as well. Without
    memory the program runs on its own, so that the time has no share of
    GNU time's start-up in it (and the memory returned means nothing).

    Every program runs in a session of its own, without a controlling
    terminal: kelvo's console device then falls back to the standard error
    (discarded here) instead of drawing its progress bar on the terminal the
    benchmark was started from, so the figures are the same whether it runs
    from a terminal or not."""
    rss_file = os.path.join(OUT, f"rss-{os.getpid()}.txt")
    use_time = memory and os.access(TIME, os.X_OK)
    wrapped = [TIME, "-f", "%M", "-o", rss_file, *cmd] if use_time else cmd
    start = time.perf_counter()
    with subprocess.Popen(wrapped, cwd=cwd, stdin=stdin, stdout=stdout or subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True) as p:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.perf_counter() - start
    if p.returncode != 0:
        raise RuntimeError(f"{cmd} failed with {p.returncode}")
    rss = usage.ru_maxrss
    if wrapped is not cmd:
        with open(rss_file) as f:
            rss = int(f.read().split()[-1])
    return elapsed, rss


def tree_size(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(p) for p in walk_sorted(path))


class Case:
    """One input (a directory tree or a single file) to compress."""

    def __init__(self, label, path):
        self.label = label
        self.path = path
        self.size = tree_size(path)
        self.is_dir = os.path.isdir(path)


def median_runs(runs, fn):
    times, mems = [], []
    for _ in range(runs):
        t, m = fn()
        times.append(t)
        mems.append(m)
    return statistics.median(times), max(mems)


def kelvo_add(kelvo, case, work, name):
    """A fresh directory work/name for BENCH.KLV, and the kelvo a command
    (with the directory it runs in) that archives the case there."""
    arc_dir = os.path.join(work, name)
    shutil.rmtree(arc_dir, ignore_errors=True)
    os.makedirs(arc_dir)
    archive = os.path.join(arc_dir, "BENCH.KLV")
    src_dir = case.path if case.is_dir else os.path.dirname(case.path)
    # Archive names are given relative to the working directory: a word
    # that begins with "/" is a switch on the kelvo command line.
    rel = os.path.relpath(archive, src_dir)
    command = [kelvo, "a", *(["/r"] if case.is_dir else []), rel,
               "*.*" if case.is_dir else os.path.basename(case.path)]
    return arc_dir, archive, command, src_dir


def bench_kelvo(kelvo, case, runs, work, label="kelvo"):
    arc_dir, archive, command, src_dir = kelvo_add(kelvo, case, work, "kelvo")

    def add():
        if os.path.exists(archive):
            os.remove(archive)
        return timed(command, cwd=src_dir)

    add_t, add_m = median_runs(runs, add)
    size = os.path.getsize(archive)
    test_t, test_m = median_runs(runs, lambda: timed([kelvo, "t", "BENCH.KLV"], cwd=arc_dir))
    out = os.path.join(arc_dir, "x")

    def extract():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        return timed([kelvo, "x", "/y", os.path.join("..", "BENCH.KLV")], cwd=out)

    x_t, x_m = median_runs(runs, extract)
    return [(f"{label} a / t", size, add_t, test_t, max(add_m, test_m)),
            (f"{label} a / x", size, add_t, x_t, max(add_m, x_m))]


def stream_input(case, work):
    """The bytes a stream compressor reads: the file, or a tar of the tree."""
    if not case.is_dir:
        return case.path
    tar = os.path.join(work, case.label.replace(" ", "_") + ".tar")
    if not os.path.exists(tar):
        subprocess.run(["tar", "cf", tar, "--sort=name", "-C", case.path, "."], check=True)
    return tar


def bench_stream(name, comp, decomp, ext, case, runs, work):
    src = stream_input(case, work)
    packed = os.path.join(work, "packed." + ext)

    def c():
        with open(src, "rb") as i, open(packed, "wb") as o:
            return timed(comp, cwd=work, stdin=i, stdout=o)

    def d():
        with open(packed, "rb") as i:
            return timed(decomp, cwd=work, stdin=i)

    ct, cm = median_runs(runs, c)
    dt, dm = median_runs(runs, d)
    return [(name, os.path.getsize(packed), ct, dt, max(cm, dm))]


def bench_zip(case, runs, work):
    zipf = os.path.join(work, "bench.zip")
    src_dir = case.path if case.is_dir else os.path.dirname(case.path)
    what = ["-r", zipf, "."] if case.is_dir else [zipf, os.path.basename(case.path)]

    def c():
        if os.path.exists(zipf):
            os.remove(zipf)
        return timed(["zip", "-q", "-9", *what], cwd=src_dir)

    ct, cm = median_runs(runs, c)
    dt, dm = median_runs(runs, lambda: timed(["unzip", "-qq", "-t", zipf], cwd=work))
    return [("zip -9 / unzip -t", os.path.getsize(zipf), ct, dt, max(cm, dm))]


def paired_ratios(kelvo, case, rounds, work):
    """kelvo against gzip -9 in alternating runs, so that both see the same
    moments of a shared machine: the median over the rounds of gzip's time
    over kelvo's, for packing (kelvo a, gzip -9) and unpacking (kelvo t,
    gzip -dc). Unpacking is quick, so it gets three times the rounds. Both
    programs run without GNU time around them: its start-up, the same for
    both, would otherwise count for more in the quicker one's time."""
    arc_dir, archive, add, src_dir = kelvo_add(kelvo, case, work, "paired")
    src = stream_input(case, work)
    packed = os.path.join(arc_dir, "paired.gz")
    pack, unpack = [], []
    for _ in range(rounds):
        if os.path.exists(archive):
            os.remove(archive)
        k, _ = timed(add, cwd=src_dir, memory=False)
        with open(src, "rb") as i, open(packed, "wb") as o:
            g, _ = timed(["gzip", "-9", "-c"], cwd=work, stdin=i, stdout=o, memory=False)
        pack.append(g / k)
    for _ in range(3 * rounds):
        k, _ = timed([kelvo, "t", "BENCH.KLV"], cwd=arc_dir, memory=False)
        with open(packed, "rb") as i:
            g, _ = timed(["gzip", "-dc"], cwd=work, stdin=i, memory=False)
        unpack.append(g / k)
    return statistics.median(pack), statistics.median(unpack)


def have(cmd):
    return shutil.which(cmd) is not None


def deflate_rounds(kelvo, corpus, rounds, work):
    """kelvo against libdeflate, one thread each, on three tars of the
    corpus: kelvo a of the tar against libdeflate-gzip -9, and kelvo t of
    that archive against libdeflate-gunzip of the .gz, in alternating rounds
    so that both see the same moments of a shared machine. Each figure is
    the median of its rounds; a ratio is the median of the rounds' ratios
    (above 1: kelvo is the quicker). kelvo runs with KELVO_THREADS=1: a
    large entry would otherwise be decoded on several threads."""
    os.environ["KELVO_THREADS"] = "1"
    tars = []
    for label, parts in (("corpus tar", ["TEXT", "BIN"]), ("text tar", ["TEXT"]),
                         ("binary tar", ["BIN"])):
        tar = os.path.join(work, label.split()[0].upper() + ".TAR")
        if not os.path.exists(tar):
            subprocess.run(["tar", "cf", tar, "--sort=name", "-C", corpus, *parts], check=True)
        tars.append((label, tar))
    print("| input | MB | kelvo bytes | libdeflate -9 bytes | kelvo a MB/s | "
          "libdeflate-gzip -9 MB/s | a / gzip -9 | kelvo t MB/s | libdeflate-gunzip MB/s | "
          "t / gunzip |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, tar in tars:
        log(f"measuring {label} ...")
        case = Case(label, tar)
        arc_dir, archive, add, src_dir = kelvo_add(kelvo, case, work, "deflate")
        packed = os.path.join(arc_dir, "deflate.gz")
        ka, ga, pack = [], [], []
        for _ in range(rounds):
            if os.path.exists(archive):
                os.remove(archive)
            k, _ = timed(add, cwd=src_dir, memory=False)
            with open(tar, "rb") as i, open(packed, "wb") as o:
                g, _ = timed(["libdeflate-gzip", "-9", "-c"], cwd=work, stdin=i, stdout=o,
                             memory=False)
            ka.append(k)
            ga.append(g)
            pack.append(g / k)
        kt, gt, unpack = [], [], []
        for _ in range(3 * rounds):
            k, _ = timed([kelvo, "t", "BENCH.KLV"], cwd=arc_dir, memory=False)
            with open(packed, "rb") as i:
                g, _ = timed(["libdeflate-gunzip", "-c"], cwd=work, stdin=i, memory=False)
            kt.append(k)
            gt.append(g)
            unpack.append(g / k)
        mb = case.size / 1e6
        med = statistics.median
        print(f"| {label} | {mb:.1f} | {os.path.getsize(archive)} | {os.path.getsize(packed)} | "
              f"{mb / med(ka):.1f} | {mb / med(ga):.1f} | {med(pack):.2f}x | "
              f"{mb / med(kt):.0f} | {mb / med(gt):.0f} | {med(unpack):.2f}x |", flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true", help="small corpus, one run each")
    ap.add_argument("--runs", type=int, default=None)
    ap.add_argument("--deflate", action="store_true",
                    help="only kelvo against libdeflate on tars of the corpus")
    ap.add_argument("--rounds", type=int, default=7, help="rounds of --deflate")
    ap.add_argument("--blocks", action="store_true",
                    help="only one large entry (the corpus tar) coded on 1 to 15 workers")
    ap.add_argument("--build", default=None,
                    help="build directory of the release programs (default build-release)")
    args = ap.parse_args()
    if args.build:
        global BUILD
        BUILD = os.path.abspath(args.build)
    runs = args.runs or (1 if args.quick else 3)

    # The compressors measured beside kelvo (and the build's own needs).
    subprocess.run([os.path.join(ROOT, "tools", "ensure-deps"), "--bench"], check=False)
    log("building release programs ...")
    build_programs()
    kelvo = find_program("kelvo")
    # The Russian edition has the same engine and commands; its rows show
    # that the figures are the same (on the two trees).
    kelvo_ru = find_program("kelvo-ru")
    os.makedirs(OUT, exist_ok=True)
    corpus = build_corpus(args.quick)
    # A quick run and a full one can run side by side.
    work = os.path.join(OUT, "work-quick" if args.quick else "work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if args.deflate:
        if not have("libdeflate-gzip") or not have("libdeflate-gunzip"):
            sys.exit("libdeflate-gzip and libdeflate-gunzip are needed (Debian package libdeflate-tools)")
        deflate_rounds(kelvo, corpus, args.rounds, work)
        return
    if args.blocks:
        tar = os.path.join(work, "CORPUS.TAR")
        subprocess.run(["tar", "cf", tar, "--sort=name", "-C", corpus, "TEXT", "BIN"], check=True)
        subprocess.run([os.path.join(BUILD, "bench", "bench_parallel"), tar, "3"], check=True)
        subprocess.run([os.path.join(BUILD, "bench", "bench_parallel_decode"), tar, "5"], check=True)
        return

    cases = [Case("text tree", os.path.join(corpus, "TEXT")),
             Case("binary tree", os.path.join(corpus, "BIN"))]
    if not args.quick:
        for mb in (1, 10, 50):
            name = f"TEXT{mb:02d}M.DAT"
            cases.append(Case(f"text file {mb} MB",
                              concatenate(corpus, "TEXT", name, mb << 20)))
        cases.append(Case("binary file 10 MB",
                          concatenate(corpus, "BIN", "BIN10M.DAT", 10 << 20)))

    tools = [("gzip -6", ["gzip", "-6", "-c"], ["gzip", "-dc"], "gz"),
             ("gzip -9", ["gzip", "-9", "-c"], ["gzip", "-dc"], "gz"),
             ("zstd -3", ["zstd", "-q", "-3", "-c", "--single-thread"], ["zstd", "-q", "-dc"], "zst"),
             ("zstd -19", ["zstd", "-q", "-19", "-c", "--single-thread"], ["zstd", "-q", "-dc"], "zst"),
             ("xz -6", ["xz", "-6", "-c", "-T1"], ["xz", "-dc"], "xz"),
             ("bzip2 -9", ["bzip2", "-9", "-c"], ["bzip2", "-dc"], "bz2")]
    if have("libdeflate-gzip"):
        tools += [("libdeflate -6", ["libdeflate-gzip", "-6", "-c"], ["libdeflate-gzip", "-dc"], "gz"),
                  ("libdeflate -12", ["libdeflate-gzip", "-12", "-c"], ["libdeflate-gzip", "-dc"], "gz")]
    else:
        log("libdeflate-gzip not installed (Debian package libdeflate-tools): its rows are left out")

    print("| input | tool | packed bytes | ratio | pack MB/s | unpack MB/s | peak RSS MiB |")
    print("|---|---|---:|---:|---:|---:|---:|")
    ratios = []
    for case in cases:
        log(f"measuring {case.label} ({case.size} bytes) ...")
        rows = bench_kelvo(kelvo, case, runs, work)
        if case.is_dir:
            rows += bench_kelvo(kelvo_ru, case, runs, work, "kelvo-ru")
        for name, comp, decomp, ext in tools:
            if have(comp[0]):
                rows += bench_stream(name, comp, decomp, ext, case, runs, work)
        if have("zip") and have("unzip"):
            rows += bench_zip(case, runs, work)
        mb = case.size / 1e6
        by_name = {}
        for name, size, ct, dt, mem in rows:
            by_name[name] = (size, ct, dt, mem)
            print(f"| {case.label} | {name} | {size} | {size / case.size:.3f} | "
                  f"{mb / ct:.1f} | {mb / dt:.1f} | {mem / 1024:.1f} |")
        if "gzip -9" in by_name:
            k = by_name["kelvo a / t"]
            g = by_name["gzip -9"]
            comp_r, dec_r = paired_ratios(kelvo, case, max(runs, 5), work)
            ratios.append((case.label, k[0] / g[0], comp_r, dec_r, k[3] / 1024))
    print()
    print("Ratios from alternating runs of kelvo and gzip (median of the rounds' ratios):")
    print()
    print("| input | kelvo/gzip -9 size | kelvo a speed / gzip -9 | kelvo t speed / gzip -dc | kelvo peak RSS MiB |")
    print("|---|---:|---:|---:|---:|")
    for label, size_r, comp_r, dec_r, mem in ratios:
        print(f"| {label} | {size_r:.3f} | {comp_r:.2f}x | {dec_r:.2f}x | {mem:.1f} |")


if __name__ == "__main__":
    main()
