"""Loading one path with extract options, in the forms the batch runners send to workers.

Everything here is a module-level function of plain arguments, so that worker processes
(multiprocessing or Dask) can receive it by reference.
"""

from __future__ import annotations

import json
import os
from typing import NamedTuple, Optional

import _scrivex
import _scrivex_native

from ._types import OUTPUT_FORMATS, BatchResult, Document, StrPath


def options_json(*, include_geometry: bool = True, include_assets: bool = True,
                 suppress_headers_footers: bool = False, structure: bool = True,
                 password: Optional[str] = None) -> str:
    """The extract options as the JSON object the module reads; TypeError for a non-bool flag
    or a password that is not a str.

    The package reads headings, tables, slides and sheets as such by default (the module's
    own default is the flat reading).
    """
    options: dict = {
        "include_geometry": include_geometry,
        "include_assets": include_assets,
        "suppress_headers_footers": suppress_headers_footers,
        "structure": structure,
    }
    for name, value in options.items():
        if not isinstance(value, bool):
            raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    if password is not None:
        if not isinstance(password, str):
            raise TypeError(f"password must be str, not {type(password).__name__}")
        options["password"] = password
    return json.dumps(options)


def path_text(path: StrPath) -> str:
    """The path as text; TypeError for anything else (bytes paths included)."""
    text = os.fspath(path)
    if not isinstance(text, str):
        raise TypeError(f"path must be str or os.PathLike[str], not {type(path).__name__}")
    return text


def check_output_format(to: str) -> None:
    """ValueError unless `to` names one of the output formats."""
    if to not in OUTPUT_FORMATS:
        raise ValueError(f"unknown output format {to!r}; expected one of {', '.join(OUTPUT_FORMATS)}")


def render_json(document_json: str, to: str) -> str:
    """An IR JSON text written in the format `to`; RuntimeError when the text is not a document."""
    check_output_format(to)
    if to == "json":
        return _scrivex.document_to_json(document_json)
    return _scrivex_native.render_document(document_json, to)


def load_json(path: str, options: Optional[str]) -> str:
    """The IR of one file as indented JSON; RuntimeError with the library's message on failure."""
    return _scrivex.load_path_json_with_options(path, options)


def load_document(path: str, options: Optional[str]) -> Document:
    """The IR of one file as json.loads would give its JSON, built without the text."""
    document: Document = _scrivex_native.load(path, options)
    return document


def render_path(path: str, options: Optional[str], to: str) -> str:
    """One file written in the format `to`; other than JSON, straight from the library's model."""
    check_output_format(to)
    if to == "json":
        return load_json(path, options)
    return _scrivex_native.render(path, to, options)


def load_result(path: str, options: Optional[str]) -> BatchResult:
    """One batch entry: the parsed document, or the error text; never raises for a bad file."""
    try:
        document = load_document(path, options)
    except RuntimeError as error:
        return {"path": path, "ok": False, "document": None, "error": str(error)}
    return {"path": path, "ok": True, "document": document, "error": None}


class Rendered(NamedTuple):
    """One file loaded and written in an output format: `text` when ok, else `error`."""

    path: str
    text: Optional[str]
    error: Optional[str]


def load_rendered(path: str, options: Optional[str], to: str) -> Rendered:
    """Loads one file and writes it as `to`; the failure is returned, never raised."""
    try:
        text = render_path(path, options, to)
    except RuntimeError as error:
        return Rendered(path, None, str(error))
    return Rendered(path, text, None)
