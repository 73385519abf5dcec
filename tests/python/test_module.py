"""The _scrivex module as Python sees it: attributes, signatures, argument binding,
error mapping and batch loading."""

import inspect
import json
import re
import sys

import pytest

import _scrivex

VERSION = "0.3.17"
UNSUPPORTED = "unsupported or unknown document format for path: "
WORD_REFUSED = "word extraction is planned but not implemented yet"
# A JSON reader message, passed on as is: no prefix, and the fault's line and column at the end.
READER_MESSAGE = r"(?!JSON error)\S.* at line \d+ column \d+"

# Every function with the text signature introspection must show, in the order the
# module adds them.
SIGNATURES = [
    ("to_markdown", "(text)"),
    ("to_json", "(text)"),
    ("to_latex", "(text)"),
    ("detect_format", "(path)"),
    ("load_path_json", "(path)"),
    ("load_path_json_with_options", "(path, options_json=None)"),
    ("load_many_json", "(paths)"),
    ("document_to_markdown", "(document_json)"),
    ("document_to_json", "(document_json)"),
    ("document_to_latex", "(document_json)"),
]
FUNCTION_NAMES = [name for name, _ in SIGNATURES]


@pytest.fixture
def text_file(tmp_path):
    path = tmp_path / "a.txt"
    path.write_text("Hello\nworld\n\nSecond\n", encoding="utf-8")
    return str(path)


def compact_outside_strings(json_text):
    """True when no whitespace separates the tokens (string contents may hold any)."""
    tokens = re.sub(r'"(?:[^"\\]|\\.)*"', '""', json_text)
    return not re.search(r"\s", tokens)


# --- Module surface -------------------------------------------------------------------


def test_version_and_attribute_order():
    assert _scrivex.__version__ == VERSION
    public = [name for name in vars(_scrivex) if not name.startswith("__") or name == "__version__"]
    assert public == ["__version__", *FUNCTION_NAMES]


@pytest.mark.parametrize("name, parameters", SIGNATURES)
def test_signature_is_the_only_documentation(name, parameters):
    function = getattr(_scrivex, name)
    assert function.__text_signature__ == parameters
    assert name + str(inspect.signature(function)) == name + parameters
    assert function.__doc__ is None


def test_package_reexports_the_module():
    import scrivex

    assert scrivex.__version__ == VERSION
    for name in FUNCTION_NAMES:
        assert getattr(scrivex, name) is getattr(_scrivex, name)
    friendly = ["load", "render", "text", "iter_load", "load_many", "schema", "ScrivexError", "DocumentNotFound",
                "UnreadableDocument", "UnsupportedFormat", "PasswordError", "CorruptDocument", "Options",
                "Document", "Metadata", "Page", "Block", "TextBlock", "TableBlock", "FigureBlock", "BBox",
                "DocumentWarning", "BatchResult", "LoadedResult", "FailedResult", "OutputFormat"]
    assert sorted(scrivex.__all__) == sorted(["__version__", *FUNCTION_NAMES, *friendly])


# --- Argument binding -------------------------------------------------------------------

TYPE_ERRORS = [
    # (function, positional, keyword, text the message must contain)
    ("to_json", (), {}, "'text'"),
    ("to_json", (1,), {}, "'text'"),
    ("to_json", (None,), {}, "'text'"),
    ("to_json", (b"bytes",), {}, "'text'"),
    ("to_json", ("a", "b"), {}, "at most 1 argument"),
    ("to_json", (), {"txt": "a"}, "'txt'"),
    ("to_json", ("a",), {"text": "b"}, "'text'"),
    ("to_markdown", (), {"text": 3.5}, "'text'"),
    ("detect_format", (), {}, "'path'"),
    ("load_path_json", (), {"path": 7}, "'path'"),
    ("load_path_json", ("a.txt", None), {}, "at most 1 argument"),
    ("load_path_json_with_options", (), {"options_json": "{}"}, "'path'"),
    ("load_path_json_with_options", ("a.txt", 5), {}, "'options_json'"),
    ("load_path_json_with_options", ("a.txt",), {"options_json": {}}, "'options_json'"),
    ("load_path_json_with_options", ("a.txt", None, None), {}, "at most 2 arguments"),
    ("load_many_json", ("a.txt",), {}, "'paths'"),
    ("load_many_json", (), {"paths": "a.txt"}, "'paths'"),
    ("load_many_json", (None,), {}, "'paths'"),
    ("load_many_json", (3,), {}, "'paths'"),
    ("load_many_json", ({"a.txt"},), {}, "'paths'"),
    ("load_many_json", (["a.txt", 2],), {}, "'paths' item 1"),
    ("load_many_json", ([b"a.txt"],), {}, "'paths' item 0"),
    ("document_to_json", ({},), {}, "'document_json'"),
    ("document_to_latex", (), {"document": "{}"}, "'document'"),
    ("document_to_markdown", ("{}", "{}"), {}, "at most 1 argument"),
]


@pytest.mark.parametrize("name, args, kwargs, fragment", TYPE_ERRORS)
def test_wrong_arguments_raise_type_error(name, args, kwargs, fragment):
    with pytest.raises(TypeError) as caught:
        getattr(_scrivex, name)(*args, **kwargs)
    assert fragment in str(caught.value)
    assert str(caught.value).startswith(name + "()")


def test_keywords_bind_like_positions(text_file):
    assert _scrivex.to_markdown(text="Hello") == _scrivex.to_markdown("Hello")
    assert _scrivex.detect_format(path="x.pdf") == "pdf"
    assert _scrivex.load_path_json_with_options(options_json=None, path=text_file) == _scrivex.load_path_json(
        path=text_file
    )
    assert _scrivex.load_many_json(paths=[]) == "[]"


def test_text_that_cannot_be_encoded_raises_the_interpreters_error():
    with pytest.raises(UnicodeEncodeError):
        _scrivex.to_json("lone \ud800 surrogate")


def test_str_subclasses_are_text():
    class Path(str):
        pass

    assert _scrivex.detect_format(Path("x.csv")) == "csv"


# --- Text and IR JSON -------------------------------------------------------------------


def test_empty_text_is_a_plain_text_document():
    metadata = json.loads(_scrivex.to_json(""))["metadata"]
    assert metadata["format"] == "text"
    assert metadata["engine"] == "plain-text"
    assert metadata["source"] is None


def test_document_json_round_trips_through_the_module():
    written = _scrivex.to_json("Hello\nworld\n\nSecond")
    assert _scrivex.document_to_json(written) == written
    assert _scrivex.document_to_markdown(written) == _scrivex.to_markdown("Hello\nworld\n\nSecond")
    assert _scrivex.document_to_latex(written) == _scrivex.to_latex("Hello\nworld\n\nSecond")


def test_document_without_metadata_names_the_missing_field():
    with pytest.raises(RuntimeError) as caught:
        _scrivex.document_to_json("{}")
    assert "metadata" in str(caught.value)
    assert re.fullmatch(READER_MESSAGE, str(caught.value))


# --- Paths and options ------------------------------------------------------------------

PATH_ERRORS = [
    # (path, exact RuntimeError message); none of these files exists or is opened
    ("notes.xyz", UNSUPPORTED + "notes.xyz"),
    ("Makefile", UNSUPPORTED + "Makefile"),
    ("no/such/report.doc", WORD_REFUSED),
    ("old.xls", "excel extraction is planned but not implemented yet"),
]


@pytest.mark.parametrize("path, message", PATH_ERRORS)
def test_path_errors_carry_the_core_message(path, message):
    with pytest.raises(RuntimeError) as caught:
        _scrivex.load_path_json(path)
    assert str(caught.value) == message


def test_missing_file_is_an_io_error(tmp_path):
    with pytest.raises(RuntimeError) as caught:
        _scrivex.load_path_json(str(tmp_path / "missing.pdf"))
    assert str(caught.value) == "I/O error: No such file or directory (os error 2)"


def test_unsupported_format_of_detect_format():
    with pytest.raises(RuntimeError) as caught:
        _scrivex.detect_format("notes.xyz")
    assert str(caught.value) == UNSUPPORTED + "notes.xyz"


def test_absent_none_and_empty_options_are_the_defaults(text_file):
    plain = _scrivex.load_path_json(text_file)
    assert "\n" in plain
    assert _scrivex.load_path_json_with_options(text_file) == plain
    assert _scrivex.load_path_json_with_options(text_file, None) == plain
    assert _scrivex.load_path_json_with_options(text_file, "{}") == plain


def test_broken_options_fail_before_the_file_is_read(tmp_path):
    with pytest.raises(RuntimeError) as caught:
        _scrivex.load_path_json_with_options(str(tmp_path / "missing.txt"), "[")
    message = str(caught.value)
    assert message.startswith("EOF while parsing")
    assert re.fullmatch(READER_MESSAGE, message)


# --- Batch loading ----------------------------------------------------------------------


def test_batch_reports_every_path_in_order(text_file, tmp_path):
    missing = str(tmp_path / "missing.pdf")
    unknown = str(tmp_path / "b.xyz")
    answer = _scrivex.load_many_json([text_file, missing, unknown])
    assert compact_outside_strings(answer)

    first, second, third = json.loads(answer)
    for entry in (first, second, third):
        assert list(entry) == ["path", "ok", "document", "error"]
    assert [first["path"], second["path"], third["path"]] == [text_file, missing, unknown]

    assert first["ok"] is True and first["error"] is None
    assert first["document"]["metadata"]["format"] == "text"
    assert first["document"] == json.loads(_scrivex.load_path_json(text_file))

    assert second["ok"] is False and second["document"] is None
    assert second["error"].startswith("I/O error: ")

    assert third == {"path": unknown, "ok": False, "document": None, "error": UNSUPPORTED + unknown}


def test_batch_refuses_legacy_formats_per_entry(text_file):
    entries = json.loads(_scrivex.load_many_json(("report.doc", text_file, text_file)))
    assert entries[0] == {"path": "report.doc", "ok": False, "document": None, "error": WORD_REFUSED}
    # Duplicates are loaded again, each with its own entry.
    assert entries[1] == entries[2] and entries[1]["ok"] is True


def test_batch_accepts_any_sequence_of_str(text_file):
    class Paths:
        def __len__(self):
            return 1

        def __getitem__(self, index):
            if index >= 1:
                raise IndexError(index)
            return text_file

    expected = _scrivex.load_many_json([text_file])
    assert _scrivex.load_many_json((text_file,)) == expected
    assert _scrivex.load_many_json(Paths()) == expected
    assert _scrivex.load_many_json([]) == "[]"
    assert _scrivex.load_many_json(()) == "[]"


# load_path_json decodes the core's pieces straight into one str of the kind its
# widest character needs; the result must equal CPython's own decoding of the same
# text (document_to_json writes it again through a plain UTF-8 decode) and be just
# as compact, since a str in a wider kind than needed compares unequal to its twin.
STR_KINDS = [
    ("ascii only", "plain words\n"),
    ("latin-1", "caf\u00e9 na\u00efve\n"),
    ("two-byte", "\u27e8angle\u27e9 \u2022 dash \u2014\n"),
    ("four-byte", "emoji \U0001f600 and \u00e9\n"),
    ("widest last", "a" * 5000 + "\n\n" + "b\u00e9" * 3000 + "\n\nz \U0001f600\n"),
    ("escapes beside wide text", 'quote " back \\ tab\t\u2022\x01\n'),
    ("latin-1 at every place of a run", "".join("b" * k + "\u00e9" for k in range(40)) + "\n"),
    ("two-byte at every place of a run", "".join("a" * k + "\u2022" for k in range(40)) + "\n"),
    ("four-byte at every place of a run", "".join("c" * k + "\U0001d400" for k in range(40)) + "\n"),
]


@pytest.mark.parametrize("label, text", STR_KINDS, ids=[label for label, _ in STR_KINDS])
def test_loaded_str_matches_cpython_decoding(tmp_path, label, text):
    path = tmp_path / "kinds.txt"
    path.write_text(text, encoding="utf-8")
    loaded = _scrivex.load_path_json(str(path))
    # Sizes first: taking a str's UTF-8 (as document_to_json does) caches it in the str.
    loaded_size = sys.getsizeof(loaded)
    again = _scrivex.document_to_json(loaded)
    assert sys.getsizeof(again) == loaded_size, label
    assert loaded == again, label
    assert max(text) in loaded, label
    assert _scrivex.load_path_json_with_options(str(path), None) == loaded, label


# Running out of memory is MemoryError, also when it happens on one of the PDF
# reader's worker threads, and the interpreter goes on. Each case runs in a child
# whose address space is capped a little above what it holds before the call.
OUT_OF_MEMORY = r"""
import resource, sys, zlib
import _scrivex

def pdf_of_pages(stream, pages):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(pages))
               + b"] /Count %d >>" % pages]
    for i in range(pages):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % (4 + 2 * i))
        objects.append(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream + b"\nendstream")
    out, offsets = b"%PDF-1.7\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    return out + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)

def cap_memory(extra):
    with open("/proc/self/statm") as statm:
        size = int(statm.read().split()[0]) * resource.getpagesize()
    resource.setrlimit(resource.RLIMIT_AS, (size + extra, resource.RLIM_INFINITY))

case, folder = sys.argv[1], sys.argv[2]
if case == "text":
    text = "word " * (60 << 20)
    cap_memory(200 << 20)
    call = lambda: _scrivex.to_json(text)
else:
    packer = zlib.compressobj(9)
    chunk = bytes(1 << 20)
    stream = b"".join(packer.compress(chunk) for _ in range(768)) + packer.flush()
    path = folder + "/bombs.pdf"
    with open(path, "wb") as out:
        out.write(pdf_of_pages(stream, 4))
    cap_memory(512 << 20)
    call = lambda: _scrivex.load_path_json(path)
try:
    call()
    print("document")
except MemoryError:
    print("MemoryError")
print(_scrivex.to_json("still here")[:1])
"""


@pytest.mark.parametrize("case, outcomes", [("text", {"MemoryError"}), ("pdf", {"MemoryError", "document"})])
def test_out_of_memory_is_memory_error_and_never_ends_the_process(tmp_path, case, outcomes):
    import os
    import subprocess

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY, case, str(tmp_path)], env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    outcome, after = done.stdout.split()
    assert outcome in outcomes
    assert after == "{"
