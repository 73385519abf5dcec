"""Runs one function over many items in worker processes or threads, in input order or as
they finish.

Only a few tasks are queued ahead of the caller (WINDOW_PER_WORKER per worker), so results
the caller has not taken yet never pile up in the parent: a batch of large documents holds a
few of them at a time, however long the batch.

A worker that dies (the native code crashed on a hostile file, or the kernel killed it)
breaks the whole process pool and fails every task still queued. Those tasks then run again
one item per fresh process, so the item that kills its process is the only one reported as
crashed, and the rest of the batch goes on on a fresh pool.

Workers ignore Ctrl-C (SIGINT reaches the whole process group from a terminal): the parent
alone handles it and ends them with SIGTERM, on which a worker discards the output it was
writing and exits at once, without a traceback.
"""

from __future__ import annotations

import collections
import ctypes
import os
import signal
from concurrent.futures import FIRST_COMPLETED, Future, ProcessPoolExecutor, ThreadPoolExecutor, wait
from concurrent.futures.process import BrokenProcessPool
from typing import Callable, Dict, Iterable, Iterator, List, Optional, Tuple, TypeVar

from . import _atomic

# glibc's mallopt parameters (malloc.h) and the bound given to both in workers.
M_TRIM_THRESHOLD = -1
M_MMAP_THRESHOLD = -3
KEPT_MEMORY = 1 << 30

# Items sent to one worker at a time, at most, and chunks aimed at per worker.
MAX_CHUNK = 16
CHUNKS_PER_WORKER = 8

# Tasks queued or finished but not yet taken by the caller, per worker: enough to keep every
# worker busy while the caller handles a result, few enough to bound what waits in memory.
WINDOW_PER_WORKER = 2

# The exit status of a worker ended by the parent (as a shell reports Ctrl-C).
EXIT_INTERRUPTED = 130

Item = TypeVar("Item")
Result = TypeVar("Result")


def available_cpus() -> int:
    """The number of CPUs this process may run on."""
    if hasattr(os, "sched_getaffinity"):
        return max(1, len(os.sched_getaffinity(0)))
    return os.cpu_count() or 1


def worker_count(jobs: Optional[int], items: int) -> int:
    """How many processes to start: `jobs` (all CPUs when None), never more than the items."""
    if jobs is None:
        jobs = available_cpus()
    elif isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError(f"jobs must be an int or None, not {type(jobs).__name__}")
    elif jobs < 1:
        raise ValueError(f"jobs must be at least 1, not {jobs}")
    return max(1, min(jobs, items))


def keep_freed_memory() -> bool:
    """Lets a worker's allocator keep freed memory and serve large blocks from it.

    Every document's JSON (and the str made of it) is a new block of up to hundreds of
    megabytes. By default glibc maps such a block afresh and unmaps it when freed, so each of
    its pages faults in again for the next file; on machines where page faults are dear that
    is a third of the load. Worker processes are scrivex's own, so they keep what they free
    (a caller's process is left as it is). Elsewhere than glibc's allocator nothing changes;
    the result says whether the allocator took the setting.
    """
    try:
        mallopt = ctypes.CDLL(None).mallopt
    except (OSError, AttributeError):
        return False
    return bool(mallopt(M_MMAP_THRESHOLD, KEPT_MEMORY)) and bool(mallopt(M_TRIM_THRESHOLD, KEPT_MEMORY))


def chunk_size(items: int, workers: int) -> int:
    """Items sent to a worker at a time: enough to amortise a round trip on small files, few
    enough that the workers stay evenly loaded and progress keeps moving."""
    return max(1, min(MAX_CHUNK, items // (workers * CHUNKS_PER_WORKER)))


def start_worker() -> None:
    """Sets up a worker process: allocator settings, Ctrl-C left to the parent, and SIGTERM
    discarding a half-written output before exiting."""
    keep_freed_memory()
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, _terminate_worker)


def _terminate_worker(signum: int, frame: object) -> None:
    _atomic.discard_partial_output()
    os._exit(EXIT_INTERRUPTED)


def ordered_map(function: Callable[[Item], Result], items: Iterable[Item], jobs: Optional[int],
                crashed: Callable[[Item], Result], *, chunked: bool = True) -> Iterator[Result]:
    """`function` of every item, in input order, computed by up to `jobs` worker processes.

    `function` must be a module-level function of picklable arguments. With one worker it
    runs in this process. `crashed(item)` stands in for the result of an item whose process
    died. The workers start (and the first tasks are queued) before this returns, so that they
    are forked before the caller starts threads of its own (a progress bar's, say). Without
    `chunked`, every item is a task of its own (for results too large to hold many of).
    """
    return (result for _, result in parallel_map(function, items, jobs, crashed, ordered=True,
                                                 chunked=chunked))


def parallel_map(function: Callable[[Item], Result], items: Iterable[Item], jobs: Optional[int],
                 crashed: Callable[[Item], Result], *, ordered: bool,
                 chunked: bool = True) -> Iterator[Tuple[int, Result]]:
    """(index, `function` of the item) for every item: in input order when `ordered`, else as
    they finish. Otherwise as `ordered_map`."""
    items = list(items)
    workers = worker_count(jobs, len(items))
    if workers == 1:
        return ((index, function(item)) for index, item in enumerate(items))
    size = chunk_size(len(items), workers) if chunked else 1
    runner = _Runner(function, items, size, workers, crashed)
    runner.fill()
    return runner.results(ordered)


class _Runner:
    """Chunks of items on a process pool, at most `window` of them submitted and not taken."""

    def __init__(self, function: Callable[[Item], Result], items: List[Item], size: int, workers: int,
                 crashed: Callable[[Item], Result]) -> None:
        self.function = function
        self.items = items
        self.size = size
        self.workers = workers
        self.crashed = crashed
        self.window = workers * WINDOW_PER_WORKER
        self.chunks = (len(items) + size - 1) // size
        self.submitted = 0
        self.pending: Dict[int, Future[List[Result]]] = {}
        self.settled: Dict[int, List[Result]] = {}  # chunks re-run after a crash
        self.pool = self._new_pool()

    def _new_pool(self) -> ProcessPoolExecutor:
        return ProcessPoolExecutor(max_workers=self.workers, initializer=start_worker)

    def _chunk(self, number: int) -> List[Item]:
        return self.items[number * self.size:(number + 1) * self.size]

    def fill(self) -> None:
        while self.submitted < self.chunks and len(self.pending) + len(self.settled) < self.window:
            try:
                future = self.pool.submit(_run_chunk, self.function, self._chunk(self.submitted))
            except BrokenProcessPool:  # a worker died since the last result was taken
                self._recover()
                continue
            self.pending[self.submitted] = future
            self.submitted += 1

    def results(self, ordered: bool) -> Iterator[Tuple[int, Result]]:
        finished = False
        try:
            while self.pending or self.settled:
                number, results = self._next(ordered)
                self.fill()
                yield from enumerate(results, number * self.size)
            finished = True
        finally:
            self._stop(finished)

    def _next(self, ordered: bool) -> Tuple[int, List[Result]]:
        """The next chunk's results: the first in input order, or any that is done."""
        while True:
            if ordered:
                number = min([*self.pending, *self.settled])
                if number in self.settled:
                    return number, self.settled.pop(number)
                done = {self.pending[number]}
                wait(done)
            elif self.settled:
                number = min(self.settled)
                return number, self.settled.pop(number)
            else:
                done, _ = wait(self.pending.values(), return_when=FIRST_COMPLETED)
            number = min(n for n, future in self.pending.items() if future in done)
            future = self.pending.pop(number)
            try:
                return number, future.result()
            except BrokenProcessPool:
                self.pending[number] = future
                self._recover()

    def _recover(self) -> None:
        """After a worker died: keeps the chunks that completed, runs every other queued chunk
        one item per fresh process, and goes on with a fresh pool."""
        self.pool.shutdown(wait=True, cancel_futures=True)
        for number, future in sorted(self.pending.items()):
            if future.done() and future.exception() is None:
                self.settled[number] = future.result()
            else:
                self.settled[number] = list(_isolated(self.function, self._chunk(number), self.crashed))
        self.pending.clear()
        self.pool = self._new_pool()

    def _stop(self, finished: bool) -> None:
        """Shuts the pool down; when the caller stopped early (Ctrl-C, an abandoned iterator) the
        workers are ended at once rather than waited for."""
        if finished:
            self.pool.shutdown(wait=True)
            return
        processes = list((getattr(self.pool, "_processes", None) or {}).values())
        self.pool.shutdown(wait=False, cancel_futures=True)
        for process in processes:
            if process.is_alive():
                process.terminate()
        for process in processes:
            process.join()


def threaded_map(function: Callable[[Item], Result], items: Iterable[Item],
                 jobs: Optional[int]) -> Iterator[Result]:
    """`function` of every item, in input order, computed by up to `jobs` threads of this
    process (with one, in the caller's thread). For a function that releases the GIL while it
    works: the result needs no trip between processes, but a crash of native code ends the
    whole process. At most WINDOW_PER_WORKER items per thread wait or run ahead of the caller.
    """
    items = list(items)
    workers = worker_count(jobs, len(items))
    if workers == 1:
        return (function(item) for item in items)
    return _threaded_results(function, items, workers)


def _threaded_results(function: Callable[[Item], Result], items: List[Item],
                      workers: int) -> Iterator[Result]:
    pool = ThreadPoolExecutor(max_workers=workers, thread_name_prefix="scrivex")
    queued: collections.deque[Future[Result]] = collections.deque()
    upcoming = iter(items)
    try:
        for item in upcoming:
            queued.append(pool.submit(function, item))
            if len(queued) >= workers * WINDOW_PER_WORKER:
                yield queued.popleft().result()
        while queued:
            yield queued.popleft().result()
    finally:
        # An abandoned iterator or Ctrl-C: nothing more starts; the items running end on their own.
        pool.shutdown(wait=False, cancel_futures=True)


def _run_chunk(function: Callable[[Item], Result], chunk: List[Item]) -> List[Result]:
    return [function(item) for item in chunk]


def _isolated(function: Callable[[Item], Result], items: List[Item],
              crashed: Callable[[Item], Result]) -> Iterator[Result]:
    """Each item in a process of its own, so a crash is pinned on the item that caused it."""
    for item in items:
        with ProcessPoolExecutor(max_workers=1, initializer=start_worker) as pool:
            future: Future[Result] = pool.submit(function, item)
            try:
                yield future.result()
            except BrokenProcessPool:
                yield crashed(item)
