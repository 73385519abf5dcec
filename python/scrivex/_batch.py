"""How a worker process sends one loaded document back to the parent.

The parent rebuilds every document alone while the workers share the extraction, so the
parent's part must be the cheapest: a worker builds the document straight from the library's
model and sends it in marshal's format, which the parent turns back into dicts and lists several times faster
than json.loads or pickle (worker and parent are the same interpreter, so the format always
matches). The garbage collector is paused while a document is built: a document holds no
cycles, and with earlier documents still alive (a `load_many` list) its passes over them
would cost more than the parsing itself.
"""

from __future__ import annotations

import contextlib
import gc
import marshal
import threading
from typing import Iterator, Optional, Tuple

from ._load import load_document
from ._types import BatchResult, Document

# (path, the document in marshal's format or None, error text or None)
Packed = Tuple[str, Optional[bytes], Optional[str]]


_pause_lock = threading.Lock()
_pauses = 0  # blocks inside collector_paused, in any thread
_enabled_before = False  # whether the collector ran before the first of them


@contextlib.contextmanager
def collector_paused() -> Iterator[None]:
    """No garbage collection inside the block (unless the caller had it off already).

    Threads of a batch build documents at the same time, so the pause is counted: the
    collector comes back when the last block ends, not when the first does.
    """
    global _pauses, _enabled_before
    with _pause_lock:
        if _pauses == 0:
            _enabled_before = gc.isenabled()
            gc.disable()
        _pauses += 1
    try:
        yield
    finally:
        with _pause_lock:
            _pauses -= 1
            if _pauses == 0 and _enabled_before:
                gc.enable()


def load_packed(task: Tuple[str, str]) -> Packed:
    """Runs in a worker: loads task = (path, options JSON) into its document, marshalled."""
    path, options = task
    try:
        with collector_paused():
            document = load_document(path, options)
    except RuntimeError as error:
        return (path, None, str(error))
    return (path, marshal.dumps(document), None)


def load_entry(path: str, options: str) -> BatchResult:
    """The batch entry of one path loaded in this process (no worker, nothing to marshal)."""
    try:
        with collector_paused():
            document = load_document(path, options)
    except RuntimeError as error:
        return {"path": path, "ok": False, "document": None, "error": str(error)}
    return {"path": path, "ok": True, "document": document, "error": None}


def batch_result(packed: Packed) -> BatchResult:
    """The batch entry of a packed result, with the document rebuilt."""
    path, data, error = packed
    if data is None:
        return {"path": path, "ok": False, "document": None, "error": error or ""}
    with collector_paused():
        document: Document = marshal.loads(data)
    return {"path": path, "ok": True, "document": document, "error": None}
