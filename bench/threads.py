#!/usr/bin/env python3
"""Kelvo on every core: kelvo a, t and x with KELVO_THREADS=1 and with N
threads (the cores this process may use, or --threads), side by side in one
run, beside pigz -9 with the same N threads (adding), libdeflate-gunzip of
the gzip -9 file (testing) and tar -xzf of the gzip -9 tarball (extracting).

  bench/threads.py                 the corpus of bench.py: its tar (one
                                   entry) and its tree (many entries)
  bench/threads.py --threads 8     N = 8
  bench/threads.py --build build   the programs of an existing release build
                                   (else build-release/ is built, as bench.py
                                   builds it)

The runs alternate round by round (--rounds, 3 by default), so that every
program sees the same moments of a shared machine; each MB/s is the median
of its rounds. The peak resident memory of every kelvo run is printed,
from one more run of each under GNU time after the rounds (the timed runs
have no parent process but this one, which would slow them).
pigz, libdeflate-gunzip and tar are optional: a row without one of them
leaves its columns empty.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (the corpus, the build and the timed runs)


def have(cmd):
    return shutil.which(cmd) is not None


def timed_with_threads(threads, cmd, cwd, **kw):
    os.environ["KELVO_THREADS"] = str(threads)
    try:
        return bench.timed(cmd, cwd=cwd, **kw)
    finally:
        del os.environ["KELVO_THREADS"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--threads", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--build", default=None,
                    help="an existing release build to take the programs from")
    args = ap.parse_args()
    n = args.threads

    subprocess.run([os.path.join(bench.ROOT, "tools", "ensure-deps"), "--bench"], check=False)
    if args.build:
        bench.BUILD = os.path.abspath(args.build)
    else:
        bench.log("building release programs ...")
        bench.build_programs()
    kelvo = bench.find_program("kelvo")
    os.makedirs(bench.OUT, exist_ok=True)
    corpus = bench.build_corpus(False)
    work = os.path.join(bench.OUT, "work-threads")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    tar = os.path.join(work, "CORPUS.TAR")
    subprocess.run(["tar", "cf", tar, "--sort=name", "-C", corpus, "TEXT", "BIN"], check=True)
    # The gzip -9 file of the tar: what libdeflate-gunzip reads and what
    # tar -xzf unpacks into the tree.
    gz = tar + ".gz"
    with open(tar, "rb") as i, open(gz, "wb") as o:
        subprocess.run(["gzip", "-9", "-c"], stdin=i, stdout=o, check=True)
    cases = [bench.Case("corpus tar", tar), bench.Case("corpus tree", corpus)]

    rows = []
    for case in cases:
        bench.log(f"measuring {case.label} ({case.size} bytes) with 1 and {n} threads ...")
        arc_dir, archive, add, src_dir = bench.kelvo_add(kelvo, case, work, "kelvo")
        res = {k: [] for k in ("a1", "aN", "pigz", "t1", "tN", "gunzip", "x1", "xN", "tar")}
        rss = {k: 0 for k in ("a1", "aN", "t1", "tN", "x1", "xN")}
        out = os.path.join(arc_dir, "x")
        tar_out = os.path.join(work, "tar-x")
        # Each kelvo run is timed on its own and its peak memory taken from
        # one more run under GNU time after the rounds: a run under GNU time
        # (or under any parent that waits for it) is slower, for kelvo x on
        # several threads by about a quarter, and the programs beside it are
        # not timed that way.
        def run_add(threads, memory=False):
            if os.path.exists(archive):
                os.remove(archive)
            return timed_with_threads(threads, add, src_dir, memory=memory)

        def run_test(threads, memory=False):
            return timed_with_threads(threads, [kelvo, "t", "BENCH.KLV"], arc_dir, memory=memory)

        def run_extract(threads, memory=False):
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            return timed_with_threads(threads, [kelvo, "x", "/y", os.path.join("..", "BENCH.KLV")],
                                      out, memory=memory)

        runs = {"a": run_add, "t": run_test, "x": run_extract}
        for _ in range(args.rounds):
            for key, threads in (("a1", 1), ("aN", n)):
                t, _ = run_add(threads)
                res[key].append(t)
            if have("pigz"):
                with open(tar, "rb") as i:
                    t, _ = bench.timed(["pigz", "-9", "-p", str(n), "-c"], cwd=work, stdin=i,
                                       memory=False)
                res["pigz"].append(t)
            for key, threads in (("t1", 1), ("tN", n)):
                t, _ = run_test(threads)
                res[key].append(t)
            if have("libdeflate-gunzip"):
                with open(gz, "rb") as i:
                    t, _ = bench.timed(["libdeflate-gunzip", "-c"], cwd=work, stdin=i, memory=False)
                res["gunzip"].append(t)
            if case.is_dir:
                for key, threads in (("x1", 1), ("xN", n)):
                    t, _ = run_extract(threads)
                    res[key].append(t)
                shutil.rmtree(tar_out, ignore_errors=True)
                os.makedirs(tar_out)
                t, _ = bench.timed(["tar", "-xzf", gz], cwd=tar_out, memory=False)
                res["tar"].append(t)
        for key in rss:
            if key[0] == "x" and not case.is_dir:
                continue
            _, rss[key] = runs[key[0]](1 if key[1] == "1" else n, memory=True)
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(tar_out, ignore_errors=True)
        mb = case.size / 1e6
        speed = {k: (mb / statistics.median(v) if v else None) for k, v in res.items()}
        ops = [("a", "a1", "aN", f"pigz -9 -p {n}", "pigz"),
               ("t", "t1", "tN", "libdeflate-gunzip", "gunzip")]
        if case.is_dir:
            ops.append(("x", "x1", "xN", "tar -xzf", "tar"))
        for op, one, many, other_name, other in ops:
            rows.append((case.label, mb, os.path.getsize(archive), f"kelvo {op}", speed[one],
                         speed[many], other_name, speed[other], rss[one], rss[many]))

    def fmt(v, digits=1):
        return "" if v is None else f"{v:.{digits}f}"

    print(f"kelvo with 1 and {n} threads; each MB/s the median of {args.rounds} rounds.")
    print()
    print(f"| input | MB | archive bytes | run | 1 thread MB/s | {n} threads MB/s | {n} / 1 | "
          f"beside | its MB/s | kelvo {n} threads / it | peak RSS MiB, 1 / {n} threads |")
    print("|---|---:|---:|---|---:|---:|---:|---|---:|---:|---:|")
    for label, mb, size, run, one, many, other_name, other, rss1, rssn in rows:
        ratio = f"{many / other:.2f}x" if other else ""
        print(f"| {label} | {mb:.1f} | {size} | {run} | {fmt(one)} | {fmt(many)} | "
              f"{many / one:.2f}x | {other_name} | {fmt(other)} | {ratio} | "
              f"{rss1 / 1024:.1f} / {rssn / 1024:.1f} |", flush=True)


if __name__ == "__main__":
    main()
