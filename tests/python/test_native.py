"""The direct paths of _scrivex_native against the JSON route, on every committed fixture.

`load` must give exactly json.loads of the indented JSON (key order, int or float, the
float's exact double), and Markdown, LaTeX and plain text of a path exactly what rendering
that JSON gives; loaded from several threads at once, too.
"""

import json
import os
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import _scrivex
import _scrivex_native
import scrivex
from scrivex._convert import document_notes, outline_notes
from test_output_stability import fixture_paths

CHECKOUT = Path(__file__).resolve().parents[2]
OPTION_SETS = [
    None,
    json.dumps({"include_geometry": False, "include_assets": False, "suppress_headers_footers": True}),
]
JSON_RENDERERS = {
    "markdown": _scrivex.document_to_markdown,
    "latex": _scrivex.document_to_latex,
    "text": lambda text: _scrivex_native.render_document(text, "text"),
}


@pytest.fixture(scope="module")
def fixtures():
    cwd = os.getcwd()
    os.chdir(CHECKOUT)
    yield fixture_paths()
    os.chdir(cwd)


def outcome(call, *arguments):
    """What a call gives: ("ok", value) or ("error", type, message)."""
    try:
        return ("ok", call(*arguments))
    except (RuntimeError, ValueError) as error:
        return ("error", type(error).__name__, str(error))


def exact(value):
    """A form in which key order, int against float and every float's bits all count."""
    return json.dumps(value, ensure_ascii=False)


def direct_and_json_route(path, options):
    """For one fixture: each direct result beside what the JSON route gives."""
    pairs = []
    route = outcome(_scrivex.load_path_json_with_options, path, options)
    loaded = outcome(_scrivex_native.load, path, options)
    if route[0] == "ok":
        pairs.append((exact(loaded[1]) if loaded[0] == "ok" else loaded, exact(json.loads(route[1]))))
    else:
        pairs.append((loaded, route))
    for to, renderer in JSON_RENDERERS.items():
        direct = outcome(_scrivex_native.render, path, to, options)
        pairs.append((direct, outcome(renderer, route[1]) if route[0] == "ok" else route))
        # The rendering with the outline the command line reads its notes from.
        noted = outcome(_scrivex_native.render_notes, path, to, options)
        if noted[0] == "ok":
            text, outline = noted[1]
            noted = ("ok", (text, outline_notes(outline)))
        expected = ("ok", (direct[1], document_notes(route[1]))) if route[0] == "ok" else route
        pairs.append((noted, expected))
    return pairs


@pytest.mark.parametrize("options", OPTION_SETS, ids=["defaults", "options"])
def test_direct_paths_equal_the_json_route_on_every_fixture(fixtures, options):
    for path in fixtures:
        for direct, expected in direct_and_json_route(path, options):
            assert direct == expected, path


def test_direct_paths_do_not_depend_on_threads(fixtures):
    def results(path):
        return [direct for direct, _ in direct_and_json_route(path, None)]

    alone = [results(path) for path in fixtures]
    with ThreadPoolExecutor(4) as pool:
        threaded = list(pool.map(results, fixtures * 2))
    assert threaded == alone * 2


def test_keys_are_shared_between_documents(tmp_path):
    path = tmp_path / "a.txt"
    path.write_text("Alpha\n\nBeta\n", encoding="utf-8")
    first, second = _scrivex_native.load(str(path)), _scrivex_native.load(str(path))
    assert [id(key) for key in first] == [id(key) for key in second]


PLAIN_TEXT_CASES = [
    ("Alpha\n\nBeta gamma\n", "Alpha\n\nBeta gamma\n"),
    ("", ""),
    ("One line\nwrapped\n", "One line wrapped\n"),
]


@pytest.mark.parametrize("source, expected", PLAIN_TEXT_CASES)
def test_plain_text_is_blocks_split_by_blank_lines(tmp_path, source, expected):
    path = tmp_path / "in.txt"
    path.write_text(source, encoding="utf-8")
    assert scrivex.text(path) == expected
    assert scrivex.render(path, to="text") == expected
    assert scrivex.render(scrivex.load(path), to="text") == expected


def test_errors_are_those_of_the_json_route(tmp_path):
    for path, options in [(str(tmp_path / "missing.pdf"), None), ("notes.xyz", None), ("a.doc", None),
                          ("a.txt", "["), ("a.txt", '{"include_geometry": 3}')]:
        expected = outcome(_scrivex.load_path_json_with_options, path, options)
        assert expected[0] == "error"
        assert outcome(_scrivex_native.load, path, options) == expected
        assert outcome(_scrivex_native.render, path, "text", options) == expected
    with pytest.raises(ValueError, match="html"):
        _scrivex_native.render("a.txt", "html")
    with pytest.raises(RuntimeError, match="metadata"):
        _scrivex_native.render_document("{}", "text")
    with pytest.raises(TypeError):
        _scrivex_native.load(b"a.txt")
    with pytest.raises(TypeError):
        _scrivex_native.render(path="a.txt")


def test_the_command_line_writes_plain_text(tmp_path):
    from test_cli import run

    path = tmp_path / "a.txt"
    path.write_text("Alpha\n\nBeta\n", encoding="utf-8")
    finished = run("--to", "text", path)
    assert finished.returncode == 0, finished.stderr
    assert finished.stdout.startswith("Alpha\n\nBeta\n")
