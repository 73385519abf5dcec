#!/usr/bin/python3
"""Text fidelity of scrivex and PyMuPDF against pdftotext over a corpus of PDFs.

Run through bench/peers.py --text-only (see there for the options). Three figures:

  words   bags of whitespace-separated words per file: recall and precision of
          ours against pdftotext's, F1; micro over the corpus and mean over files
  order   the share of pdftotext's consecutive word pairs within a page that also
          stand consecutive in our text of that page (blocks joined in order)
  broken  scrivex only: among consecutive paragraph blocks of a page, the share
          where the first does not end a sentence and the next starts in lowercase

Words are compared folded: every tool's text is NFKC-normalised (the ligature ﬁ reads fi),
typographic quotes become ASCII ones and control characters are dropped, since scrivex spells
ligatures and quotes so on purpose and drops the control glyphs of TeX fonts; --raw compares
words exactly as each tool spells them.

pdftotext's and PyMuPDF's page texts do not change between runs of a branch, so
they are cached under CORPUS/.peer-text; then only scrivex is run. --diff shows,
for each file, the words missing and extra against pdftotext and pairs of
pdftotext's words that do not stand together in ours (best with --match). scrivex runs
in a child process, so a crash or hang on one file is recorded and the run goes on.
"""

import collections
import hashlib
import json
import os
import re
import selectors
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_select import family_of  # noqa: E402

FILE_SECONDS = 120  # wall time scrivex gets for one file before it counts as hung
DROP = 0.01  # a file whose F1 or order falls by more than this is reported by --compare
WORST = 15  # files listed per figure
DIFF_WORDS = 12  # words and pairs --diff shows per file
# A sentence ends with one of these, perhaps followed by closing quotes or brackets.
SENTENCE_END = re.compile(r"[.!?:][\"'’”»)\]]*$")
PARAGRAPH_KINDS = ("paragraph",)
# Folding: typographic quotes to ASCII, C0 controls (other than white space) and DEL dropped.
FOLDED_CHARACTERS = str.maketrans({"\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'",
                                   "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u201f": '"',
                                   **{chr(code): None for code in [*range(0, 9), 11, 12, *range(14, 32), 127]}})


def folded(pages):
    """The page texts as the folded comparison sees them."""
    return [unicodedata.normalize("NFKC", page).translate(FOLDED_CHARACTERS) for page in pages]


# ---------------------------------------------------------------------------
# Page texts of each tool: a list of pages, each a list of (kind, text) blocks.


def scrivex_pages(document_json):
    document = json.loads(document_json)
    pages = []
    for page in document.get("pages", []):
        number = page.get("number", len(pages) + 1)
        while len(pages) < number:
            pages.append([])
        blocks = pages[number - 1]
        for block in page.get("blocks", []):
            if block.get("type") == "text":
                blocks.append((block.get("kind", "paragraph"), block.get("text", "")))
            elif block.get("type") == "table":
                blocks.append(("table", "\n".join(cell.get("text", "") for cell in block.get("cells", []))))
            else:
                blocks.append((block.get("type", ""), ""))
    return pages


def pdftotext_pages(path):
    done = subprocess.run(["pdftotext", "-q", path, "-"], stdout=subprocess.PIPE, check=False, timeout=300)
    if done.returncode != 0:
        return None
    pages = done.stdout.decode("utf-8", "replace").split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def pymupdf_pages(path):
    try:
        import fitz

        with fitz.open(path) as document:
            return [page.get_text() for page in document]
    except Exception:
        return None


def producer_of(path):
    done = subprocess.run(["pdfinfo", path], capture_output=True, text=True, errors="replace", check=False)
    fields = {}
    for line in done.stdout.splitlines():
        key, _, value = line.partition(":")
        fields[key.strip()] = value.strip()
    return fields


def peer_texts(path, cache_dir):
    """pdftotext's and PyMuPDF's page texts and the producer, from the cache when the file is unchanged."""
    status = os.stat(path)
    key = hashlib.sha1(f"{os.path.abspath(path)}\0{status.st_size}\0{status.st_mtime_ns}".encode()).hexdigest()
    cached = os.path.join(cache_dir, key + ".json")
    try:
        with open(cached) as source:
            return json.load(source)
    except (OSError, ValueError):
        pass
    fields = producer_of(path)
    entry = {"pdftotext": pdftotext_pages(path), "pymupdf": pymupdf_pages(path),
             "producer": fields.get("Producer", ""), "family": family_of(fields)}
    os.makedirs(cache_dir, exist_ok=True)
    temporary = f"{cached}.{os.getpid()}"
    with open(temporary, "w") as out:
        json.dump(entry, out)
    os.replace(temporary, cached)  # helpers may share the cache: never a half-written entry
    return entry


class ScrivexRunner:
    """A child process that loads files with the module; restarted after a crash or hang."""

    def __init__(self, module_dir):
        self.module_dir = module_dir
        self.process = None

    def start(self):
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--worker", self.module_dir],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def stop(self):
        if self.process:
            self.process.kill()
            self.process.wait()
            self.process = None

    def pages(self, path):
        """The page blocks of the file, or a string saying why there are none."""
        if self.process is None:
            self.start()
        self.process.stdin.write(path + "\n")
        self.process.stdin.flush()
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            ready = selector.select(FILE_SECONDS)
        line = self.process.stdout.readline() if ready else ""
        if not line:
            why = f"no answer within {FILE_SECONDS} s" if not ready else f"crashed ({self.process.poll()})"
            self.stop()
            return why
        answer = json.loads(line)
        return answer["pages"] if "pages" in answer else answer["error"]


def worker(module_dir):
    sys.path.insert(0, module_dir)
    import _scrivex

    for line in sys.stdin:
        try:
            answer = {"pages": scrivex_pages(_scrivex.load_path_json(line.rstrip("\n")))}
        except Exception as error:  # the module's failure on one file is data
            answer = {"error": f"{type(error).__name__}: {str(error)[:160]}"}
        print(json.dumps(answer), flush=True)


# ---------------------------------------------------------------------------
# Scores.


def word_counts(theirs, ours):
    """(pdftotext's words, ours, shared) over the whole file."""
    theirs_bag = collections.Counter(" ".join(theirs).split())
    ours_bag = collections.Counter(" ".join(ours).split())
    return sum(theirs_bag.values()), sum(ours_bag.values()), sum((theirs_bag & ours_bag).values())


def pair_counts(theirs, ours):
    """(pdftotext's consecutive word pairs within pages, those also consecutive in our same page)."""
    total = shared = 0
    for index, page in enumerate(theirs):
        words = page.split()
        wanted = collections.Counter(zip(words, words[1:]))
        ours_words = ours[index].split() if index < len(ours) else []
        found = collections.Counter(zip(ours_words, ours_words[1:]))
        total += sum(wanted.values())
        shared += sum((wanted & found).values())
    return total, shared


def broken_counts(pages):
    """(consecutive paragraph block pairs, those broken mid-sentence) over scrivex's pages."""
    pairs = broken = 0
    for blocks in pages:
        for (kind, text), (next_kind, next_text) in zip(blocks, blocks[1:]):
            if kind not in PARAGRAPH_KINDS or next_kind not in PARAGRAPH_KINDS:
                continue
            first, second = text.rstrip(), next_text.lstrip()
            if not first or not second:
                continue
            pairs += 1
            broken += not SENTENCE_END.search(first) and second[0].islower()
    return pairs, broken


def ratio(part, whole):
    return part / whole if whole else 0.0


def f1(recall, precision):
    return 2 * recall * precision / (recall + precision) if recall + precision else 0.0


def file_scores(theirs, ours, prefix):
    """Counts and ratios of one tool on one file, keys prefixed by the tool."""
    n_theirs, n_ours, shared = word_counts(theirs, ours)
    n_pairs, shared_pairs = pair_counts(theirs, ours)
    recall, precision = ratio(shared, n_theirs), ratio(shared, n_ours)
    return {f"{prefix}words": n_ours, f"{prefix}shared": shared, f"{prefix}pairs_found": shared_pairs,
            f"{prefix}recall": recall, f"{prefix}precision": precision, f"{prefix}f1": f1(recall, precision),
            f"{prefix}order": ratio(shared_pairs, n_pairs), "words_pdftotext": n_theirs, "pairs": n_pairs}


def measure(files, opts):
    cache_dir = os.path.join(opts.corpus, ".peer-text")
    runner = ScrivexRunner(opts.module_dir)
    results, failures = {}, {}
    try:
        for number, path in enumerate(files, 1):
            name = os.path.relpath(path, opts.corpus)
            print(f"\r[{number}/{len(files)}] {name[-60:]:60}", end="", file=sys.stderr, flush=True)
            peers = peer_texts(path, cache_dir)
            theirs = peers["pdftotext"]
            if not theirs or not "".join(theirs).split():
                continue  # nothing to compare against: scanned pages or pdftotext failed
            pages = runner.pages(path)
            if isinstance(pages, str):
                failures[name] = pages
                pages = []
            ours = ["\n".join(text for _, text in blocks) for blocks in pages]
            mupdf = peers["pymupdf"]
            if not getattr(opts, "raw", False):
                theirs, ours = folded(theirs), folded(ours)
                mupdf = folded(mupdf) if mupdf is not None else None
            entry = {"producer": peers["producer"], "family": peers["family"]}
            entry.update(file_scores(theirs, ours, ""))
            if mupdf is not None:
                entry.update(file_scores(theirs, mupdf, "pymupdf_"))
            entry["paragraph_pairs"], entry["broken"] = broken_counts(pages)
            results[name] = entry
            if getattr(opts, "diff", False):
                print_diff(name, theirs, ours, entry)
    finally:
        runner.stop()
        print(file=sys.stderr)
    return results, failures


def print_diff(name, theirs, ours, entry):
    """The words one side has more of than the other, most frequent first, and unmatched pairs."""
    theirs_bag = collections.Counter(" ".join(theirs).split())
    ours_bag = collections.Counter(" ".join(ours).split())
    print(f"\n{name}: F1 {entry['f1']:.3f}, order {entry['order']:.3f}")
    for label, bag in (("missing", theirs_bag - ours_bag), ("extra", ours_bag - theirs_bag)):
        words = ", ".join(f"{word!r} x{count}" for word, count in bag.most_common(DIFF_WORDS))
        print(f"  {label}: {words}")
    lost = []
    for index, page in enumerate(theirs):
        words = page.split()
        ours_words = ours[index].split() if index < len(ours) else []
        found = set(zip(ours_words, ours_words[1:]))
        lost.extend(f"p{index + 1} {a} {b}" for a, b in zip(words, words[1:]) if (a, b) not in found)
    print(f"  pairs not consecutive in ours: {'; '.join(lost[:DIFF_WORDS])}")


def totals(results, prefix=""):
    """Micro and per-file mean figures of one tool."""
    rows = [r for r in results.values() if f"{prefix}f1" in r]
    theirs = sum(r["words_pdftotext"] for r in rows)
    ours = sum(r[f"{prefix}words"] for r in rows)
    shared = sum(r[f"{prefix}shared"] for r in rows)
    pairs = sum(r["pairs"] for r in rows)
    recall, precision = ratio(shared, theirs), ratio(shared, ours)
    with_pairs = [r for r in rows if r["pairs"]]
    figures = {"files": len(rows), "recall": recall, "precision": precision, "f1": f1(recall, precision),
               "mean_recall": ratio(sum(r[f"{prefix}recall"] for r in rows), len(rows)),
               "mean_precision": ratio(sum(r[f"{prefix}precision"] for r in rows), len(rows)),
               "mean_f1": ratio(sum(r[f"{prefix}f1"] for r in rows), len(rows)),
               "order": ratio(sum(r[f"{prefix}pairs_found"] for r in rows), pairs),
               "mean_order": ratio(sum(r[f"{prefix}order"] for r in with_pairs), len(with_pairs))}
    if not prefix:
        paragraph_pairs = sum(r["paragraph_pairs"] for r in rows)
        with_paragraphs = [r for r in rows if r["paragraph_pairs"]]
        figures["broken"] = ratio(sum(r["broken"] for r in rows), paragraph_pairs)
        figures["mean_broken"] = ratio(sum(r["broken"] / r["paragraph_pairs"] for r in with_paragraphs),
                                       len(with_paragraphs))
    return figures


# ---------------------------------------------------------------------------
# Report.


def print_figures(summary):
    print(f"{'':9} {'files':>5} {'recall':>7} {'precis.':>7} {'F1':>7} {'order':>7} | per-file mean: "
          f"{'recall':>7} {'precis.':>7} {'F1':>7} {'order':>7}")
    for tool, figures in summary.items():
        print(f"{tool:9} {figures['files']:5} {figures['recall']:7.3f} {figures['precision']:7.3f} "
              f"{figures['f1']:7.3f} {figures['order']:7.3f} | {'':14} {figures['mean_recall']:7.3f} "
              f"{figures['mean_precision']:7.3f} {figures['mean_f1']:7.3f} {figures['mean_order']:7.3f}")
    if "broken" in summary.get("scrivex", {}):
        print(f"scrivex broken paragraphs: {summary['scrivex']['broken']:.3f} of consecutive paragraph pairs "
              f"(per-file mean {summary['scrivex']['mean_broken']:.3f})")


def print_families(results):
    families = collections.defaultdict(dict)
    for name, entry in results.items():
        families[entry["family"]][name] = entry
    print()
    print(f"{'family':12} {'files':>5} {'F1':>6} {'order':>6} {'mupdf F1':>8} {'mupdf ord':>9}")
    for family, rows in sorted(families.items()):
        ours, theirs = totals(rows), totals(rows, "pymupdf_")
        print(f"{family:12} {ours['files']:5} {ours['f1']:6.3f} {ours['order']:6.3f} {theirs['f1']:8.3f} "
              f"{theirs['order']:9.3f}")


def print_worst(results):
    for figure in ("f1", "order"):
        print()
        print(f"worst {WORST} files by {figure} (scrivex / PyMuPDF, producer):")
        ranked = sorted(results.items(), key=lambda item: (item[1][figure], item[0]))
        for name, entry in ranked[:WORST]:
            print(f"  {entry[figure]:.3f} / {entry.get('pymupdf_' + figure, float('nan')):.3f}  {name}  "
                  f"[{entry['producer'][:40]}]")


def compare(results, old_path, filtered, raw):
    """Totals before and after over the files measured both times, and the files that got worse."""
    with open(old_path) as source:
        saved = json.load(source)
    old = saved["files"]
    if saved.get("raw", True) != raw:  # files saved before folding existed compared raw words
        print(f"note: {old_path} compared words {'raw' if saved.get('raw', True) else 'folded'}, this run "
              f"{'raw' if raw else 'folded'}")
    both = sorted(set(old) & set(results))
    before, after = totals({n: old[n] for n in both}), totals({n: results[n] for n in both})
    print()
    print(f"against {old_path}, over the {len(both)} files measured both times:")
    for figure in ("f1", "order", "broken"):
        mean = "mean_" + figure
        print(f"  {figure:7} micro {before[figure]:.3f} -> {after[figure]:.3f}   per-file mean "
              f"{before[mean]:.3f} -> {after[mean]:.3f}")
    worse = []
    for name in both:
        was, entry = old[name], results[name]
        drop = max(was[figure] - entry[figure] for figure in ("f1", "order"))
        if drop > DROP:
            worse.append((drop, name, was, entry))
    print(f"  files whose F1 or order dropped by more than {DROP}: {len(worse)}")
    for _, name, was, entry in sorted(worse, reverse=True):
        print(f"    F1 {was['f1']:.3f} -> {entry['f1']:.3f}, order {was['order']:.3f} -> {entry['order']:.3f}  "
              f"{name}  [{entry['producer'][:40]}]")
    missing = sorted(set(old) - set(results))
    if missing and not filtered:
        print(f"  files measured before but not now ({len(missing)}): {', '.join(missing[:10])}")


def run(files, opts):
    """--text-only: measure, print, save and compare."""
    results, failures = measure(files, opts)
    summary = {"scrivex": totals(results), "pymupdf": totals(results, "pymupdf_")}
    print(f"text of {len(results)} files against pdftotext ({opts.module_dir})")
    print_figures(summary)
    print_families(results)
    print_worst(results)
    for name, why in sorted(failures.items()):
        print(f"  failure scrivex: {name}: {why}")
    if opts.save:
        with open(opts.save, "w") as out:
            json.dump({"module_dir": opts.module_dir, "raw": bool(opts.raw), "totals": summary,
                       "failures": failures, "files": results},
                      out, indent=1, sort_keys=True)
    if opts.compare:
        compare(results, opts.compare, bool(opts.match), bool(opts.raw))
    return summary


if __name__ == "__main__" and sys.argv[1:2] == ["--worker"]:
    worker(sys.argv[2])
