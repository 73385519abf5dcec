"""Writing an output file under a temporary name and renaming it, so that a file under its
final name is always whole: a kill, Ctrl-C or full disk leaves no truncated output behind.
"""

from __future__ import annotations

import os
from pathlib import Path
from typing import Optional

# The temporary file this process is writing, for the SIGTERM handler of a worker.
_partial: Optional[Path] = None


def temporary_name(target: Path) -> Path:
    """A hidden name beside `target`, unique to this process (directory walks skip it)."""
    return target.with_name(f".{target.name}.{os.getpid()}.part")


def write_atomically(target: Path, data: bytes) -> None:
    """Writes `data` to `target` through a temporary file in the same folder; OSError on failure,
    and then nothing is left under either name."""
    global _partial
    temporary = temporary_name(target)
    _partial = temporary
    try:
        with open(temporary, "wb") as stream:
            stream.write(data)
        os.replace(temporary, target)
    finally:
        _partial = None
        temporary.unlink(missing_ok=True)


def discard_partial_output() -> None:
    """Removes the temporary file being written, if any (the process is about to exit)."""
    if _partial is not None:
        try:
            _partial.unlink(missing_ok=True)
        except OSError:
            pass
