#!/usr/bin/python3
"""Runs velmo on the validation decks and writes the validation report.

    /usr/bin/python3 validation/run_validation.py            # the full report, docs/validation.md
    /usr/bin/python3 validation/run_validation.py --quick    # a few events, for the test suite

Every deck of validation/decks/ is run in both physics models (--model specified, the default,
and --model improved), each with each incident energy repeated as several tasks
(replicas): the random stream carries on from one task to the next, so the replicas are independent
runs, and the spread of their results gives velmo's statistical uncertainty. The script reads
velmo's text files (.sho, .ful, .lib, .nnn), compares them with the reference values of
validation/reference/ and writes the report and its figures.
"""

import argparse
import concurrent.futures
import csv
import json
import math
import os
import re
import resource
import shutil
import subprocess
import sys
import threading
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python"))
import velmo  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
DECKS = os.path.join(HERE, "decks")
REFERENCE = os.path.join(HERE, "reference")

SYMBOL = {1: "H", 2: "He", 3: "Li", 4: "Be", 5: "B", 6: "C", 7: "N", 8: "O", 9: "F", 10: "Ne",
          11: "Na", 12: "Mg", 13: "Al", 14: "Si", 15: "P", 16: "S", 17: "Cl", 18: "Ar", 19: "K",
          20: "Ca", 21: "Sc", 22: "Ti", 23: "V", 24: "Cr", 25: "Mn", 26: "Fe", 27: "Co", 28: "Ni",
          29: "Cu", 30: "Zn", 45: "Rh", 46: "Pd", 47: "Ag", 48: "Cd", 49: "In", 50: "Sn", 51: "Sb"}
PARTICLES = ["n", "p", "a", "d", "t", "h"]  # order of the production rows of the .sho table
PARTICLE_NAME = {"n": "neutron", "p": "proton", "a": "alpha", "d": "deuteron", "t": "triton",
                 "h": "helium-3"}


def nuclide(z, a):
    return "%s-%d" % (SYMBOL.get(z, "Z%d" % z), a)


def nuclide_za(name):
    """(Z, A) of a nuclide named as nuclide() names it ("C-11")."""
    symbol, a = name.split("-")
    return next(z for z, s in SYMBOL.items() if s == symbol), int(a)


# ----------------------------------------------------------------------------------------------
# Decks


class Deck:
    """A validation deck: its header records, its incident energies and its event count."""

    def __init__(self, folder, name):
        self.name = name
        path = os.path.join(folder, name + ".dat")
        with open(path, encoding="ascii") as f:
            self.lines = f.read().splitlines()
        # records 1-3, optional angular blocks (two lines each), record 5, KHIST, record 7, energies
        i = 3
        while i < len(self.lines) and self.lines[i][:1] in ("N", "P", "A"):
            i += 2
        self.khist_line = i + 1
        self.events = int(self.lines[self.khist_line].split()[0])
        self.header = self.lines[: self.khist_line + 2]
        self.energies = [float(line.split()[0]) for line in self.lines[self.khist_line + 2:]
                         if line.strip()]
        self.target = tuple(float(v) for v in self.lines[self.khist_line + 1].split()[1:3])
        self.projectile = int(self.lines[self.khist_line + 1].split()[0])

    def expanded(self, replicas, events):
        """The deck text with every energy repeated `replicas` times and `events` per task."""
        out = list(self.header)
        out[self.khist_line] = "%d" % events
        for e in self.energies:
            out.extend(["%.2f" % e] * replicas)
        return "\n".join(out) + "\n"


# ----------------------------------------------------------------------------------------------
# Reading velmo's results file JOBNAM.json (through the module of python/velmo)


def read_text(path):
    with open(path, encoding="latin-1") as f:
        return f.read().splitlines()


KIND = {"n": "n", "p": "p", "alpha": "a", "d": "d", "t": "t", "He3": "h"}  # JSON key: report key


def read_tasks(path, combined=False, model=None):
    """Per task of JOBNAM.json (per deck task of `combined[]` with `combined`, the isotopes of a
    --target weighted by abundance: it has cross-sections only, so no multiplicities, and
    "one_event" stands for the events interacting): T0, the four nonelastic values and the production rows (mb), the
    events run and interacting, the residual yields {(Z, A): mb} normalised with the first
    nonelastic column (BARASH, Chatterjee below 14 MeV), the neutron double-differential bins
    {angle: [(lo, hi, mb/sr/MeV)]}, and what tells the cascade stage from the evaporation:
    "multiplicity": per particle kind, (cascade, all) emitted particles per interacting event;
    "final_states": per row of the final-state table (present when IREAC > 0), the particles
    emitted in all and in the cascade ({kind: count}, {kind: count}) and its cross-section;
    "spectrum_n": the neutron energy spectrum when the deck asks for spectra, (edges, cascade, all).
    With `model`, the file must have been made with that physics model."""
    out = []
    run = velmo.load(path)
    if model is not None and run.raw["run"].get("model", "specified") != model:
        raise RuntimeError("%s: made with the model %s, %s expected"
                           % (path, run.raw["run"].get("model", "specified"), model))
    for task in run.combined if combined else run.tasks:
        raw = task.raw
        csnon = [task.nonelastic[k].value for k in velmo.results.NORMALISATIONS]
        t = {"T0": task.T0, "csnon": csnon,
             "prod": {KIND[k]: task.production(k, "barashenkov").value for k in KIND}}
        if combined:
            # the cross-section of one interacting event of the mixture: sum w_i sigma_i / n_i
            isotopes = raw["target"]["isotopes"]
            t["one_event"] = sum(i["fraction"] * tasks_one_event(run.tasks[i["task"]]) for i in isotopes)
        else:
            t["events"] = task.events["run"]
            t["interacting"] = int(task.events["interacting"]["value"])
        res = task.residuals
        norm = task.nonelastic[res.normalisation].value if res is not None else 0.0
        rescale = csnon[0] / norm if norm > 0 else 0.0
        t["yields"] = {(int(z), int(a)): v * rescale for z, a, v in zip(res.Z, res.A, res.value)} \
            if res is not None else {}
        if "n" in task.spectra:
            sp = task.spectra["n"]
            e = sp.energy_edges
            t["ddx"] = {w.angle: [(e[k], e[k + 1], float(w.value[k])) for k in range(len(w.value))]
                        for w in sp.double_differential}
            t["spectrum_n"] = (e, sp.pre_equilibrium.value, sp.total.value)
        t["multiplicity"] = {KIND[k]: (v["multiplicity"]["pre_equilibrium"]["value"],
                                       v["multiplicity"]["total"]["value"])
                             for k, v in raw["particles"].items() if "multiplicity" in v}
        states = []
        for row in raw.get("final_states", []):
            emitted = {KIND[k]: row[k] for k in KIND if row[k]}
            cascade = {KIND[k]: row["cascade_" + k] for k in ("n", "p", "alpha") if row["cascade_" + k]}
            states.append((emitted, cascade, row["cross_section_mb"]["value"]))
        t["final_states"] = states
        out.append(t)
    return out


def tasks_one_event(task):
    """The normalising cross-section of one interacting event of an isotope's task (mb)."""
    n = task.events["interacting"]["value"]
    return task.nonelastic["barashenkov"].value / n if n else float("nan")


def read_target(path):
    """The target of a run with --target (isotopes run, isotopes left out, with their fractions)."""
    return velmo.load(path).target


# ----------------------------------------------------------------------------------------------
# Running the decks


def parallel_mode(velmo, workdir):
    """Whether this velmo has the parallel mode (--threads); asked in an empty folder."""
    os.makedirs(workdir, exist_ok=True)
    try:
        out = subprocess.run([velmo, "--help"], cwd=workdir, capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return out.returncode == 0 and "--threads" in out.stdout


# Decks whose nucleus lies outside velmo's range: velmo is expected to refuse them (status 1, the
# message holding the phrase given), and the report lists their reference values without velmo's.
# Every other run that does not end with status 0 stops the script.
EXPECTED_STOPS = {"p-c12": "the model's range"}

# Decks of light targets (carbon to oxygen), run in the improved model only: the specified model's
# range starts at a compound nucleus of eight neutrons and eight protons, and it has no break-up of
# light nuclei. The deck p-c12 still runs in both: it shows the specified model's refusal.
IMPROVED_ONLY = {"p-c12-c11", "p-o16"}
IMPROVED_ONLY_MESSAGE = "a light target: run in the improved model only"

# The natural element on which the reference values of a deck were measured: such a deck runs
# twice, once as written (its main isotope) and once as that natural target (--target X-nat, the
# values read from combined[] of JOBNAM.json), and the report gives both.
NATURAL = {"p-c12": "C-nat", "p-fe56": "Fe-nat", "p-fe56-113mev": "Fe-nat"}


class VelmoStopped(Exception):
    """A run of velmo that ended with a status other than 0 where the report needs its results."""

    def __init__(self, deck, workdir, status, message):
        super().__init__("velmo stopped on the deck %s with exit status %d (its files are in %s):\n%s"
                         % (deck, status, workdir, message))
        self.status = status


def exit_status(returncode):
    """The status of a finished child as a shell reports it: 128 + N when signal N ended it."""
    return 128 - returncode if returncode < 0 else returncode


def stop_message(workdir, job):
    """What velmo said when it stopped: the lines of the .ful file written after its last
    finished task (the file's task summaries end with a line of dashes; none when velmo refused
    the deck before opening its files), and the end of the console, as two lists of lines."""
    def lines(path):
        return [l.strip() for l in read_text(path) if l.strip()] if os.path.isfile(path) else []
    ful = lines(os.path.join(workdir, job + ".ful"))
    last = max((i for i, l in enumerate(ful) if l.startswith("-" * 70)), default=-1)
    return ful[last + 1:][-8:], lines(os.path.join(workdir, "console.txt"))[-3:]


class Runs:
    """The velmo processes going on; after stop() they are ended and no new one starts."""

    def __init__(self):
        self.lock = threading.Lock()
        self.processes = set()
        self.stopped = False

    def run(self, command, cwd, console, components=None):
        """The exit status of velmo run as `command` in `cwd` (None when the runs were stopped),
        with the improved model's `components` (VELMO_IMPROVED) when they are given."""
        with self.lock:
            if self.stopped:
                return None
            # the improved model as it runs, unless other components are asked for
            env = {k: v for k, v in os.environ.items() if k != "VELMO_IMPROVED"}
            if components:
                env["VELMO_IMPROVED"] = components
            process = subprocess.Popen(command, cwd=cwd, stdout=console, stderr=subprocess.STDOUT, env=env)
            self.processes.add(process)
        returncode = process.wait()
        with self.lock:
            self.processes.discard(process)
        return exit_status(returncode)

    def stop(self):
        with self.lock:
            self.stopped = True
            for process in self.processes:
                process.terminate()


# The physics models the report compares: velmo's option --model, the default first.
MODELS = ("specified", "improved")


def run_deck(velmo, deck, workdir, replicas, events, threads, runs, target=None, reuse=False,
             model="specified", components=None):
    """Runs a deck (as the natural `target` when one is given, in the physics `model`, the improved
    one with its `components` when they are given) and reads its results. With `reuse`, the run
    already in `workdir` is read instead, when it was made with the same deck, model and
    components."""
    if model != "improved" and deck.name in IMPROVED_ONLY:
        return {"deck": deck, "status": 1, "seconds": 0.0, "replicas": replicas, "events": events,
                "tasks": [], "target": target, "reused": False, "model": model,
                "message": IMPROVED_ONLY_MESSAGE}
    text = deck.expanded(replicas, events)
    status_file = os.path.join(workdir, "status.txt")
    command = (["--threads", str(threads)] if threads else []) + (["--target", target] if target else []) \
        + (["--model", model] if model != "specified" else [])
    components = components if model == "improved" else None
    # the components are written before the command, as a shell would take them
    said = ([] if not components else ["VELMO_IMPROVED=" + components]) + command
    command_file = os.path.join(workdir, "command.txt")
    done = reuse and os.path.isfile(status_file) and read_text(os.path.join(workdir, "velmo.dat")) \
        == text.splitlines() and os.path.isfile(command_file) \
        and read_text(command_file) == [" ".join(said)]
    if done:
        status, seconds = (float(x) for x in read_text(status_file)[0].split())
        status = int(status)
    else:
        shutil.rmtree(workdir, ignore_errors=True)
        os.makedirs(workdir)
        with open(os.path.join(workdir, "velmo.dat"), "w", encoding="ascii") as f:
            f.write(text)
        start = time.time()
        with open(os.path.join(workdir, "console.txt"), "w") as console:
            status = runs.run([velmo] + command, workdir, console, components)
        if status is None:
            return None
        seconds = time.time() - start
        with open(status_file, "w") as f:
            f.write("%d %.1f\n" % (status, seconds))
        with open(command_file, "w") as f:
            f.write(" ".join(said) + "\n")
    job = deck.lines[0][:8]
    result = {"deck": deck, "status": status, "seconds": seconds, "replicas": replicas,
              "events": events, "tasks": [], "target": target, "reused": done, "model": model}
    if status != 0:
        ful, console = stop_message(workdir, job)
        # A deck refused before its first event leaves no .ful file: its message is on the console,
        # twice (the message, then the same on the error stream); it is quoted once.
        errors = [l for l in console if l.startswith("ERROR")]
        result["message"] = " ".join(ful or errors[:1] or console)
        expected = EXPECTED_STOPS.get(deck.name)
        if status != 1 or expected is None or expected not in result["message"]:
            raise VelmoStopped(deck.name, workdir, status, "\n".join(console + [l for l in ful if l not in console]))
        return result
    result["tasks"] = read_tasks(os.path.join(workdir, job + ".json"), combined=bool(target), model=model)
    if target:
        result["composition"] = read_target(os.path.join(workdir, job + ".json"))
    expected = replicas * len(deck.energies)
    if len(result["tasks"]) != expected:
        raise RuntimeError("%s: %d tasks read, %d expected" % (deck.name, len(result["tasks"]), expected))
    return result


def cpu_seconds():
    """CPU time used so far by the finished velmo runs."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def stats(values):
    n = len(values)
    mean = sum(values) / n
    if n < 2:
        return mean, float("nan")
    var = sum((v - mean) ** 2 for v in values) / (n - 1)
    return mean, math.sqrt(var / n)


class Results:
    """Replica means and standard errors of the quantities of one deck."""

    def __init__(self, run):
        self.run = run
        self.deck = run["deck"]
        self.ok = run["status"] == 0

    def tasks_at(self, energy):
        i = self.deck.energies.index(energy)
        r = self.run["replicas"]
        return self.run["tasks"][i * r:(i + 1) * r]

    def get(self, energy, quantity):
        return stats([quantity(t) for t in self.tasks_at(energy)])

    def get_share(self, energy, share):
        """A share over the replicas in which it is defined (those with any of what is shared)."""
        values = [v for v in (share(t) for t in self.tasks_at(energy)) if not math.isnan(v)]
        return stats(values) if values else (float("nan"), float("nan"))

    def one_event(self, e):
        """The cross-section of one interacting event, over all replicas (mb)."""
        tasks = self.tasks_at(e)
        if "one_event" in tasks[0]:  # a natural target
            return sum(t["one_event"] for t in tasks) / len(tasks) ** 2
        n = sum(t["interacting"] for t in tasks)
        return tasks[0]["csnon"][0] / n if n else float("nan")

    def nonelastic_cascade(self, e):
        return self.get(e, lambda t: t["csnon"][1])

    def nonelastic_norm(self, e):
        return self.get(e, lambda t: t["csnon"][0])

    def production(self, e, particle):
        return self.get(e, lambda t: t["prod"][particle])

    def residual(self, e, z, a, cumulative=False):
        def value(t):
            if not cumulative:
                return t["yields"].get((z, a), 0.0)
            return sum(v for (zz, aa), v in t["yields"].items() if aa == a and zz >= z)
        return self.get(e, value)

    def ddx(self, e, angle, energy_out):
        def value(t):
            for lo, hi, v in t["ddx"][angle]:
                if lo < energy_out <= hi:
                    return v
            return 0.0
        return self.get(e, value)

    def evaporated_production(self, e, kind):
        """The production cross-section of the particles of a kind that evaporate (mb)."""
        def value(t):
            cascade, total = t["multiplicity"][kind]
            return t["prod"][kind] * (1 - cascade / total) if total else 0.0
        return self.get(e, value)

    def cascade_share(self, e, kind):
        """The share of the emitted particles of a kind that leave in the cascade stage."""
        return self.get_share(e, lambda t: ratio(*t["multiplicity"][kind]))

    def reaction_stages(self, e, emitted):
        """The cross-section of one final state ({kind: count} emitted, nothing else) split by
        how many of its particles leave in the cascade stage: the shares (mean, error) of 0, 1, ..."""
        def share(t, m):
            rows = [(sum(cascade.values()), x) for state, cascade, x in t["final_states"] if state == emitted]
            return ratio(sum(x for k, x in rows if k == m), sum(x for _, x in rows))
        return [self.get_share(e, lambda t, m=m: share(t, m)) for m in range(sum(emitted.values()) + 1)]

    def spectrum_cascade_share(self, e, energy_out):
        """The share of the neutron spectrum's bin holding energy_out that the cascade emits."""
        def share(t):
            edges, cascade, total = t["spectrum_n"]
            k = next(k for k in range(len(edges) - 1) if edges[k] < energy_out <= edges[k + 1])
            return ratio(cascade[k], total[k])
        return self.get_share(e, share)

    def ddx_bins(self, e, angle):
        tasks = self.tasks_at(e)
        bins = tasks[0]["ddx"][angle]
        out = []
        for k, (lo, hi, _) in enumerate(bins):
            mean, err = stats([t["ddx"][angle][k][2] for t in tasks])
            out.append((lo, hi, mean, err))
        return out


# ----------------------------------------------------------------------------------------------
# Reference values


def read_measured():
    rows = []
    with open(os.path.join(REFERENCE, "measured.tsv"), encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            row["energy"] = float(row["energy_MeV"])
            row["value"] = float(row["value"])
            row["uncertainty"] = float(row["uncertainty"])
            m = re.search(r"EXFOR (\w+)", row["source"])
            row["exfor"] = m.group(1) if m else ""
            m = re.search(r"; ([A-Z][A-Za-z& ]+ (?:19|20)\d\d)", row["source"])
            row["cite"] = "%s, EXFOR %s" % (m.group(1), row["exfor"]) if m else "EXFOR " + row["exfor"]
            rows.append(row)
    return rows


def read_light():
    """The reference values of the light targets (validation/reference/light.tsv)."""
    with open(os.path.join(REFERENCE, "light.tsv"), encoding="utf-8") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    for row in rows:
        row["energy"] = float(row["energy_MeV"])
        row["value"] = float(row["value"])
        row["uncertainty"] = float(row["uncertainty"])
    return rows


def read_talys(name):
    values = {}
    with open(os.path.join(REFERENCE, name), encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 4 and not line.startswith("#"):
                values[(fields[1], float(fields[0]))] = float(fields[2])
    return values


# ----------------------------------------------------------------------------------------------
# Report helpers


def fmt(v, digits=3):
    if v is None or (isinstance(v, float) and math.isnan(v)):
        return "-"
    if v == 0:
        return "0"
    if abs(v) >= 1e5 or abs(v) < 1e-2:
        return "%.*e" % (digits - 1, v)
    if abs(v) >= 10 ** digits:
        return "%.0f" % v
    return "%.*g" % (digits, v)


def fmt_e(e):
    return "%g" % e


def natural(m):
    """Whether a measured row is for a natural element ("Fe-nat")."""
    return m["target"].endswith("-nat")


def fmt_err(value, err, one_event):
    """The statistical uncertainty; for a value without any event, the value of one event."""
    if value == 0:
        return "< " + fmt(one_event, 2)
    return fmt(err, 2)


def span(values, digits=2):
    values = [v for v in values if not (math.isnan(v) or math.isinf(v))]
    if not values:
        return "-"
    lo, hi = min(values), max(values)
    one = "%.*f" % (digits, lo)
    return one if one == "%.*f" % (digits, hi) else "%s to %.*f" % (one, digits, hi)


def within(ratios):
    """The largest deviation of the (printed) ratios from 1, in per cent rounded up."""
    ratios = [round(r, 2) for r in ratios if not math.isnan(r)]
    return math.ceil(100 * max(abs(r - 1) for r in ratios) - 1e-6) if ratios else float("nan")


def agrees(ratios):
    return "agrees within %s %%" % fmt(within(ratios))


def ratio(a, b):
    return a / b if b else float("nan")


def fmt_ratio(r):
    return "-" if math.isnan(r) or math.isinf(r) else "%.2f" % r


def percent(share):
    return "-" if share is None or math.isnan(share) else "%.0f" % (100 * share)


def fmt_share(share, err):
    """A share with its statistical uncertainty, in per cent."""
    if math.isnan(share):
        return "-"
    return "%.1f %%" % (100 * share) if math.isnan(err) else "%.1f ± %.1f %%" % (100 * share, 100 * err)


def table(header, rows):
    out = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    out.extend("| " + " | ".join(str(c) for c in row) + " |" for row in rows)
    return "\n".join(out)


def errorbar(ax, x, y, err, **kw):
    ax.errorbar(x, y, yerr=[0 if math.isnan(e) else e for e in err], **kw)


def plot_measured(ax, rows, label):
    ax.errorbar([m["energy"] for m in rows], [m["value"] for m in rows],
                yerr=[m["uncertainty"] for m in rows], fmt="k^", ms=6, capsize=3, label=label)


def decorate(ax, title, ylabel, legend_size):
    """Title, axes and legend of a panel against incident energy starting at zero."""
    ax.set_title(title)
    ax.set_xlabel("incident energy (MeV)")
    ax.set_ylabel(ylabel)
    ax.set_ylim(bottom=0)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=legend_size)


# ----------------------------------------------------------------------------------------------
# The report


class Report:
    def __init__(self, results, natural, out, quick):
        # the specified model's runs (self.r, self.nat) and the improved model's (self.ri, self.nati)
        self.r, self.ri = results["specified"], results["improved"]
        self.nat, self.nati = natural["specified"], natural["improved"]
        self.out = out
        self.quick = quick
        self.figdir = os.path.join(out, "validation")
        os.makedirs(self.figdir, exist_ok=True)
        self.figures = []
        self.measured = read_measured()
        self.light_reference = read_light()
        self.talys_fe = read_talys("p-Fe000-rp.txt")
        self.talys_sn = read_talys("n-Sn120-omp-KD03.txt")
        self.text = []
        self.summary = {}
        self.si = {}  # the improved model's figures, under the keys of self.summary
        self.compared = []  # every measured row with its row_values(), for the summary figures

    def save(self, fig, name, caption):
        path = os.path.join(self.figdir, name)
        fig.tight_layout(rect=getattr(fig, "velmo_rect", (0, 0, 1, 1)))  # room for a figure legend
        fig.savefig(path, dpi=40 if self.quick else 110)
        plt.close(fig)
        self.figures.append(path)
        self.text.append("![%s](validation/%s)\n\n*%s*\n" % (caption, name, caption))

    def add(self, s=""):
        self.text.append(s)

    # --- velmo's values of a measured row, per run configuration --------------------------------

    # The run configurations a measured row is compared with, each a column group of its table:
    # (heading, the Results of a deck for a row, None where the configuration does not apply).
    # The first two are the specified model (the target as measured, natural or not, and for a
    # natural element its main isotope), the third the improved model on the target as measured.
    # A further configuration is one more entry here.
    SPECIFIED, MAIN_ISOTOPE, IMPROVED = range(3)

    def configurations(self):
        return [("specified",
                 lambda deck, m: self.nat.get(deck) if natural(m) else self.r[deck]),
                ("specified, main isotope", lambda deck, m: self.r[deck] if natural(m) else None),
                ("improved",
                 lambda deck, m: self.nati.get(deck) if natural(m) else self.ri[deck])]

    def all_runs(self):
        """The Results of every run of both models."""
        return [res for _, runs, nat in self.models() for res in list(runs.values()) + list(nat.values())]

    def models(self):
        """(model, the Results of the decks as written, those of the natural targets) per model."""
        return [("specified", self.r, self.nat), ("improved", self.ri, self.nati)]

    def row_values(self, deck, m, value):
        """velmo's values of the measured row m, one per run configuration: (value, stat. 1σ,
        ratio to the measurement), "stopped" where velmo refused the run, None where the
        configuration does not apply. `value(results, m)` gives (value, stat. 1σ)."""
        out = []
        for _, runs in self.configurations():
            res = runs(deck, m)
            if res is None or not res.ok:
                out.append(None if res is None else "stopped")
                continue
            v, e = value(res, m)
            out.append((v, e, ratio(v, m["value"])))
        self.compared.append((m, out))
        return out

    def config_headings(self, *columns):
        """The headings of the column groups: each configuration's heading with each column."""
        return ["%s: %s" % (heading, c) for heading, _ in self.configurations() for c in columns]

    @staticmethod
    def config_cells(values, scale=1.0):
        """The cells of row_values(): value, stat. 1σ and the ratio to scale × measurement."""
        cells = []
        for c in values:
            if c is None or c == "stopped":
                cells += [c or "-", "-", "-"]
            else:
                cells += [fmt(c[0]), fmt(c[1], 2), fmt_ratio(c[2] / scale)]
        return cells

    # --- nonelastic -----------------------------------------------------------------------------

    def nonelastic(self):
        add = self.add
        add("## Nonelastic cross-sections\n")
        add("velmo prints four nonelastic values. Two are compared here: the cascade's own value "
            "(GEOMETRY: the geometric cross-section times the share of events in which the "
            "projectile interacted; it carries the statistical uncertainty) and the value that "
            "normalises every other result by default (BARASH: the built-in Barashenkov "
            "systematics above 14 MeV, the Chatterjee formula below; a table value without "
            "statistical uncertainty).\n")
        rows = []
        fe_ratios, fe56_ratios, al_ratios, bar_ratios = [], [], [], []
        fe_imp, al_imp = [], []
        for m in self.measured:
            if not m["quantity"].startswith("sigma_nonelastic"):
                continue
            deck = {"C-nat": "p-c12", "Al-27": "p-al27", "Fe-nat": "p-fe56"}[m["target"]]
            values = self.row_values(deck, m, lambda res, m: res.nonelastic_cascade(m["energy"]))
            self.summary.setdefault("nonel_rows", []).append((deck, m, values))
            as_measured = self.configurations()[0][1](deck, m)
            b = as_measured.nonelastic_norm(m["energy"])[0] if as_measured.ok else float("nan")
            if as_measured.ok:
                (al_ratios if deck == "p-al27" else fe_ratios).append(values[0][2])
                bar_ratios.append(ratio(b, m["value"]))
            if deck == "p-fe56" and isinstance(values[1], tuple):
                fe56_ratios.append(values[1][2])
            if isinstance(values[self.IMPROVED], tuple):
                (al_imp if deck == "p-al27" else fe_imp).append(values[self.IMPROVED][2])
            rows.append([m["target"], fmt_e(m["energy"]),
                         "%s ± %s" % (fmt(m["value"]), fmt(m["uncertainty"], 2))]
                        + self.config_cells(values) + [fmt(b), fmt_ratio(ratio(b, m["value"])), m["cite"]])
        add("Proton nonelastic cross-sections against measurement (mb; ratios are velmo over "
            "measurement). velmo's cascade value is given for the target as measured (natural "
            "iron and carbon run as natural targets) in both models and, in the specified model, "
            "for a natural element's main isotope (Fe-56, C-12); BARASH is the value of the "
            "target as measured, the same in both models:\n")
        add(table(["target", "E (MeV)", "measured"] + self.config_headings("cascade", "stat. 1σ", "ratio")
                  + ["velmo BARASH", "ratio BARASH", "source"], rows))
        add()
        self.summary["nonel_al"] = al_ratios
        self.summary["nonel_fe"] = fe_ratios
        self.summary["nonel_fe56"] = fe56_ratios
        self.summary["nonel_bar"] = bar_ratios
        self.si["nonel_al"] = al_imp
        self.si["nonel_fe"] = fe_imp

        # peer calculation
        rows = []
        for deck, talys, label in (("p-fe56", self.talys_fe, "p + Fe-nat (velmo: Fe-56)"),
                                   ("n-sn120", self.talys_sn, "n + Sn-120")):
            res, imp = self.r[deck], self.ri[deck]
            for e in sorted(res.deck.energies):
                ref = talys.get(("nonelastic", e))
                if ref is None:
                    continue
                v, err = res.nonelastic_cascade(e)
                vi, erri = imp.nonelastic_cascade(e)
                b, _ = res.nonelastic_norm(e)
                rows.append([label, fmt_e(e), fmt(v), fmt(err, 2), fmt_ratio(ratio(v, ref)), fmt(vi),
                             fmt(erri, 2), fmt_ratio(ratio(vi, ref)), fmt(b), fmt_ratio(ratio(b, ref)),
                             fmt(ref)])
                self.summary.setdefault("nonel_talys", {}).setdefault(deck, []).append(
                    (e, ratio(v, ref), ratio(b, ref)))
                self.si.setdefault("nonel_talys", {}).setdefault(deck, []).append(
                    (e, ratio(vi, ref), ratio(b, ref)))
        add("Nonelastic cross-sections against the TALYS-2 peer calculation (mb; velmo's cascade "
            "value in each model, BARASH the same in both):\n")
        add(table(["reaction", "E (MeV)", "specified: cascade", "stat. 1σ", "ratio",
                   "improved: cascade", "stat. 1σ", "ratio", "velmo BARASH", "ratio BARASH", "TALYS"], rows))
        add()

        # the same target at 14 MeV with a proton and with a neutron
        rows = []
        pair, pair_imp = {}, {}
        for deck, label in (("p-fe56", "p + Fe-56"), ("n-fe56-14mev", "n + Fe-56")):
            res, imp = self.r[deck], self.ri[deck]
            e = min(res.deck.energies, key=lambda x: abs(x - 14.0))
            v, err = res.nonelastic_cascade(e)
            vi, erri = imp.nonelastic_cascade(e)
            b, _ = res.nonelastic_norm(e)
            pair[deck[0]] = (v, b)
            pair_imp[deck[0]] = (vi, b)
            rows.append([label, fmt_e(e), fmt(v), fmt(err, 2), fmt_ratio(ratio(v, b)),
                         fmt(vi), fmt(erri, 2), fmt_ratio(ratio(vi, b)), fmt(b)])
        add("Protons and neutrons on Fe-56 at 14 MeV (mb):\n")
        add(table(["reaction", "E (MeV)", "specified: cascade", "stat. 1σ", "cascade / BARASH",
                   "improved: cascade", "stat. 1σ", "cascade / BARASH", "velmo BARASH"], rows))
        add()
        self.summary["nonel_pn"] = pair
        self.si["nonel_pn"] = pair_imp

        fig, axes = plt.subplots(1, 3, figsize=(13, 4.2))
        for ax, deck, meas_target, talys, title in (
                (axes[0], "p-al27", "Al-27", None, "p + Al-27"),
                (axes[1], "p-fe56", "Fe-nat", self.talys_fe, "p + Fe-56 and natural Fe"),
                (axes[2], "n-sn120", None, self.talys_sn, "n + Sn-120")):
            res = self.r[deck]
            es = sorted(res.deck.energies)
            casc = [res.nonelastic_cascade(e) for e in es]
            errorbar(ax, es, [c[0] for c in casc], [c[1] for c in casc], fmt="o-", ms=4,
                     color="C0", label="velmo cascade (GEOMETRY), specified")
            casc = [self.ri[deck].nonelastic_cascade(e) for e in es]
            errorbar(ax, es, [c[0] for c in casc], [c[1] for c in casc], fmt="v-.", ms=4, mfc="none",
                     color="C4", label="velmo cascade, improved")
            ax.plot(es, [res.nonelastic_norm(e)[0] for e in es], "s--", ms=3, color="C1",
                    label="velmo BARASH / Chatterjee")
            for nat, color, fmt_, which in ((self.nat.get(deck), "C3", "D", "specified"),
                                            (self.nati.get(deck), "C5", "P", "improved")):
                if nat is not None and nat.ok:
                    ne = sorted(nat.deck.energies)
                    casc = [nat.nonelastic_cascade(e) for e in ne]
                    errorbar(ax, ne, [c[0] for c in casc], [c[1] for c in casc], fmt=fmt_, ms=4,
                             color=color, label="velmo cascade, natural Fe, %s" % which)
            if talys is not None:
                te = sorted(e for (q, e) in talys if q == "nonelastic" and e >= 8)
                ax.plot(te, [talys[("nonelastic", e)] for e in te], "-", color="C2", label="TALYS-2")
            if meas_target:
                ms = [m for m in self.measured if m["target"] == meas_target
                      and m["quantity"].startswith("sigma_nonelastic")]
                plot_measured(ax, ms, "measured (EXFOR)")
            decorate(ax, title, "nonelastic cross-section (mb)", 8)
        self.save(fig, "nonelastic.png", "Nonelastic cross-sections against incident energy: "
                  "velmo's cascade value in the specified and the improved model (statistical 1σ "
                  "error bars, mostly smaller than the symbols) and its normalising value, "
                  "measurements and TALYS-2.")

    # --- 14 MeV ---------------------------------------------------------------------------------

    REACTIONS = {  # measured quantity prefix -> (deck, kind, Z, A, the reaction's emitted particles)
        "sigma(n,2n)Fe-55": ("n-fe56-14mev", "residual", 26, 55, {"n": 2}),
        "sigma(n,p)Mn-56": ("n-fe56-14mev", "residual", 25, 56, {"p": 1}),
        "sigma(n,x)He-4": ("n-fe56-14mev", "alpha", 0, 0, None),
        "sigma(n,p)Mg-27": ("n-al27-14mev", "residual", 12, 27, {"p": 1}),
        "sigma(n,alpha)Na-24": ("n-al27-14mev", "residual", 11, 24, {"a": 1}),
    }
    # the 14 MeV neutron reactions whose emitted particles are split by stage
    STAGE_DECKS = (("n-fe56-14mev", "Fe-56"), ("n-al27-14mev", "Al-27"), ("n-sn120", "Sn-120"))

    def fourteen(self):
        add = self.add
        add("## Reactions of 14 MeV neutrons\n")
        add("velmo's value of a reaction that leaves one residual nucleus is that nucleus's "
            "production cross-section from the residual library (.lib), normalised with the "
            "BARASH value (the Chatterjee value below 14 MeV); alpha production is the ALPHA "
            "PRODUCTION row of the summary (all alphas, so it includes (n,n'α) as the "
            "measurement does). Cross-sections in mb.\n")
        rows = []
        per, per_imp = {}, {}
        for m in self.measured:
            key = next((k for k in self.REACTIONS if m["quantity"].startswith(k)), None)
            if key is None:
                continue
            deck, kind, z, a, _ = self.REACTIONS[key]
            values = self.row_values(deck, m, lambda res, m: res.production(m["energy"], "a")
                                     if kind == "alpha" else res.residual(m["energy"], z, a))
            v, e, r = values[self.SPECIFIED]
            vi, ei, ri = values[self.IMPROVED]
            label = m["target"] + " " + key.split(")")[0].replace("sigma", "") + ")" + \
                (key.split(")")[1] if kind == "residual" else " α production")
            label = label.replace("alpha", "α")
            per.setdefault(label, []).append((m["energy"], v, e, m["value"], m["uncertainty"], r))
            per_imp.setdefault(label, []).append((m["energy"], vi, ei, m["value"], m["uncertainty"], ri))
            rows.append([label, fmt_e(m["energy"]), "%s ± %s" % (fmt(m["value"]), fmt(m["uncertainty"], 2)),
                         fmt(v), fmt(e, 2), fmt_ratio(r), fmt(vi), fmt(ei, 2), fmt_ratio(ri), m["cite"]])
        add(table(["reaction", "E (MeV)", "measured", "specified", "stat. 1σ", "ratio",
                   "improved", "stat. 1σ", "ratio", "source"], rows))
        add()
        self.summary["fourteen"] = {k: [p[5] for p in v] for k, v in per.items()}
        self.si["fourteen"] = {k: [p[5] for p in v] for k, v in per_imp.items()}
        fig, axes = plt.subplots(1, len(per), figsize=(3.0 * len(per), 3.6))
        for ax, (label, pts) in zip(axes, per.items()):
            errorbar(ax, [p[0] for p in pts], [p[1] for p in pts], [p[2] for p in pts], fmt="o",
                     color="C0", capsize=3, label="velmo specified")
            pts_imp = per_imp[label]
            errorbar(ax, [p[0] - 0.01 for p in pts_imp], [p[1] for p in pts_imp], [p[2] for p in pts_imp],
                     fmt="v", mfc="none", color="C4", capsize=3, label="velmo improved")
            pts = pts + pts_imp  # the axis holds both
            ax.errorbar([p[0] + 0.01 for p in pts], [p[3] for p in pts], yerr=[p[4] for p in pts],
                        fmt="k^", capsize=3, label="measured")
            ax.set_title(label, fontsize=9)
            ax.set_xlabel("E (MeV)")
            ax.set_ylabel("cross-section (mb)")
            ax.set_ylim(0, 1.25 * max(max(p[1] + (0 if math.isnan(p[2]) else p[2]), p[3] + p[4]) for p in pts))
            ax.set_xlim(13.8, 15.0)
            ax.grid(alpha=0.3)
        axes[0].legend(fontsize=8)
        self.save(fig, "reactions-14mev.png", "Reaction cross-sections of 14 MeV neutrons on "
                  "Fe-56 and Al-27: velmo's specified and improved models (statistical 1σ) against "
                  "measurement.")
        self.stages_14mev()
        self.threshold_n2n()

    def stages_14mev(self):
        """Which stage emits the particles of the 14 MeV reactions: printed and in the report."""
        add = self.add
        add("### Cascade or evaporation\n")
        add("velmo emits particles in two stages: the intranuclear cascade (with its pre-equilibrium "
            "emission) and the evaporation of the excited nucleus that the cascade leaves. Its "
            "results file `JOBNAM.json` gives, per particle kind, the multiplicity of each stage; "
            "the share of each kind that leaves in the cascade (the specified model evaporates "
            "deuterons, tritons and helium-3 only; the improved one also forms them at the surface "
            "in the cascade):\n")
        rows = []
        kinds = ("n", "p", "a")
        shares = {model: {} for model, _, _ in self.models()}
        for deck, target in self.STAGE_DECKS:
            for model, runs, _ in self.models():
                res = runs[deck]
                for e in sorted(e for e in res.deck.energies if 13.9 <= e <= 14.9):
                    cells = [res.cascade_share(e, k) for k in kinds]
                    shares[model][(target, e)] = [c[0] for c in cells]
                    rows.append(["n + " + target, fmt_e(e), model] + [fmt_share(*c) for c in cells])
        share_table = table(["reaction", "E (MeV)", "model"] + ["%ss from the cascade" % PARTICLE_NAME[k]
                                                               for k in kinds], rows)
        add(share_table)
        add()
        add("The final-state table of the same runs (`IREAC` = 1) splits each measured reaction "
            "by how many of its particles left in the cascade; the rest evaporated. A residual "
            "reached through another final state (for Na-24, say, a proton and a triton) is not "
            "in this split:\n")
        rows = []
        split = {model: {} for model, _, _ in self.models()}
        evaporated = {model: {} for model, _, _ in self.models()}
        for m in self.measured:
            key = next((k for k in self.REACTIONS if m["quantity"].startswith(k)), None)
            if key is None or self.REACTIONS[key][4] is None:
                continue
            deck, _, z, a, emitted = self.REACTIONS[key]
            label = "%s (n,%s)" % (m["target"], "".join(
                ("%d" % c if c > 1 else "") + ("α" if k == "a" else k) for k, c in emitted.items()))
            for model, runs, _ in self.models():
                res = runs[deck]
                parts = res.reaction_stages(m["energy"], emitted)
                split[model].setdefault(label, []).append([p[0] for p in parts])
                # the events with every particle evaporated, against the measured value
                evaporated[model].setdefault(label, []).append(
                    ratio(res.residual(m["energy"], z, a)[0] * parts[0][0], m["value"]))
                cells = [fmt_share(*p) for p in parts]
                rows.append([label, fmt_e(m["energy"]), model, cells[0], " / ".join(cells[1:])])
        split_table = table(["reaction", "E (MeV)", "model", "all evaporated",
                             "1 / 2 of its particles from the cascade"], rows)
        add(split_table)
        add()
        print("14 MeV neutrons, share of each particle kind emitted in the cascade stage:\n%s\n"
              "14 MeV neutrons, measured reactions split by stage:\n%s" % (share_table, split_table),
              flush=True)
        for sm, model in ((self.summary, "specified"), (self.si, "improved")):
            sm["stages_14mev"] = shares[model]
            sm["reaction_stages"] = split[model]
            sm["reaction_evaporated"] = evaporated[model]

    def threshold_n2n(self):
        """velmo's Fe-56(n,2n) below 14 MeV, where the reaction opens."""
        res, imp = self.r["n-fe56-14mev"], self.ri["n-fe56-14mev"]
        rows = []
        points, points_imp = [], []
        for e in sorted(e for e in res.deck.energies if e < 13.9):
            v, err = res.residual(e, 26, 55)
            vi, erri = imp.residual(e, 26, 55)
            points.append((e, v))
            points_imp.append((e, vi))
            rows.append([fmt_e(e), fmt(v), fmt_err(v, err, res.one_event(e)),
                         fmt(vi), fmt_err(vi, erri, imp.one_event(e))])
        self.add("velmo's Fe-56(n,2n)Fe-55 below 14 MeV (mb; normalised with the Chatterjee value). "
                 "The reaction's threshold from the masses is 11.4 MeV (the neutron separation "
                 "energy of Fe-56, 11.2 MeV, times 57/56):\n")
        self.add(table(["E (MeV)", "specified", "stat. 1σ", "improved", "stat. 1σ"], rows))
        self.add()
        self.summary["n2n_threshold"] = points
        self.si["n2n_threshold"] = points_imp

    # --- double-differential ----------------------------------------------------------------

    def ddx(self):
        add = self.add
        add("## Neutron double-differential cross-sections, p + Fe at 113 MeV\n")
        deck = "p-fe56-113mev"
        measured = [m for m in self.measured if m["quantity"].startswith("DDX")]

        def where(m):
            return (float(re.search(r"theta=([\d.]+)deg", m["quantity"]).group(1)),
                    float(re.search(r"E_n=([\d.]+)MeV", m["quantity"]).group(1)))
        values = [self.row_values(deck, m, lambda res, m: res.ddx(113.0, *where(m))) for m in measured]
        # the measured values are shapes: one common factor per configuration, the geometric mean
        # of velmo / measured over the points
        scales = []
        for k in range(len(self.configurations())):
            logs = [math.log(v[k][2]) for v in values if isinstance(v[k], tuple) and v[k][0] > 0]
            scales.append(math.exp(sum(logs) / len(logs)) if logs else float("nan"))
        scale, scale56, scale_imp = scales[self.SPECIFIED], scales[self.MAIN_ISOTOPE], scales[self.IMPROVED]
        res = self.nat.get(deck) if self.nat.get(deck) and self.nat[deck].ok else self.r[deck]
        res_imp = self.nati.get(deck) if self.nati.get(deck) and self.nati[deck].ok else self.ri[deck]
        add("The measured table is used as a shape (its unit is unconfirmed, see the reference "
            "notes): it is multiplied by one common factor k, the geometric mean of velmo over "
            "measurement over the %d points, and the ratio column is velmo / (k × measured). "
            "Here k = %.3g for natural iron in the specified model (%.3g for Fe-56, and %.3g for "
            "natural iron in the improved model, each with its own factor); with a unit of "
            "mb/(MeV sr) for velmo this is close to the factor 10^6 that the reference notes "
            "suggest. velmo's values are the 20-bin histogram of its neutron table (bins of %.2f "
            "MeV at this energy for natural iron, ±4° around each angle), read at the bin that "
            "holds the measured outgoing energy. Natural iron is measured; velmo runs it as a "
            "natural target, and its main isotope Fe-56 beside it.\n"
            % (len(measured), scale, scale56, scale_imp, self._bin_width(res)))
        rows = []
        pts = []
        for m, v in zip(measured, values):
            angle, eout = where(m)
            cells = []
            for c, k in zip(v, scales):
                cells += ["-", "-", "-"] if not isinstance(c, tuple) else \
                    [fmt(c[0]), fmt(c[1], 2), fmt_ratio(c[2] / k)]
            rows.append(["%g°" % angle, fmt_e(eout), fmt(m["value"] * scale), fmt(m["uncertainty"] * scale, 2)]
                        + cells + [m["cite"]])
            pts.append((angle, eout, v[0][0], v[0][1], m["value"], m["uncertainty"], m["cite"]))
        add(table(["angle", "E_n (MeV)", "k × measured", "k × unc."]
                  + self.config_headings("velmo (mb/sr/MeV)", "stat. 1σ", "ratio to its k × measured")
                  + ["source"], rows))
        add()
        self.summary["ddx"] = {where(m): v[0][2] / scale for m, v in zip(measured, values)}
        self.summary["ddx_fe56"] = {where(m): v[1][2] / scale56 for m, v in zip(measured, values)
                                    if isinstance(v[1], tuple)}
        self.summary["ddx_cascade"] = {eout: res.spectrum_cascade_share(113.0, eout)[0]
                                       for eout in sorted({p[1] for p in pts})}
        self.summary["ddx_scale"] = scale
        self.si["ddx"] = {where(m): v[self.IMPROVED][2] / scale_imp for m, v in zip(measured, values)
                          if isinstance(v[self.IMPROVED], tuple)}
        self.si["ddx_cascade"] = {eout: res_imp.spectrum_cascade_share(113.0, eout)[0]
                                  for eout in sorted({p[1] for p in pts})} if "spectrum_n" in \
            res_imp.tasks_at(113.0)[0] else {}
        self.si["ddx_scale"] = scale_imp
        fig, ax = plt.subplots(figsize=(7, 4.6))
        for angle, color in ((7.5, "C0"), (30.0, "C3")):
            for run, style, label in ((res, "-", "velmo natural Fe %g°"),
                                      (self.r[deck], ":", "velmo Fe-56 %g° (× %.2f)"),
                                      (res_imp, "--", "velmo improved, natural Fe %g° (× %.2f)")):
                if run is res and style != "-":
                    continue
                factor = scale / scale56 if style == ":" else scale / scale_imp if style == "--" else 1.0
                bins = run.ddx_bins(113.0, angle)
                xs, ys = [], []
                for lo, hi, v, _ in bins:
                    xs += [lo, hi]
                    ys += [v * factor, v * factor]
                ax.plot(xs, [y if y > 0 else math.nan for y in ys], style, color=color,
                        lw=2 if style == "--" else 1.5, alpha=0.7 if style == "--" else 1.0,
                        label=label % ((angle,) if style == "-" else (angle, factor)))
                if style != "-":
                    continue
                # lower bars stop short of zero: a bin of one or two events would stretch the axis
                shown = [(lo, hi, v, e) for lo, hi, v, e in bins if v > 0]
                ax.errorbar([(lo + hi) / 2 for lo, hi, _, _ in shown], [v for _, _, v, _ in shown],
                            yerr=[[min(0 if math.isnan(e) else e, 0.95 * v) for _, _, v, e in shown],
                                  [0 if math.isnan(e) else e for _, _, _, e in shown]], fmt="none",
                            ecolor=color, capsize=2)
            mp = [p for p in pts if p[0] == angle]
            ax.errorbar([p[1] for p in mp], [p[4] * scale for p in mp], yerr=[p[5] * scale for p in mp],
                        fmt="^" if angle == 7.5 else "v", color=color, mec="k", ms=8, capsize=3,
                        label="measured × k, %g° (k = %.3g)" % (angle, scale))
        ax.set_yscale("log")
        ax.set_ylim(bottom=0.05)
        ax.set_xlabel("neutron energy (MeV)")
        ax.set_ylabel("d²σ/dE dΩ (mb/sr/MeV)")
        ax.set_title("p + natural Fe at 113 MeV, emitted neutrons\n(data: natural Fe, as a shape "
                     "× k = %.3g)" % scale, fontsize=10)
        ax.grid(alpha=0.3, which="both")
        ax.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1))
        fig.tight_layout()
        self.save(fig, "ddx-113mev.png", "Neutron double-differential cross-sections for p + "
                  "natural Fe at 113 MeV at 7.5° and 30°: velmo's histograms for the natural target "
                  "with statistical 1σ bars (specified model), Fe-56's (dotted) and the improved "
                  "model's for the natural target (dashed) each scaled to the same common factor, "
                  "and the measured shape multiplied by the common factor k.")

    @staticmethod
    def _bin_width(res):
        bins = res.tasks_at(113.0)[0]["ddx"][7.5]
        return bins[1][1] - bins[1][0]

    # --- residuals ------------------------------------------------------------------------------

    RESIDUALS = [("Mn-54", 25, 54, False, "rp_025054_Mn54"), ("Co-56", 27, 56, False, "rp_027056_Co56"),
                 ("Cr-51", 24, 51, True, None), ("V-48", 23, 48, True, None)]

    # --- light targets ----------------------------------------------------------------------------

    LIGHT_DECKS = {"C-nat": "p-c12-c11", "O-16": "p-o16"}
    LIGHT_NUCLIDES = {"p-c12-c11": [(6, 11), (7, 13), (5, 10)], "p-o16": [(8, 15), (7, 13), (6, 11)]}

    def light(self):
        """Carbon and oxygen in the improved model (the specified model refuses carbon)."""
        add = self.add
        add("## Light targets: carbon and oxygen (improved model only)\n")
        add("The decks of light targets (%s) run in the improved model only: the specified model's "
            "range starts at a compound nucleus of eight neutrons and eight protons (it refuses "
            "p + C-12), and it has no Fermi break-up. In the improved model a residual nucleus of "
            "mass number up to 16 breaks up by Fermi's statistical model (docs/physics.md). The "
            "reference values are in `validation/reference/light.tsv`, with how they were "
            "entered.\n" % ", ".join(sorted(IMPROVED_ONLY)))
        rows, ratios = [], []
        for m in self.light_reference:
            deck = self.LIGHT_DECKS[m["target"]]
            res = self.ri.get(deck)
            z, a = nuclide_za(m["quantity"].split()[-1])
            if res is None or not res.ok or m["energy"] not in res.deck.energies:
                v, err = float("nan"), float("nan")
            else:
                v, err = res.residual(m["energy"], z, a)
            ratios.append(ratio(v, m["value"]))
            rows.append(["p + " + m["target"], fmt_e(m["energy"]), m["quantity"],
                         "%s ± %s" % (fmt(m["value"]), fmt(m["uncertainty"], 2)), fmt(v),
                         fmt(err, 2), fmt_ratio(ratios[-1])])
        add("Residual nuclides against the reference values (mb; velmo runs C-12 for natural "
            "carbon, 98.93 % of it; the ratio is velmo over the reference):\n")
        add(table(["reaction", "E (MeV)", "quantity", "reference", "improved", "stat. 1σ",
                   "ratio"], rows))
        add()
        self.si["light_residuals"] = ratios
        rows = []
        for deck in ("p-c12-c11", "p-o16"):
            res = self.ri.get(deck)
            if res is None or not res.ok:
                continue
            for e in res.deck.energies:
                cells = [deck, fmt_e(e), fmt(res.nonelastic_cascade(e)[0]), fmt(res.nonelastic_norm(e)[0])]
                for z, a in self.LIGHT_NUCLIDES[deck]:
                    cells.append("%s %s" % (nuclide(z, a), fmt(res.residual(e, z, a)[0])))
                rows.append(cells)
        add("velmo's values for the light decks in the improved model (mb): the cascade's "
            "nonelastic value, the normalising (Barashenkov) value, extrapolated below its "
            "lightest target (Na-23), and the three main positron emitters. No reference value "
            "of p + O-16 was entered: none was known reliably enough without the tables.\n")
        add(table(["deck", "E (MeV)", "cascade nonelastic", "BARASH", "residual", "residual",
                   "residual"], rows))
        add()

    def residuals(self):
        add = self.add
        add("## Residual nuclides from p + Fe, 49 to 177 MeV\n")
        add("Measured on natural iron; velmo runs natural iron as a natural target, and its main "
            "isotope Fe-56 beside it. Cr-51 and V-48 are measured "
            "cumulatively (after the decay of their short-lived parents); velmo's value for them "
            "is the sum over the isobars of equal or higher charge (Cr-51 + Mn-51 + Fe-51 + ..., "
            "V-48 + Cr-48 + Mn-48 + ...). Cross-sections in mb, normalised with BARASH.\n")
        deck = "p-fe56"
        res = self.nat[deck] if self.nat.get(deck) and self.nat[deck].ok else self.r[deck]
        res_imp = self.nati[deck] if self.nati.get(deck) and self.nati[deck].ok else self.ri[deck]
        rows = []
        per, per56, per_imp = {}, {}, {}
        for m in self.measured:
            if "residual production" not in m["quantity"]:
                continue
            name = re.search(r"\(p,x\)(\w+-\d+)", m["quantity"]).group(1)
            nuclide = next(s for s in self.RESIDUALS if s[0] == name)
            values = self.row_values(deck, m, lambda res, m: res.residual(m["energy"], *nuclide[1:4]))
            per.setdefault(name, []).append(values[0][2])
            per56.setdefault(name, []).append(values[1][2])
            per_imp.setdefault(name, []).append(values[self.IMPROVED][2])
            rows.append([name + (" (cumulative)" if nuclide[3] else ""), fmt_e(m["energy"]),
                         "%s ± %s" % (fmt(m["value"]), fmt(m["uncertainty"], 2))]
                        + self.config_cells(values) + [m["cite"]])
        add(table(["nuclide", "E (MeV)", "measured"] + self.config_headings("value", "stat. 1σ", "ratio")
                  + ["source"], rows))
        add()
        self.summary["residuals"] = per
        self.summary["residuals_fe56"] = per56
        self.si["residuals"] = per_imp
        fig, axes = plt.subplots(1, 4, figsize=(15, 3.9))
        es = sorted(e for e in res.deck.energies if e >= 14)
        for ax, (name, z, a, cum, talys_key) in zip(axes, self.RESIDUALS):
            for run, style, color, label in ((res, "o-", "C3", "velmo specified (natural Fe)"),
                                             (self.r[deck], "s--", "C0", "velmo specified (Fe-56)"),
                                             (res_imp, "v-.", "C4", "velmo improved (natural Fe)")):
                vals = [run.residual(e, z, a, cum) for e in es]
                errorbar(ax, es, [v[0] for v in vals], [v[1] for v in vals], fmt=style, ms=3,
                         color=color, capsize=2, label=label)
            if talys_key:
                te = sorted(e for (q, e) in self.talys_fe if q == talys_key and e >= 14)
                ax.plot(te, [self.talys_fe[(talys_key, e)] for e in te], "-", color="C2",
                        label="TALYS-2 (nat. Fe)")
            ms = [m for m in self.measured if "(p,x)%s" % name in m["quantity"]]
            plot_measured(ax, ms, "measured (nat. Fe)")
            # logarithmic: a factor of 3 between velmo and measurement shows as such
            ax.set_yscale("log")
            ax.set_title(name + (" cumulative" if cum else ""))
            ax.set_xlabel("incident energy (MeV)")
            ax.set_ylabel("cross-section (mb)")
            ax.grid(alpha=0.3, which="both")
        handles, labels = axes[1].get_legend_handles_labels()
        fig.legend(handles, labels, loc="lower center", ncol=len(labels), fontsize=8)
        fig.velmo_rect = (0, 0.08, 1, 1)
        self.save(fig, "residuals-p-fe.png", "Residual-nuclide cross-sections of p + Fe against "
                  "incident energy: velmo's specified model for natural iron and for Fe-56, its "
                  "improved model for natural iron (statistical 1σ), measurement and, for the "
                  "independent yields, TALYS-2.")
        pn, pn_imp = self.r["p-fe56-pn"], self.ri["p-fe56-pn"]
        rows = []
        shares, shares_imp = [], []
        for e in sorted(pn.deck.energies):
            share = pn.reaction_stages(e, {"n": 1})[1]
            share_imp = pn_imp.reaction_stages(e, {"n": 1})[1]
            shares.append(share[0])
            shares_imp.append(share_imp[0])
            rows.append([fmt_e(e), fmt_share(*share), fmt_share(*share_imp)])
        add("Co-56 is made by (p,n): one neutron out and nothing else. A run of the same reaction "
            "with the final-state table (`validation/decks/p-fe56-pn.dat`) splits these events "
            "by stage:\n")
        add(table(["E (MeV)", "(p,n) events whose neutron left in the cascade, nothing evaporated: "
                   "specified", "improved"], rows))
        add()
        self.summary["pn_cascade"] = shares
        self.si["pn_cascade"] = shares_imp

    # --- peer calculation: production and residuals ------------------------------------------

    def peer(self):
        add = self.add
        add("## Particle production and residual nuclides against TALYS-2\n")
        add("TALYS-2 is a deterministic Hauser-Feshbach and exciton-model calculation, not a "
            "measurement: a difference from it is a question, not a verdict. Its p + Fe results "
            "are for natural iron, velmo's for Fe-56. Production cross-sections count every "
            "emitted particle (multiplicity times nonelastic cross-section), in mb; velmo's are "
            "normalised with BARASH (Chatterjee below 14 MeV).\n")
        add("The column \"from the cascade\" is the share of velmo's particles emitted in the "
            "cascade stage (the rest evaporate; in the specified model deuterons, tritons and "
            "helium-3 only evaporate), "
            "and \"evaporated / TALYS\" compares velmo's evaporated particles alone with TALYS's "
            "total.\n")
        prod_ratios = {}
        evap_ratios = {}
        cascade_shares = {}
        prod_imp, cascade_imp = {}, {}
        fig, axes = plt.subplots(1, 2, figsize=(17, 5))
        for ax, deck, talys, label in ((axes[0], "p-fe56", self.talys_fe, "p + Fe"),
                                       (axes[1], "n-sn120", self.talys_sn, "n + Sn-120")):
            res, imp = self.r[deck], self.ri[deck]
            es = sorted(e for e in res.deck.energies if ("prod_n", e) in talys)
            for k, part in enumerate(PARTICLES):
                rows = []
                vals, vals_imp = [], []
                for e in es:
                    v, err = res.production(e, part)
                    vi, erri = imp.production(e, part)
                    ref = talys[("prod_" + part, e)]
                    vals.append((v, err))
                    vals_imp.append((vi, erri))
                    r = ratio(v, ref)
                    share = res.cascade_share(e, part)
                    share_imp = imp.cascade_share(e, part)
                    r_evap = ratio(res.evaporated_production(e, part)[0], ref)
                    prod_ratios.setdefault((deck, part), []).append((e, r))
                    evap_ratios.setdefault((deck, part), []).append((e, r_evap))
                    cascade_shares.setdefault((deck, part), []).append((e, share[0]))
                    prod_imp.setdefault((deck, part), []).append((e, ratio(vi, ref)))
                    cascade_imp.setdefault((deck, part), []).append((e, share_imp[0]))
                    rows.append([fmt_e(e), fmt(ref), fmt(v), fmt_err(v, err, res.one_event(e)), fmt_ratio(r),
                                 fmt_share(*share), fmt_ratio(r_evap), fmt(vi),
                                 fmt_err(vi, erri, imp.one_event(e)), fmt_ratio(ratio(vi, ref)),
                                 fmt_share(*share_imp)])
                add("%s, %s production (mb):\n" % (label, PARTICLE_NAME[part]))
                add(table(["E (MeV)", "TALYS", "specified", "stat. 1σ", "ratio", "from the cascade",
                           "evaporated / TALYS", "improved", "stat. 1σ", "ratio", "from the cascade"], rows))
                add()
                color = "C%d" % k
                errorbar(ax, es, [max(v[0], 1e-3) for v in vals], [v[1] for v in vals], fmt="o",
                         ms=4, color=color, capsize=2, label="velmo %s, specified" % PARTICLE_NAME[part])
                errorbar(ax, es, [max(v[0], 1e-3) for v in vals_imp], [v[1] for v in vals_imp], fmt="v",
                         ms=5, mfc="none", color=color, capsize=2,
                         label="velmo %s, improved" % PARTICLE_NAME[part])
                te = sorted(e for (q, e) in talys if q == "prod_" + part and e >= min(es))
                ax.plot(te, [max(talys[("prod_" + part, e)], 1e-3) for e in te], "-", color=color,
                        label="TALYS %s" % PARTICLE_NAME[part])
            ax.set_yscale("log")
            ax.set_ylim(1e-2, 1e4)
            ax.set_xlabel("incident energy (MeV)")
            ax.set_ylabel("production cross-section (mb)")
            ax.set_title(label + (" (velmo: Fe-56, TALYS: natural Fe)" if deck == "p-fe56" else ""))
            ax.grid(alpha=0.3, which="both")
            ax.legend(fontsize=7, ncol=1, loc="upper left", bbox_to_anchor=(1.01, 1))
        fig.tight_layout()
        self.summary["production"] = prod_ratios
        self.summary["production_evaporated"] = evap_ratios
        self.summary["production_cascade"] = cascade_shares
        self.si["production"] = prod_imp
        self.si["production_cascade"] = cascade_imp
        self.save(fig, "production.png", "Particle production cross-sections: velmo's specified "
                  "model (filled circles) and improved model (open triangles), statistical 1σ, "
                  "against TALYS-2 (lines).")

        # residuals against TALYS at a few energies
        rows = []
        resid_ratios, resid_imp = {}, {}
        for deck, talys, label, energies in (("p-fe56", self.talys_fe, "p + Fe", (20.0, 50.0, 100.0)),
                                             ("n-sn120", self.talys_sn, "n + Sn-120", (14.0, 20.0))):
            res, imp = self.r[deck], self.ri[deck]
            keys = sorted({q for (q, e) in talys if q.startswith("rp_")}, reverse=True)
            for e in energies:
                for q in keys:
                    z, a = int(q[3:6]), int(q[6:9])
                    ref = talys[(q, e)]
                    v, err = res.residual(e, z, a)
                    vi, erri = imp.residual(e, z, a)
                    r = ratio(v, ref)
                    resid_ratios[(deck, nuclide(z, a), e)] = (v, ref, r)
                    resid_imp[(deck, nuclide(z, a), e)] = (vi, ref, ratio(vi, ref))
                    rows.append([label, fmt_e(e), nuclide(z, a), fmt(ref), fmt(v), fmt_err(v, err, res.one_event(e)),
                                 fmt_ratio(r), fmt(vi), fmt_err(vi, erri, imp.one_event(e)),
                                 fmt_ratio(ratio(vi, ref))])
        add("Residual-nuclide cross-sections against TALYS-2 (mb; TALYS's p + Fe values are for "
            "natural iron, so nuclides made mainly from Fe-54 or Fe-57 are not comparable):\n")
        add(table(["reaction", "E (MeV)", "nuclide", "TALYS", "specified", "stat. 1σ", "ratio",
                   "improved", "stat. 1σ", "ratio"], rows))
        add()
        self.summary["resid_talys"] = resid_ratios
        self.si["resid_talys"] = resid_imp


def run_all(args):
    """Runs every deck as written and, for the decks of NATURAL, as the natural target, in each
    model of MODELS: the Results of each, {model: {deck name: Results}}, as two dicts (the decks
    as written, the natural targets). The specified model's runs are in the work folder as
    before, the improved model's in its folder improved/."""
    names = sorted(os.path.splitext(f)[0] for f in os.listdir(args.decks) if f.endswith(".dat"))
    decks = [Deck(args.decks, n) for n in names]
    work = args.work
    os.makedirs(work, exist_ok=True)
    results, natural = {m: {} for m in MODELS}, {m: {} for m in MODELS}
    # with the parallel mode every deck runs on all the threads, one deck after the other
    args.threads = args.jobs if parallel_mode(args.velmo, os.path.join(work, "help")) else 0
    runs = Runs()
    with concurrent.futures.ThreadPoolExecutor(max_workers=1 if args.threads else args.jobs) as pool:
        futures = {}
        jobs = [(deck, target, model) for model in MODELS
                for deck, target in [(deck, None) for deck in decks]
                + [(deck, NATURAL[deck.name]) for deck in decks if deck.name in NATURAL]]
        for deck, target, model in sorted(jobs, key=lambda j: -j[0].events * len(j[0].energies)):
            replicas = args.replicas
            events = max(1, deck.events // replicas)
            if args.quick:  # both models run: half the events of the one model before
                events = max(1, events // 4000)
            top = work if model == MODELS[0] else os.path.join(work, model)
            folder = os.path.join(top, "natural", deck.name) if target else os.path.join(top, deck.name)
            futures[pool.submit(run_deck, args.velmo, deck, folder, replicas, events, args.threads,
                                runs, target, args.reuse, model, args.components)] = (deck.name, target, model)
        try:
            for fut in concurrent.futures.as_completed(futures):
                run = fut.result()
                name, target, model = futures[fut]
                (natural if target else results)[model][name] = Results(run)
                print("velmo %-9s %-16s %-7s %3d tasks x %8d events  %6.1f s  exit %d%s" % (
                    model, name, target or "", len(run["tasks"]) or run["replicas"] * len(run["deck"].energies),
                    run["events"], run["seconds"], run["status"],
                    " (the run already made)" if run["reused"] else ""), flush=True)
        except BaseException:
            pool.shutdown(wait=False, cancel_futures=True)
            runs.stop()
            raise
    return results, natural


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="few events (a smoke run of every step)")
    parser.add_argument("--velmo", default=os.path.join(TOP, "build", "velmo"), help="the program")
    parser.add_argument("--out", default=None, help="folder of the report (default docs/, "
                        "build/validation-quick/ with --quick)")
    parser.add_argument("--decks", default=DECKS, help="folder of the decks (default validation/decks/; "
                        "the report needs the decks of that folder)")
    parser.add_argument("--work", default=None, help="folder of the runs (default build/validation/)")
    parser.add_argument("--jobs", type=int, default=2, help="cores to use: threads of velmo's parallel "
                        "mode when it has one (--threads), else decks run side by side")
    parser.add_argument("--replicas", type=int, default=None, help="tasks per energy (default 10, 2 with --quick)")
    parser.add_argument("--reuse", action="store_true", help="read the runs already in the work folder "
                        "that were made with the same decks and settings, instead of running them again")
    parser.add_argument("--components", default=None, help="the improved model's components, as "
                        "velmo's VELMO_IMPROVED takes them (for measuring a component; default: the "
                        "model as it runs)")
    args = parser.parse_args()
    if args.replicas is None:
        args.replicas = 2 if args.quick else 10
    if args.out is None:
        args.out = os.path.join(TOP, "build", "validation-quick") if args.quick else os.path.join(TOP, "docs")
    if args.work is None:
        args.work = os.path.join(TOP, "build", "validation-quick-runs" if args.quick else "validation")
    args.velmo = os.path.abspath(args.velmo)  # the runs are made in folders of their own
    if not os.access(args.velmo, os.X_OK):
        # the status of a shell that cannot find a command
        print("velmo not found at %s (build it with tools/build.sh, or give --velmo)" % args.velmo,
              file=sys.stderr)
        sys.exit(127)
    start = time.time()
    try:
        results, natural = run_all(args)
    except VelmoStopped as stop:
        print(stop, file=sys.stderr)
        sys.exit(stop.status)
    report = Report(results, natural, args.out, args.quick)
    write_report(report, results["specified"], args, time.time() - start)
    missing = [p for p in report.figures + [os.path.join(args.out, "validation.md")]
               if not os.path.isfile(p) or os.path.getsize(p) == 0]
    if missing:
        sys.exit("not written: " + ", ".join(missing))
    print("report: %s (%d figures), %.0f s" % (os.path.join(args.out, "validation.md"),
                                              len(report.figures), time.time() - start))


def figures(ratios, lo=0.8, hi=1.25):
    """The share of ratios within lo..hi ("k of n") and their geometric mean, as two cells."""
    ratios = [r for r in ratios if not math.isnan(r)]
    if not ratios:
        return "-", "-"
    inside = sum(1 for r in ratios if lo <= r <= hi)
    logs = [math.log(r) for r in ratios if 0 < r < math.inf]  # a zero value has no logarithm
    return ("%d of %d" % (inside, len(ratios)), "%.2f%s" % (
        math.exp(sum(logs) / len(logs)), "" if len(logs) == len(ratios) else
        " (%d zero values left out)" % (len(ratios) - len(logs))) if logs else "-")


def verdict(ratios):
    """A verdict computed from ratios alone: within 0.8-1.25 ("agrees within N %"), all above
    ("high") or all below ("low"), else how many of them lie within 0.8-1.25."""
    ratios = [r for r in ratios if not math.isnan(r)]
    if not ratios:
        return "-"
    inside = sum(1 for r in ratios if 0.8 <= r <= 1.25)
    if inside == len(ratios):
        return agrees(ratios)
    if all(r > 1.25 for r in ratios):
        return "high"
    if all(r < 0.8 for r in ratios):
        return "low"
    return "%d of %d within 0.8-1.25" % (inside, len(ratios))


def absolute_rows(compared):
    """The measured rows with absolute values (the neutron spectra are shapes and left out)."""
    return [(m, v) for m, v in compared if not m["quantity"].startswith("DDX")]


def residual_or_production(m):
    """Whether a measured row is a residual-nuclide or a particle-production value."""
    return not m["quantity"].startswith("sigma_nonelastic") and not m["quantity"].startswith("DDX")


def summary_figures(compared):
    """The share of ratios within 0.8-1.25 and their geometric mean, per run configuration
    (specified, improved, specified main isotope), over the measured rows with absolute values:
    for all such rows, for those on natural elements and for the residual and production values,
    as table rows."""
    rows = []
    absolute = absolute_rows(compared)
    for label, chosen in (("every measured row with a velmo value", absolute),
                          ("rows measured on natural elements", [(m, v) for m, v in absolute if natural(m)]),
                          ("residual-nuclide and particle-production values",
                           [(m, v) for m, v in absolute if residual_or_production(m)])):
        with_value = [(m, v) for m, v in chosen if isinstance(v[Report.SPECIFIED], tuple)]
        # the main-isotope value where there is one, else the same run as the target as measured
        main = [v[Report.MAIN_ISOTOPE] if isinstance(v[Report.MAIN_ISOTOPE], tuple) else v[Report.SPECIFIED]
                for _, v in with_value]
        improved = [v[Report.IMPROVED][2] for _, v in with_value if isinstance(v[Report.IMPROVED], tuple)]
        rows.append([label, "%d" % len(with_value)] + list(figures([v[Report.SPECIFIED][2] for _, v in with_value]))
                    + list(figures(improved)) + list(figures([c[2] for c in main])))
    return rows


def measured_label(m):
    return "%s %s" % (m["target"], m["quantity"])


def improved_summary(report):
    """The figures the improved model is judged on, beside the specified model's, and every value
    that lies within 0.8-1.25 in the specified model but not in the improved one."""
    add = report.add
    sm, si = report.summary, report.si
    add("### The figures the improved model is judged on\n")
    add("(a) Residual-nuclide and particle-production values against measurement (the 14 MeV "
        "reactions and the p + Fe residual nuclides, natural iron run as natural iron):\n")
    chosen = [(m, v) for m, v in absolute_rows(report.compared) if residual_or_production(m)]
    rows = []
    for model, k in (("specified", Report.SPECIFIED), ("improved", Report.IMPROVED)):
        ratios = [v[k][2] for _, v in chosen if isinstance(v[k], tuple)]
        rows.append([model, "%d" % len(ratios)] + list(figures(ratios)))
    add(table(["model", "values", "within 0.8-1.25", "geometric mean"], rows))
    add()
    add("(b) p + Fe production of deuterons, tritons, helium-3 and alphas against TALYS-2 at 20 to "
        "100 MeV (velmo Fe-56, TALYS natural iron): the ratios, how many lie within a factor 1.5 "
        "(0.67-1.5) and their geometric mean:\n")
    rows = []
    for part in ("d", "t", "h", "a"):
        cells = [PARTICLE_NAME[part]]
        for s in (sm, si):
            ratios = ratios_where(s["production"][("p-fe56", part)], 20, 100)
            cells += [span(ratios)] + list(figures(ratios, 1 / 1.5, 1.5))
        rows.append(cells)
    add(table(["particle", "specified: ratios", "within a factor 1.5", "geometric mean",
               "improved: ratios", "within a factor 1.5", "geometric mean"], rows))
    add()
    add("(c) n + Sn-120 proton production against TALYS-2 at 10 to 20 MeV:\n")
    rows = []
    for model, s in (("specified", sm), ("improved", si)):
        ratios = ratios_where(s["production"][("n-sn120", "p")], 10, 20)
        cascade = ratios_where(s["production_cascade"][("n-sn120", "p")], 10, 20)
        rows.append([model, span(ratios)] + list(figures(ratios))
                    + [span([100 * c for c in cascade], 0)])
    add(table(["model", "ratios", "within 0.8-1.25", "geometric mean",
               "share from the cascade (%)"], rows))
    add()
    add("(d) The cascade's nonelastic value (GEOMETRY) for p + Al and p + natural Fe above 30 MeV "
        "against measurement: how many ratios lie within 10 % (0.9-1.1):\n")
    rows = []
    for model, k in (("specified", Report.SPECIFIED), ("improved", Report.IMPROVED)):
        for target, deck in (("p + Al-27", "p-al27"), ("p + natural Fe", "p-fe56")):
            ratios = [v[k][2] for d, m, v in sm["nonel_rows"]
                      if d == deck and m["energy"] > 30 and isinstance(v[k], tuple)]
            rows.append([model, target, span(ratios)] + list(figures(ratios, 0.9, 1.1)))
    add(table(["model", "reaction", "ratios", "within 0.9-1.1", "geometric mean"], rows))
    add()
    # (e) every value within 0.8-1.25 in the specified model and outside it in the improved one
    lost = []

    def check(what, energy, specified, imp, reference):
        if 0.8 <= specified <= 1.25 and not 0.8 <= imp <= 1.25:
            lost.append([what, fmt_e(energy), fmt_ratio(specified), fmt_ratio(imp), reference])
    for m, v in report.compared:
        if m["quantity"].startswith("DDX") or not isinstance(v[Report.SPECIFIED], tuple) \
                or not isinstance(v[Report.IMPROVED], tuple):
            continue
        check(measured_label(m), m["energy"], v[Report.SPECIFIED][2], v[Report.IMPROVED][2], m["cite"])
    for key, r in sorted(sm["ddx"].items()):
        if key in si["ddx"]:
            check("natural Fe neutron spectrum at %g°, E_n = %g MeV (shape, each model with its own k)"
                  % key, 113.0, r, si["ddx"][key], "measured shape")
    for deck, label in (("p-fe56", "p + Fe"), ("n-sn120", "n + Sn-120")):
        for (e, r, _), (_, ri, _) in zip(sm["nonel_talys"][deck], si["nonel_talys"][deck]):
            check("%s nonelastic (cascade)" % label, e, r, ri, "TALYS-2")
    for (deck, part), pairs in sorted(sm["production"].items()):
        for (e, r), (_, ri) in zip(pairs, si["production"][(deck, part)]):
            check("%s %s production" % ("p + Fe" if deck == "p-fe56" else "n + Sn-120", PARTICLE_NAME[part]),
                  e, r, ri, "TALYS-2")
    for (deck, name, e), (_, _, r) in sorted(sm["resid_talys"].items()):
        check("%s → %s" % ("p + Fe" if deck == "p-fe56" else "n + Sn-120", name), e, r,
              si["resid_talys"][(deck, name, e)][2], "TALYS-2")
    report.summary["lost"] = lost
    add("(e) Every value within 0.8-1.25 of its reference in the specified model but not in the "
        "improved one (%d), against measurement and against TALYS-2:\n" % len(lost))
    if lost:
        add(table(["quantity", "E (MeV)", "specified ratio", "improved ratio", "reference"], lost))
    else:
        add("None.")
    add()


def ratios_where(pairs, lo, hi, which=1):
    return [p[which] for p in pairs if lo <= p[0] <= hi]


def write_intro(report, results, args, seconds, events, total, carbon):
    sm = report.summary
    add = report.add
    res = sm["residuals"]
    prod = sm["production"]
    f14 = sm.get("fourteen", {})
    pt = sm["nonel_talys"]["p-fe56"]

    def f14r(prefix):
        return span([r for k, v in f14.items() if k.startswith(prefix) for r in v])
    add("# velmo against measurement\n")
    if args.quick:
        add("**Quick mode: a smoke run with very few events. The numbers below are noise; the "
            "report in `docs/validation.md` is made without `--quick`.**\n")
    add("This report compares velmo's results with public reference values: measurements "
        "from the EXFOR database and the TALYS-2 peer calculation. It is regenerated, runs and "
        "figures included, by\n")
    add("    bash tools/build.sh build && /usr/bin/python3 validation/run_validation.py\n")
    add("which runs every deck of `validation/decks/` with `build/velmo`, reads its results file "
        "`JOBNAM.json` (through the Python module of `python/velmo/`), and writes this file and "
        "the figures of "
        "`docs/validation/`. The reference values, with their sources, are in "
        "`validation/reference/`. This run: %s events in all, both models (%s per incident energy, "
        "isotope and model, %s for the 113 MeV spectra), %s.\n"
        % ("{:,}".format(total), "{:,}".format(events["p-fe56"]), "{:,}".format(events["p-fe56-113mev"]),
           "%.0f s of wall time with %s, %.0f s of CPU time in velmo" % (
               seconds, ("velmo's parallel mode on %d threads" % args.threads) if args.threads
               else ("%d decks side by side" % args.jobs), cpu_seconds())
           if not any(r.run.get("reused") for r in report.all_runs())
           else "runs read again from the work folder (`--reuse`): all its runs took %.0f s of wall time "
           "in velmo when they were made (their CPU time is not recorded)"
           % sum(r.run["seconds"] for r in report.all_runs())))
    add("**How to read it.** Every incident energy runs as %d independent tasks (replicas) of one "
        "deck; velmo's value is their mean and its statistical uncertainty (1σ) the standard "
        "error of that mean. Where velmo saw no event at all the uncertainty column gives the "
        "cross-section of a single event instead (\"< x\"). Ratios are velmo over reference. The "
        "reference uncertainties are those of the sources; the statistical uncertainties of "
        "velmo are far smaller than the differences discussed here, so none of them comes from "
        "the sampling. Where a cause is named, the report says what in its data shows it (a "
        "comparison between reactions, or a split of velmo's result by stage: the cascade, with "
        "its pre-equilibrium emission, or the evaporation); a cause not shown is called a "
        "hypothesis, and where there is none the cause is not known. All results except the cascade's own "
        "nonelastic value are normalised, as velmo does by default (`ICSNON` = 1), with the "
        "Barashenkov systematics (the Chatterjee formula below 14 MeV); with another "
        "normalisation they scale by the ratio of the two nonelastic values.\n"
        % args.replicas)
    fe = report.nat.get("p-fe56")
    composition = fe.run.get("composition") if fe is not None and fe.ok else None
    if composition:
        kept = ", ".join("%s %.3f %%" % (i["name"], 100 * i["fraction"]) for i in composition["isotopes"])
        dropped = ", ".join("%s %.3f %%" % (i["name"], 100 * i["fraction"]) for i in composition["dropped"])
        fe_text = ("natural iron runs as %s (after renormalisation); %s" % (kept, (
            "left out below velmo's 0.1 %% threshold: %s (%.3f %% together)"
            % (dropped, 100 * composition["dropped_fraction"])) if dropped else
            "no isotope of iron lies below velmo's 0.1 % threshold, so none is left out"))
    else:
        fe_text = "natural iron was not run"
    add("**Natural targets.** Where a reference value was measured on a natural element, velmo "
        "runs that element as a natural target (`--target Fe-nat`): each task once per isotope, "
        "combined by abundance in `JOBNAM.json` (`combined[]`, see `docs/results.md`), in both "
        "models. The tables give beside it, for the specified model, the value of the element's main isotope (the deck as written: Fe-56, "
        "C-12), each with its ratio to the measurement; %s. The comparisons with TALYS-2 (whose "
        "p + Fe results are for natural iron too) and the splits by stage (cascade or "
        "evaporation) use Fe-56 alone: the combination of isotopes holds cross-sections only, "
        "not the multiplicities the splits need.\n" % fe_text)
    cnat = report.nat.get("p-c12")
    if not carbon.ok:
        add("**Carbon is out of the specified model's range.** It refuses p + C-12: the table of "
            "separation energies needs at least eight neutrons and eight protons in the compound "
            "nucleus (N-13 has six neutrons). Its message: \"%s\". The improved model runs "
            "carbon (see Light targets).\n"
            "Natural carbon (C-12 98.93 %%, C-13 "
            "1.07 %%, both above the 0.1 %% threshold) is refused as well%s: p + C-13 makes N-14, "
            "seven neutrons. velmo refuses a natural target with an isotope out of its range "
            "rather than leaving that isotope out. The carbon nonelastic data are listed with the "
            "improved model's values only.\n"
            % (carbon.run["message"], " (status %d)" % cnat.run["status"] if cnat is not None else ""))

    # summary of findings: (quantity, ratios of the specified model, of the improved model, the
    # specified model's verdict; None where it is computed from the ratios)
    si = report.si
    fi = si.get("fourteen", {})

    def f14i(prefix, table=None):
        return [r for k, v in (table or f14).items() if k.startswith(prefix) for r in v]
    found = []
    found.append(("nonelastic, Barashenkov value (p + Al, p + Fe, 40-230 MeV; the same in both models)",
                  sm["nonel_bar"], sm["nonel_bar"], "agrees (a table of measured values)"))
    found.append(("nonelastic, cascade value, p + natural Fe 99-230 MeV (specified Fe-56 alone: %s)"
                  % span(sm["nonel_fe56"]), sm["nonel_fe"], si["nonel_fe"], None))
    found.append(("nonelastic, cascade value, p + Al 40-100 MeV", sm["nonel_al"], si["nonel_al"],
                  "high; cause not known"))
    pt, pti = sm["nonel_talys"]["p-fe56"], si["nonel_talys"]["p-fe56"]
    improved_note = {"nonelastic, cascade value, p + Fe 10-30 MeV (TALYS)":
                     "; at 14 MeV its cascade gives p + Fe-56 %s of n + Fe-56" % fmt_ratio(
                         ratio(si["nonel_pn"]["p"][0], si["nonel_pn"]["n"][0]))}
    found.append(("nonelastic, cascade value, p + Fe 10-30 MeV (TALYS)", ratios_where(pt, 10, 30),
                  ratios_where(pti, 10, 30),
                  "high; at 14 MeV the cascade gives p + Fe-56 the value of n + Fe-56 (measured "
                  "tables: p %s of n)" % fmt_ratio(ratio(sm["nonel_pn"]["p"][1], sm["nonel_pn"]["n"][1]))))
    for prefix, label, why in (
            ("Fe-56 (n,2n)", "n + Fe-56 (n,2n), 14 MeV", "high; made in the evaporation (stage split), cause not known"),
            ("Fe-56 (n,p)", "n + Fe-56 (n,p), 14 MeV", "low; cause not known (its protons come mostly from the cascade)"),
            ("Fe-56 (n,x)", "n + Fe-56 alpha production, 14 MeV", "low; cause not known"),
            ("Al-27 (n,p)", "n + Al-27 (n,p), 14 MeV", None),
            ("Al-27 (n,α)", "n + Al-27 (n,α), 14 MeV", "far too low; cause not known")):
        found.append((label, f14i(prefix), f14i(prefix, fi), why))
    found.append(("p + natural Fe 113 MeV, neutron spectrum shape (specified Fe-56 alone: %s)"
                  % span(list(sm["ddx_fe56"].values())), list(sm["ddx"].values()), list(si["ddx"].values()),
                  "right magnitude, coarse bins; cascade part at 7.5° low"))
    for name, why in (("Mn-54", "low; cause not known"),
                      ("Co-56", "high; made in the cascade (stage split of (p,n)), which step not known"),
                      ("Cr-51", "agrees above 90 MeV; low at 49 MeV, cause not known"),
                      ("V-48", "low, far low at 49 MeV; cause not known")):
        found.append(("p + natural Fe → %s, 49-177 MeV (specified Fe-56 alone: %s)"
                      % (name, span(sm["residuals_fe56"].get(name, []))), sm["residuals"].get(name, []),
                      si["residuals"].get(name, []), why))
    for deck, part, lo, hi, label, why in (
            ("p-fe56", "n", 20, 100, "p + Fe neutron production, 20-100 MeV (TALYS)", None),
            ("p-fe56", "p", 20, 100, "p + Fe proton production, 20-100 MeV (TALYS)", None),
            ("p-fe56", "n", 10, 14, "p + Fe neutron production, 10-14 MeV (TALYS)", "low; cause not known"),
            ("p-fe56", "p", 10, 14, "p + Fe proton production, 10-14 MeV (TALYS)",
             "high; made in the evaporation (stage split), cause not known"),
            ("p-fe56", "a", 30, 50, "p + Fe alpha production, 30-50 MeV (TALYS)", None),
            ("p-fe56", "a", 60, 100, "p + Fe alpha production, 60-100 MeV (TALYS)",
             "high; made in the evaporation (stage split), cause not known"),
            ("p-fe56", "d", 20, 100, "p + Fe deuteron production, 20-100 MeV (TALYS)",
             "far too low; the specified model evaporates them only"),
            ("p-fe56", "h", 25, 100, "p + Fe helium-3 production, 25-100 MeV (TALYS)", "far too low; as deuterons"),
            ("n-sn120", "n", 10, 20, "n + Sn-120 neutron production, 10-20 MeV (TALYS)", None),
            ("n-sn120", "p", 10, 20, "n + Sn-120 proton production, 10-20 MeV (TALYS)",
             "high; made in the cascade (stage split), which step not known")):
        found.append((label, ratios_where(sm["production"][(deck, part)], lo, hi),
                      ratios_where(si["production"][(deck, part)], lo, hi), why))
    rows = [[label, span(specified), why or agrees(specified), span(imp), verdict(imp) + improved_note.get(label, "")]
            for label, specified, imp, why in found]
    add("## Findings at a glance\n")
    add("velmo runs every deck in both physics models (the light decks %s in the improved model "
        "only): `--model specified` (the default, the "
        "program as it was) and `--model improved` (Coulomb barriers where charged particles enter "
        "and leave the cascade, level densities with pairing and shell effects, deuterons, "
        "tritons, helium-3 and alphas formed at the surface by coalescence, the Fermi "
        "break-up of light nuclei, a well of its own separation energy for each kind of "
        "nucleon in the cascade, the smooth inverse cross-sections of the evaporation for "
        "light targets too, evaporation widths that follow the excitation continuously, a "
        "target density that holds the target's nucleons, the pre-equilibrium emission of "
        "neutrons and protons by the excitons the cascade leaves, and a cascade whose particles "
        "leave at the level of the nucleus they leave and pay the recoil of the wells' turns; its "
        "gamma "
        "emission is measured but not kept, docs/physics.md). The improved model changes these components together; "
        "this report does not run them one at a time, so a difference between the models is not "
        "assigned to one component. The text of each section speaks of the specified model "
        "unless it names the improved one; where the improved model changes a finding, the "
        "section says what the data show for each.\n" % ", ".join(sorted(IMPROVED_ONLY)))
    if args.components:
        add("**A measurement, not the model as it runs:** the improved model's runs of this report "
            "use the components `VELMO_IMPROVED=%s`.\n" % args.components)
    add("Over the measured values (the neutron spectra at 113 MeV, shapes only, left out), the "
        "share of velmo / measurement ratios within 0.8 to 1.25 and their geometric mean, per "
        "model with natural elements run as natural targets and, for the specified model, with "
        "their main isotope as before (rows on isotopes are the same in both; the improved model "
        "has no main-isotope column, to keep the tables narrow):\n")
    add(table(["measured rows", "rows", "within 0.8-1.25, specified", "geometric mean, specified",
               "within 0.8-1.25, improved", "geometric mean, improved",
               "within 0.8-1.25, specified main isotope", "geometric mean, specified main isotope"],
              summary_figures(report.compared)))
    add()
    add("Ratios velmo / reference over the range named (the sections below give every point and "
        "what the data show of the causes). The specified model's verdict is the one discussed in "
        "the sections; the improved model's is computed from its ratios alone (\"high\" or "
        "\"low\": every ratio above 1.25 or below 0.8):\n")
    add(table(["quantity", "specified", "verdict (specified); what the data show of the cause",
               "improved", "verdict (improved)"], rows))
    add()
    improved_summary(report)
    add("## Contents\n")
    add("1. [Nonelastic cross-sections](#nonelastic-cross-sections)\n"
        "2. [Reactions of 14 MeV neutrons](#reactions-of-14-mev-neutrons)\n"
        "3. [Neutron double-differential cross-sections, p + Fe at 113 MeV]"
        "(#neutron-double-differential-cross-sections-p--fe-at-113-mev)\n"
        "4. [Residual nuclides from p + Fe, 49 to 177 MeV](#residual-nuclides-from-p--fe-49-to-177-mev)\n"
        "5. [Particle production and residual nuclides against TALYS-2]"
        "(#particle-production-and-residual-nuclides-against-talys-2)\n")


def write_report(report, results, args, seconds):
    sm = report.summary
    add = report.add
    events = {name: res.run["events"] * res.run["replicas"] for name, res in results.items()}
    # a natural target runs every task once per isotope; both models run every deck
    total = sum(res.run["events"] * res.run["replicas"] * len(res.deck.energies)
                * (len(res.run["composition"]["isotopes"]) if res.run.get("composition") else 1)
                for res in report.all_runs() if res.ok)
    carbon = results["p-c12"]

    report.nonelastic()
    si = report.si
    pt, pti = sm["nonel_talys"]["p-fe56"], si["nonel_talys"]["p-fe56"]
    (casc_p, bar_p), (casc_n, bar_n) = sm["nonel_pn"]["p"], sm["nonel_pn"]["n"]
    casc_pi, casc_ni = si["nonel_pn"]["p"][0], si["nonel_pn"]["n"][0]
    add("**Where velmo agrees.** The normalising (Barashenkov) value is a table of measured and "
        "evaluated cross-sections interpolated in energy and mass number, and it meets the "
        "measurements within their few per cent (ratios %s). For p + Fe at 99 to 230 MeV the "
        "cascade's own value agrees too (%s), and for n + Sn-120 it is %s of TALYS.\n"
        % (span(sm["nonel_bar"]), span(sm["nonel_fe"]),
           span([p[1] for p in sm["nonel_talys"]["n-sn120"]])))
    add("**Where it does not.** The cascade value is the geometric cross-section π(R + ƛ)² times "
        "the share of projectiles that interact; R is the outer radius of the zoned nucleus, where "
        "the Woods-Saxon density has fallen to 1 % of the centre (1.07 A^⅓ + 0.545 ln 99 = "
        "1.07 A^⅓ + 2.5 fm).\n")
    add("- p + Al-27 at 40 to 100 MeV: %s of measurement, while p + Fe-56 is %s of TALYS at 60 to "
        "100 MeV: the excess depends on the target. Its cause: with its central density of "
        "0.17 nucleons per fm³ and the radius 1.07 A^⅓, the zones' density holds more nucleons "
        "than a light target has (30.3 for Al-27, 15.6 for C-12; 57.4 for Fe-56), most of the "
        "excess in the diffuse surface. The improved model, whose density holds A nucleons, "
        "gives the values below.\n"
        "- p + Fe-56 below 40 MeV: %s of TALYS at 10 to 30 MeV, falling to %s at 60 to 100 MeV. "
        "The comparison of a proton and a neutron on Fe-56 at 14 MeV (table above) shows where "
        "this comes from: velmo's cascade value is the same for both (%s and %s mb, ratio %s), "
        "while the Barashenkov table, made from measurements, gives the proton %s of the "
        "neutron's value. The specified model's cascade takes the proton in as it takes a neutron, "
        "with no visible effect of its charge (the projectile starts on the nuclear surface "
        "and crosses no Coulomb barrier). The neutron's own cascade value is %s of its "
        "Barashenkov value.\n"
        % (span(sm["nonel_al"]), span(ratios_where(pt, 60, 100)), span(ratios_where(pt, 10, 30)),
           span(ratios_where(pt, 60, 100)), fmt(casc_p), fmt(casc_n), fmt_ratio(ratio(casc_p, casc_n)),
           fmt_ratio(ratio(bar_p, bar_n)), fmt_ratio(ratio(casc_n, bar_n))))
    add("**The improved model.** Its cascade value is %s of measurement for p + natural Fe at 99 "
        "to 230 MeV (specified %s) and %s for p + Al-27 at 40 to 100 MeV (specified %s); for "
        "p + Fe-56 it is %s of TALYS at 10 to 30 MeV (specified %s) and %s at 60 to 100 MeV "
        "(specified %s). At 14 MeV its proton on Fe-56 gets %s mb against %s mb for the neutron "
        "(ratio %s; specified %s, Barashenkov tables %s). The improved model brings a Coulomb "
        "barrier at the entrance among its other changes; the runs do not switch it on alone.\n"
        % (span(si["nonel_fe"]), span(sm["nonel_fe"]), span(si["nonel_al"]), span(sm["nonel_al"]),
           span(ratios_where(pti, 10, 30)), span(ratios_where(pt, 10, 30)),
           span(ratios_where(pti, 60, 100)), span(ratios_where(pt, 60, 100)),
           fmt(casc_pi), fmt(casc_ni), fmt_ratio(ratio(casc_pi, casc_ni)),
           fmt_ratio(ratio(casc_p, casc_n)), fmt_ratio(ratio(bar_p, bar_n))))
    add("Use the Barashenkov normalisation (the default) for absolute results.\n")

    report.fourteen()
    f14 = sm["fourteen"]
    split = sm["reaction_stages"]
    evaporated = sm["reaction_evaporated"]
    stages = sm["stages_14mev"]

    def f14r(prefix):
        return span([r for k, v in f14.items() if k.startswith(prefix) for r in v])

    def stage_span(label, m):
        """The range over energies of the share of a reaction's events with m particles from the cascade."""
        return span([100 * s[m] for s in split.get(label, [])], 0)

    def kind_span(target, k):
        return span([100 * v[k] for (t, e), v in stages.items() if t == target], 0)
    points = sm["n2n_threshold"]
    top = max(v for _, v in points) if points else 0
    opens = next((i for i, (_, v) in enumerate(points) if v > 0.05 * top), 0)
    below = max([v for _, v in points[:opens]], default=float("nan"))
    add("**Where velmo agrees.** Al-27(n,p) is within %s %% of measurement (%s).\n"
        % (fmt(within(f14.get("Al-27 (n,p)Mg-27", []))), f14r("Al-27 (n,p)")))
    add("**Where it does not.** Fe-56(n,2n) is %s of measurement, Fe-56(n,p) %s, alpha production "
        "on Fe-56 %s and Al-27(n,α) only %s. The causes are not known. What the stage split "
        "above shows:\n" % (f14r("Fe-56 (n,2n)"), f14r("Fe-56 (n,p)"), f14r("Fe-56 (n,x)"),
                           f14r("Al-27 (n,α)")))
    add("- Fe-56(n,2n): in %s %% of velmo's (n,2n) events both neutrons evaporate, and these "
        "events alone are %s of the measured cross-section. The excess is made in the evaporation "
        "stage (or in the nonelastic cross-section that normalises it); which of its features "
        "is not known. The specified model's evaporation has no gamma-ray channel: a nucleus goes "
        "on emitting as long as a particle channel is open (the improved model has one; see "
        "below). Nor does velmo's (n,2n) open early: it is %s up "
        "to %s MeV and %s mb at %s MeV (table above), while the reaction's threshold is "
        "11.4 MeV.\n"
        % (stage_span("Fe-56 (n,2n)", 0), span(evaporated.get("Fe-56 (n,2n)", [])),
           "zero" if below == 0 else "at most %s mb" % fmt(below),
           fmt_e(points[opens - 1][0]) if opens else "-", fmt(points[opens][1]) if points else "-",
           fmt_e(points[opens][0]) if points else "-"))
    add("- Fe-56(n,p): the proton leaves in the cascade in %s %% of velmo's (n,p) events; the "
        "evaporation adds the rest. In Al-27(n,p), which agrees, the proton leaves in the "
        "cascade in %s %% of the events.\n"
        % (stage_span("Fe-56 (n,p)", 1), stage_span("Al-27 (n,p)", 1)))
    add("- Alphas: velmo's alphas from Fe-56 and Al-27 are almost all evaporated (%s %% and %s %% "
        "from the cascade), so the deficits lie in what the evaporation emits or in alpha "
        "emission that velmo does not model; the split cannot tell which.\n"
        % (kind_span("Fe-56", 2), kind_span("Al-27", 2)))
    add("Hypotheses for the specified model's evaporation, none tested here: the level densities are a plain Fermi "
        "gas with a = A/8 for every channel (the mass number of the target minus that of the "
        "emitted particle, divided by 8), without pairing or shell shifts, so an odd-odd residual "
        "(Mn-56 after (n,p), Na-24 after (n,α)) gets no more levels than an even-even one (Fe-56 "
        "after a neutron), where in nature it has more; the inverse cross-sections that weigh "
        "the charged-particle channels are those of the target nucleus (Chatterjee's "
        "parametrisation with its sub-barrier threshold), the same for every emitting nucleus, "
        "except for a light target whose alpha form has no threshold, such as Al-27, which takes "
        "sharp cut-offs on a geometric cross-section instead (for the alpha 0.9 b, about half the "
        "smooth form's value at 8 to 15 MeV, with nothing below the barrier); "
        "the alpha channel opens only above the proton threshold.\n")
    add("The 14 MeV results do not test the evaporation alone. The cascade emits %s %% of velmo's "
        "neutrons from Fe-56 and %s %% from Al-27, and %s %% and %s %% of its alphas, but %s %% of "
        "its protons from Fe-56 and %s %% of those from Sn-120 (Al-27: %s %%); the proton of "
        "the (n,p) reaction leaves in the cascade in %s %% (Fe-56) and %s %% (Al-27) of its "
        "events. The (n,2n) and alpha results measure mainly the evaporation, the (n,p) results "
        "mainly the cascade.\n"
        % (kind_span("Fe-56", 0), kind_span("Al-27", 0), kind_span("Fe-56", 2), kind_span("Al-27", 2),
           kind_span("Fe-56", 1), kind_span("Sn-120", 1), kind_span("Al-27", 1),
           stage_span("Fe-56 (n,p)", 1), stage_span("Al-27 (n,p)", 1)))

    fi = si["fourteen"]

    def f14ri(prefix):
        return span([r for k, v in fi.items() if k.startswith(prefix) for r in v])

    def stage_span_i(label, m):
        return span([100 * s[m] for s in si["reaction_stages"].get(label, [])], 0)
    add("**The improved model.** With level densities with pairing and shell effects, "
        "Coulomb barriers and, for Al-27, the smooth inverse cross-sections in place of the sharp "
        "cut-offs, all at once, it gives "
        "Fe-56(n,2n) %s of measurement (specified %s), Fe-56(n,p) %s (%s), alpha production on "
        "Fe-56 %s (%s), Al-27(n,p) %s (%s) and Al-27(n,α) %s (%s). In its (n,2n) events both "
        "neutrons evaporate in %s %% (specified %s %%), and the proton of its Fe-56(n,p) leaves "
        "in the cascade in %s %% of the events (specified %s %%). Which of its components makes "
        "each change is not measured here.\n"
        % (f14ri("Fe-56 (n,2n)"), f14r("Fe-56 (n,2n)"), f14ri("Fe-56 (n,p)"), f14r("Fe-56 (n,p)"),
           f14ri("Fe-56 (n,x)"), f14r("Fe-56 (n,x)"), f14ri("Al-27 (n,p)"), f14r("Al-27 (n,p)"),
           f14ri("Al-27 (n,α)"), f14r("Al-27 (n,α)"), stage_span_i("Fe-56 (n,2n)", 0),
           stage_span("Fe-56 (n,2n)", 0), stage_span_i("Fe-56 (n,p)", 1), stage_span("Fe-56 (n,p)", 1)))

    report.ddx()
    d = sm["ddx"]
    dc = sm["ddx_cascade"]
    add("**Where velmo agrees.** In magnitude: velmo lands where the measured table puts the "
        "spectrum if the table's values are in mb/(sr MeV) × 10⁻⁶ (the common factor is "
        "k = %.3g ≈ 10⁶). The 30° spectrum at 52.5 MeV is %.2f of the common shape.\n"
        % (sm["ddx_scale"], d.get((30.0, 52.5), float("nan"))))
    add("**Where it does not.** The neutron table has 20 equal bins from 0 to about T0, here "
        "5.65 MeV wide, and velmo's value is a bin's mean while the measurement is taken at one "
        "energy: ratio %.2f at 1.25 MeV (the bin 0-5.65 MeV, which holds the evaporation peak), "
        "%.2f and %.2f at 10.75 MeV (the bin 5.65-11.3 MeV, on the falling side of the peak). A "
        "mean over a bin that holds a peak lies below the peak and one over a falling slope lies "
        "above its value near the bin's upper edge, which fits both signs; how much of the "
        "ratios this accounts for is not measured here. Relative to the low-energy part, the "
        "high-energy continuum at 7.5° is low (%.2f at 52.5 MeV, %.2f at 82.5 MeV) while 30° is "
        "closer (%.2f at 52.5 MeV). velmo's neutrons in those bins come from the cascade (%s %% "
        "at 52.5 MeV, %s %% at 82.5 MeV, from the stage split of the spectrum), so velmo's "
        "cascade sends fewer fast neutrons forward, relative to the rest of the spectrum, than "
        "measured; why is not known. Finer energy bins would need a change of the output grid, "
        "which is fixed.\n"
        % (d.get((7.5, 1.25), float("nan")), d.get((7.5, 10.75), float("nan")),
           d.get((30.0, 10.75), float("nan")), d.get((7.5, 52.5), float("nan")),
           d.get((7.5, 82.5), float("nan")), d.get((30.0, 52.5), float("nan")),
           percent(dc.get(52.5)), percent(dc.get(82.5))))

    di = si["ddx"]
    add("**The improved model.** Its common factor is k = %.3g; against its own k × measured, "
        "the ratios are %s at 1.25 MeV, %s at 10.75 MeV (7.5°), %s and %s at 52.5 and 82.5 MeV "
        "(7.5°) and %s at 52.5 MeV (30°); the specified model's, from the same points: %s, %s, "
        "%s, %s and %s.\n"
        % (si["ddx_scale"], fmt_ratio(di.get((7.5, 1.25), float("nan"))),
           fmt_ratio(di.get((7.5, 10.75), float("nan"))), fmt_ratio(di.get((7.5, 52.5), float("nan"))),
           fmt_ratio(di.get((7.5, 82.5), float("nan"))), fmt_ratio(di.get((30.0, 52.5), float("nan"))),
           fmt_ratio(d.get((7.5, 1.25), float("nan"))), fmt_ratio(d.get((7.5, 10.75), float("nan"))),
           fmt_ratio(d.get((7.5, 52.5), float("nan"))), fmt_ratio(d.get((7.5, 82.5), float("nan"))),
           fmt_ratio(d.get((30.0, 52.5), float("nan")))))

    report.residuals()
    res = sm["residuals"]
    res56 = sm["residuals_fe56"]
    rt = {}
    for e in (20.0, 50.0, 100.0):
        v, _ = results["p-fe56"].residual(e, 27, 56)
        rt[("p-fe56", "Co-56", e)] = (v, 0, ratio(v, report.talys_fe[("rp_027056_Co56", e)]))
    add("**Where velmo agrees.** Cumulative Cr-51 from 93 to 177 MeV (%s).\n"
        % span(res.get("Cr-51", [])[1:]))
    add("**Where it does not.**\n")
    add("- Co-56, made by (p,n), is %s of measurement (natural iron; Fe-56 alone %s), and Fe-56 "
        "makes %s of TALYS at 50 and 100 MeV while "
        "it agrees with TALYS at 20 MeV (%s); the excess grows with energy. In %s %% of velmo's "
        "(p,n) events the neutron leaves in the cascade and the residual nucleus is left too cool "
        "to evaporate anything (table above): the excess is made in the cascade stage. Which "
        "step of the cascade makes it is not known. A hypothesis, not tested here: a single "
        "charge-exchange collision whose proton stays below its cut-off (14.3 MeV above the "
        "local Fermi energy for Fe-56) and is absorbed while the neutron leaves.\n"
        % (span(res.get("Co-56", [])), span(res56.get("Co-56", [])),
           span([rt[("p-fe56", "Co-56", e)][2] for e in (50.0, 100.0) if ("p-fe56", "Co-56", e) in rt]),
           fmt_ratio(rt.get(("p-fe56", "Co-56", 20.0), (0, 0, float("nan")))[2]),
           span([100 * s for s in sm["pn_cascade"]], 0)))
    add("- Mn-54, reached from Fe-56 by removing two protons and one neutron, is %s of "
        "measurement (Fe-56 alone %s). The cause is not known. A hypothesis, not tested here: part of it is "
        "made in nature by emitting a deuteron or a helium-3 (or a triton with a proton pair), "
        "which the specified model emits only in the evaporation, and its deuteron, triton and "
        "helium-3 production are a small fraction of TALYS's (next section).\n"
        % (span(res.get("Mn-54", [])), span(res56.get("Mn-54", []))))
    first = {k: v[0] if v else float("nan") for k, v in res.items()}
    first56 = {k: v[0] if v else float("nan") for k, v in res56.items()}
    add("- Cr-51 at 48.9 MeV (%s; Fe-56 alone %s) and V-48 (%s above 90 MeV, %s at 48.9 MeV; "
        "Fe-56 alone %s and %s) are low near their thresholds. From Fe-56 they need three and "
        "five more emitted nucleons than from Fe-54 (5.8 %% of natural iron). The natural target "
        "measures what Fe-54, Fe-57 and Fe-58 add: at 48.9 MeV its value is %s times Fe-56's "
        "for Cr-51 and %s times for V-48. The rest of the difference from measurement has no "
        "known cause.\n"
        % (fmt_ratio(first.get("Cr-51", float("nan"))), fmt_ratio(first56.get("Cr-51", float("nan"))),
           span(res.get("V-48", [])[1:]), fmt_ratio(first.get("V-48", float("nan"))),
           span(res56.get("V-48", [])[1:]), fmt_ratio(first56.get("V-48", float("nan"))),
           fmt_ratio(ratio(first.get("Cr-51", float("nan")), first56.get("Cr-51", float("nan")))),
           fmt_ratio(ratio(first.get("V-48", float("nan")), first56.get("V-48", float("nan"))))))
    dip = (50.0, 60.0, 80.0)
    cr51 = [results["p-fe56"].residual(e, 24, 51)[0] for e in dip]
    cr51i = [report.ri["p-fe56"].residual(e, 24, 51)[0] for e in dip]
    add("- velmo's yields of several nuclides are not smooth in energy: Cr-51 of Fe-56 falls from "
        "%s mb at 50 MeV to %s mb at 60 MeV and rises to %s mb at 80 MeV (improved model %s, %s "
        "and %s mb). The error bars are small, so it is not the sampling, and TALYS-2 dips there "
        "too, less deeply, for natural iron (%s, %s and %s mb): the dip is in the physics of the "
        "chain, in which the channels that end at a nuclide open and close one after another as "
        "the energy rises (Cr-52 rises where Cr-51 dips, in both); its depth in velmo is not "
        "explained.\n"
        % tuple([fmt(v) for v in cr51] + [fmt(v) for v in cr51i]
                + [fmt(report.talys_fe[("rp_024051_Cr51", e)]) for e in dip]))

    resi = si["residuals"]
    add("**The improved model** (natural iron): Co-56 %s of measurement (specified %s), Mn-54 %s "
        "(%s), Cr-51 %s (%s), V-48 %s (%s). In %s %% of its (p,n) events the neutron leaves in "
        "the cascade with nothing evaporated (specified %s %%).\n"
        % (span(resi.get("Co-56", [])), span(res.get("Co-56", [])), span(resi.get("Mn-54", [])),
           span(res.get("Mn-54", [])), span(resi.get("Cr-51", [])), span(res.get("Cr-51", [])),
           span(resi.get("V-48", [])), span(res.get("V-48", [])),
           span([100 * s for s in si["pn_cascade"]], 0), span([100 * s for s in sm["pn_cascade"]], 0)))

    report.light()

    report.peer()
    pr = sm["production"]
    pe = sm["production_evaporated"]
    pc = sm["production_cascade"]
    rt = sm["resid_talys"]

    def pspan(deck, part, lo, hi, table=pr, scale=1):
        """The range of a ratio (scale 1) or of a share in per cent (scale 100) over lo..hi MeV."""
        return span([scale * r for e, r in table[(deck, part)] if lo <= e <= hi], 2 if scale == 1 else 0)
    add("**Where velmo agrees.** Neutron and proton production of p + Fe from 20 to 100 MeV "
        "(%s and %s), alpha production from 30 to 50 MeV (%s), and neutron production of "
        "n + Sn-120 (%s). Sn-119 from n + Sn-120 at 14 MeV: %s.\n"
        % (pspan("p-fe56", "n", 20, 100), pspan("p-fe56", "p", 20, 100),
           pspan("p-fe56", "a", 30, 50), pspan("n-sn120", "n", 10, 20),
           fmt_ratio(rt.get(("n-sn120", "Sn-119", 14.0), (0, 0, float("nan")))[2])))
    add("**Where it does not.**\n")
    add("- Deuterons, tritons and helium-3 (p + Fe: %s, %s and %s of TALYS above 25 MeV): the "
        "specified model's cascade emits nucleons and alphas only (alphas knocked out of the alpha clusters of "
        "the outer zones, or formed by a nucleon that picks up a mass-3 cluster); deuterons, "
        "tritons and helium-3 come from the evaporation alone, where tritons use the deuteron "
        "inverse cross-section and helium-3 the alpha one. Below 15 MeV velmo makes none. "
        "Whether the missing part is the pre-equilibrium emission of these particles is not "
        "shown here: TALYS's file gives totals only. velmo has a parametrised non-equilibrium "
        "triton and helium-3 term (the alternative density flag, `INFDEN` + 10); it is off in "
        "these decks, as in the examples.\n"
        % (pspan("p-fe56", "d", 25, 100), pspan("p-fe56", "t", 25, 100), pspan("p-fe56", "h", 25, 100)))
    add("- Protons from n + Sn-120 (%s of TALYS): %s %% of them leave in the cascade, so the "
        "excess is made in the cascade stage. Which feature of the cascade lets them out is not "
        "known. A hypothesis, not tested alone here: in the specified model a cascade proton that "
        "crosses the nuclear surface pays only its separation energy, with no Coulomb barrier at "
        "the surface (the improved model adds one, with its other changes: see below); the only "
        "barrier is applied where the proton is made, in a collision (its cut-off energy "
        "contains VP = Z/(1.25 A^⅓) = 8.1 MeV, below the 9.6 MeV barrier that the "
        "evaporation's own inverse cross-sections use for tin), and slower protons still get "
        "out by a tunnelling test.\n"
        % (pspan("n-sn120", "p", 10, 20), pspan("n-sn120", "p", 10, 20, pc, 100)))
    add("- p + Fe at 10 and 14 MeV: too few neutrons (%s) and too many protons (%s). %s %% of "
        "velmo's protons here evaporate, and the evaporated protons alone are %s of TALYS's: the "
        "excess is made in the evaporation stage. Its cause is not known. A hypothesis, not "
        "tested here: the compound Co-57 loses a proton more easily than a neutron (separation "
        "energies 6.0 against 11.4 MeV), and velmo's level densities without pairing and its "
        "Chatterjee barrier favour the proton more than TALYS does. At 10 MeV the normalisation "
        "is the Chatterjee value, %s of TALYS's nonelastic cross-section.\n"
        % (pspan("p-fe56", "n", 10, 14), pspan("p-fe56", "p", 10, 14),
           span([100 * (1 - s) for e, s in pc[("p-fe56", "p")] if 10 <= e <= 14], 0),
           pspan("p-fe56", "p", 10, 14, pe), fmt_ratio(sm["nonel_talys"]["p-fe56"][0][2])))
    add("- Alphas: from 60 MeV p + Fe makes %s of TALYS's alphas. Only %s %% of velmo's alphas "
        "leave in the cascade, and the evaporated ones alone "
        "are %s of TALYS's: the excess is made in the evaporation stage; its cause is not "
        "known. n + Sn-120 near 20 MeV makes only %s of TALYS's alphas, low as the alpha results "
        "of the 14 MeV section, for a cause equally unknown; the small values above TALYS at 11 "
        "to 14 MeV (%s) come from the cascade (%s %% of them).\n"
        % (pspan("p-fe56", "a", 60, 100), pspan("p-fe56", "a", 60, 100, pc, 100),
           pspan("p-fe56", "a", 60, 100, pe), pspan("n-sn120", "a", 18, 20),
           pspan("n-sn120", "a", 11, 14), pspan("n-sn120", "a", 11, 14, pc, 100)))
    add("- Residual nuclides of n + Sn-120 at 20 MeV: Sn-118 (n,3n) is %s of TALYS and Sn-119 "
        "(n,2n) %s. The cause is not known; the specified model's missing gamma-ray channel is "
        "a hypothesis, not tested alone here (the improved model's values are below). Neither model makes Sn-121: neither "
        "has radiative capture.\n"
        % (fmt_ratio(rt.get(("n-sn120", "Sn-118", 20.0), (0, 0, float("nan")))[2]),
           fmt_ratio(rt.get(("n-sn120", "Sn-119", 20.0), (0, 0, float("nan")))[2])))
    pi, pci, rti = si["production"], si["production_cascade"], si["resid_talys"]

    def rt_ratio(table, key):
        return fmt_ratio(table.get(key, (0, 0, float("nan")))[2])
    add("**The improved model** against TALYS-2: p + Fe deuterons %s, tritons %s, helium-3 %s "
        "above 25 MeV (specified %s, %s, %s; the improved model forms them at the surface in "
        "the cascade too, its `coalescence`); alphas %s at 60 to 100 MeV (specified %s); at 10 "
        "and 14 MeV neutrons %s and protons %s (specified %s and %s). n + Sn-120 protons %s at "
        "10 to 20 MeV (specified %s), %s %% of them from the cascade (specified %s %%); "
        "Sn-118 %s and Sn-119 %s at 20 MeV (specified %s and %s); Sn-121 at 14 MeV %s mb "
        "against TALYS's %s mb.\n"
        % (pspan("p-fe56", "d", 25, 100, pi), pspan("p-fe56", "t", 25, 100, pi),
           pspan("p-fe56", "h", 25, 100, pi), pspan("p-fe56", "d", 25, 100),
           pspan("p-fe56", "t", 25, 100), pspan("p-fe56", "h", 25, 100),
           pspan("p-fe56", "a", 60, 100, pi), pspan("p-fe56", "a", 60, 100),
           pspan("p-fe56", "n", 10, 14, pi), pspan("p-fe56", "p", 10, 14, pi),
           pspan("p-fe56", "n", 10, 14), pspan("p-fe56", "p", 10, 14),
           pspan("n-sn120", "p", 10, 20, pi), pspan("n-sn120", "p", 10, 20),
           pspan("n-sn120", "p", 10, 20, pci, 100), pspan("n-sn120", "p", 10, 20, pc, 100),
           rt_ratio(rti, ("n-sn120", "Sn-118", 20.0)), rt_ratio(rti, ("n-sn120", "Sn-119", 20.0)),
           rt_ratio(rt, ("n-sn120", "Sn-118", 20.0)), rt_ratio(rt, ("n-sn120", "Sn-119", 20.0)),
           fmt(rti.get(("n-sn120", "Sn-121", 14.0), (float("nan"),) * 3)[0]),
           fmt(rti.get(("n-sn120", "Sn-121", 14.0), (float("nan"),) * 3)[1])))

    add("## Reference data\n")
    add("`validation/reference/measured.tsv` holds the measurements with their EXFOR subentry "
        "numbers (look-up: the IAEA EXFOR database) as tabulated in the public EXFORTABLES "
        "collection (A. J. Koning, version 2023-08-08). `p-Fe000-rp.txt` and "
        "`n-Sn120-omp-KD03.txt` are results of TALYS-2 copied from its public sample cases; "
        "their headers name the files and versions. The neutron double-differential rows of "
        "`measured.tsv` carry an unconfirmed unit and are used as shapes only.\n")
    add("## Decks\n")
    add(table(["deck", "reaction", "incident energies (MeV)"],
              [["`validation/decks/%s.dat`" % name, results[name].deck.lines[1].strip(),
                ", ".join(fmt_e(e) for e in sorted(results[name].deck.energies))]
               for name in sorted(results)]))
    add()
    add("Each deck is a plain velmo deck (run it in a folder as `velmo.dat`); the script runs it "
        "with every energy repeated as %d tasks of 1/%d of its events each.\n"
        % (args.replicas, args.replicas))
    sections = report.text
    report.text = []
    write_intro(report, results, args, seconds, events, total, carbon)
    body = "\n".join(report.text + sections)
    with open(os.path.join(args.out, "validation.md"), "w", encoding="utf-8") as f:
        f.write(body)


if __name__ == "__main__":
    main()
