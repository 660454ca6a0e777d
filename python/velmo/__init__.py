"""velmo's Python module: results, decks and runs of the velmo program.

    import velmo
    r = velmo.load("run/nfe56.json")
    s = r.tasks[0].spectrum("n")          # edges, value, sigma (numpy arrays), unit
    f = velmo.excitation_function(r, "Mn-54")
    d = velmo.Deck(projectile="p", target="Fe-56", energies=[30.0, 62.0], events=500)
    r = velmo.run(d, threads=2)
"""

from .deck import Deck, DeckError, deck
from .program import find_program
from .results import (ELEMENTS, ExcitationFunction, Reaction, Residuals, Results, Series, Spectra,
                      Task, Value, excitation_function, load, nuclide, parse_nuclide, symbol)
from .runner import VelmoError, run

__all__ = ["Deck", "DeckError", "deck", "ELEMENTS", "ExcitationFunction", "Reaction", "Residuals",
           "Results", "Series", "Spectra", "Task", "Value", "excitation_function", "load",
           "nuclide", "parse_nuclide", "symbol", "VelmoError", "find_program", "run"]
