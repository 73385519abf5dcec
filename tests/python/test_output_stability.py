"""The IR JSON of every committed fixture, pinned by its SHA-256.

Speed work must not change a byte of output. Each fixture under tests/core/data and
samples/ is loaded by its path relative to the checkout (the path is part of the
JSON) and the digest of `load_path_json` compared with output_hashes.json.

When an output changes on purpose, rewrite the pinned digests and review the diff:

    SCRIVEX_MODULE_DIR=build/python /usr/bin/python3 tests/python/test_output_stability.py
"""

import hashlib
import json
import os
import sys
from pathlib import Path

import pytest

CHECKOUT = Path(__file__).resolve().parents[2]
PINNED = Path(__file__).with_name("output_hashes.json")
FIXTURE_FOLDERS = ("tests/core/data", "samples")


def fixture_paths():
    """Relative paths of the fixtures that load, sorted."""
    import _scrivex

    found = []
    for folder in FIXTURE_FOLDERS:
        for path in sorted((CHECKOUT / folder).rglob("*")):
            relative = path.relative_to(CHECKOUT).as_posix()
            if not path.is_file():
                continue
            try:
                _scrivex.detect_format(relative)
            except RuntimeError:  # scripts and other files no engine reads
                continue
            found.append(relative)
    return found


def output_digest(relative):
    import _scrivex

    try:
        text = _scrivex.load_path_json(relative)
    except RuntimeError as error:
        text = f"error: {error}"
    return hashlib.sha256(text.encode("utf-8", "surrogatepass")).hexdigest()


def current_digests():
    cwd = os.getcwd()
    os.chdir(CHECKOUT)
    try:
        return {relative: output_digest(relative) for relative in fixture_paths()}
    finally:
        os.chdir(cwd)


def test_every_fixture_gives_its_pinned_output():
    pinned = json.loads(PINNED.read_text())
    current = current_digests()
    assert sorted(current) == sorted(pinned), "fixtures added or removed: rewrite the pinned digests"
    changed = [path for path in pinned if current[path] != pinned[path]]
    assert not changed, f"output changed for {changed}"


@pytest.mark.parametrize("threads", [1, 4])
def test_pinned_outputs_do_not_depend_on_threads(threads):
    """The same digests when loaded from several threads at once."""
    from concurrent.futures import ThreadPoolExecutor

    pinned = json.loads(PINNED.read_text())
    cwd = os.getcwd()
    os.chdir(CHECKOUT)
    try:
        with ThreadPoolExecutor(threads) as pool:
            digests = dict(zip(pinned, pool.map(output_digest, list(pinned))))
    finally:
        os.chdir(cwd)
    assert digests == pinned


if __name__ == "__main__":
    module_dir = os.environ.get("SCRIVEX_MODULE_DIR")
    if module_dir:
        sys.path.insert(0, str(Path(module_dir).resolve()))
    PINNED.write_text(json.dumps(current_digests(), indent=1, sort_keys=True) + "\n")
    print(f"wrote {PINNED}")
