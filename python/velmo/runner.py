"""Running the program on a deck and loading its results."""

import os
import re
import subprocess
import tempfile
import time

from .deck import Deck
from .program import find_program
from .results import load


class VelmoError(RuntimeError):
    """A run of velmo that did not end normally: `status` is its exit status, `message` what it
    said, `folder` where its files are, `console` its standard output."""

    def __init__(self, message, status, folder, console=""):
        super().__init__("velmo ended with status %d in %s: %s" % (status, folder, message))
        self.message = message
        self.status = status
        self.folder = folder
        self.console = console


def _job_name(text):
    first = text.split("\n", 1)[0]
    return first[:8].ljust(8)


def _tasks_of(program, folder, target, model):
    """The number of tasks a run of folder's deck makes (each deck task once per isotope of the
    target), as velmo --check lists them; None when it refuses the deck (the run says why)."""
    command = [program, "--check"]
    if target is not None:
        command += ["--target", str(target)]
    if model is not None:
        command += ["--model", str(model)]
    out = subprocess.run(command + [folder], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=120)
    if out.returncode != 0:
        return None
    return sum(1 for line in out.stdout.splitlines() if re.match(r"task \d+[ :]", line))


def run(deck, folder=None, threads=None, seed=None, model=None, velmo=None, progress=None,
        options=(), target=None):
    """Runs velmo on `deck` (a Deck, or the text of a velmo.dat) in `folder` (a new temporary
    folder when None, left in place with the files) and returns its results (velmo.load).

    threads, seed, model, target: --threads, --seed, --model and --target, passed only when
    given (model: by default a Deck's own model, when it is "improved"; target: "Fe-nat", "Fe-56", "Fe-54:0.0585,Fe-56:0.9415" or "Fe-nat:0.8,Cr-nat:0.2";
    the results then hold one task per isotope and, in `combined`, their combination per deck
    task).
    progress: called as progress(tasks_done, tasks_total) while the run goes on; tasks_total is
    the number of tasks the run makes (with target, one per isotope and deck task) from the first
    call on, as velmo --check counts them when the deck is text or a target is given (None when
    --check refuses the deck: the run then fails).
    A run that does not end with status 0 raises VelmoError with velmo's message and status."""
    text = deck.text() if isinstance(deck, Deck) else str(deck)
    if model is None and isinstance(deck, Deck) and deck.model != "specified":
        model = deck.model
    folder = folder or tempfile.mkdtemp(prefix="velmo-")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "velmo.dat"), "w", encoding="utf-8") as f:
        f.write(text)
    program = find_program(velmo)
    command = [program, "--quiet"]
    if threads is not None:
        command += ["--threads", str(threads)]
    if seed is not None:
        command += ["--seed", str(seed)]
    if model is not None:
        command += ["--model", str(model)]
    if target is not None:
        command += ["--target", str(target)]
    command += list(options) + [folder]
    total = len(deck.energies) if isinstance(deck, Deck) and target is None else None
    if progress is not None and total is None:
        total = _tasks_of(program, folder, target, model)
    job = _job_name(text)
    journal = os.path.join(folder, job + ".jsonl")
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        process = subprocess.Popen(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        done = -1
        while process.poll() is None:
            if progress is not None:
                try:
                    with open(journal, encoding="utf-8") as j:
                        now = j.read().count("\n")
                except OSError:
                    now = 0
                if now != done:
                    done = now
                    progress(done, total)
            time.sleep(0.1)
        out.seek(0)
        err.seek(0)
        console, errors = out.read(), err.read()
    status = process.returncode
    status = 128 - status if status < 0 else status
    if status != 0:
        said = [l[len("velmo:"):].strip() for l in errors.splitlines() if l.startswith("velmo:")]
        message = said[-1] if said else (errors.strip() or console.strip().splitlines()[-1:] or [""])
        if isinstance(message, list):
            message = message[0]
        raise VelmoError(message, status, folder, console)
    results = load(os.path.join(folder, job + ".json"))
    if progress is not None:
        progress(len(results.tasks), total if total is not None else len(results.tasks))
    return results
