"""Loading batches on a Dask cluster, for corpora one machine cannot get through in time.

    from distributed import Client
    import scrivex.dask

    client = Client("tcp://scheduler:8786")
    results = scrivex.dask.load_bag(paths, include_geometry=False).compute()

Every worker needs scrivex installed and must see the paths (a shared file system). The
bag is Dask's own: it runs on whatever scheduler is active (a distributed Client, or
Dask's local schedulers without one), and can be filtered, mapped or written further.
"""

from __future__ import annotations

import functools
from typing import TYPE_CHECKING, Iterable, Optional

from dask.bag.core import Bag, from_sequence

from ._load import load_result, path_text
from ._options import extract_options
from ._types import StrPath

if TYPE_CHECKING:
    from typing_extensions import Unpack

    from ._options import Options


def load_bag(paths: Iterable[StrPath], *, npartitions: Optional[int] = None,
             **options: Unpack[Options]) -> Bag:
    """A bag of one result per path, in input order, as `scrivex.load_many` gives them.

    Each result is {"path", "ok", "document", "error"}: a file that fails gives ok False and
    its error text, and never fails the computation. `npartitions` is the number of tasks
    (default: Dask's choice, at most about 100); `options` are those of `scrivex.load`.
    """
    if isinstance(paths, (str, bytes)):
        raise TypeError("paths must be a collection of paths, not a single path")
    texts = [path_text(path) for path in paths]
    options_text = extract_options(**options)
    results: Bag = from_sequence(texts, npartitions=npartitions).map(
        functools.partial(load_result, options=options_text))
    return results
