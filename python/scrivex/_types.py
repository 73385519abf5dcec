"""Types shared by the Python API, the command line and the Dask integration.

The IR as json.loads gives it, one TypedDict per record of schema/ir.schema.json (a test
holds them to it): keys that the JSON form leaves out when absent are NotRequired, keys
always written (null when absent) are Optional. Blocks are a union tagged by "type".
"""

# No `from __future__ import annotations`: TypedDict must see NotRequired itself to know the
# optional keys.
import os
from typing import List, Literal, NotRequired, Optional, TypedDict, Union

# A path as the functions accept it: text or any os.PathLike that gives text.
StrPath = Union[str, "os.PathLike[str]"]

# The forms a document is written in.
OutputFormat = Literal["json", "markdown", "latex", "text"]
OUTPUT_FORMATS = ("json", "markdown", "latex", "text")


class BBox(TypedDict):
    """A box in the input's own units; for PDF, points with y growing upward from the bottom-left."""

    x: float
    y: float
    width: float
    height: float


class SourceAnchor(TypedDict):
    page_number: int
    pdf_object_ids: NotRequired[List[str]]
    bbox: NotRequired[BBox]
    extraction_method: str


class Confidence(TypedDict):
    score: float
    calibrated: bool


class Provenance(TypedDict):
    text_source: Literal["text_layer", "ocr", "vlm", "heuristic"]
    detector: NotRequired[str]
    confidence: NotRequired[Optional[float]]


class Span(TypedDict):
    text: str
    bbox: NotRequired[BBox]
    font: NotRequired[str]
    size: NotRequired[Optional[float]]
    bold: NotRequired[Literal[True]]
    italic: NotRequired[Literal[True]]


class Line(TypedDict):
    text: str
    bbox: NotRequired[BBox]
    spans: NotRequired[List[Span]]


class TableCell(TypedDict):
    row: int
    column: int
    text: str
    bbox: NotRequired[BBox]
    is_header: bool
    col_span: NotRequired[int]
    row_span: NotRequired[int]


class TextBlock(TypedDict):
    type: Literal["text"]
    text: str
    kind: str
    bbox: NotRequired[BBox]
    lines: NotRequired[List[Line]]
    source_anchors: NotRequired[List[SourceAnchor]]
    confidence: NotRequired[Confidence]
    provenance: NotRequired[Provenance]


class TableBlock(TypedDict):
    type: Literal["table"]
    headers: List[str]
    rows: List[List[str]]
    caption: Optional[str]
    bbox: NotRequired[BBox]
    cells: NotRequired[List[TableCell]]
    html: NotRequired[str]
    source_anchors: NotRequired[List[SourceAnchor]]
    confidence: NotRequired[Confidence]
    provenance: NotRequired[Provenance]


class FigureBlock(TypedDict):
    type: Literal["figure"]
    alt_text: Optional[str]
    caption: Optional[str]
    bbox: NotRequired[BBox]
    image_ref: NotRequired[str]
    source_anchors: NotRequired[List[SourceAnchor]]
    confidence: NotRequired[Confidence]
    provenance: NotRequired[Provenance]


# A block, told apart by block["type"].
Block = Union[TextBlock, TableBlock, FigureBlock]


class ImageObject(TypedDict):
    id: str
    object_id: NotRequired[str]
    bbox: NotRequired[BBox]
    width: NotRequired[int]
    height: NotRequired[int]


class Asset(TypedDict):
    id: str
    kind: str
    object_id: NotRequired[str]
    bbox: NotRequired[BBox]
    width: NotRequired[int]
    height: NotRequired[int]


class DocumentWarning(TypedDict):
    """Damage the document survived: a dotted code, severity "warning" or "info", a message."""

    code: str
    severity: str
    message: str
    source_anchor: NotRequired[SourceAnchor]


class Page(TypedDict):
    number: int
    width: NotRequired[Optional[float]]
    height: NotRequired[Optional[float]]
    rotation: NotRequired[int]
    route: NotRequired[Literal["born_digital", "scanned", "hybrid"]]
    bbox: NotRequired[BBox]
    blocks: List[Block]
    images: NotRequired[List[ImageObject]]
    assets: NotRequired[List[Asset]]
    warnings: NotRequired[List[DocumentWarning]]


class Metadata(TypedDict):
    format: str
    engine: str
    source: Optional[str]
    title: Optional[str]
    character_count: int
    word_count: int
    block_count: int
    file_size_bytes: NotRequired[int]
    pdf_version: NotRequired[str]
    encrypted: bool


class Document(TypedDict):
    """An IR document, as `load` gives it."""

    schema_version: Literal["scrivex.ir.v2"]
    metadata: Metadata
    pages: List[Page]
    assets: NotRequired[List[Asset]]
    warnings: NotRequired[List[DocumentWarning]]


class LoadedResult(TypedDict):
    """A batch entry of a file that loaded."""

    path: str
    ok: Literal[True]
    document: Document
    error: None


class FailedResult(TypedDict):
    """A batch entry of a file that failed: `error` is the library's message."""

    path: str
    ok: Literal[False]
    document: None
    error: str


# What loading one path of a batch gave; `if result["ok"]:` narrows it.
BatchResult = Union[LoadedResult, FailedResult]
