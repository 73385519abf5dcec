"""The exceptions of the scrivex package, one class per kind of failure.

The native module reports every failure as RuntimeError with the library's message. The
package turns that message into the class of its kind, with the path in front, so that
callers can catch what they mean (a missing file, a password) without matching text:

    try:
        doc = scrivex.load(path)
    except scrivex.DocumentNotFound:
        ...
    except scrivex.ScrivexError as error:
        print(error.path, error.message)
"""

from __future__ import annotations

import re
from typing import Optional, Tuple, Type

# The library's own spelling of an operating-system error: "... (os error 2)".
_OS_ERROR = re.compile(r"\(os error (\d+)\)$")
_ENOENT = 2

# I/O messages about the path itself rather than the bytes read from it.
_PATH_PROBLEMS = ("I/O error: not a regular file", "I/O error: file name contained")

PASSWORD_MESSAGE = "PDF error: document is encrypted and the password is missing or wrong"


class ScrivexError(RuntimeError):
    """A document could not be loaded. `path` is the input, `message` the library's text."""

    def __init__(self, message: str, path: Optional[str] = None) -> None:
        super().__init__(message)
        self.message = message
        self.path = path

    def __str__(self) -> str:
        if self.path is None or self.path in self.message:
            return self.message
        return f"{self.path}: {self.message}"

    def __reduce__(self) -> Tuple[Type[ScrivexError], Tuple[str, Optional[str]]]:
        return (type(self), (self.message, self.path))


class DocumentNotFound(ScrivexError, FileNotFoundError):
    """The input does not exist (also a FileNotFoundError, errno ENOENT)."""

    def __init__(self, message: str, path: Optional[str] = None) -> None:
        super().__init__(message, path)
        self.errno = _ENOENT
        self.filename = path


class UnreadableDocument(ScrivexError, OSError):
    """The input exists but could not be read (permissions, a directory, ...); also an OSError."""

    def __init__(self, message: str, path: Optional[str] = None) -> None:
        super().__init__(message, path)
        found = _OS_ERROR.search(message)
        self.errno = int(found.group(1)) if found else None
        self.filename = path


class UnsupportedFormat(ScrivexError):
    """The format is not one scrivex reads: an unknown extension or a refused legacy format."""


class PasswordError(ScrivexError):
    """The PDF is encrypted and the password is missing or wrong."""


class CorruptDocument(ScrivexError):
    """The file is of a known format but too damaged to give a document."""


def error_class(message: str) -> Type[ScrivexError]:
    """The class for a library message, decided by its fixed prefix or suffix."""
    if message == PASSWORD_MESSAGE:
        return PasswordError
    if message.startswith("unsupported or unknown document format") or message.endswith(
            "extraction is planned but not implemented yet"):
        return UnsupportedFormat
    if message.startswith("I/O error: "):
        found = _OS_ERROR.search(message)
        if found is not None:
            return DocumentNotFound if int(found.group(1)) == _ENOENT else UnreadableDocument
        if message.startswith(_PATH_PROBLEMS):
            return UnreadableDocument
        return CorruptDocument  # invalid UTF-8 or a broken gzip stream: the bytes, not the file
    if message.startswith(("PDF error: ", "image error: ", "archive error: ", "JSON error: ")):
        return CorruptDocument
    return ScrivexError


def scrivex_error(message: str, path: Optional[str] = None) -> ScrivexError:
    """The exception for a library message about `path`."""
    return error_class(message)(message, path)
