"""Where the velmo program is: the one module that both the deck (its --check) and the runner
use, so that neither imports the other."""

import os
import shutil


def find_program(velmo=None):
    """The velmo program: the one given, $VELMO, or the one on PATH."""
    program = velmo or os.environ.get("VELMO") or shutil.which("velmo")
    if not program:
        raise FileNotFoundError("no velmo program: give its path (velmo=...), set VELMO, or put it "
                                "on PATH")
    return program
