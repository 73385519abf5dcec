#!/usr/bin/python3
"""Times the PDF reader against its peers over a corpus of PDFs.

Run with Debian's interpreter (the peers are Debian packages):

    /usr/bin/python3 bench/peers.py [--corpus /work/corpus] [--module-dir build-rel/python]
                                    [--rounds 3] [--peers scrivex,pdftotext,pymupdf,pdfminer]
    /usr/bin/python3 bench/peers.py --text-only --module-dir build/python
                                    [--match REGEX] [--save NEW.json] [--compare OLD.json] [--diff]
    /usr/bin/python3 bench/peers.py --entries [--rounds 1] [--module-dir build-rel/python]

--entries times each entry a user calls from Python beside its peer, all on one
core in the same run: scrivex.load (a dict) against PyMuPDF's get_text("dict"),
Markdown and plain text of a path against get_text() and pdftotext, the command
line over the whole corpus to a folder (--to text, --jobs 1 and 2) against a
shell loop of pdftotext and a PyMuPDF script writing text files, and the peak
memory of one call of each on the largest files.

--text-only skips the timings and measures text alone (bench/fidelity.py): word
recall, precision and F1 of scrivex and PyMuPDF against pdftotext, the order of
words, scrivex's paragraphs broken mid-sentence; the worst files with their
producer; --save writes the per-file figures and --compare lists the files
whose F1 or order dropped since a saved run; words are compared folded (ligatures,
quotes, control characters; --raw compares them as spelt). --match keeps the files whose path
under the corpus matches.

Every peer extracts every PDF of the corpus (bench/corpus.sh builds one):

  scrivex    _scrivex.load_path_json(path); the JSON text returned to Python is
             part of the measured work
  pdftotext  poppler-utils, one process per file, text to stdout
  pymupdf    python3-fitz, get_text() over all pages
  pdfminer   python3-pdfminer, extract_text() with a per-file time limit

Each peer runs in its own worker process, once pinned to one core (taskset -c 0)
and once on all cores. On one core files run one after another; on all cores
the peers run one worker per core over the files, while scrivex runs the files
one after another with its own threads (so that number is its in-file
parallelism). Per-file times are the best of --rounds rounds; corpus totals sum
them. Peak memory is the peak resident size of a fresh process that extracts
one file, as GNU time (/usr/bin/time) reads it, reported for the file where it
is highest relative to size. The text figures of --text-only close the report,
so that speed is not bought with text.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import fidelity

PEERS = ("scrivex", "pdftotext", "pymupdf", "pdfminer")
# The entries of the scrivex package and PyMuPDF's dict, timed by --entries.
ENTRY_PEERS = ("scrivex-load", "scrivex-markdown", "scrivex-text", "pymupdf-dict")
PACKAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python")
PACKAGES = {"pdftotext": "poppler-utils", "pymupdf": "python3-fitz", "pdfminer": "python3-pdfminer"}
MB = 1024 * 1024


# ---------------------------------------------------------------------------
# Workers: one process per peer and core setting, files from a list.


class TimeLimit(Exception):
    pass


# CPU seconds of finished child processes (pdftotext), added by the extractor.
CHILD_CPU = [0.0]


def _alarm(signum, frame):
    raise TimeLimit()


def package_entry(peer, module_dir):
    """The scrivex package's entry a peer name stands for, with its module from module_dir."""
    sys.path[:0] = [module_dir, PACKAGE_DIR]
    import scrivex

    if peer == "scrivex-load":
        return scrivex.load
    if peer == "scrivex-markdown":
        return lambda path: scrivex.render(path, to="markdown")
    return scrivex.text


def extractor(peer, module_dir):
    """A function path -> text (or None when the text is not wanted), or raises ImportError."""
    if peer.startswith("scrivex-"):
        return package_entry(peer, module_dir)
    if peer == "pymupdf-dict":
        import fitz

        def pymupdf_dict(path):
            with fitz.open(path) as document:
                return [page.get_text("dict") for page in document]

        return pymupdf_dict
    if peer == "scrivex":
        sys.path.insert(0, module_dir)
        import _scrivex

        return _scrivex.load_path_json
    if peer == "pymupdf":
        import fitz

        def pymupdf(path):
            with fitz.open(path) as document:
                return "".join(page.get_text() for page in document)

        return pymupdf
    if peer == "pdfminer":
        from pdfminer.high_level import extract_text

        return extract_text
    if peer == "pdftotext":
        if shutil.which("pdftotext") is None:
            raise ImportError("pdftotext not found")

        def pdftotext(path):
            process = subprocess.Popen(["pdftotext", "-q", path, "-"], stdout=subprocess.PIPE)
            output = process.stdout.read()
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
            CHILD_CPU[0] += usage.ru_utime + usage.ru_stime
            if process.returncode != 0:
                raise RuntimeError(f"pdftotext exit status {process.returncode}")
            return output

        return pdftotext
    raise ValueError(peer)


def worker(args):
    """Times args.peer over the listed files; prints one JSON object."""
    with open(args.files) as listing:
        files = [line.rstrip("\n") for line in listing if line.strip()]
    try:
        extract = extractor(args.peer, args.module_dir)
    except ImportError as error:
        print(json.dumps({"missing": str(error)}))
        return
    # The limit counts the worker's CPU time, so a busy machine does not trip it.
    signal.signal(signal.SIGPROF, _alarm)
    best = {}
    best_cpu = {}
    failures = {}
    for _ in range(args.rounds):
        for path in files:
            if path in failures:
                continue
            start = time.perf_counter()
            start_cpu = time.process_time() + CHILD_CPU[0]
            try:
                if args.time_limit:
                    signal.setitimer(signal.ITIMER_PROF, args.time_limit)
                extract(path)
            except TimeLimit:
                failures[path] = f"time limit of {args.time_limit:g} CPU s"
            except Exception as error:  # a peer's failure on one file is data, not a crash
                failures[path] = f"{type(error).__name__}: {str(error)[:120]}"
            finally:
                signal.setitimer(signal.ITIMER_PROF, 0)
            elapsed = time.perf_counter() - start
            cpu = time.process_time() + CHILD_CPU[0] - start_cpu
            best[path] = min(best.get(path, elapsed), elapsed)
            best_cpu[path] = min(best_cpu.get(path, cpu), cpu)
    print(json.dumps({"best": best, "best_cpu": best_cpu, "failures": failures}))


# ---------------------------------------------------------------------------
# The driver.


def corpus_files(corpus):
    found = []
    for root, dirs, names in os.walk(corpus):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        found.extend(os.path.join(root, name) for name in sorted(names) if name.lower().endswith(".pdf"))
    return found


def page_count(path):
    try:
        import fitz

        with fitz.open(path) as document:
            return document.page_count
    except Exception:
        pass
    try:
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=False).stdout
        for line in info.splitlines():
            if line.startswith("Pages:"):
                return int(line.split()[1])
    except Exception:
        pass
    return 0


def run_worker(peer, files, cpus, opts, extra=()):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
        listing.write("\n".join(files) + "\n")
    command = ["taskset", "-c", cpus, sys.executable, os.path.abspath(__file__), "--worker", peer,
               "--files", listing.name, "--rounds", str(rounds_of(peer, opts)), "--module-dir", opts.module_dir]
    command += list(extra)
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    os.unlink(listing.name)
    if done.returncode != 0 or not done.stdout.strip():
        return {"missing": f"worker failed: {done.stderr.strip()[-300:]}"}
    return json.loads(done.stdout.strip().splitlines()[-1])


def rounds_of(peer, opts):
    """pdfminer is slow enough that one round is both enough and all there is time for."""
    return min(opts.rounds, opts.pdfminer_rounds) if peer == "pdfminer" else opts.rounds


def time_limit_args(peer, opts):
    return ["--time-limit", str(opts.time_limit)] if peer == "pdfminer" else []


def single_core(peer, files, opts):
    return run_worker(peer, files, "0", opts, time_limit_args(peer, opts))


def all_cores(peer, files, opts, cores):
    """Wall time over the corpus with every core busy, best of the rounds."""
    if peer == "scrivex":
        start = time.perf_counter()
        result = run_worker(peer, files, f"0-{cores - 1}", opts)
        result["wall"] = sum(result.get("best", {}).values())
        result["elapsed"] = time.perf_counter() - start
        return result
    # One worker per core, files dealt out by size so the halves weigh alike.
    by_size = sorted(files, key=os.path.getsize, reverse=True)
    shares = [by_size[i::cores] for i in range(cores)]
    walls = []
    merged = {"best": {}, "failures": {}}
    for _ in range(rounds_of(peer, opts)):
        start = time.perf_counter()
        with tempfile.TemporaryDirectory() as folder:
            processes = []
            for index, share in enumerate(shares):
                listing = os.path.join(folder, f"{index}.txt")
                with open(listing, "w") as out:
                    out.write("\n".join(share) + "\n")
                command = ["taskset", "-c", str(index), sys.executable, os.path.abspath(__file__), "--worker",
                           peer, "--files", listing, "--rounds", "1", "--module-dir", opts.module_dir]
                command += time_limit_args(peer, opts)
                processes.append(subprocess.Popen(command, stdout=subprocess.PIPE, text=True))
            outputs = [process.communicate()[0] for process in processes]
        walls.append(time.perf_counter() - start)
        for output in outputs:
            try:
                part = json.loads(output.strip().splitlines()[-1])
            except (ValueError, IndexError):
                continue
            if "missing" in part:
                return part
            merged["failures"].update(part["failures"])
            for path, seconds in part["best"].items():
                merged["best"][path] = min(merged["best"].get(path, seconds), seconds)
    merged["wall"] = min(walls)
    return merged


PACKAGE_SNIPPET = "import sys; sys.path[:0] = [{module_dir!r}, {package_dir!r}]; import scrivex; "
MEMORY_SNIPPET = {
    "scrivex": "import sys; sys.path.insert(0, {module_dir!r}); import _scrivex; _scrivex.load_path_json({path!r})",
    "scrivex-load": PACKAGE_SNIPPET + "scrivex.load({path!r})",
    "scrivex-markdown": PACKAGE_SNIPPET + "scrivex.render({path!r}, to='markdown')",
    "scrivex-text": PACKAGE_SNIPPET + "scrivex.text({path!r})",
    "pymupdf": "import fitz; d = fitz.open({path!r}); ''.join(p.get_text() for p in d)",
    "pymupdf-dict": "import fitz; d = fitz.open({path!r}); [p.get_text('dict') for p in d]",
}


def peak_memory(peer, path, opts):
    """Peak resident bytes of a fresh process extracting one file, or None."""
    if peer == "pdftotext":
        command = ["pdftotext", "-q", path, "/dev/null"]
    elif peer in MEMORY_SNIPPET:
        snippet = MEMORY_SNIPPET[peer].format(module_dir=opts.module_dir, package_dir=PACKAGE_DIR, path=path)
        command = [sys.executable, "-c", snippet]
    else:
        return None
    # A child's peak resident size starts at its parent's size at the fork, and this driver is
    # tens of MB: GNU time, itself small, starts the process and reads its peak instead.
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as report:
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        kilobytes = report.read().strip().splitlines()
    if done.returncode != 0 and not kilobytes:
        return None
    return int(kilobytes[-1]) * 1024


def fmt_rate(value):
    return f"{value:10.1f}" if value is not None else f"{'-':>10}"


def report(files, pages, sizes, single, multi, memory, opts, cores):
    total_pages = sum(pages.values())
    total_mb = sum(sizes.values()) / MB
    print(f"corpus: {len(files)} PDFs, {total_pages} pages, {total_mb:.1f} MB; best of {opts.rounds} rounds")
    print()
    header = (f"{'peer':10} {'pages/s 1c':>10} {'MB/s 1c':>10} {'wall 1c':>10} {'pages/s Nc':>10} "
              f"{'MB/s Nc':>10} {'Nc/1c':>6} {'x scrivex':>9} {'peak MB':>8} {'fails':>5}")
    print(header)
    print("-" * len(header))
    rates = {}
    for peer in opts.peers:
        result = single[peer]
        if "missing" in result:
            package = PACKAGES.get(peer, "")
            print(f"{peer:10} MISSING: {result['missing']} (install {package})")
            continue
        seconds = sum(result["best_cpu"].values())
        wall_seconds = sum(result["best"].values())
        rate = total_pages / seconds if seconds else None
        mb_rate = total_mb / seconds if seconds else None
        wall_rate = total_pages / wall_seconds if wall_seconds else None
        wall = multi.get(peer, {}).get("wall")
        multi_rate = total_pages / wall if wall else None
        multi_mb = total_mb / wall if wall else None
        rates[peer] = rate
        scale = f"{multi_rate / wall_rate:6.2f}" if multi_rate and wall_rate else f"{'-':>6}"
        peak = memory.get(peer)
        peak_text = f"{peak / MB:8.1f}" if peak else f"{'-':>8}"
        ratio = ""
        if peer != "scrivex" and rates.get("scrivex") and rate:
            ratio = f"{rates['scrivex'] / rate:9.2f}"
        print(f"{peer:10} {fmt_rate(rate)} {fmt_rate(mb_rate)} {fmt_rate(wall_rate)} {fmt_rate(multi_rate)} "
              f"{fmt_rate(multi_mb)} "
              f"{scale} {ratio:>9} {peak_text} {len(result['failures']):5}")
    print()
    print("'1c' rates use CPU seconds (process time; pdftotext's child time), robust when the machine is")
    print("shared; 'wall 1c' is the same run by the clock. 'x scrivex' is scrivex's 1c rate over the peer's.")
    print(f"'Nc' is {cores} cores by the clock; 'Nc/1c' compares the two wall rates;")
    print("'peak MB' is the highest peak resident size of one file's process.")
    for peer in opts.peers:
        failures = single[peer].get("failures", {})
        for path, why in sorted(failures.items()):
            print(f"  failure {peer}: {os.path.relpath(path, opts.corpus)}: {why}")
    return rates


def per_file_checks(files, pages, sizes, single, multi, memory_files, opts):
    ours = single.get("scrivex", {}).get("best_cpu", {})
    theirs = single.get("pdftotext", {}).get("best_cpu", {})
    slower = [(ours[p] / theirs[p], p) for p in files if p in ours and p in theirs and ours[p] > theirs[p]]
    print()
    if theirs and ours:
        print(f"files where scrivex takes more CPU time than pdftotext: {len(slower)}")
        for ratio, path in sorted(slower, reverse=True)[:10]:
            print(f"  {ratio:5.2f}x  {os.path.relpath(path, opts.corpus)} "
                  f"({pages[path]} pages, {sizes[path] / MB:.2f} MB, {ours[path] * 1000:.1f} ms vs "
                  f"{theirs[path] * 1000:.1f} ms CPU)")
    ours_wall = single.get("scrivex", {}).get("best", {})
    multi_ours = multi.get("scrivex", {}).get("best", {})
    multipage = [p for p in files if pages[p] >= opts.multipage and p in ours_wall and p in multi_ours]
    if multipage:
        one = sum(ours_wall[p] for p in multipage)
        many = sum(multi_ours[p] for p in multipage)
        n_pages = sum(pages[p] for p in multipage)
        print(f"scrivex on files of {opts.multipage}+ pages ({len(multipage)} files, {n_pages} pages), by the "
              f"clock: {n_pages / one:.1f} pages/s on 1 core, {n_pages / many:.1f} on all, x{one / many:.2f}")
    if memory_files:
        print("scrivex peak memory against 3 x file size + 50 MB:")
        over = 0
        worst = None
        for path, peak in memory_files.items():
            limit = 3 * sizes[path] + 50 * MB
            if peak > limit:
                over += 1
            share = peak / limit
            if worst is None or share > worst[0]:
                worst = (share, path, peak, limit)
        print(f"  {over} of {len(memory_files)} files over the limit; highest: "
              f"{os.path.relpath(worst[1], opts.corpus)} {worst[2] / MB:.1f} MB of {worst[3] / MB:.1f} MB allowed")



# ---------------------------------------------------------------------------
# --entries: every entry a user calls, beside its peer, on one core.

# (what is timed, scrivex's peer name, the peers it is set against)
ENTRY_ROWS = [
    ("_scrivex.load_path_json (str)", "scrivex", ("pymupdf",)),
    ("scrivex.load (dict)", "scrivex-load", ("pymupdf-dict",)),
    ("scrivex.render(path, to='markdown')", "scrivex-markdown", ("pymupdf", "pdftotext")),
    ("scrivex.text(path)", "scrivex-text", ("pymupdf", "pdftotext")),
]
ENTRY_LABELS = {"pymupdf": "PyMuPDF get_text()", "pymupdf-dict": 'PyMuPDF get_text("dict")',
                "pdftotext": "pdftotext"}

PYMUPDF_BATCH = """
import os, sys, fitz
out = sys.argv[1]
for path in sys.argv[2:]:
    with fitz.open(path) as document:
        text = "".join(page.get_text() for page in document)
    name = os.path.splitext(os.path.basename(path))[0] + ".txt"
    with open(os.path.join(out, name), "w", encoding="utf-8") as stream:
        stream.write(text)
"""


def batch_commands(files, folder, module_dir):
    """The batch rows: a name and the command that writes every file's text into folder."""
    listing = " ".join(f"'{path}'" for path in files)
    cli = ["taskset", "-c", "0", sys.executable, "-m", "scrivex", "--to", "text", "-o", folder]
    return [
        ("scrivex --to text --jobs 1", cli + ["--jobs", "1"] + files),
        ("scrivex --to text --jobs 2", cli + ["--jobs", "2"] + files),
        ("shell loop of pdftotext", ["taskset", "-c", "0", "sh", "-c",
                                     f"for f in {listing}; do pdftotext -q \"$f\" \"{folder}/$(basename \"$f\" .pdf).txt\"; done"]),
        ("PyMuPDF script writing text files", ["taskset", "-c", "0", sys.executable, "-c", PYMUPDF_BATCH, folder] + files),
    ]


def time_batch(command, module_dir):
    """CPU seconds (user + system of the whole process tree) and wall seconds of one batch."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_dir, PACKAGE_DIR]))
    before = os.times()
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          check=False)
    wall = time.perf_counter() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return cpu, wall, done.returncode


def entries(files, opts):
    """Times every entry and its peers over the corpus on one core, then the batches, then memory."""
    names = sorted({name for _, ours, theirs in ENTRY_ROWS for name in (ours, *theirs)})
    cpu = {}
    for name in names:
        print(f"timing {name} on one core ...", file=sys.stderr, flush=True)
        result = run_worker(name, files, "0", opts)
        cpu[name] = None if "missing" in result else sum(result["best_cpu"].values())
    pages = sum(page_count(path) for path in files)
    megabytes = sum(os.path.getsize(path) for path in files) / MB
    print(f"corpus: {len(files)} PDFs, {pages} pages, {megabytes:.1f} MB; one core, CPU seconds, "
          f"best of {opts.rounds} rounds per file")
    print()
    print("| call | scrivex CPU s | peer | peer CPU s | scrivex is |")
    print("|---|---|---|---|---|")
    for label, ours, theirs in ENTRY_ROWS:
        for peer in theirs:
            if cpu[ours] is None or cpu[peer] is None:
                print(f"| {label} | {cpu[ours]} | {ENTRY_LABELS[peer]} | {cpu[peer]} | - |")
                continue
            print(f"| {label} | {cpu[ours]:.2f} | {ENTRY_LABELS[peer]} | {cpu[peer]:.2f} | "
                  f"{cpu[peer] / cpu[ours]:.2f} x faster |")
    print()
    print(f"| batch of all {len(files)} PDFs to a folder, pinned to one core | CPU s | wall s |")
    print("|---|---|---|")
    for label, command in batch_commands(files, "{folder}", opts.module_dir):
        with tempfile.TemporaryDirectory() as folder:
            print(f"timing {label} ...", file=sys.stderr, flush=True)
            command = [part.replace("{folder}", folder) for part in command]
            seconds, wall, status = time_batch(command, opts.module_dir)
        failed = "" if status == 0 else f" (exit status {status})"
        print(f"| {label}{failed} | {seconds:.2f} | {wall:.2f} |")
    print()
    largest = sorted(files, key=os.path.getsize)[-opts.memory_files:]
    print(f"peak resident MB of one call, highest over the {len(largest)} largest files, and how many of "
          "them exceed 3 x file size + 50 MB:")
    for name in ("scrivex", *[ours for _, ours, _ in ENTRY_ROWS[1:]], "pymupdf", "pymupdf-dict", "pdftotext"):
        print(f"measuring peak memory of {name} ...", file=sys.stderr, flush=True)
        peaks = {path: peak_memory(name, path, opts) for path in largest}
        known = {path: peak for path, peak in peaks.items() if peak}
        if not known:
            continue
        over = sum(1 for path, peak in known.items() if peak > 3 * os.path.getsize(path) + 50 * MB)
        print(f"  {name:18} {max(known.values()) / MB:8.1f} MB   over: {over}")


def driver(opts):
    files = corpus_files(opts.corpus)
    if opts.match:
        files = [path for path in files if re.search(opts.match, os.path.relpath(path, opts.corpus))]
    if not files:
        sys.exit(f"no PDFs under {opts.corpus}; run bench/corpus.sh first")
    if opts.text_only:
        fidelity.run(files, opts)
        return
    if opts.entries:
        entries(files, opts)
        return
    cores = len(os.sched_getaffinity(0))
    sizes = {path: os.path.getsize(path) for path in files}
    pages = {path: page_count(path) for path in files}
    single, multi, memory = {}, {}, {}
    for peer in opts.peers:
        print(f"timing {peer} on one core ...", file=sys.stderr, flush=True)
        single[peer] = single_core(peer, files, opts)
        if "missing" in single[peer]:
            continue
        if cores > 1 and not opts.single_only and peer not in opts.single_only_peers:
            print(f"timing {peer} on {cores} cores ...", file=sys.stderr, flush=True)
            multi[peer] = all_cores(peer, files, opts, cores)
    memory_files = {}
    if not opts.skip_memory:
        for peer in ("scrivex", "pymupdf", "pdftotext"):
            if peer not in opts.peers or "missing" in single.get(peer, {"missing": 1}):
                continue
            print(f"measuring peak memory of {peer} ...", file=sys.stderr, flush=True)
            # Every file for scrivex; the largest files for the peers, where their peaks are.
            sample = files if peer == "scrivex" else sorted(files, key=os.path.getsize)[-opts.memory_files:]
            peaks = {path: peak_memory(peer, path, opts) for path in sample}
            memory[peer] = max(peaks.values())
            if peer == "scrivex":
                memory_files = peaks
    report(files, pages, sizes, single, multi, memory, opts, cores)
    per_file_checks(files, pages, sizes, single, multi, memory_files, opts)
    text, text_files = {}, {}
    if "scrivex" in opts.peers and shutil.which("pdftotext") and not opts.skip_text:
        print()
        text_files, _ = fidelity.measure(files, opts)
        text = {"scrivex": fidelity.totals(text_files), "pymupdf": fidelity.totals(text_files, "pymupdf_")}
        fidelity.print_figures(text)
    if opts.save:
        with open(opts.save, "w") as out:
            json.dump({"single": single, "multi": multi, "memory": memory, "memory_files": memory_files,
                       "pages": pages, "sizes": sizes, "text": text, "text_files": text_files}, out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default="/work/corpus")
    parser.add_argument("--module-dir", default=os.path.join(here, "..", "build-rel", "python"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--peers", default=",".join(PEERS))
    parser.add_argument("--pdfminer-rounds", type=int, default=1)
    parser.add_argument("--time-limit", type=float, default=20.0, help="pdfminer seconds per file")
    parser.add_argument("--multipage", type=int, default=8, help="pages of a multi-page file")
    parser.add_argument("--single-only", action="store_true")
    parser.add_argument("--single-only-peers", default="pdfminer",
                        help="peers timed on one core only (pdfminer takes too long for both)")
    parser.add_argument("--memory-files", type=int, default=40, help="largest files whose peers' memory is read")
    parser.add_argument("--save", help="also write the raw timings (with --text-only: per-file text figures) here")
    parser.add_argument("--text-only", action="store_true", help="measure text fidelity only, no timings")
    parser.add_argument("--entries", action="store_true",
                        help="time each Python entry and the command line beside its peer, on one core")
    parser.add_argument("--compare", help="with --text-only: a file saved by an earlier run to compare against")
    parser.add_argument("--match", help="only the files whose path under the corpus matches this regex")
    parser.add_argument("--raw", action="store_true",
                        help="with --text-only: compare words as each tool spells them (no folding)")
    parser.add_argument("--diff", action="store_true", help="with --text-only: each file's missing and extra words")
    parser.add_argument("--skip-memory", action="store_true")
    parser.add_argument("--skip-text", action="store_true")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    parser.add_argument("--files", help=argparse.SUPPRESS)
    opts = parser.parse_args()
    opts.module_dir = os.path.abspath(opts.module_dir)
    if opts.worker:
        opts.peer = opts.worker
        worker(opts)
        return
    opts.peers = [peer for peer in opts.peers.split(",") if peer]
    opts.single_only_peers = [peer for peer in opts.single_only_peers.split(",") if peer]
    unknown = set(opts.peers) - set(PEERS)
    if unknown:
        sys.exit(f"unknown peers: {', '.join(sorted(unknown))}")
    driver(opts)


if __name__ == "__main__":
    main()
