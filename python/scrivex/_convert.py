"""Loading one input for the command line: its output text, its warnings, and whether the
strict rules fail it. Runs in worker processes, which write the output themselves and send
back only an `Outcome` (a few short texts), never the document.
"""

from __future__ import annotations

import json
import os
import re
import tempfile
from pathlib import Path
from typing import Any, Dict, List, NamedTuple, Optional, Tuple

import _scrivex
import _scrivex_native

from . import _atomic
from ._load import load_json, load_rendered, render_json


class Request(NamedTuple):
    """What to make of every input of a run."""

    options: str  # the extract options JSON
    to: str  # the output format
    notes: bool  # report warnings and empty documents (not --quiet)
    strict: bool  # fail on no text or a warning of severity "warning"
    source_format: Optional[str] = None  # an extension standing in for the input's own (--from)


class Outcome(NamedTuple):
    """What became of one input: `error` set when it failed; `notes` to show either way."""

    path: str
    error: Optional[str]
    notes: Tuple[str, ...] = ()


class Produced(NamedTuple):
    text: Optional[str]
    outcome: Outcome


# Keys of the indented IR JSON that the notes are read from. A quote inside a JSON string is
# always escaped, so `"warnings": [` can only be a key, never text of the document.
_WARNINGS_KEY = re.compile(r'"warnings": \[')
_WORD_COUNT_KEY = re.compile(r'"word_count": (\d+)')

NO_TEXT = "no text extracted"


def produce(path: str, request: Request, display: Optional[str] = None) -> Produced:
    """The output of one input in `request.to`, or why there is none. `display` is the name
    shown for it (default: the path); the document's source then names it too."""
    display = display if display is not None else path
    if request.source_format is not None:
        return _produce_as(path, request, display)
    if not (request.notes or request.strict):
        rendered = load_rendered(path, request.options, request.to)
        return Produced(rendered.text, Outcome(display, rendered.error))
    if request.to != "json":
        # One load gives the rendering and the outline the notes are read from.
        try:
            text, outline = _scrivex_native.render_notes(path, request.to, request.options)
        except RuntimeError as error:
            return Produced(None, Outcome(display, str(error)))
        return _judged(text, outline_notes(outline), request, display)
    try:
        document_json = load_json(path, request.options)
    except RuntimeError as error:
        return Produced(None, Outcome(display, str(error)))
    return _finish(document_json, request, display)


def _produce_as(path: str, request: Request, display: str) -> Produced:
    """Loads `path` as if its extension were `request.source_format`, through a link of that
    name in a private folder; the link's name is then replaced by the input's."""
    with tempfile.TemporaryDirectory(prefix="scrivex-") as folder:
        link = os.path.join(folder, "input." + str(request.source_format))
        os.symlink(os.path.abspath(path), link)
        try:
            document_json = load_json(link, request.options)
        except RuntimeError as error:
            return Produced(None, Outcome(display, str(error).replace(link, display)))
    document = json.loads(document_json)
    document["metadata"]["source"] = None if display == "-" else display
    return _finish(_scrivex.document_to_json(json.dumps(document, ensure_ascii=False)), request, display)


def _finish(document_json: str, request: Request, display: str) -> Produced:
    warnings, words = document_notes(document_json)
    if request.strict and strict_failure(warnings, words) is not None:
        return _judged(None, (warnings, words), request, display)
    text = document_json if request.to == "json" else render_json(document_json, request.to)
    return _judged(text, (warnings, words), request, display)


def _judged(text: Optional[str], found: Tuple[List[Dict[str, Any]], int], request: Request,
            display: str) -> Produced:
    """The output with the notes of its warnings and word count, or the strict failure."""
    warnings, words = found
    notes = [note_text(warning) for warning in warnings] if request.notes else []
    if words == 0 and request.notes:
        notes.append(NO_TEXT)
    if request.strict:
        reason = strict_failure(warnings, words)
        if reason is not None:
            return Produced(None, Outcome(display, reason, tuple(notes)))
    return Produced(text, Outcome(display, None, tuple(notes)))


def outline_notes(outline: Dict[str, Any]) -> Tuple[List[Dict[str, Any]], int]:
    """The warnings (each page's in page order, then the document's own) and the word count of
    a document's outline, as document_notes reads them from its JSON."""
    warnings: List[Dict[str, Any]] = []
    for page in outline.get("pages", []):
        warnings.extend(page.get("warnings", []))
    warnings.extend(outline.get("warnings", []))
    return warnings, int(outline["metadata"]["word_count"])


def document_notes(document_json: str) -> Tuple[List[Dict[str, Any]], int]:
    """The warnings of a document (each page's in page order, then its own) and its word count,
    read from its indented JSON without parsing the whole document."""
    decoder = json.JSONDecoder()
    warnings: List[Dict[str, Any]] = []
    for found in _WARNINGS_KEY.finditer(document_json):
        listed, _ = decoder.raw_decode(document_json, found.end() - 1)
        warnings.extend(listed)
    words = _WORD_COUNT_KEY.search(document_json)
    return warnings, int(words.group(1)) if words else 0


def note_text(warning: Dict[str, Any]) -> str:
    """"warning: pdf.encrypted: the document is encrypted (page 2)"."""
    text = f"{warning.get('severity', 'warning')}: {warning.get('code', '')}: {warning.get('message', '')}"
    page = (warning.get("source_anchor") or {}).get("page_number")
    return f"{text} (page {page})" if page else text


def strict_failure(warnings: List[Dict[str, Any]], words: int) -> Optional[str]:
    """Why --strict fails a document, or None."""
    if words == 0:
        return f"{NO_TEXT} (--strict)"
    serious = [warning for warning in warnings if warning.get("severity") == "warning"]
    if serious:
        return f"{len(serious)} warning{'s' if len(serious) > 1 else ''} (--strict)"
    return None


def convert_file(task: Tuple[str, str, Request]) -> Outcome:
    """Runs in a worker: loads task = (path, target, request) and writes the output to target.

    The output is written under a temporary name and renamed, so a target is never left
    half written; an input is never overwritten.
    """
    path, target, request = task
    produced = produce(path, request)
    if produced.text is None:
        return produced.outcome
    error = write_output(produced.text, path, Path(target))
    return produced.outcome._replace(error=error) if error else produced.outcome


def write_output(text: str, path: Optional[str], target: Path) -> Optional[str]:
    """Writes `text` (with a final newline) to `target`; the error text on failure, else None."""
    try:
        if path is not None and target.exists() and target.samefile(path):
            return f"not written: {target} is the input itself"
        target.parent.mkdir(parents=True, exist_ok=True)
        _atomic.write_atomically(target, with_final_newline(text).encode("utf-8"))
    except OSError as error:
        return f"cannot write {target}: {error.strerror or error}"
    return None


def with_final_newline(text: str) -> str:
    return text if text.endswith("\n") else text + "\n"
