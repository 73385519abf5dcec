"""The friendly Python API: documents as dicts, rendering by name, batches in parallel."""

from __future__ import annotations

import functools
import json
from typing import TYPE_CHECKING, Any, Iterable, Iterator, List, Mapping, Optional, Union

from ._batch import batch_result, collector_paused, load_entry, load_packed
from ._errors import scrivex_error
from ._load import check_output_format, load_document, path_text, render_json, render_path
from ._options import extract_options
from ._parallel import ordered_map, threaded_map, worker_count
from ._types import BatchResult, Document, OutputFormat, StrPath

if TYPE_CHECKING:
    from typing_extensions import Unpack

    from ._options import Options

# The error text of a file whose worker process died while loading it.
CRASHED = "the worker process loading this file died"


def load(path: StrPath, **options: Unpack[Options]) -> Document:
    """Loads one file into its IR document.

    Options: include_geometry, include_assets, suppress_headers_footers, structure (all bool),
    pages ("1,3-5,-1" or page numbers, of a PDF) and password (of an encrypted PDF). Raises a
    ScrivexError subclass, with the path in its message, when the file cannot be loaded.

    >>> doc = load("samples/sample.txt", include_geometry=False)
    >>> doc["metadata"]["format"]
    'text'
    """
    path_string = path_text(path)
    try:
        with collector_paused():
            return load_document(path_string, extract_options(**options))
    except RuntimeError as error:
        raise scrivex_error(str(error), path_string) from None


def render(path_or_document: Union[StrPath, Mapping[str, object]], to: OutputFormat = "markdown",
           **options: Unpack[Options]) -> str:
    """A document written as "markdown", "latex", "text" (plain) or "json" (indented IR JSON).

    A str or os.PathLike is a path, loaded with `options` (those of `load`); a mapping is an
    IR document such as `load` returns, and takes no options. Raises ValueError for another
    `to`, a ScrivexError when the file cannot be loaded, RuntimeError when the mapping is not
    a valid document.
    """
    check_output_format(to)
    if isinstance(path_or_document, Mapping):
        if options:
            raise TypeError("options apply to a path, not to a loaded document")
        return render_json(json.dumps(path_or_document, ensure_ascii=False), to)
    return _render_path(path_text(path_or_document), extract_options(**options), to)


def text(path: StrPath, **options: Unpack[Options]) -> str:
    """The plain text of a file: each block's text, a blank line between blocks and a line
    holding a form feed ("\\f") between pages. Raises a ScrivexError when it cannot be loaded.

    >>> text("samples/sample.txt").startswith("Scrivex sample")
    True
    """
    return _render_path(path_text(path), extract_options(**options), "text")


def iter_load(paths: Iterable[StrPath], *, jobs: Optional[int] = None, isolate: bool = False,
              **options: Unpack[Options]) -> Iterator[BatchResult]:
    """Loads every path, `jobs` at a time, and yields one result per path, in input order.

    A result is {"path", "ok": True, "document", "error": None} or {"path", "ok": False,
    "document": None, "error": the library's message}: a file that fails never stops the
    others. Only a few documents wait in memory at a time, however many paths there are, so
    a corpus can be streamed. `jobs` is the number of files loaded at once (default: one per
    CPU); `options` are those of `load`.

    The files are loaded in threads of this process: the library works outside the GIL and
    the documents need no trip between processes. With `isolate`, each file is loaded in a
    worker process instead, so that even a crash of the native code fails only its own file
    (it costs the transfer of every document); where processes are spawned rather than
    forked, call it under `if __name__ == "__main__":`.
    """
    if isinstance(paths, (str, bytes)):
        raise TypeError("paths must be a collection of paths, not a single path")
    if not isinstance(isolate, bool):
        raise TypeError(f"isolate must be True or False, not {type(isolate).__name__}")
    texts = [path_text(path) for path in paths]
    options_text = extract_options(**options)
    if not isolate or worker_count(jobs, len(texts)) == 1:
        return threaded_map(functools.partial(load_entry, options=options_text), texts, jobs)
    packed = ordered_map(load_packed, [(text, options_text) for text in texts], jobs, _crashed_packed,
                         chunked=False)
    return (batch_result(item) for item in packed)


def load_many(paths: Iterable[StrPath], *, jobs: Optional[int] = None, isolate: bool = False,
              **options: Unpack[Options]) -> List[BatchResult]:
    """`iter_load` as a list: every document at once, so mind the memory on large batches."""
    # No code of the caller's runs until the list is made, so the collector can stay paused
    # throughout rather than walk the documents held so far at each of its passes.
    with collector_paused():
        return list(iter_load(paths, jobs=jobs, isolate=isolate, **options))


def crashed_result(path: str) -> BatchResult:
    """The batch entry of a path whose worker process died."""
    return {"path": path, "ok": False, "document": None, "error": CRASHED}


def _crashed_packed(item: Any) -> Any:
    return (item[0], None, CRASHED)


def _render_path(path: str, options: str, to: str) -> str:
    try:
        return render_path(path, options, to)
    except RuntimeError as error:
        raise scrivex_error(str(error), path) from None
