# Types of the _scrivex_native extension module: documents straight from the library's
# model. A failure of the library raises RuntimeError, an argument of the wrong type
# TypeError, an unknown `to` ValueError.

from typing import Any, Dict, Literal, Optional, Tuple

__version__: str

# The dict json.loads gives for load_path_json_with_options(path, options_json).
def load(path: str, options_json: Optional[str] = None) -> Dict[str, Any]: ...
def render(path: str, to: Literal["markdown", "latex", "text"], options_json: Optional[str] = None) -> str: ...
def render_notes(
    path: str, to: Literal["markdown", "latex", "text"], options_json: Optional[str] = None
) -> Tuple[str, Dict[str, Any]]: ...
def render_document(document_json: str, to: Literal["markdown", "latex", "text"]) -> str: ...
