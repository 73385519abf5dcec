"""How a worker process sends one loaded document back to the parent.

A document goes back as its JSON text, parsed in the parent, rather than as the dict a
worker would have parsed: a str crosses the pipe as one flat buffer, where pickling a dict
walks and rebuilds millions of small objects on both sides.
"""

from __future__ import annotations

import json
from typing import Optional, Tuple

from ._load import load_rendered
from ._types import BatchResult

# (path, IR JSON text or None, error text or None)
Packed = Tuple[str, Optional[str], Optional[str]]


def load_packed(task: Tuple[str, str]) -> Packed:
    """Runs in a worker: loads task = (path, options JSON) into its IR JSON text."""
    path, options = task
    rendered = load_rendered(path, options, "json")
    return (path, rendered.text, rendered.error)


def batch_result(packed: Packed) -> BatchResult:
    """The batch entry of a packed result, with the document parsed."""
    path, text, error = packed
    if text is None:
        return {"path": path, "ok": False, "document": None, "error": error or ""}
    return {"path": path, "ok": True, "document": json.loads(text), "error": None}
