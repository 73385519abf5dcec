"""The command line's inputs and outputs: folders walked, and one output name per input.

Output names keep each input's path relative to the folder the inputs share, so that two
inputs never compete for a name and the name of each does not depend on the others' order:
`scrivex a/x.pdf b/x.pdf -o out` writes out/a/x.json and out/b/x.json.
"""

from __future__ import annotations

import os
from pathlib import Path
from typing import Dict, List, NamedTuple, Optional, Sequence

import _scrivex

# Extensions the library recognises and refuses (legacy binary formats): a folder walk skips
# them, as it skips every file the library does not read.
REFUSED_EXTENSIONS = frozenset({".xls", ".doc", ".ppt", ".msg"})

# Names --from accepts besides extensions, and the extension each stands for.
FORMAT_NAMES = {"markdown": "md", "latex": "tex", "text": "txt", "email": "eml", "hocr": "html"}


class Expanded(NamedTuple):
    """The files to load, in order, and the arguments that could not be used (with why)."""

    files: List[str]
    refused: Dict[str, str]
    from_folder: bool


def source_extension(name: str) -> Optional[str]:
    """The extension that --from NAME stands for, or None when the library reads no such format."""
    extension = FORMAT_NAMES.get(name.lower(), name.lower().lstrip("."))
    if not extension or "/" in extension or "." + extension in REFUSED_EXTENSIONS:
        return None
    try:
        _scrivex.detect_format("input." + extension)
    except RuntimeError:
        return None
    return extension


def readable(path: str) -> bool:
    """Whether a folder walk takes this file: a format the library reads and does not refuse."""
    if Path(path).suffix.lower() in REFUSED_EXTENSIONS:
        return False
    try:
        _scrivex.detect_format(path)
    except RuntimeError:
        return False
    return True


def walk(folder: str) -> List[str]:
    """The readable files below `folder`, sorted by path, hidden files and folders left out."""
    found = []
    for root, folders, names in os.walk(folder):
        folders[:] = [name for name in folders if not name.startswith(".")]
        found.extend(os.path.join(root, name) for name in names
                     if not name.startswith(".") and readable(os.path.join(root, name)))
    return sorted(found)


def expand(arguments: Sequence[str], recursive: bool) -> Expanded:
    """The files named by the arguments, folders walked when `recursive`, each file once."""
    files: List[str] = []
    refused: Dict[str, str] = {}
    from_folder = False
    for argument in arguments:
        if os.path.isdir(argument):
            if not recursive:
                refused[argument] = "is a directory (add --recursive to load the files in it)"
                continue
            from_folder = True
            files.extend(walk(argument))
        else:
            files.append(argument)
    return Expanded(list(dict.fromkeys(files)), refused, from_folder)


def output_targets(paths: Sequence[str], folder: Path, extension: str) -> List[Path]:
    """One output path in `folder` per input: its path relative to the inputs' common folder,
    with `extension` in place of its own (report.pdf gives report.md). Inputs that would still
    meet (report.pdf and report.txt) keep their own extension too: report.pdf.md, report.txt.md.
    """
    absolute = [os.path.abspath(path) for path in paths]
    common = os.path.commonpath([os.path.dirname(path) for path in absolute]) if absolute else ""
    relative = [Path(os.path.relpath(path, common)) for path in absolute]
    plain = [path.with_suffix(extension) if path.suffix else path.with_name(path.name + extension)
             for path in relative]
    taken: Dict[Path, int] = {}
    for name in plain:
        taken[name] = taken.get(name, 0) + 1
    return [folder / (name if taken[name] == 1 else original.with_name(original.name + extension))
            for name, original in zip(plain, relative)]
