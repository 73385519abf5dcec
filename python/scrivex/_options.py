"""The extract options every loading function of the package accepts, as one JSON text.

    load(path, include_geometry=False, pages="1,3-5,-1", password="secret")
"""

from __future__ import annotations

import json
import re
from typing import Iterable, Optional, TypedDict, Union

# "1", "3-5", "7-" (to the end), "-1" (the last page), "-3--1": page numbers from 1, a minus
# sign counting from the end; the same grammar the library reads.
_NUMBER = r" *-?0*[1-9]\d* *"
_ITEM = rf"{_NUMBER}(?:-(?:{_NUMBER})?)?"
_PAGES = re.compile(rf"{_ITEM}(?:,{_ITEM})*")

# What `pages` may be: the text above, or page numbers (negative from the end).
Pages = Union[str, Iterable[int]]


class Options(TypedDict, total=False):
    """The keyword options of `load`, `render`, `iter_load`, `load_many` and `load_bag`."""

    include_geometry: bool
    include_assets: bool
    suppress_headers_footers: bool
    structure: bool
    pages: Optional[Pages]
    password: Optional[str]


# The package's defaults; "structure" on: headings, lists and tables are recognised.
DEFAULTS = {"include_geometry": True, "include_assets": True, "suppress_headers_footers": False,
            "structure": True}


def page_list(pages: Pages) -> str:
    """`pages` as the library's page list text; ValueError when it names no valid pages."""
    if isinstance(pages, str):
        text = pages
    else:
        numbers = list(pages)
        if any(isinstance(n, bool) or not isinstance(n, int) for n in numbers):
            raise TypeError("pages must be a text such as '1,3-5,-1' or a collection of int")
        text = ",".join(map(str, numbers))
    if not _PAGES.fullmatch(text):
        raise ValueError(f"invalid page list {text!r}: expected page numbers and ranges such as '1,3-5,-1'")
    return text


def extract_options(include_geometry: bool = True, include_assets: bool = True,
                    suppress_headers_footers: bool = False, structure: bool = True,
                    pages: Optional[Pages] = None, password: Optional[str] = None) -> str:
    """The options as the JSON object the library reads; TypeError or ValueError for a bad one.

    `pages` and `password` are left out when None, so the library's defaults apply.
    """
    options: dict = {"include_geometry": include_geometry, "include_assets": include_assets,
                     "suppress_headers_footers": suppress_headers_footers, "structure": structure}
    for name, value in options.items():
        if not isinstance(value, bool):
            raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    if pages is not None:
        options["pages"] = page_list(pages)
    if password is not None:
        if not isinstance(password, str):
            raise TypeError(f"password must be a str, not {type(password).__name__}")
        options["password"] = password
    return json.dumps(options)
