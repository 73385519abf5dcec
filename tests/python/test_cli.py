"""The scrivex command line, run as a separate process the way users run it."""

import io
import json
import os
import pty
import select
import subprocess
import sys
import time
from pathlib import Path

import pytest

import _scrivex
import _scrivex_native
from scrivex import cli
from scrivex._atomic import temporary_name, write_atomically
from scrivex._progress import make_progress

CHECKOUT = Path(__file__).resolve().parents[2]
MODULE_DIR = os.environ.get("SCRIVEX_MODULE_DIR")
TWO_PAGES = CHECKOUT / "tests" / "core" / "data" / "pdf" / "ghostscript_two_pages.pdf"
RENDERERS = {
    "json": _scrivex.document_to_json,
    "markdown": _scrivex.document_to_markdown,
    "latex": _scrivex.document_to_latex,
}


def child_environment():
    env = dict(os.environ)
    if MODULE_DIR:
        # The child must import the same module and package as this test run.
        tree = [str(Path(MODULE_DIR).resolve()), str(CHECKOUT / "python")]
        env["PYTHONPATH"] = os.pathsep.join(tree + [env.get("PYTHONPATH", "")]).rstrip(os.pathsep)
    return env


def run(*arguments, cwd=None, stdin=None):
    """`python -m scrivex ARGUMENTS` with the _scrivex and scrivex under test."""
    return subprocess.run([sys.executable, "-m", "scrivex", *map(str, arguments)], cwd=cwd,
                          env=child_environment(), input=stdin, capture_output=True, text=True,
                          encoding="utf-8", timeout=120)


@pytest.fixture
def files(tmp_path):
    """Two good inputs and two that fail, in a folder of their own."""
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "a.txt").write_text("Alpha\n\nSecond paragraph.\n", encoding="utf-8")
    (folder / "b.md").write_text("# Beta\n\nGrüße aus 世界.\n", encoding="utf-8")
    return {
        "a": folder / "a.txt",
        "b": folder / "b.md",
        "missing": folder / "missing.pdf",
        "unknown": folder / "notes.xyz",
    }


def expected_output(path, to, options=None):
    """The library's text as the command writes it: ending with a newline."""
    text = RENDERERS[to](_scrivex.load_path_json_with_options(str(path), options))
    return text if text.endswith("\n") else text + "\n"


# --- One file to standard output --------------------------------------------------------


@pytest.mark.parametrize("to", ["json", "markdown", "latex"])
def test_one_file_goes_to_standard_output(files, to):
    result = run(files["b"], "--to", to)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == expected_output(files["b"], to)


def test_one_file_defaults_to_indented_ir_json(files):
    result = run(files["a"])
    assert result.returncode == 0
    assert result.stdout == _scrivex.load_path_json(str(files["a"])) + "\n"  # JSON has no final newline


def test_one_failing_file(files):
    result = run(files["missing"], "--to", "markdown")
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr.startswith(f"scrivex: {files['missing']}: I/O error: ")


FLAGS = [
    # (command-line flags, the options the library must receive)
    ([], {}),
    (["--no-geometry"], {"include_geometry": False}),
    (["--no-assets"], {"include_assets": False}),
    (["--suppress-headers-footers"], {"suppress_headers_footers": True}),
    (["--flat"], {"structure": False}),
    (["--pages", "2-,-1"], {"pages": "2-,-1"}),
    (["--password", "s3cret"], {"password": "s3cret"}),
    (["--no-geometry", "--no-assets", "--suppress-headers-footers"],
     {"include_geometry": False, "include_assets": False, "suppress_headers_footers": True}),
]


@pytest.mark.parametrize("flags, options", FLAGS)
def test_flags_become_extract_options(monkeypatch, capsys, files, flags, options):
    seen = []
    original = _scrivex.load_path_json_with_options

    def spy(path, options_json=None):
        seen.append(json.loads(options_json))
        return original(path, options_json)

    monkeypatch.setattr(_scrivex, "load_path_json_with_options", spy)
    assert cli.main([str(files["a"]), *flags]) == 0
    defaults = {"include_geometry": True, "include_assets": True, "suppress_headers_footers": False,
                "structure": True}
    assert seen == [{**defaults, **options}]
    captured = capsys.readouterr()
    assert captured.out == expected_output(files["a"], "json", json.dumps(seen[0]))
    assert "s3cret" not in captured.err


# --- Batches into a folder --------------------------------------------------------------


@pytest.mark.parametrize("jobs", ["1", "2"])
def test_batch_writes_one_output_per_input_and_reports_failures(tmp_path, files, jobs):
    out = tmp_path / "out" / "nested"
    inputs = [files["a"], files["missing"], files["b"], files["unknown"]]
    result = run(*inputs, "--to", "markdown", "-o", out, "--jobs", jobs)
    assert (result.returncode, result.stdout) == (1, "")
    assert sorted(path.name for path in out.iterdir()) == ["a.md", "b.md"]
    for name in ("a", "b"):
        written = (out / f"{name}.md").read_text(encoding="utf-8")
        assert written == expected_output(files[name], "markdown")
    assert result.stderr.splitlines() == [
        f"scrivex: {files['missing']}: I/O error: No such file or directory (os error 2)",
        f"scrivex: {files['unknown']}: unsupported or unknown document format for path: {files['unknown']}",
        "scrivex: 2 of 4 files failed",
    ]


def test_several_files_without_a_folder_go_to_the_current_one(tmp_path, files):
    work = tmp_path / "work"
    work.mkdir()
    result = run(files["a"], files["b"], "--to", "latex", cwd=work)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    assert sorted(path.name for path in work.iterdir()) == ["a.tex", "b.tex"]
    assert (work / "b.tex").read_text(encoding="utf-8") == expected_output(files["b"], "latex")


def test_one_file_with_o_is_written_to_that_file_or_folder(tmp_path, files):
    existing = tmp_path / "existing"
    existing.mkdir()
    for output, written in [(tmp_path / "out.md", tmp_path / "out.md"),
                            (f"{tmp_path / 'new'}/", tmp_path / "new" / "a.md"),
                            (existing, existing / "a.md")]:
        result = run(files["a"], "--to", "markdown", "-o", output)
        assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
        assert written.read_text(encoding="utf-8") == expected_output(files["a"], "markdown")
    assert not (tmp_path / "out.md").is_dir()


def test_output_names_keep_the_inputs_paths_whatever_their_order(tmp_path):
    for folder in ("x", "y"):
        (tmp_path / folder).mkdir()
        (tmp_path / folder / "notes.md").write_text(f"From {folder}\n", encoding="utf-8")
    (tmp_path / "x" / "notes.txt").write_text("Plain\n", encoding="utf-8")
    inputs = [tmp_path / "x" / "notes.md", tmp_path / "y" / "notes.md", tmp_path / "x" / "notes.txt"]
    expected = {"x/notes.md.md": "From x\n", "y/notes.md": "From y\n", "x/notes.txt.md": "Plain\n"}
    for order, out in [(inputs, tmp_path / "out1"), (inputs[::-1], tmp_path / "out2")]:
        assert run(*order, "--to", "markdown", "-o", out).returncode == 0
        written = {str(path.relative_to(out)): path.read_text(encoding="utf-8")
                   for path in out.rglob("*") if path.is_file()}
        assert written == expected


def test_an_input_is_never_overwritten(tmp_path):
    notes = tmp_path / "notes.md"
    notes.write_text("Mine\n", encoding="utf-8")
    result = run(notes, "--to", "markdown", "-o", f"{tmp_path}/")
    assert result.returncode == 1
    assert notes.read_text(encoding="utf-8") == "Mine\n"
    assert "is the input itself" in result.stderr


def test_folders_are_walked_with_recursive_only(tmp_path):
    tree = tmp_path / "docs"
    for name, text in [("b.txt", "Bee\n"), ("a/z.md", "# Zed\n"), ("a/skip.xyz", "?"), ("old.doc", "?"),
                       (".hidden/h.txt", "Hidden\n"), ("a/.h.txt", "Hidden\n")]:
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        (tree / name).write_text(text, encoding="utf-8")
    refused = run(tree, "-o", tmp_path / "out")
    assert refused.returncode == 1
    assert f"scrivex: {tree}: is a directory (add --recursive" in refused.stderr
    result = run(tree, "-r", "-o", tmp_path / "out", "--to", "markdown", "--progress", "--jobs", "1")
    assert (result.returncode, result.stdout) == (0, "")
    written = sorted(str(path.relative_to(tmp_path / "out")) for path in (tmp_path / "out").rglob("*.md"))
    assert written == ["a/z.md", "b.md"]
    # a plain line per finished file when standard error is not a terminal, in walk order
    assert result.stderr.splitlines() == [f"scrivex: 1/2 {tree / 'a' / 'z.md'}", f"scrivex: 2/2 {tree / 'b.txt'}"]


def test_skip_existing_leaves_outputs_alone(tmp_path, files):
    out = tmp_path / "out"
    out.mkdir()
    (out / "a.json").write_text("kept", encoding="utf-8")
    result = run(files["a"], files["b"], "-o", out, "--skip-existing")
    assert result.returncode == 0
    assert (out / "a.json").read_text(encoding="utf-8") == "kept"
    assert (out / "b.json").read_text(encoding="utf-8") == expected_output(files["b"], "json")
    assert result.stderr == "scrivex: 1 of 2 files skipped: their outputs exist\n"


def test_standard_input_and_from(tmp_path):
    markdown = "# Title\n\nBody text.\n"
    plain = tmp_path / "README"
    plain.write_text(markdown, encoding="utf-8")
    named = tmp_path / "same.md"
    named.write_text(markdown, encoding="utf-8")
    expected = _scrivex.document_to_markdown(_scrivex.load_path_json(str(named)))
    from_stdin = run("-", "--from", "markdown", "--to", "markdown", stdin=markdown)
    assert (from_stdin.returncode, from_stdin.stdout.rstrip("\n")) == (0, expected.rstrip("\n"))
    as_json = json.loads(run("-", "--from", "md", stdin=markdown).stdout)
    assert as_json["metadata"]["source"] is None and as_json["metadata"]["engine"] == "markdown-native"
    into_folder = run("-", "--from", "markdown", "--to", "markdown", "-o", f"{tmp_path / 'out'}/", stdin=markdown)
    assert into_folder.returncode == 0
    assert (tmp_path / "out" / "stdin.md").read_text(encoding="utf-8") == from_stdin.stdout
    overridden = json.loads(run(plain, "--from", "markdown").stdout)
    assert overridden["metadata"]["source"] == str(plain)
    assert overridden["pages"] == json.loads(_scrivex.load_path_json(str(named)))["pages"]
    for arguments in [["-"], ["-", "--from", "doc"], ["-", "--from", "nonsense"], ["-", str(plain), "--from", "md"]]:
        result = run(*arguments, stdin="")
        assert (result.returncode, result.stdout) == (2, ""), arguments


@pytest.mark.parametrize("flags, numbers", [(["--pages", "-1"], [2]), (["--pages=-2--1"], [1, 2]),
                                            (["--pages", "2-"], [2]), (["--pages", "3"], [])])
def test_pages_of_a_pdf(flags, numbers):
    result = run(TWO_PAGES, *flags)
    assert result.returncode == 0
    assert [page["number"] for page in json.loads(result.stdout)["pages"]] == numbers


def test_warnings_and_strict(tmp_path, files):
    empty = tmp_path / "empty.txt"
    empty.write_text("\n", encoding="utf-8")
    shown = run(empty, "-o", tmp_path / "e.json")
    assert (shown.returncode, shown.stderr) == (0, f"scrivex: {empty}: no text extracted\n")
    assert run(empty, "-q", "-o", tmp_path / "e.json").stderr == ""
    strict = run(empty, files["a"], "--strict", "-q", "-o", tmp_path / "out")
    assert strict.returncode == 1
    assert strict.stderr.splitlines() == [f"scrivex: {empty}: no text extracted (--strict)",
                                          "scrivex: 1 of 2 files failed"]
    assert [path.name for path in (tmp_path / "out").rglob("*.json")] == ["a.json"]


def test_document_warnings_are_shown_per_file(monkeypatch, capsys, files):
    document = json.loads(_scrivex.load_path_json(str(files["a"])))
    document["warnings"] = [{"code": "pdf.stream_decode", "severity": "warning", "message": "bad stream"}]
    document["pages"][0]["warnings"] = [{"code": "ocr.fallback", "severity": "info", "message": "read by OCR",
                                         "source_anchor": {"page_number": 1, "extraction_method": "ocr_fallback"}}]
    monkeypatch.setattr(_scrivex, "load_path_json_with_options",
                        lambda path, options=None: _scrivex.document_to_json(json.dumps(document)))
    monkeypatch.setattr(_scrivex_native, "render_notes",
                        lambda path, to, options=None: (_scrivex.document_to_markdown(json.dumps(document)), document))
    for to in ("markdown", "json"):
        assert cli.main([str(files["a"]), "--to", to]) == 0
        assert capsys.readouterr().err.splitlines() == [
            f"scrivex: {files['a']}: info: ocr.fallback: read by OCR (page 1)",
            f"scrivex: {files['a']}: warning: pdf.stream_decode: bad stream",
        ], to
    assert cli.main([str(files["a"]), "--strict"]) == 1
    assert capsys.readouterr().err.splitlines()[-1] == f"scrivex: {files['a']}: 1 warning (--strict)"


def test_ocr_flag_switches_the_fallback_on(monkeypatch, capsys, files):
    monkeypatch.delenv("SCRIVEX_OCR_FALLBACK", raising=False)
    assert cli.main([str(files["a"]), "--ocr"]) == 0
    assert os.environ["SCRIVEX_OCR_FALLBACK"] == "1"


def test_a_failed_write_leaves_nothing(monkeypatch, tmp_path):
    target = tmp_path / "out.md"

    def interrupted(source, destination):
        raise KeyboardInterrupt

    monkeypatch.setattr(os, "replace", interrupted)
    with pytest.raises(KeyboardInterrupt):
        write_atomically(target, b"text")
    assert list(tmp_path.iterdir()) == []
    assert temporary_name(target).name.startswith(".out.md.")


# --- Usage errors and the version ---------------------------------------------------------

USAGE_ERRORS = [
    [],
    ["a.txt", "--to", "html"],
    ["a.txt", "--jobs", "0"],
    ["a.txt", "--jobs", "many"],
    ["a.txt", "--unknown-flag"],
    ["a.pdf", "--pages", "0"],
    ["a.pdf", "--pages", "1-x"],
]


@pytest.mark.parametrize("arguments", USAGE_ERRORS, ids=" ".join)
def test_usage_errors_exit_2(arguments):
    result = run(*arguments)
    assert (result.returncode, result.stdout) == (2, "")
    assert "usage: scrivex" in result.stderr


def test_output_folder_that_is_a_file_is_a_usage_error(tmp_path, files):
    blocker = tmp_path / "file"
    blocker.write_text("", encoding="utf-8")
    result = run(files["a"], files["b"], "-o", blocker)
    assert (result.returncode, result.stdout) == (2, "")
    assert f"cannot use output directory {blocker}" in result.stderr


def test_version():
    result = run("--version")
    assert (result.returncode, result.stdout.strip()) == (0, f"scrivex {_scrivex.__version__}")


@pytest.mark.skipif(MODULE_DIR is not None, reason="the console script exists once installed")
def test_installed_console_script(files):
    script = Path(sys.executable).parent / "scrivex"
    result = subprocess.run([str(script), str(files["a"]), "--to", "markdown"], capture_output=True,
                            text=True, encoding="utf-8", timeout=120)
    assert (result.returncode, result.stdout) == (0, expected_output(files["a"], "markdown"))


# --- Progress on standard error -----------------------------------------------------------


@pytest.mark.parametrize("prefer_tqdm", [False, True])
def test_progress_keeps_messages_on_their_own_lines(prefer_tqdm):
    stream = io.StringIO()
    progress = make_progress(2, stream, enabled=True, prefer_tqdm=prefer_tqdm)
    progress.update()
    progress.write("scrivex: x: failed")
    progress.update()
    progress.close()
    lines = stream.getvalue().replace("\r", "\n").splitlines()
    assert "scrivex: x: failed" in lines
    assert any("2/2" in line for line in lines)


def test_progress_disabled_still_writes_messages():
    stream = io.StringIO()
    progress = make_progress(3, stream, enabled=False, prefer_tqdm=False)
    progress.update()
    progress.write("scrivex: x: failed")
    progress.close()
    assert stream.getvalue() == "scrivex: x: failed\n"


# --- In a terminal: the progress bar and Ctrl-C ------------------------------------------------

# Runs the command with a loader that stalls on files named slow*: it creates "started" beside
# them, then waits until a file "release" appears there (forever without one).
SLOW_DRIVER = """
import os, sys, time
from pathlib import Path
import scrivex._convert as convert

def stalled(load):
    def load_slowly(path, *rest):
        if Path(path).name.startswith("slow"):
            folder = Path(path).parent
            (folder / "started").touch()
            while not (folder / "release").exists():
                time.sleep(0.05)
        return load(path, *rest)
    return load_slowly

convert.load_json = stalled(convert.load_json)
convert.load_rendered = stalled(convert.load_rendered)
from scrivex.cli import main
sys.exit(main(sys.argv[1:]))
"""


class Terminal:
    """The command with a slow loader, in a pseudo-terminal of its own (stdin, stdout, stderr)."""

    def __init__(self, arguments, cwd):
        env = child_environment()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(sys.executable, [sys.executable, "-c", SLOW_DRIVER, *map(str, arguments)], env)
        self.output = b""

    def read_until(self, wanted, timeout=60):
        """Reads until `wanted(output)` holds; false when the command ended or time ran out first."""
        deadline = time.monotonic() + timeout
        while not wanted(self.output.decode("utf-8", "replace")):
            if time.monotonic() > deadline or not self._read(deadline - time.monotonic()):
                return False
        return True

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # EIO: the command ended and closed the terminal
            return False
        self.output += chunk
        return bool(chunk)

    def finish(self, timeout=60):
        """The exit status, after reading everything the command wrote."""
        self.read_until(lambda text: False, timeout)
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


@pytest.fixture
def slow_batch(tmp_path):
    """A slow file first, then five quick ones, and the output folder."""
    folder = tmp_path / "in"
    folder.mkdir()
    names = ["slow.txt"] + [f"quick{n}.txt" for n in range(5)]
    for name in names:
        (folder / name).write_text(f"Text of {name}.\n", encoding="utf-8")
    return folder, [folder / name for name in names], tmp_path / "out"


@pytest.mark.parametrize("prefer_plain", [False, True], ids=["tqdm", "counter"])
def test_progress_bar_advances_past_a_slow_file(slow_batch, tmp_path, prefer_plain):
    folder, inputs, out = slow_batch
    if prefer_plain:
        (tmp_path / "tqdm.py").write_text("raise ImportError\n", encoding="utf-8")  # hides tqdm
    terminal = Terminal([*inputs, "-o", out, "--jobs", "2"], cwd=tmp_path)
    # the five quick files finish while the first one stalls, and the bar shows it
    assert terminal.read_until(lambda text: "5/6" in text), terminal.output
    assert not (out / "slow.json").exists()
    (folder / "release").touch()
    assert terminal.finish() == 0
    assert "6/6" in terminal.output.decode()
    assert sorted(path.name for path in out.iterdir()) == sorted(path.stem + ".json" for path in inputs)


@pytest.mark.parametrize("jobs", ["1", "2"])
def test_ctrl_c_ends_the_batch_quietly(slow_batch, tmp_path, jobs):
    folder, inputs, out = slow_batch
    terminal = Terminal([*inputs[1:3], inputs[0], *inputs[3:], "-o", out, "--jobs", jobs], cwd=tmp_path)
    assert terminal.read_until(lambda text: (folder / "started").exists(), timeout=60)
    time.sleep(0.3)
    os.write(terminal.fd, b"\x03")  # Ctrl-C: SIGINT to every process of the terminal's group
    assert terminal.finish() == 130
    text = terminal.output.decode()
    assert "scrivex: interrupted" in text
    assert "Traceback" not in text and "KeyboardInterrupt" not in text
    assert all(not name.startswith(".") and name != "slow.json" for name in os.listdir(out))
