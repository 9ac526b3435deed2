#!/usr/bin/env python3
"""Kelvo extraction benchmark: how extraction scales with the number of files
in one directory, and kelvo x beside tar -xzf on the benchmark's corpus.

  bench/extract.py            20 000 against 4 000 files; the full corpus
  bench/extract.py --quick    fewer rounds, the small corpus

Two measurements, each in alternating rounds so that both sides see the same
moments of a shared machine (the median of the rounds is reported):

1. One directory: kelvo x of an archive of 4 000 small files, and of one of
   20 000, each into an empty directory. The cost per file must not grow with
   the directory: 20 000 files may take at most 5.5 times as long as 4 000
   (5 is linear).
2. The corpus of bench/bench.py (its text and binary trees, made the same
   way): kelvo x of an archive of it against tar -xzf of a gzip -9 tarball
   of the same tree; kelvo must be at least 1.5 times as fast.

An archive is built with as many kelvo a runs as its selection needs: one
run selects at most a few thousand files ("List Files overflow."), so the
files are taken a name pattern at a time.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (the release build, the corpus and timed runs)

SCALING_LIMIT = 5.5
TAR_FACTOR = 1.5
FILES_PER_PATTERN = 2000  # files whose names share the first letter


def first_chars(top, prefix):
    """The characters that follow `prefix` in the (upper-cased) names of the
    files under top."""
    chars = set()
    for _, _, files in os.walk(top):
        for f in files:
            name = f.upper()
            if name.startswith(prefix) and len(name) > len(prefix) and name[len(prefix)] != ".":
                chars.add(name[len(prefix)])
    return sorted(chars)


def kelvo_add_runs(kelvo, cwd, archive, prefixes, suffix, recursive):
    """Adds the files of cwd (and its subdirectories with recursive) to the
    archive with one kelvo a run per name prefix (pattern prefix + suffix);
    a prefix whose selection overflows is split by the next character."""
    rel = os.path.relpath(archive, cwd)
    queue = list(prefixes)
    while queue:
        prefix = queue.pop(0)
        command = [kelvo, "a", *(["/r"] if recursive else []), rel, prefix + suffix]
        r = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                           start_new_session=True)
        if b"List Files overflow." in r.stdout:
            longer = [prefix + c for c in first_chars(cwd, prefix)]
            if not longer:
                sys.exit(f"{prefix + suffix} overflows the selection")
            queue[:0] = longer
            continue
        if r.returncode != 0 or b"Added " not in r.stdout:
            sys.exit(f"{command} failed:\n{r.stdout.decode(errors='replace')}")


def build_flat_archive(kelvo, work, count):
    """An archive of one directory of `count` small files, each different,
    named A0000.TXT, A0001.TXT, ... with a new first letter every 2 000
    files. Made once; a later benchmark run uses it again."""
    top = os.path.join(work, f"flat{count}")
    archive = os.path.join(top, "FLAT.KLV")
    done = os.path.join(top, "DONE")
    if os.path.exists(done):
        return archive
    shutil.rmtree(top, ignore_errors=True)
    src = os.path.join(top, "src")
    os.makedirs(src)
    letters = []
    for i in range(count):
        letter = chr(ord("A") + i // FILES_PER_PATTERN)
        if letter not in letters:
            letters.append(letter)
        with open(os.path.join(src, f"{letter}{i % FILES_PER_PATTERN:04d}.TXT"), "w") as f:
            f.write(f"file {i} of {count}\n" + f"line of text {i * 7919 % 1000}\n" * (i % 9 + 2))
    kelvo_add_runs(kelvo, src, archive, letters, "*.TXT", False)
    shutil.rmtree(src)
    open(done, "w").close()
    return archive


def build_corpus_archive(kelvo, corpus, work):
    """An archive of the corpus tree and a gzip -9 tarball of the same tree."""
    archive = os.path.join(work, "CORPUS.KLV")
    if os.path.exists(archive):
        os.remove(archive)
    kelvo_add_runs(kelvo, corpus, archive, [""], "*.*", True)
    tarball = os.path.join(work, "corpus.tar.gz")
    with open(tarball, "wb") as out:
        tar = subprocess.Popen(["tar", "-cf", "-", "--sort=name", "-C", corpus, "."],
                               stdout=subprocess.PIPE)
        subprocess.run(["gzip", "-9", "-n"], stdin=tar.stdout, stdout=out, check=True)
        tar.stdout.close()
        if tar.wait() != 0:
            sys.exit("tar failed")
    return archive, tarball


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def kelvo_x(kelvo, archive, out, switches=()):
    """One timed kelvo x into the empty directory out. Without /y the
    archive's entries must have no directory part (a missing directory is a
    question); each entry is then looked up on disk before it is restored."""
    fresh_dir(out)
    t, _ = bench.timed([kelvo, "x", *switches, os.path.relpath(archive, out)], cwd=out,
                       stdin=subprocess.DEVNULL, memory=False)
    return t


def count_files(top):
    return sum(len(files) for _, _, files in os.walk(top))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true", help="small corpus, fewer rounds")
    ap.add_argument("--rounds", type=int, default=None)
    ap.add_argument("--build", default=None,
                    help="build directory of the release programs (default build-release)")
    args = ap.parse_args()
    if args.build:
        bench.BUILD = os.path.abspath(args.build)
    rounds = args.rounds or (3 if args.quick else 7)

    bench.log("building release programs ...")
    bench.build_programs()
    kelvo = bench.find_program("kelvo")
    os.makedirs(bench.OUT, exist_ok=True)
    work = os.path.join(bench.OUT, "extract-work")
    os.makedirs(work, exist_ok=True)

    small, large = 4000, 20000
    bench.log(f"archives of {small} and {large} files in one directory ...")
    archives = {n: build_flat_archive(kelvo, work, n) for n in (small, large)}
    times = {small: [], large: []}
    for _ in range(rounds):
        for n in (small, large):
            out = os.path.join(work, f"out{n}")
            times[n].append(kelvo_x(kelvo, archives[n], out))
            if count_files(out) != n:
                sys.exit(f"kelvo x restored {count_files(out)} of {n} files")
            bench.log(f"  {n} files: {times[n][-1]:.3f} s")
    t_small, t_large = statistics.median(times[small]), statistics.median(times[large])

    corpus = bench.build_corpus(args.quick)
    files = count_files(corpus)
    bench.log(f"archive and tarball of the corpus ({files} files) ...")
    archive, tarball = build_corpus_archive(kelvo, corpus, work)
    kelvo_t, tar_t, ratios = [], [], []
    for _ in range(rounds):
        k = kelvo_x(kelvo, archive, os.path.join(work, "corpus-x"), ["/y"])
        out = fresh_dir(os.path.join(work, "corpus-tar"))
        g, _ = bench.timed(["tar", "-xzf", tarball], cwd=out, stdin=subprocess.DEVNULL,
                           memory=False)
        kelvo_t.append(k)
        tar_t.append(g)
        ratios.append(g / k)
        bench.log(f"  kelvo x /y {k:.3f} s, tar -xzf {g:.3f} s")
    if count_files(os.path.join(work, "corpus-x")) != files:
        sys.exit("kelvo x did not restore every file of the corpus")
    diff = subprocess.run(["diff", "-r", corpus, os.path.join(work, "corpus-x")],
                          capture_output=True)
    if diff.returncode != 0:
        sys.exit("the corpus extracted by kelvo differs from the corpus")

    print("| measurement | files | kelvo x s | other | ratio | limit |")
    print("|---|---:|---:|---|---:|---|")
    print(f"| one directory, {small} files | {small} | {t_small:.3f} | | | |")
    print(f"| one directory, {large} files | {large} | {t_large:.3f} | | "
          f"{t_large / t_small:.2f} | at most {SCALING_LIMIT} (linear 5) |")
    print(f"| corpus tree | {files} | {statistics.median(kelvo_t):.3f} | "
          f"tar -xzf {statistics.median(tar_t):.3f} s | {statistics.median(ratios):.2f}x | "
          f"at least {TAR_FACTOR}x |")
    ok = t_large / t_small <= SCALING_LIMIT and statistics.median(ratios) >= TAR_FACTOR
    print()
    print("both figures met" if ok else "NOT MET")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
