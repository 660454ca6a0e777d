"""Writing velmo.dat from keyword arguments, with the program's own refusals."""

import os
import subprocess

import numpy as np

from .program import find_program
from .results import parse_nuclide

DECK_NAME = "velmo.dat"

# The limits of the deck reader (README: the deck velmo.dat).
T0MIN, T0MAX = 0.001, 10000.0
ALDDIV_MIN, ALDDIV_MAX = 2.0, 99.0
CSOPTIC_MAX = 10000.0
WINDOW_MIN_WIDTH = 0.001
MAXSEL, MAXSELVAL = 100, 1000
MIN_COMPOUND, MAXN, MAXP = 8, 130, 130
MIN_COMPOUND_IMPROVED = 6  # --model improved: down to carbon
BARASH_MAX_A, SIGION_MAX_A = 238.0, 240.0
YRES_Z, YRES_A = 100, 250
INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1  # the deck reader's integers

PROJECTILES = {"n": 1, "neutron": 1, "p": 2, "proton": 2, "alpha": 3, "a": 3, 1: 1, 2: 2, 3: 3}
NORMALISATIONS = {"barashenkov": 1, "geometry": 2, "optical": 3, "chatterjee": 4}
PARTICLE_LETTER = {"n": "N", "neutron": "N", "p": "P", "proton": "P", "alpha": "A", "a": "A"}


class DeckError(ValueError):
    """A deck the program would refuse: the message is the program's (file, line, value and what
    is allowed), or the builder's own for what no deck can say."""


def f32(x):
    return np.float32(x)


def short_number(x):
    """A number as the program writes it in a message: the shortest text that gives back the
    single-precision value (integers as they are)."""
    if isinstance(x, (int, np.integer)) and not isinstance(x, bool):
        return str(int(x))
    v = f32(x)
    if np.isnan(v):
        return "-nan" if np.signbit(v) else "nan"
    if np.isinf(v):
        return "-inf" if v < 0 else "inf"
    fixed = np.format_float_positional(v, unique=True, trim="-")
    sci = np.format_float_scientific(v, unique=True, trim="-", exp_digits=2)
    return fixed if len(fixed) <= len(sci) else sci


def real(x):
    """A real for a free-form record: always with a decimal point (a task group line is told by
    it), giving back the single-precision value."""
    v = f32(x)
    if not np.isfinite(v):
        raise DeckError("%r is not a number the deck can hold" % (x,))
    text = np.format_float_positional(v, unique=True, trim="0")
    sci = np.format_float_scientific(v, unique=True, trim="0")
    return text if len(text) <= 16 else sci


def fixed(x, width):
    """A real in a fixed-column field of `width` columns, with its decimal point written."""
    v = f32(x)
    text = np.format_float_positional(v, unique=True, trim="0")
    if len(text) > width:
        for digits in range(width - 2, -1, -1):
            t = "%.*f" % (digits, v)
            if digits == 0:
                t += "."
            if len(t) <= width:
                text = t
                break
    if len(text) > width:
        raise DeckError("%s cannot be written in %d columns of an angular block" % (short_number(x), width))
    return text.rjust(width)


class Deck:
    """A velmo deck.  Keyword arguments (the deck's own names in brackets, see the README):

    job (record 1, at most 8 characters), title (record 2, one line of at most 72),
    projectile "n", "p" or "alpha" (IPROJ), target "Fe-56" or (Z, A) (ZT AT),
    energies: a list of incident energies in MeV (T0), each a number or a dict
        {"T0": 62.0, "optical_b": 0.95} for a task with an optical-model cross-section in barn,
    events per incident energy (KHIST),
    ireac 0-3 (IREAC), normalisation "barashenkov", "geometry", "optical", "chatterjee" or 0-4
    (ICSNON), progress (IPROGR), coulomb (ICOUL), density 1 or 2 and clusters (INFDEN; or infden),
    select_emitted [(n, p, alpha), ...] or select_residuals ["Fe-55", (26, 55), ...] (ISEL 1 or 2;
    the builder marks the last entry, and a negative number in another would end the list there),
    library (ISEL + 10), spectra {"n": (nine angles, five (low, high) windows), ...} (angular
    blocks), ralpha, alddiv, ppick, kzalf, kzonesc (record 5),
    model "specified" or "improved": the physics whose range the target must lie in (--model; the
    deck itself does not hold it: velmo.run and .check pass it on).

    Deck(...).text() is the deck; .write(folder) writes velmo.dat there.  Values the program
    refuses raise DeckError with the program's message, when the deck is made (refuse=False
    makes it all the same; .refusal() then gives the message).  The builder does not check
    what needs the nuclear data (the residual-nuclide library's table, for one): .check() asks
    the program."""

    def __init__(self, *, projectile="n", target="Fe-56", energies=(14.0,), events=1000,
                 job="velmo", title="", ireac=0, normalisation="barashenkov", progress=False,
                 coulomb=False, density=1, clusters=False, infden=None, select_emitted=(),
                 select_residuals=(), library=False, spectra=None, ralpha=0.05, alddiv=8.0,
                 ppick=0.2, kzalf=4, kzonesc=1, model="specified", refuse=True):
        if model not in ("specified", "improved"):
            raise DeckError("model %r: expected \"specified\" or \"improved\"" % (model,))
        self.model = model
        if projectile not in PROJECTILES:
            raise DeckError("projectile %r: expected \"n\", \"p\" or \"alpha\"" % (projectile,))
        self.iproj = PROJECTILES[projectile]
        if isinstance(target, str):
            target = parse_nuclide(target)
        self.zt, self.at = target
        self.energies = [e if isinstance(e, dict) else {"T0": e} for e in energies]
        if not self.energies:
            raise DeckError("a deck needs at least one incident energy")
        self.events = events
        if "/" in job or not job.strip() or len(job) > 8:
            raise DeckError("job name %r: at most 8 characters, not blank, without '/'" % job)
        self.job = job
        if "\n" in title:
            raise DeckError("title %r: one line (record 2), without a newline" % (title,))
        self.title = title[:72]
        self.ireac = ireac
        self.icsnon = NORMALISATIONS.get(normalisation, normalisation)
        self.iprogr = int(bool(progress))
        self.icoul = int(bool(coulomb))
        self.infden = infden if infden is not None else density + (10 if clusters else 0)
        if select_emitted and select_residuals:
            raise DeckError("a deck selects emitted particles or residual nuclei, not both")
        self.selection = [tuple(s) for s in select_emitted] or [
            parse_nuclide(r) if isinstance(r, str) else tuple(r) for r in select_residuals]
        if len(self.selection) > MAXSEL:
            raise DeckError("at most %d selected reactions, not %d" % (MAXSEL, len(self.selection)))
        for i, s in enumerate(self.selection):
            if all(v == 0 for v in s):
                raise DeckError("a selected reaction of all zeros ends the list: leave it out")
            if i < len(self.selection) - 1 and any(v < 0 for v in s):
                raise DeckError("selected reaction %d of %d, %s: a negative number ends the list "
                                "(it marks the last entry): give the numbers without a sign"
                                % (i + 1, len(self.selection), s))
        self.isel = (1 if select_emitted else 2 if select_residuals else 0) + (10 if library else 0)
        self.spectra = dict(spectra or {})
        for key in self.spectra:
            if key not in PARTICLE_LETTER:
                raise DeckError("spectra of %r: expected \"n\", \"p\" or \"alpha\"" % (key,))
        self.ralpha, self.alddiv, self.ppick, self.kzalf, self.kzonesc = (ralpha, alddiv, ppick,
                                                                          kzalf, kzonesc)
        self._lines = self._lay_out()
        if refuse:
            self._refusals()

    # --- the text -----------------------------------------------------------------------------

    def _lay_out(self):
        lines = [self.job.ljust(8), self.title or "%s + %d-%d" % (
            {1: "n", 2: "p", 3: "alpha"}[self.iproj], self.zt, self.at)]
        lines.append("%d %d %d %d %d %d" % (self.ireac, self.icsnon, self.iprogr, self.icoul,
                                            self.infden, self.isel))
        self._sel_lines = []
        isel = self.isel % 10
        for i, s in enumerate(self.selection):
            last = i == len(self.selection) - 1
            if isel == 1:
                v = [int(x) for x in s] + [0] * (3 - len(s))
                if last:
                    k = max(j for j in range(3) if v[j] != 0)
                    v[k] = -abs(v[k])
                self._sel_lines.append((len(lines) + 1, v))
                lines.append("%d %d %d" % tuple(v))
            else:
                z, a = float(s[0]), float(s[1])
                if last:
                    z = -abs(z)
                self._sel_lines.append((len(lines) + 1, [z, a]))
                lines.append("%s %s" % (real(z), real(a)))
        self._blocks = []
        for key, (angles, windows) in self.spectra.items():
            angles = list(angles)
            windows = [tuple(w) for w in windows]
            if len(angles) != 9 or len(windows) != 5:
                raise DeckError("spectra of %s: nine angles and five (low, high) energy windows" % key)
            # the values as the program reads them back from their columns
            angle_fields = [fixed(a, 6) for a in angles]
            window_fields = [(fixed(lo, 6), fixed(hi, 5)) for lo, hi in windows]
            self._blocks.append((len(lines) + 1, [float(a) for a in angle_fields],
                                 [(float(lo), float(hi)) for lo, hi in window_fields]))
            lines.append(PARTICLE_LETTER[key] + "".join(angle_fields))
            lines.append(" " + "".join(lo + " " + hi for lo, hi in window_fields))
        self._line5 = len(lines) + 1
        lines.append("%s %s %s %d %d" % (real(self.ralpha), real(self.alddiv), real(self.ppick),
                                         self.kzalf, self.kzonesc))
        self._line6 = len(lines) + 1
        lines.append("%d" % self.events)
        self._line7 = len(lines) + 1
        lines.append("%d %s %s" % (self.iproj, real(self.zt), real(self.at)))
        self._tasks = []
        for i, e in enumerate(self.energies):
            self._tasks.append(len(lines) + 1)
            lines.append(real(e["T0"]))
            more = i < len(self.energies) - 1
            if "optical_b" in e:
                lines += ["1", real(e["optical_b"])]
                self._tasks[-1] = (self._tasks[-1], len(lines))
                lines.append("1" if more else "0")
        return lines

    def text(self):
        return "\n".join(self._lines) + "\n"

    def write(self, folder="."):
        """Writes velmo.dat in folder (made when missing); returns its path."""
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, DECK_NAME)
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.text())
        return path

    # --- the program's refusals, in the order it reads the deck -------------------------------

    def _refuse(self, line, expected, found):
        raise DeckError("ERROR in %s, line %d: expected %s, but %s\n line %d reads: \"%s\"" % (
            DECK_NAME, line, expected, found, line, self._lines[line - 1]))

    def _refusals(self):
        n = short_number
        if not 0 <= self.ireac <= 3:
            self._refuse(3, "IREAC from 0 to 3", "IREAC = " + n(self.ireac))
        if self.infden not in (1, 2, 11, 12):
            self._refuse(3, "INFDEN 1, 2, 11 or 12", "INFDEN = " + n(self.infden))
        for line, v in self._sel_lines:
            if self.isel % 10 == 1 and max(abs(x) for x in v) > MAXSELVAL:
                self._refuse(line, "numbers of emitted neutrons, protons and alphas from -1000 to 1000",
                             " ".join(n(x) for x in v))
            if self.isel % 10 == 2 and max(abs(f32(x)) for x in v) > MAXSELVAL:
                self._refuse(line, "a residual nucleus with a charge and mass number from -1000 to 1000",
                             " ".join(n(float(x)) for x in v))
        for line, angles, windows in self._blocks:
            for a in angles:
                if not 0 <= f32(a) <= 180:
                    self._refuse(line, "emission angles from 0 to 180 degrees", "an angle of " + n(float(a)))
            for lo, hi in windows:
                lo, hi = f32(lo), f32(hi)
                if not (0 <= lo <= T0MAX and 0 <= hi <= T0MAX) or (
                        hi > lo and hi - lo < f32(WINDOW_MIN_WIDTH)):
                    self._refuse(line + 1, "energy windows with bounds from 0 to 10000 MeV, each at "
                                 "least 0.001 MeV wide or empty (its upper bound at most its lower)",
                                 "the window %s to %s MeV" % (n(float(lo)), n(float(hi))))
        l5 = self._line5
        if not ALDDIV_MIN <= f32(self.alddiv) <= ALDDIV_MAX:
            self._refuse(l5, "a level-density divisor ALDDIV (a = A/ALDDIV) from 2 to 99 (below, the "
                         "level densities overflow; the summary shows it in four columns)",
                         "ALDDIV = " + n(float(self.alddiv)))
        if not 0 <= f32(self.ppick) <= 1:
            self._refuse(l5, "a pick-up probability PPICK from 0 to 1", "PPICK = " + n(float(self.ppick)))
        if not 0 <= self.kzonesc <= 2:
            self._refuse(l5, "a zone scheme KZONESC 1 (10 zones) or 2 (33 zones), 0 meaning 1",
                         "KZONESC = " + n(self.kzonesc))
        if not INT_MIN <= self.events <= INT_MAX:
            self._refuse(self._line6, "record 6: KHIST (the number of events, an integer)",
                         "\"%s\" is not an integer" % self._lines[self._line6 - 1])
        if self.events < 1:
            self._refuse(self._line6, "a number of events KHIST of at least 1", "KHIST = " + n(self.events))
        l7 = self._line7
        zt, at = f32(self.zt), f32(self.at)
        target = "ZT = %s and AT = %s" % (n(float(zt)), n(float(at)))
        if not (zt >= 0 and at > 0 and zt <= at):
            self._refuse(l7, "a target charge ZT from 0 to its mass number AT, and AT above 0", target)
        cn = int(at - zt) + (1 if self.iproj == 1 else 2 if self.iproj == 3 else 0)
        cz = int(zt) + (1 if self.iproj == 2 else 2 if self.iproj == 3 else 0)
        who = {1: "a neutron", 2: "a proton", 3: "an alpha"}[self.iproj]
        outside = ""
        improved = self.model == "improved"
        least = MIN_COMPOUND_IMPROVED if improved else MIN_COMPOUND
        if not (least <= cn <= MAXN and least <= cz <= MAXP):
            outside = "the compound nucleus of %s with %s holds %d neutrons and %d protons" % (
                target, who, cn, cz)
            if cn > MAXN or cz > MAXP:
                outside += HEAVY
        elif at > (SIGION_MAX_A if self.iproj == 3 else BARASH_MAX_A):
            outside = "%s with %s" % (target, who)
        if outside:
            self._refuse(l7, "a target inside the improved model's range" if improved else
                         "a target inside the model's range", outside + "; " + model_range(improved))
        # then RALPHA and INFDEN, which a target inside the range must suit
        clustered = f32(2) * f32(self.ralpha) * at
        if not (f32(self.ralpha) >= 0 and clustered <= zt and clustered <= at - zt):
            self._refuse(l5, "RALPHA from 0 to min(ZT, AT - ZT)/(2 AT), so that the alpha clusters "
                         "hold no more protons and neutrons than the target",
                         "RALPHA = " + n(float(self.ralpha)))
        if self.infden % 10 == 2 and at > 219:
            self._refuse(3, "INFDEN = 11 for a target above A = 219 (the density option 2 ends there)"
                         if self.infden > 10 else
                         "INFDEN = 1 for a target above A = 219 (the zone scheme 2 ends there)",
                         "INFDEN = %d with AT = %s" % (self.infden, n(float(at))))
        icsnon = 1 if self.iproj == 3 else self.icsnon
        if not (1 <= icsnon <= 4 or (icsnon == 0 and self.ireac > 1)):
            self._refuse(3, "ICSNON from 1 to 4 (0 only with IREAC above 1)", "ICSNON = " + n(icsnon))
        for k, e in enumerate(self.energies):
            line = self._tasks[k]
            line, optic_line = line if isinstance(line, tuple) else (line, None)
            t0 = f32(e["T0"])
            if not T0MIN <= t0 <= T0MAX:
                self._refuse(line, "an incident energy T0 from 0.001 to 10000 MeV",
                             "T0 = " + n(float(t0)) + "; " + model_range(self.model == "improved"))
            if optic_line is not None and not 0 <= f32(e["optical_b"]) <= CSOPTIC_MAX:
                self._refuse(optic_line, "an optical-model cross-section CSOPTIC from 0 to 10000 barn "
                             "(every result is proportional to it)",
                             "CSOPTIC = " + n(float(e["optical_b"])))

    def refusal(self):
        """The program's message for this deck when the builder knows it refuses it, else None
        (for a deck made with refuse=False)."""
        try:
            self._refusals()
        except DeckError as e:
            return str(e)
        return None

    # --- the program's verdict ----------------------------------------------------------------

    def check(self, velmo=None, folder=None):
        """velmo --check on this deck: (accepted, its output).  Runs in a temporary folder unless
        one is given; the program is found on PATH unless given."""
        import tempfile

        program = find_program(velmo)
        with tempfile.TemporaryDirectory() as tmp:
            where = folder or tmp
            self.write(where)
            out = subprocess.run([program, "--check", "--model", self.model, where],
                                 capture_output=True, text=True, timeout=120)
        return out.returncode == 0, out.stdout + out.stderr

    def __repr__(self):
        return "<Deck %s: %d tasks>" % (self.job.strip(), len(self.energies))


HEAVY = (" (past the heavy end of the model's range: there, as for the actinides, fission "
         "competes with the evaporation and the model has no fission)")

def model_range(improved=False):
    """The range of a model, as its refusals state it."""
    least = MIN_COMPOUND_IMPROVED if improved else MIN_COMPOUND
    return (
        "%s: a compound nucleus (target plus projectile) of %d to 130 neutrons and %d to 130 "
        "protons (heavier nuclei fission, and the model has no fission), a target of mass number "
        "AT up to 238 with neutrons and protons and up to 240 "
        "with alphas, at most 100 protons and mass number 250 in the compound nucleus when ISEL "
        "asks for the residual-nuclide library, and T0 from 0.001 to 10000 MeV"
        % ("the improved model's range" if improved else "the model's range", least, least))


MODEL_RANGE = model_range()


def deck(**kwargs):
    """Deck(**kwargs).text(): the text of velmo.dat."""
    return Deck(**kwargs).text()
