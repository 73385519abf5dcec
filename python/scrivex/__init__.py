"""Document extraction into one intermediate representation, written as JSON, Markdown or LaTeX.

The functions of the _scrivex module are re-exported as they are: each takes text (a path,
in-memory text, IR JSON or options JSON) and returns text; a failure of the library raises
RuntimeError with its message, a wrong argument TypeError.

On top of them, built straight from the library's model by the _scrivex_native module:
`load` gives a document as a dict, `render` writes a path or a document as Markdown, LaTeX,
plain text or JSON, `text` gives a path's plain text, `iter_load` streams many paths, loaded
in threads (or worker processes with `isolate=True`), and `load_many` collects them in a list. Their failures are ScrivexError
subclasses (still RuntimeError) carrying the path. The command line is `scrivex` (or
`python -m scrivex`); `scrivex.dask.load_bag` spreads a batch over a Dask cluster.
"""

import json as _json
from importlib import resources as _resources
from typing import Any as _Any
from typing import Dict as _Dict

from _scrivex import (
    __version__,
    detect_format,
    document_to_json,
    document_to_latex,
    document_to_markdown,
    load_many_json,
    load_path_json,
    load_path_json_with_options,
    to_json,
    to_latex,
    to_markdown,
)

from ._errors import CorruptDocument as CorruptDocument
from ._errors import DocumentNotFound as DocumentNotFound
from ._errors import PasswordError as PasswordError
from ._errors import ScrivexError as ScrivexError
from ._errors import UnreadableDocument as UnreadableDocument
from ._errors import UnsupportedFormat as UnsupportedFormat
from ._options import Options as Options
from ._types import BBox as BBox
from ._types import BatchResult as BatchResult
from ._types import Block as Block
from ._types import Document as Document
from ._types import DocumentWarning as DocumentWarning
from ._types import FailedResult as FailedResult
from ._types import FigureBlock as FigureBlock
from ._types import LoadedResult as LoadedResult
from ._types import Metadata as Metadata
from ._types import OutputFormat as OutputFormat
from ._types import Page as Page
from ._types import TableBlock as TableBlock
from ._types import TextBlock as TextBlock
from .api import iter_load as iter_load
from .api import load as load
from .api import load_many as load_many
from .api import render as render
from .api import text as text


def schema() -> _Dict[str, _Any]:
    """The JSON Schema (draft 2020-12) of the IR, installed with the package."""
    text = _resources.files(__name__).joinpath("ir.schema.json").read_text(encoding="utf-8")
    loaded: _Dict[str, _Any] = _json.loads(text)
    return loaded


__all__ = [
    "__version__",
    "to_markdown",
    "to_json",
    "to_latex",
    "detect_format",
    "load_path_json",
    "load_path_json_with_options",
    "load_many_json",
    "document_to_markdown",
    "document_to_json",
    "document_to_latex",
    "load",
    "render",
    "text",
    "iter_load",
    "load_many",
    "schema",
    "ScrivexError",
    "DocumentNotFound",
    "UnreadableDocument",
    "UnsupportedFormat",
    "PasswordError",
    "CorruptDocument",
    "Options",
    "Document",
    "Metadata",
    "Page",
    "Block",
    "TextBlock",
    "TableBlock",
    "FigureBlock",
    "BBox",
    "DocumentWarning",
    "BatchResult",
    "LoadedResult",
    "FailedResult",
    "OutputFormat",
]
