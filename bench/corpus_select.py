#!/usr/bin/python3
"""Picks the documentation PDFs of unpacked Debian packages for the benchmark corpus.

    bench/corpus_select.py UNPACKED_DIR TARGET_DIR

Every PDF (or .pdf.gz) under UNPACKED_DIR/<package>_<version>/ is sorted into a
producer family by its Producer and Creator (pdfinfo); each family keeps at most
FAMILY_CAP files, rotated pages first, then in an order fixed by a hash of the
name, so reruns pick the same files. Files too large or too long are skipped:
the corpus should time in minutes. So are files whose text pdftotext cannot
give as Latin-script words (figures, logos, glyph tables, right-to-left and
CJK scripts): the text they are measured against would not mean much. Copies go to TARGET_DIR/<package>__<name>.pdf.
"""

import gzip
import hashlib
import os
import re
import shutil
import subprocess
import sys

MAX_BYTES = 3 * 1024 * 1024  # larger files are mostly embedded images, not text
MAX_PAGES = 150  # a few long manuals are enough; hundreds of them would dominate the timings
FAMILY_CAP = {"pdftex": 70, "luatex": 45, "xetex": 45}  # the common TeX engines would crowd out the rest
OTHER_CAP = 30
MIN_WORDS = 300  # pdftotext's words in the file: fewer is a figure or a logo, not a document
MIN_LATIN_SHARE = 0.6  # of those words, the share made of Latin letters, digits and punctuation
LATIN_WORD = re.compile(r"^[\w.,;:!?()\[\]'\"’”“/-]+$", re.ASCII)
LATIN_ACCENTS = {code: "a" for code in range(0xC0, 0x250)}  # accented Latin letters count as Latin

# First match wins; the pattern is searched in "Producer | Creator".
FAMILIES = [
    ("itext", r"iText|pdftk"),
    ("word", r"Microsoft|Word"),
    ("libreoffice", r"LibreOffice|OpenOffice|StarOffice"),
    ("quartz", r"Quartz"),
    ("distiller", r"Distiller|Adobe PDF Library|Acrobat|PDFMaker|InDesign"),
    ("ghostscript", r"Ghostscript"),
    ("luatex", r"LuaTeX|LuaHBTeX|LuaMetaTeX"),
    ("xetex", r"xdvipdfmx|XeTeX|dvipdfm"),
    ("pdftex", r"pdfTeX|pdfeTeX"),
    ("cairo", r"cairo"),
]


def info(path):
    """pdfinfo's fields of the file plus its rotated page count; {} when unreadable."""
    done = subprocess.run(["pdfinfo", "-l", "-1", path], capture_output=True, text=True, errors="replace",
                          check=False, timeout=60)
    fields = {}
    rotated = 0
    for line in done.stdout.splitlines():
        key, _, value = line.partition(":")
        if key.startswith("Page") and key.endswith("rot"):
            rotated += value.strip() not in ("0", "")
        else:
            fields.setdefault(key.strip(), value.strip())
    fields["rotated"] = rotated
    return fields if done.returncode == 0 else {}


def is_text_document(path):
    done = subprocess.run(["pdftotext", "-q", path, "-"], stdout=subprocess.PIPE, check=False, timeout=120)
    words = done.stdout.decode("utf-8", "replace").split()
    if len(words) < MIN_WORDS:
        return False
    latin = sum(1 for word in words if LATIN_WORD.match(word.translate(LATIN_ACCENTS)))
    return latin >= MIN_LATIN_SHARE * len(words)



def family_of(fields):
    text = f"{fields.get('Producer', '')} | {fields.get('Creator', '')}"
    for name, pattern in FAMILIES:
        if re.search(pattern, text, re.IGNORECASE):
            return name
    return "other"


def candidates(unpacked, scratch):
    for package_dir in sorted(os.listdir(unpacked)):
        package = package_dir.split("_")[0]
        for root, dirs, names in os.walk(os.path.join(unpacked, package_dir)):
            dirs.sort()
            for name in sorted(names):
                path = os.path.join(root, name)
                if name.endswith(".pdf.gz"):
                    plain = os.path.join(scratch, package, name[:-3])
                    if not os.path.exists(plain):
                        os.makedirs(os.path.dirname(plain), exist_ok=True)
                        with gzip.open(path) as source, open(plain, "wb") as out:
                            shutil.copyfileobj(source, out)
                    yield package, plain
                elif name.endswith(".pdf") and not os.path.islink(path):
                    yield package, path


def main():
    unpacked, target = sys.argv[1], sys.argv[2]
    scratch = os.path.join(os.path.dirname(os.path.abspath(unpacked)), "gunzipped")
    os.makedirs(scratch, exist_ok=True)
    os.makedirs(target, exist_ok=True)
    families = {}
    for package, path in candidates(unpacked, scratch):
        if os.path.getsize(path) > MAX_BYTES:
            continue
        fields = info(path)
        pages = int(fields.get("Pages", "0") or 0)
        if not 0 < pages <= MAX_PAGES:
            continue
        name = f"{package}__{os.path.basename(path)}"
        order = (-min(fields["rotated"], 1), hashlib.sha1(name.encode()).hexdigest())
        families.setdefault(family_of(fields), []).append((order, name, path))
    for family, files in sorted(families.items()):
        cap = FAMILY_CAP.get(family, OTHER_CAP)
        kept = 0
        for _, name, path in sorted(files):
            if kept == cap:
                break
            if not is_text_document(path):
                continue
            kept += 1
            destination = os.path.join(target, name)
            if not os.path.exists(destination):
                shutil.copy2(path, destination)  # the file's time kept: bench/fidelity.py's cache stays valid
        print(f"{family}: {kept} of {len(files)}")


if __name__ == "__main__":
    main()
