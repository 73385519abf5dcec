"""The scrivex command: load documents and write them as IR JSON, Markdown or LaTeX.

    scrivex report.pdf --to markdown --pages 1-3   # one file: the output goes to standard output
    scrivex report.pdf -o report.md --to markdown  # ... or to the file named by -o
    scrivex docs/ -r -o out/ --jobs 4              # a batch: one output per input in out/
    cat notes.md | scrivex - --from markdown       # standard input, in the format named

Exit status: 0 when every file succeeded, 1 when some failed, 2 for a usage error, 130 when
interrupted (Ctrl-C).
"""

from __future__ import annotations

import argparse
import contextlib
import os
import sys
import tempfile
from pathlib import Path
from typing import Callable, Dict, List, NamedTuple, Optional, Sequence, Tuple

import _scrivex

from ._convert import Outcome, Produced, Request, convert_file, produce, with_final_newline, write_output
from ._inputs import expand, output_targets, source_extension
from ._options import extract_options
from ._parallel import parallel_map
from ._progress import make_progress
from ._types import OUTPUT_FORMATS
from .api import CRASHED

EXIT_OK = 0
EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_INTERRUPTED = 130

# The file extension of each output format.
EXTENSIONS = {"json": ".json", "markdown": ".md", "latex": ".tex", "text": ".txt"}
PROG = "scrivex"
STDIN = "-"


def _report(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


def _positive_int(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number: {text!r}") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"must be at least 1: {value}")
    return value


def build_parser() -> argparse.ArgumentParser:
    """The argument parser; it exits with status 2 on a usage error."""
    parser = argparse.ArgumentParser(
        prog=PROG,
        description="Load documents into scrivex's IR and write them as JSON, Markdown or LaTeX. "
                    "One file is written to standard output, or to FILE with -o FILE; several "
                    "files, folders, or -o DIR/ give one output per input in DIR.",
        epilog="Exit status: 0 when every file succeeded, 1 when some failed, 2 for a usage error, "
               "130 when interrupted.")
    parser.add_argument("files", nargs="+", metavar="FILE",
                        help="documents or folders to load; - reads standard input (with --from)")
    parser.add_argument("--to", "-t", choices=OUTPUT_FORMATS, default="json",
                        help="output format (default: json, the IR)")
    parser.add_argument("--from", "-f", dest="source_format", metavar="FORMAT",
                        help="read the input as FORMAT (an extension such as pdf, md, html, or "
                             "markdown, latex, text) whatever its name says")
    parser.add_argument("-o", "--output", metavar="FILE|DIR/",
                        help="one input: write to FILE (to DIR/ when it ends with / or is a folder); "
                             "several: one output per input into DIR (default: the current folder)")
    parser.add_argument("-r", "--recursive", action="store_true",
                        help="load every file of a readable format in the folders given, sorted")
    parser.add_argument("--skip-existing", action="store_true",
                        help="leave inputs whose output file already exists")
    parser.add_argument("--jobs", "-j", type=_positive_int, metavar="N",
                        help="worker processes for a batch (default: one per CPU)")
    parser.add_argument("--pages", metavar="LIST",
                        help="PDF pages to extract, e.g. 1,3-5,-1 (-1 is the last, 7- to the end; "
                             "write --pages=-3--1 for a list starting with a minus sign)")
    parser.add_argument("--password", metavar="TEXT", help="password of an encrypted PDF")
    parser.add_argument("--ocr", action="store_true",
                        help="read pages that are only pictures with OCR (as SCRIVEX_OCR_FALLBACK=1)")
    parser.add_argument("--flat", action="store_true",
                        help="plain paragraphs: no headings, lists or tables recognised")
    parser.add_argument("--no-geometry", action="store_true", help="drop boxes and line detail")
    parser.add_argument("--no-assets", action="store_true", help="drop images and assets")
    parser.add_argument("--suppress-headers-footers", action="store_true",
                        help="drop blocks repeated at the top or bottom of many pages")
    parser.add_argument("--strict", action="store_true",
                        help="fail a file that yields no text or carries a warning")
    parser.add_argument("-q", "--quiet", action="store_true",
                        help="do not show the documents' warnings")
    parser.add_argument("--progress", action=argparse.BooleanOptionalAction, default=None,
                        help="show progress on standard error (default: for batches, on a terminal)")
    parser.add_argument("--version", action="version", version=f"{PROG} {_scrivex.__version__}")
    return parser


class Plan(NamedTuple):
    """Where the outputs go: standard output, one file, or one file per input in a folder."""

    files: List[str]
    target: Optional[Path]  # the one output file; None for standard output or a folder
    folder: Optional[Path]  # the output folder of a batch


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs the command with `argv` (default: the process arguments); returns the exit status."""
    parser = build_parser()
    args = parser.parse_args(argv)
    try:
        request = _request(parser, args)
        if args.ocr:
            os.environ["SCRIVEX_OCR_FALLBACK"] = "1"  # read by the library in every worker
        expanded = expand(args.files, args.recursive)
        plan = _plan(parser, args, expanded.files, expanded.from_folder or len(args.files) > 1)
        if plan is None:
            return EXIT_USAGE
        failures = [Outcome(path, reason) for path, reason in expanded.refused.items()]
        for outcome in failures:
            _report(f"{PROG}: {outcome.path}: {outcome.error}")
        if plan.folder is None:
            status = _run_single(plan.files[0], request, plan.target) if plan.files else EXIT_OK
        elif plan.files == [STDIN]:
            status = _run_single(STDIN, request, plan.folder / ("stdin" + _extension(request.to)))
        else:
            status = _run_batch(plan.files, request, plan.folder, args)
        if failures and status == EXIT_OK:
            return EXIT_FAILED
        return status
    except KeyboardInterrupt:
        _report(f"{PROG}: interrupted")
        return EXIT_INTERRUPTED


def _request(parser: argparse.ArgumentParser, args: argparse.Namespace) -> Request:
    """The options of every input; a usage error (exit 2) for a bad page list or format."""
    try:
        options = extract_options(include_geometry=not args.no_geometry, include_assets=not args.no_assets,
                                  suppress_headers_footers=args.suppress_headers_footers,
                                  structure=not args.flat, pages=args.pages, password=args.password)
    except ValueError as error:
        parser.error(str(error))
    source_format = None
    if args.source_format is not None:
        source_format = source_extension(args.source_format)
        if source_format is None:
            parser.error(f"--from: not a format scrivex reads: {args.source_format!r}")
    elif STDIN in args.files:
        parser.error("reading standard input (-) needs --from FORMAT")
    return Request(options, args.to, notes=not args.quiet, strict=args.strict,
                   source_format=source_format)


def _plan(parser: argparse.ArgumentParser, args: argparse.Namespace, files: List[str],
          batch: bool) -> Optional[Plan]:
    """Where each output goes; None (after a message) when the output folder cannot be used."""
    if STDIN in files and len(args.files) > 1:
        parser.error("standard input (-) must be the only input")
    output = args.output
    if not batch and len(files) <= 1:
        if output is None:
            return Plan(files, None, None)
        if not (output.endswith(("/", os.sep)) or os.path.isdir(output)):
            return Plan(files, Path(output), None)
    folder = Path(output) if output is not None else Path.cwd()
    try:
        folder.mkdir(parents=True, exist_ok=True)
    except OSError as error:
        _report(f"{PROG}: error: cannot use output directory {folder}: {error.strerror or error}")
        return None
    return Plan(files, None, folder)


def _run_single(path: str, request: Request, target: Optional[Path]) -> int:
    """One input to standard output or to `target`."""
    if path == STDIN:
        produced = _produce_stdin(request)
    else:
        produced = produce(path, request)
    outcome = produced.outcome
    error = outcome.error
    if produced.text is not None:
        if target is None:
            try:
                _write_stdout(with_final_newline(produced.text))
            except BrokenPipeError:
                return EXIT_FAILED
        else:
            error = write_output(produced.text, None if path == STDIN else path, target)
    _report_outcome(outcome._replace(error=error))
    return EXIT_OK if error is None else EXIT_FAILED


def _produce_stdin(request: Request) -> Produced:
    """Standard input, saved to a private file named for --from and loaded from there."""
    with tempfile.TemporaryDirectory(prefix="scrivex-") as folder:
        saved = os.path.join(folder, "stdin")
        with open(saved, "wb") as stream:
            stream.write(sys.stdin.buffer.read())
        return produce(saved, request, display=STDIN)


def _run_batch(paths: List[str], request: Request, folder: Path, args: argparse.Namespace) -> int:
    """Every input into `folder`, in parallel: progress as files finish, messages in input order."""
    targets = output_targets(paths, folder, _extension(request.to))
    tasks = [(path, str(target), request) for path, target in zip(paths, targets)
             if not (args.skip_existing and target.exists())]
    skipped = len(paths) - len(tasks)
    # The workers start here, before the progress bar's own thread.
    outcomes = parallel_map(convert_file, tasks, args.jobs, _crashed, ordered=False)
    progress = make_progress(len(tasks), sys.stderr, enabled=_progress_wanted(args, len(tasks)),
                             lines=not _is_terminal() and bool(args.progress))
    failures = 0
    waiting: Dict[int, Outcome] = {}
    reported = 0
    try:
        with contextlib.closing(outcomes):
            for index, outcome in outcomes:
                progress.update(outcome.path)
                waiting[index] = outcome
                while reported in waiting:
                    done = waiting.pop(reported)
                    failures += done.error is not None
                    _report_outcome(done, progress.write)
                    reported += 1
    finally:
        progress.close()
    if skipped and not args.quiet:
        _report(f"{PROG}: {skipped} of {len(paths)} files skipped: their outputs exist")
    if failures:
        _report(f"{PROG}: {failures} of {len(paths)} files failed")
        return EXIT_FAILED
    return EXIT_OK


def _extension(to: str) -> str:
    return EXTENSIONS.get(to, "." + to)


def _crashed(task: Tuple[str, str, Request]) -> Outcome:
    return Outcome(task[0], CRASHED)


def _report_outcome(outcome: Outcome, write: Callable[[str], None] = _report) -> None:
    """The notes and the error of one input, each on a line "scrivex: PATH: ..."."""
    for note in outcome.notes:
        write(f"{PROG}: {outcome.path}: {note}")
    if outcome.error is not None:
        write(f"{PROG}: {outcome.path}: {outcome.error}")


def _progress_wanted(args: argparse.Namespace, total: int) -> bool:
    if args.progress is not None:
        return bool(args.progress)
    return total > 1 and _is_terminal()


def _write_stdout(text: str) -> None:
    """Writes UTF-8 whatever the locale says, through the byte buffer when there is one."""
    buffer = getattr(sys.stdout, "buffer", None)
    if buffer is None:
        sys.stdout.write(text)
        sys.stdout.flush()
        return
    sys.stdout.flush()
    buffer.write(text.encode("utf-8"))
    buffer.flush()


def _is_terminal() -> bool:
    isatty = getattr(sys.stderr, "isatty", None)
    return bool(isatty and isatty())

