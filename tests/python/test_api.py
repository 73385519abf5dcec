"""The friendly API of the scrivex package: load, render, iter_load, load_many and its worker
processes, the exceptions and the IR types."""

import gc
import json
import os
import resource
import time
from pathlib import Path

import pytest

import _scrivex
import _scrivex_native
import scrivex
from scrivex._batch import collector_paused
from scrivex._errors import scrivex_error
from scrivex._parallel import (WINDOW_PER_WORKER, keep_freed_memory, ordered_map, parallel_map,
                               threaded_map)

CHECKOUT = Path(__file__).resolve().parents[2]
TWO_PAGES = CHECKOUT / "tests" / "core" / "data" / "pdf" / "ghostscript_two_pages.pdf"

TEXT = "Title\n\nFirst paragraph\nwrapped.\n\nSecond.\n"


@pytest.fixture
def text_file(tmp_path):
    path = tmp_path / "a.txt"
    path.write_text(TEXT, encoding="utf-8")
    return path


@pytest.fixture
def batch(tmp_path, text_file):
    """A good file, a missing PDF, an unknown extension, a refused legacy format and another good
    file, in that order, with the text each failure must start with."""
    second = tmp_path / "b.md"
    second.write_text("# Notes\n\nBody.\n", encoding="utf-8")
    return [
        (str(text_file), None),
        (str(tmp_path / "missing.pdf"), "I/O error: "),
        (str(tmp_path / "notes.xyz"), "unsupported or unknown document format for path: "),
        (str(tmp_path / "old.doc"), "word extraction is planned but not implemented yet"),
        (str(second), None),
    ]


# --- load -----------------------------------------------------------------------------------


def test_load_is_the_module_document_parsed(text_file):
    assert scrivex.load(text_file) == json.loads(_scrivex.load_path_json(str(text_file)))
    assert scrivex.load(str(text_file))["metadata"]["source"] == str(text_file)


DEFAULT_OPTIONS = {"include_geometry": True, "include_assets": True, "suppress_headers_footers": False,
                   "structure": True}


@pytest.mark.parametrize("keyword, value, sent", [
    ("include_geometry", False, False),
    ("include_assets", False, False),
    ("suppress_headers_footers", True, True),
    ("structure", False, False),
    ("pages", "1, 3-5,-1", "1, 3-5,-1"),
    ("pages", [2, -1], "2,-1"),
    ("password", "pässword", "pässword"),
])
def test_load_passes_each_option_to_the_library(monkeypatch, text_file, keyword, value, sent):
    seen = []

    def spy(path, options_json=None):
        seen.append(json.loads(options_json))
        return original(path, options_json)

    def spy_render(path, to, options_json=None):
        seen.append(json.loads(options_json))
        return original_render(path, to, options_json)

    original = _scrivex_native.load
    original_render = _scrivex_native.render
    monkeypatch.setattr(_scrivex_native, "load", spy)
    monkeypatch.setattr(_scrivex_native, "render", spy_render)
    document = scrivex.load(text_file, **{keyword: value})
    assert seen == [{**DEFAULT_OPTIONS, keyword: sent}]
    assert document == json.loads(_scrivex.load_path_json_with_options(str(text_file), json.dumps(seen[0])))
    # the same options reach the library from render, iter_load and load_many
    scrivex.render(text_file, to="markdown", **{keyword: value})
    list(scrivex.iter_load([text_file], jobs=1, **{keyword: value}))
    assert seen[1:] == [seen[0]] * 2


def test_pages_of_a_pdf_keep_their_numbers():
    document = scrivex.load(TWO_PAGES, pages="-1")
    assert [page["number"] for page in document["pages"]] == [2]
    assert document["pages"][0] == scrivex.load(TWO_PAGES)["pages"][1]
    assert scrivex.load(TWO_PAGES, pages=[2, 1])["pages"] == scrivex.load(TWO_PAGES)["pages"]


@pytest.mark.parametrize("options, error", [
    ({"include_geometry": "no"}, TypeError),
    ({"password": 1}, TypeError),
    ({"pages": [1.0]}, TypeError),
    ({"pages": "0"}, ValueError),
    ({"pages": "1-2-3"}, ValueError),
    ({"pages": ""}, ValueError),
    ({"colour": True}, TypeError),
])
def test_bad_options_are_refused_before_loading(text_file, options, error):
    with pytest.raises(error):
        scrivex.load(text_file, **options)


def test_load_failures(tmp_path):
    with pytest.raises(TypeError):
        scrivex.load(b"a.txt")
    with pytest.raises(TypeError):
        scrivex.load("a.txt", False)  # the options are keyword-only


# --- Exceptions -----------------------------------------------------------------------------


def test_each_failure_raises_its_class_with_the_path(tmp_path):
    corrupt = tmp_path / "broken.pdf"
    corrupt.write_bytes(b"not a PDF at all")
    folder = tmp_path / "folder.txt"
    folder.mkdir()
    cases = [
        (tmp_path / "missing.txt", scrivex.DocumentNotFound, "I/O error: No such file or directory (os error 2)"),
        (folder, scrivex.UnreadableDocument, "I/O error: not a regular file"),
        (tmp_path / "notes.xyz", scrivex.UnsupportedFormat, "unsupported or unknown document format"),
        (tmp_path / "old.doc", scrivex.UnsupportedFormat, "word extraction is planned"),
        (corrupt, scrivex.CorruptDocument, "PDF error: missing %PDF header"),
    ]
    for path, kind, message in cases:
        with pytest.raises(kind) as caught:
            scrivex.load(path)
        assert isinstance(caught.value, RuntimeError)
        assert caught.value.path == str(path)
        assert caught.value.message.startswith(message)
        assert str(path) in str(caught.value)
    with pytest.raises(FileNotFoundError) as caught:
        scrivex.render(tmp_path / "missing.txt")
    assert (caught.value.errno, caught.value.filename) == (2, str(tmp_path / "missing.txt"))
    with pytest.raises(OSError):
        scrivex.load(folder)


@pytest.mark.parametrize("message, kind", [
    ("PDF error: document is encrypted and the password is missing or wrong", scrivex.PasswordError),
    ("PDF error: no page objects found", scrivex.CorruptDocument),
    ("image error: unsupported or malformed image header", scrivex.CorruptDocument),
    ("archive error: truncated tar header", scrivex.CorruptDocument),
    ("JSON error: EOF while parsing a value at line 1 column 0", scrivex.CorruptDocument),
    ("I/O error: stream did not contain valid UTF-8", scrivex.CorruptDocument),
    ("I/O error: Permission denied (os error 13)", scrivex.UnreadableDocument),
    ("I/O error: invalid gzip header", scrivex.CorruptDocument),
    ("excel extraction is planned but not implemented yet", scrivex.UnsupportedFormat),
    ("something new", scrivex.ScrivexError),
])
def test_library_messages_map_to_their_class(message, kind):
    error = scrivex_error(message, "in/x.pdf")
    assert type(error) is kind
    assert str(error) == f"in/x.pdf: {message}"


# --- render ---------------------------------------------------------------------------------

RENDERINGS = [
    ("markdown", _scrivex.document_to_markdown),
    ("latex", _scrivex.document_to_latex),
    ("json", _scrivex.document_to_json),
]


@pytest.mark.parametrize("to, module_function", RENDERINGS)
def test_render_path_and_document_alike(text_file, to, module_function):
    expected = module_function(_scrivex.load_path_json(str(text_file)))
    assert scrivex.render(text_file, to=to) == expected
    assert scrivex.render(str(text_file), to) == expected
    assert scrivex.render(scrivex.load(text_file), to=to) == expected


def test_render_defaults_to_markdown_and_keeps_unicode(tmp_path):
    path = tmp_path / "u.txt"
    path.write_text("Grüße, 世界 \"quoted\" \\ back\n", encoding="utf-8")
    assert scrivex.render(path) == _scrivex.document_to_markdown(_scrivex.load_path_json(str(path)))
    assert "Grüße, 世界" in scrivex.render(scrivex.load(path))


def test_render_failures(text_file):
    with pytest.raises(ValueError, match="html"):
        scrivex.render(text_file, to="html")
    with pytest.raises(RuntimeError, match="metadata"):
        scrivex.render({}, to="json")
    with pytest.raises(TypeError):
        scrivex.render(scrivex.load(text_file), to="json", pages="1")
    with pytest.raises(scrivex.DocumentNotFound, match="missing.txt: I/O error: "):
        scrivex.render(Path(text_file).with_name("missing.txt"))


# --- load_many ------------------------------------------------------------------------------


@pytest.mark.parametrize("jobs", [1, 2, 8, None])
def test_load_many_matches_load_many_json(batch, jobs):
    paths = [path for path, _ in batch]
    assert scrivex.load_many(paths, jobs=jobs) == json.loads(_scrivex.load_many_json(paths))


def test_load_many_reports_each_path_in_order(batch):
    results = scrivex.load_many([Path(path) for path, _ in batch] * 2, jobs=2)
    assert [result["path"] for result in results] == [path for path, _ in batch] * 2
    for result, (_, failure) in zip(results, batch * 2):
        assert list(result) == ["path", "ok", "document", "error"]
        if failure is None:
            assert result["ok"] and result["error"] is None
            assert result["document"]["metadata"]["source"] == result["path"]
        else:
            assert not result["ok"] and result["document"] is None
            assert result["error"].startswith(failure)


def test_load_many_applies_options_in_workers(batch):
    paths = [path for path, failure in batch if failure is None]
    results = scrivex.load_many(paths, jobs=2, include_geometry=False, include_assets=False)
    for path, result in zip(paths, results):
        assert result["document"] == scrivex.load(path, include_geometry=False, include_assets=False)


def test_load_many_edges(text_file):
    assert scrivex.load_many([]) == []
    assert scrivex.load_many(iter([text_file]), jobs=3)[0]["ok"]
    with pytest.raises(TypeError):
        scrivex.load_many(str(text_file))
    for jobs, error in [(0, ValueError), (-1, ValueError), (1.5, TypeError), (True, TypeError)]:
        with pytest.raises(error):
            scrivex.load_many([text_file], jobs=jobs)


@pytest.mark.parametrize("isolate", [False, True], ids=["threads", "processes"])
def test_iter_load_streams_results_in_input_order(batch, isolate):
    paths = [path for path, _ in batch]
    results = scrivex.iter_load(paths * 3, jobs=2, isolate=isolate)
    assert not isinstance(results, list)
    assert list(results) == json.loads(_scrivex.load_many_json(paths)) * 3
    with pytest.raises(TypeError, match="isolate must be True or False"):
        scrivex.iter_load(paths, isolate="yes")


def record_start(item):
    """Notes in a shared file that the item started, and gives the item back."""
    log, value = item
    with open(log, "a", encoding="utf-8") as stream:
        stream.write(f"{value}\n")
    return value


def test_results_not_taken_never_pile_up(tmp_path):
    log = tmp_path / "started"
    log.touch()
    results = ordered_map(record_start, [(str(log), n) for n in range(40)], 2, crashed=str, chunked=False)
    assert next(results) == 0
    time.sleep(1)  # long enough for all 40 to run, were they all queued
    assert len(log.read_text().splitlines()) <= 2 * WINDOW_PER_WORKER + 1
    assert list(results) == list(range(1, 40))


def test_threads_run_few_items_ahead_of_the_caller():
    started = []
    results = threaded_map(started.append, range(40), 2)
    next(results)
    time.sleep(0.5)  # long enough for all 40 to run, were they all queued
    assert len(started) <= 2 * WINDOW_PER_WORKER
    assert len(list(results)) == 39
    assert sorted(started) == list(range(40))


def test_the_collector_returns_when_the_last_overlapping_pause_ends():
    assert gc.isenabled()
    first, second = collector_paused(), collector_paused()
    first.__enter__()
    second.__enter__()  # another thread's document, begun before the first is done
    first.__exit__(None, None, None)
    assert not gc.isenabled()
    second.__exit__(None, None, None)
    assert gc.isenabled()


def slow_first(item):
    if item == 0:
        time.sleep(1)
    return item


def test_unordered_results_come_as_they_finish():
    pairs = list(parallel_map(slow_first, range(6), 2, crashed=str, ordered=False, chunked=False))
    assert sorted(pairs) == [(n, n) for n in range(6)]
    assert pairs[-1] == (0, 0)


# --- Worker processes that die --------------------------------------------------------------


def exit_on_poison(item):
    """Stands in for native code that crashes on one hostile file."""
    if item == "poison":
        os._exit(3)
    return item.upper()


CRASH_CASES = [
    # (items, worker processes): one item per task, and chunks of several items per task
    (["a", "b", "poison", "c", "d", "e"], 2),
    ([f"item{n}" for n in range(40)] + ["poison"] + [f"item{n}" for n in range(40, 90)] + ["poison"], 2),
    (["poison"] * 3 + ["last"], 3),
]


@pytest.mark.parametrize("ordered", [True, False], ids=["ordered", "as-finished"])
@pytest.mark.parametrize("items, jobs", CRASH_CASES, ids=["single", "chunked", "all-crash-first"])
def test_a_dying_worker_fails_only_its_own_item(items, jobs, ordered):
    pairs = list(parallel_map(exit_on_poison, items, jobs, crashed=lambda item: f"crashed:{item}",
                              ordered=ordered))
    if ordered:
        assert [index for index, _ in pairs] == list(range(len(items)))
    assert sorted(pairs) == [(index, f"crashed:{item}" if item == "poison" else item.upper())
                             for index, item in enumerate(items)]


def second_block_faults(size):
    """Page faults of writing a block of `size` bytes a second time, after one was freed; None
    where the allocator is not glibc's (an AddressSanitizer run preloads its own)."""
    if not keep_freed_memory():  # the worker already asked; asking again tells the answer
        return None
    first = b"x" * size
    del first
    before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    second = b"x" * size
    del second
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before


def test_workers_reuse_the_memory_they_free():
    size = 64 << 20  # 16,384 pages of 4 KiB, all faulted in again were the block unmapped
    faults = list(ordered_map(second_block_faults, [size, size], 2, crashed=lambda item: "crashed"))
    if None in faults:
        pytest.skip("the allocator is not glibc's")
    assert all(count < 1024 for count in faults), faults


# --- Types and schema -----------------------------------------------------------------------

# Each TypedDict of the package and the schema record it stands for.
RECORDS = [
    ("Document", None), ("Metadata", "metadata"), ("Page", "page"), ("TextBlock", "text_block"),
    ("TableBlock", "table_block"), ("FigureBlock", "figure_block"), ("Line", "line"), ("Span", "span"),
    ("BBox", "bbox"), ("TableCell", "table_cell"), ("ImageObject", "image_object"), ("Asset", "asset"),
    ("DocumentWarning", "warning"), ("SourceAnchor", "source_anchor"), ("Confidence", "confidence"),
    ("Provenance", "provenance"), ("LoadedResult", "batch_result"), ("FailedResult", "batch_result"),
]


@pytest.mark.parametrize("name, record", RECORDS, ids=[name for name, _ in RECORDS])
def test_typed_dicts_follow_the_schema(name, record):
    from scrivex import _types

    schema = scrivex.schema()
    definition = schema if record is None else schema["$defs"][record]
    typed = getattr(_types, name)
    assert list(typed.__annotations__) == list(definition["properties"])  # same keys, same order
    assert typed.__required_keys__ == set(definition["required"])


def test_block_union_and_schema_file():
    from typing import get_args

    assert {typed.__name__ for typed in get_args(scrivex.Block)} == {"TextBlock", "TableBlock", "FigureBlock"}
    assert {typed.__name__ for typed in get_args(scrivex.BatchResult)} == {"LoadedResult", "FailedResult"}
    assert scrivex.schema() == json.loads((CHECKOUT / "schema" / "ir.schema.json").read_text(encoding="utf-8"))
