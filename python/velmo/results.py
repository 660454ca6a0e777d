"""Reading JOBNAM.json: the run, its tasks and their results as numpy arrays."""

import json
import math
import os
import re

import numpy as np

ELEMENTS = (
    "n H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As "
    "Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd "
    "Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am "
    "Cm Bk Cf Es Fm Md No Lr Rf Db Sg Bh Hs Mt Ds Rg Cn Nh Fl Mc Lv Ts Og"
).split()
"""Element symbols by charge number Z, 0 (the neutron, "n") to 118."""

FORMAT_VERSION = 3


def symbol(z):
    """The element symbol of charge number z ("Z119" beyond the table)."""
    z = int(z)
    return ELEMENTS[z] if 0 <= z < len(ELEMENTS) else "Z%d" % z


def nuclide(z, a):
    """The name of a nuclide: nuclide(25, 54) == "Mn-54"."""
    return "%s-%d" % (symbol(z), int(a))


_NAME = re.compile(r"^\s*([A-Za-z]+)\s*-?\s*(\d+)\s*$")


def parse_nuclide(name):
    """(Z, A) of a name such as "Mn-54", "mn54" or "54Mn"."""
    m = _NAME.match(name) or re.match(r"^\s*(\d+)\s*-?\s*([A-Za-z]+)\s*$", name)
    if not m:
        raise ValueError("not a nuclide name: %r (for instance \"Mn-54\")" % name)
    sym, a = (m.group(1), m.group(2)) if m.re is _NAME else (m.group(2), m.group(1))
    lower = [s.lower() for s in ELEMENTS]
    if sym.lower() not in lower:
        raise ValueError("not a nuclide name: %r (no element %r)" % (name, sym))
    return lower.index(sym.lower()), int(a)


def _float(x):
    return math.nan if x is None else float(x)


def _array(values):
    return np.array([_float(v) for v in values], dtype=float)


class Value:
    """A tallied value with its statistical uncertainty (one standard deviation; nan when it
    cannot be estimated), the number of batches behind it and, when no event reached it, the
    value one event would have given."""

    __slots__ = ("value", "sigma", "hits", "one_event", "unit")

    def __init__(self, obj, unit=""):
        self.value = _float(obj["value"])
        self.sigma = _float(obj.get("sigma"))
        self.hits = obj.get("hits")
        self.one_event = _float(obj.get("one_event"))
        self.unit = unit

    def __float__(self):
        return self.value

    def __repr__(self):
        return "%g ± %g %s" % (self.value, self.sigma, self.unit)


class Series:
    """Values over bins: `edges` (n + 1), `value`, `sigma`, `hits`, `one_event` (n each) as numpy
    arrays, and their `unit`.  `plt.stairs(s.value, s.edges)` draws it."""

    def __init__(self, obj, edges, unit, label=""):
        self.edges = np.asarray(edges, dtype=float)
        self.value = _array(obj["value"])
        self.sigma = _array(obj["sigma"])
        self.hits = np.array(obj["hits"], dtype=np.int64)
        self.one_event = _array(obj["one_event"])
        self.unit = unit
        self.label = label
        if len(self.edges) != len(self.value) + 1:
            raise ValueError("%s: %d edges for %d values" % (label, len(self.edges), len(self.value)))

    @property
    def centres(self):
        return (self.edges[:-1] + self.edges[1:]) / 2

    @property
    def widths(self):
        return np.diff(self.edges)

    def integral(self):
        """The sum over the bins of value times width, with its uncertainty (bins independent)."""
        return float(np.sum(self.value * self.widths)), float(
            np.sqrt(np.nansum((self.sigma * self.widths) ** 2)))

    def __len__(self):
        return len(self.value)

    def __repr__(self):
        return "<Series %s: %d bins from %g to %g, %s>" % (self.label, len(self), self.edges[0],
                                                            self.edges[-1], self.unit)


class Spectra:
    """The spectra of one emitted particle ("n", "p" or "alpha") of a task."""

    def __init__(self, obj, particle):
        self.particle = particle
        self.energy_edges = np.asarray(obj["energy_edges_MeV"], dtype=float)
        self.angle_edges = np.asarray(obj["angle_edges_deg"], dtype=float)
        e = self.energy_edges
        self.pre_equilibrium = Series(obj["pre_equilibrium_mb_per_MeV"], e, "mb/MeV",
                                      particle + " pre-equilibrium")
        self.equilibrium = Series(obj["equilibrium_mb_per_MeV"], e, "mb/MeV", particle + " equilibrium")
        self.total = Series(obj["total_mb_per_MeV"], e, "mb/MeV", particle + " total")
        self.double_differential = []
        for w in obj["double_differential_mb_per_sr_MeV"]:
            s = Series(w, e, "mb/(sr MeV)", "%s at %g deg" % (particle, w["angle_deg"]))
            s.angle = float(w["angle_deg"])
            s.half_width = float(w["half_width_deg"])
            s.solid_angle = float(w["solid_angle_sr"])
            self.double_differential.append(s)
        self.angular = []
        for w in obj["angular_distributions_mb_per_sr_MeV"]:
            s = Series(w, self.angle_edges, "mb/(sr MeV)",
                       "%s %g-%g MeV" % (particle, w["energy_low_MeV"], w["energy_high_MeV"]))
            s.energy_low = float(w["energy_low_MeV"])
            s.energy_high = float(w["energy_high_MeV"])
            self.angular.append(s)

    def stage(self, stage):
        return {"total": self.total, "pre_equilibrium": self.pre_equilibrium,
                "equilibrium": self.equilibrium}[stage]


class Residuals:
    """Residual-nuclide yields of a task: `Z`, `A`, `N` (integer arrays), `name` (list),
    `value`, `sigma`, `hits`, `one_event` (mb)."""

    def __init__(self, obj):
        self.normalisation = obj["normalisation"]
        self.Z = np.array(obj["Z"], dtype=int)
        self.A = np.array(obj["A"], dtype=int)
        self.N = self.A - self.Z
        self.name = list(obj.get("nuclide") or [nuclide(z, a) for z, a in zip(self.Z, self.A)])
        self.value = _array(obj["value"])
        self.sigma = _array(obj["sigma"])
        self.hits = np.array(obj["hits"], dtype=np.int64)
        self.one_event = _array(obj["one_event"])
        self.unit = "mb"

    def __len__(self):
        return len(self.value)

    def get(self, name):
        """(value, sigma) in mb of a nuclide ("Mn-54"); (0, nan) for one no event made."""
        z, a = parse_nuclide(name) if isinstance(name, str) else name
        hit = np.nonzero((self.Z == z) & (self.A == a))[0]
        if len(hit) == 0:
            return 0.0, math.nan
        i = hit[0]
        return float(self.value[i]), float(self.sigma[i])

    def rows(self):
        """The table as a list of (name, Z, A, value, sigma) rows, largest yield first."""
        order = np.argsort(-self.value, kind="stable")
        return [(self.name[i], int(self.Z[i]), int(self.A[i]), float(self.value[i]),
                 float(self.sigma[i])) for i in order]

    def to_pandas(self):
        """The table as a pandas DataFrame (needs pandas)."""
        import pandas  # optional

        return pandas.DataFrame({"nuclide": self.name, "Z": self.Z, "A": self.A, "N": self.N,
                                 "value_mb": self.value, "sigma_mb": self.sigma, "hits": self.hits})


class Reaction:
    """A selected reaction: neutrons `n`, protons `p` and alphas `alpha` it removes, its
    `residual` name when the deck named one, and its `cross_section` (Value, mb).  In the
    combination of a target's isotopes a count that differs between them (the neutrons removed to
    reach a named residual) is None, and `label` is the residual's name."""

    def __init__(self, obj, projectile):
        self.n, self.p, self.alpha = obj.get("n"), obj.get("p"), obj.get("alpha")
        self.residual = obj.get("residual")
        self.residual_Z = obj.get("residual_Z")
        self.residual_A = obj.get("residual_A")
        self.cross_section = Value(obj["cross_section_mb"], "mb")
        counts = (self.n, self.p, self.alpha)
        self.label = ("%dn%dp%da" % counts if None not in counts
                      else self.residual or "?n?p?a")

    def __repr__(self):
        return "<Reaction %s%s: %r>" % (self.label, " -> " + self.residual if self.residual else "",
                                        self.cross_section)


PARTICLES = ("n", "p", "d", "t", "He3", "alpha")
NORMALISATIONS = ("barashenkov", "geometry", "optical", "chatterjee")


class Task:
    """One incident energy of a run.  `raw` is the task's JSON object."""

    def __init__(self, obj):
        self.raw = obj
        self.projectile = obj["projectile"]
        self.target = obj["target"]
        self.target_name = obj["target"].get("name") or nuclide(obj["target"]["Z"], obj["target"]["A"])
        self.T0 = float(obj["T0_MeV"])
        self.events = obj.get("events")  # a combination of isotopes has none of its own
        self.normalisation = obj["normalisation"]
        self.nonelastic = {k: Value(v, "mb") for k, v in obj["nonelastic_mb"].items()}
        self.displacement = {k: Value(v, "mb") for k, v in obj["displacement_mb"].items()}
        self.spectra = {k: Spectra(v, k) for k, v in obj.get("spectra", {}).items()}
        rec = obj.get("recoil_spectrum_mb_per_MeV")
        self.recoil = None
        if rec:
            self.recoil = Series(rec, rec["energy_edges_MeV"], "mb/MeV", "recoil")
            self.recoil.at_rest = Value(rec["at_rest_mb"], "mb")
        self.residuals = Residuals(obj["residual_yields_mb"]) if "residual_yields_mb" in obj else None
        sel = obj.get("selected_reactions")
        self.reactions = [Reaction(r, self.projectile) for r in sel["reactions"]] if sel else []

    def production(self, particle, normalisation=None, stage="total"):
        """The production cross-section (mb) of an emitted particle ("n", "p", "d", "t", "He3",
        "alpha") under a normalisation (default: the task's)."""
        norm = normalisation or self._norm()
        return Value(self.raw["particles"][particle]["production_mb"][norm][stage], "mb")

    def multiplicity(self, particle, stage="total"):
        return Value(self.raw["particles"][particle]["multiplicity"][stage])

    def spectrum(self, particle="n", stage="total"):
        """The energy spectrum dσ/dE (mb/MeV) of an emitted particle."""
        if particle not in self.spectra:
            raise KeyError("no %s spectra in this task (the deck asks for %s)" % (
                particle, ", ".join(self.spectra) or "none: it has no angular block"))
        return self.spectra[particle].stage(stage)

    def _norm(self):
        return "geometry" if self.normalisation == "none" else self.normalisation

    def __repr__(self):
        return "<Task %s + %s at %g MeV>" % (self.projectile, self.target_name, self.T0)


class Results:
    """A run: `tasks` (list of Task), `status`, `exit_status`, `message`, `job_name`, `title`,
    `deck`, `seed`, `mode`, `path`; `raw` is the whole document.  With a target of several
    isotopes (--target), `target` describes it and `combined` holds one Task per deck task: the
    abundance-weighted combination of its isotopes' tasks (cross-sections only)."""

    def __init__(self, doc, tasks, path=None):
        if doc.get("format") != "velmo-results":
            raise ValueError("%s is not a velmo results file" % (path or "the document"))
        if doc.get("format_version", 0) < FORMAT_VERSION:
            raise ValueError("%s has format_version %s; this module reads %d (run the program "
                             "again)" % (path or "the document", doc.get("format_version"),
                                         FORMAT_VERSION))
        self.raw = doc
        self.path = path
        run = doc["run"]
        self.job_name = run["job_name"]
        self.title = run["title"]
        self.deck = run["deck"]
        self.seed = run["seed"]
        self.mode = run["mode"]
        self.model = run.get("model", "specified")  # the physics: "specified" or "improved"
        self.version = run["version"]
        ending = run["ending"]
        self.status = ending["status"]
        self.exit_status = ending.get("exit_status")
        self.message = ending.get("message", "")
        self.tasks = [Task(t) for t in tasks]
        self.target = doc.get("target")
        self.combined = [Task(c) for c in doc.get("combined", [])]

    @property
    def energies(self):
        return np.array([t.T0 for t in self.tasks])

    def __iter__(self):
        return iter(self.tasks)

    def __len__(self):
        return len(self.tasks)

    def __repr__(self):
        return "<Results %r: %d tasks, %s>" % (self.job_name.strip(), len(self.tasks), self.status)


def results_file(path):
    """The JOBNAM.json of a folder (the only one there), or the path itself."""
    if os.path.isdir(path):
        found = sorted(f for f in os.listdir(path) if f.endswith(".json"))
        if len(found) != 1:
            raise FileNotFoundError("%s holds %d results files (*.json), not one" % (path, len(found)))
        return os.path.join(path, found[0])
    return path


def load(path):
    """The results of a run from its JOBNAM.json (or the folder holding it).  For a run that has
    not ended (still going, or killed outright) the tasks are those of the journal JOBNAM.jsonl
    when it holds more."""
    path = results_file(path)
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    tasks = doc.get("tasks", [])
    if doc.get("run", {}).get("ending", {}).get("status") == "running":
        try:
            with open(path + "l", encoding="utf-8") as f:
                lines = f.read().split("\n")[:-1]  # a last line without its newline: cut short
            journal = [json.loads(line) for line in lines]
            if len(journal) > len(tasks):
                tasks = journal
        except (OSError, ValueError):
            pass
    return Results(doc, tasks, path)


class ExcitationFunction:
    """A quantity over the tasks of a run: `energy` (MeV), `value`, `sigma`, `one_event` (numpy
    arrays), `unit` and `label`."""

    def __init__(self, label, unit, points):
        self.label = label
        self.unit = unit
        self.energy = np.array([p[0] for p in points], dtype=float)
        self.value = np.array([p[1] for p in points], dtype=float)
        self.sigma = np.array([p[2] for p in points], dtype=float)
        self.one_event = np.array([p[3] for p in points], dtype=float)

    def __len__(self):
        return len(self.energy)

    def __repr__(self):
        return "<ExcitationFunction %s: %d energies, %s>" % (self.label, len(self), self.unit)


def _reaction_of(task, key):
    for i, r in enumerate(task.reactions):
        if key in (i, r.label, r.residual):
            return r
    return None


def excitation_function(results, key, normalisation=None):
    """A cross-section (mb) against the incident energy over the tasks of a run, in task order.

    key: a residual nuclide ("Mn-54": its yield from the residual-nuclide library, else the
    selected reaction that names it as residual), a selected reaction (its label "2n0p0a", or
    its index in the selection list), or an emitted particle's production ("production:n").
    normalisation: for production only (default: each task's own).
    results: a run's results (of a target of several isotopes, their combination per deck task,
    results.combined) or a list of tasks (results.tasks for every isotope's own)."""
    if isinstance(results, Results):
        tasks = results.combined or results.tasks
    else:
        tasks = list(results)
    points = []
    label = str(key)
    for t in tasks:
        if isinstance(key, str) and key.startswith("production:"):
            v = t.production(key.split(":", 1)[1], normalisation)
            points.append((t.T0, v.value, v.sigma, v.one_event))
            continue
        r = None
        if isinstance(key, str) and t.residuals is not None and not re.match(r"^-?\d+n-?\d+p\d+a$", key):
            z, a = parse_nuclide(key)
            label = nuclide(z, a)
            hit = np.nonzero((t.residuals.Z == z) & (t.residuals.A == a))[0]
            if len(hit):
                i = hit[0]
                points.append((t.T0, t.residuals.value[i], t.residuals.sigma[i],
                               t.residuals.one_event[i]))
            else:
                # no event made it: zero, with the value of one event as its scale
                one = _one_event_of_task(t)
                points.append((t.T0, 0.0, math.nan, one))
            continue
        r = _reaction_of(t, key)
        if r is None:
            raise KeyError("task at %g MeV has no %s: residual yields %s; selected reactions %s" % (
                t.T0, key, "stored" if t.residuals is not None else "not stored (ISEL + 10)",
                ", ".join(x.label + ("=" + x.residual if x.residual else "") for x in t.reactions)
                or "none"))
        c = r.cross_section
        label = r.residual or r.label
        points.append((t.T0, c.value, c.sigma, c.one_event))
    return ExcitationFunction(label, "mb", points)


def _one_event_of_task(task):
    """The yield one event would give in a task's residual table (mb)."""
    res = task.residuals
    if res is not None and len(res):
        return float(np.nanmin(res.one_event))
    return math.nan
