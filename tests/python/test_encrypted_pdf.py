"""Encrypted PDFs made by qpdf from the project's sample and a LibreOffice file, one per method
and revision, with an empty user password and with the user password "user" (owner "owner").

Each is opened without a password, with the user password, with the owner password and with a
wrong one: whenever it opens, its text and title are those of the unencrypted original.
"""

import json
import shutil
import subprocess
from pathlib import Path

import pytest

import _scrivex
import scrivex

CHECKOUT = Path(__file__).resolve().parents[2]
ORIGINALS = {
    "sample": CHECKOUT / "samples" / "sample.pdf",
    "libreoffice": CHECKOUT / "tests" / "core" / "data" / "pdf" / "libreoffice_statement.pdf",
}
# qpdf's arguments after the passwords: key length and options.
METHODS = {
    "rc4-40": ["40"],
    "rc4-128": ["128", "--use-aes=n"],
    "aes-128": ["128", "--use-aes=y"],
    "aes-256": ["256"],
    "aes-256-r5": ["256", "--force-R5"],
    # /EncryptMetadata false: RC4 then goes through a crypt filter of revision 4.
    "rc4-128-clear-metadata": ["128", "--use-aes=n", "--cleartext-metadata"],
    "aes-128-clear-metadata": ["128", "--use-aes=y", "--cleartext-metadata"],
    "aes-256-clear-metadata": ["256", "--cleartext-metadata"],
}
WRONG = "PDF error: document is encrypted and the password is missing or wrong"

needs_qpdf = pytest.mark.skipif(shutil.which("qpdf") is None,
                                reason="qpdf is not installed (scripts/setup.sh installs it)")


def page_texts(document):
    return [[block.get("text") for block in page["blocks"]] for page in document["pages"]]


def load(path, password=None):
    options = None if password is None else json.dumps({"password": password})
    return json.loads(_scrivex.load_path_json_with_options(str(path), options))


@pytest.fixture(scope="module")
def originals():
    return {name: load(path) for name, path in ORIGINALS.items()}


@pytest.fixture(scope="module")
def encrypted(tmp_path_factory):
    """(original, method, user password, object streams) -> path of the qpdf output."""
    folder = tmp_path_factory.mktemp("encrypted")
    made = {}
    for original, source in ORIGINALS.items():
        for method, arguments in METHODS.items():
            for user in ("", "user"):
                for object_streams in ("preserve", "generate"):
                    path = folder / f"{original}-{method}-{user or 'empty'}-{object_streams}.pdf"
                    subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", user, "owner", *arguments,
                                    "--", f"--object-streams={object_streams}", str(source), str(path)],
                                   check=True)
                    made[original, method, user, object_streams] = path
    return made


@needs_qpdf
@pytest.mark.parametrize("object_streams", ["preserve", "generate"])
@pytest.mark.parametrize("user", ["", "user"])
@pytest.mark.parametrize("method", list(METHODS))
@pytest.mark.parametrize("original", list(ORIGINALS))
def test_encrypted_file_opens_with_the_right_password(encrypted, originals, original, method, user,
                                                      object_streams):
    path = encrypted[original, method, user, object_streams]
    expected = originals[original]
    for password, opens in ((None, user == ""), ("user", user == "user"), ("owner", True),
                            ("wrong", False)):
        if not opens:
            with pytest.raises(RuntimeError) as error:
                load(path, password)
            assert str(error.value) == WRONG
            continue
        document = load(path, password)
        assert page_texts(document) == page_texts(expected), password
        assert document["metadata"].get("title") == expected["metadata"].get("title")
        assert document["metadata"]["encrypted"] is True
        assert "pdf.encrypted" in [warning["code"] for warning in document["warnings"]]


@needs_qpdf
def test_password_reaches_the_reader_through_scrivex_load(encrypted, originals):
    path = encrypted["libreoffice", "aes-256", "user", "preserve"]
    with pytest.raises(RuntimeError, match="password is missing or wrong"):
        scrivex.load(path)
    document = scrivex.load(path, password="user")
    assert page_texts(document) == page_texts(originals["libreoffice"])


def test_password_must_be_text():
    with pytest.raises(TypeError, match="password must be a str"):
        scrivex.load(ORIGINALS["sample"], password=b"user")


@needs_qpdf
def test_aes_256_password_is_utf8(tmp_path, originals):
    path = tmp_path / "utf8.pdf"
    subprocess.run(["qpdf", "--encrypt", "pässwörd", "owner", "256", "--", str(ORIGINALS["sample"]), str(path)],
                   check=True)
    assert page_texts(load(path, "pässwörd")) == page_texts(originals["sample"])
    with pytest.raises(RuntimeError, match="password is missing or wrong"):
        load(path, "passwort")
