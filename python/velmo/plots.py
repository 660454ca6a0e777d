"""Figures of a velmo run (tools/velmo-plot draws them all)."""

import csv
import math
import os
import re

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.colors import LogNorm  # noqa: E402
from matplotlib.patches import Rectangle  # noqa: E402

from .results import excitation_function, nuclide, parse_nuclide, symbol  # noqa: E402

PROJECTILE = {"neutron": "n", "proton": "p", "alpha": "α"}
PARTICLE_NAME = {"n": "neutron", "p": "proton", "d": "deuteron", "t": "triton", "He3": "helium-3",
                 "alpha": "alpha"}


def label_nuclide(name):
    """A nuclide's name with its mass number as a superscript; a target of several isotopes
    ("Fe-nat", a list of fractions) as it is named."""
    try:
        z, a = parse_nuclide(name)
    except ValueError:
        return name
    return "$^{%d}$%s" % (a, symbol(z))


def reaction(task, with_energy=True):
    text = "%s + %s" % (PROJECTILE.get(task.projectile, task.projectile), label_nuclide(task.target_name))
    return text + (" at %g MeV" % task.T0 if with_energy else "")


def target_nuclides(task):
    """(Z, A) of the target's nuclide, or of each isotope of a combined target."""
    if "Z" in task.target:
        return [(task.target["Z"], task.target["A"])]
    return [parse_nuclide(i["name"]) for i in task.target["isotopes"]]


def events_of(task):
    """"the N events" of a task; a combination of isotopes has no events of its own."""
    return "the %d events" % task.events["run"] if task.events else "the isotopes' events"


def log_limits(ax, values, tops=()):
    """Log y-limits from the values shown (not from their error bars): a bar of a value made of
    one or two events would otherwise stretch the axis over decades."""
    v = np.asarray([x for x in values if x > 0 and np.isfinite(x)])
    if not len(v):
        return
    top = max([v.max()] + [t for t in tops if np.isfinite(t)])
    ax.set_ylim(v.min() / 3, top * 2)


def bars(value, sigma, log):
    """Error bars: none where sigma is unknown; on a log axis the lower bar stops short of zero."""
    s = np.where(np.isfinite(sigma), sigma, 0.0)
    lower = np.minimum(s, value * 0.95) if log else s
    return np.vstack([lower, s])


def draw_series(ax, series, label=None, color="C0", log=True, lw=1.3, scale=1.0):
    """A histogram over its edges with error bars at the bin centres (empty bins left out on a
    log axis).  Returns the values shown."""
    v = series.value * scale
    s = series.sigma * scale
    shown = np.where(v > 0, v, np.nan) if log else v
    ax.stairs(shown, series.edges, label=label, color=color, baseline=None, lw=lw)
    ok = np.isfinite(shown)
    if ok.any():
        ax.errorbar(series.centres[ok], shown[ok], yerr=bars(shown[ok], s[ok], log), fmt="none",
                    ecolor=color, capsize=1.5, lw=0.8)
    return list(shown[ok]), list((shown + np.nan_to_num(s))[ok])


class Figures:
    """Writes figures as STEM_NAME.EXT in a folder and keeps what it wrote and what it did not
    draw, with the reason."""

    def __init__(self, outdir, stem, formats=("png", "svg"), dpi=110):
        self.outdir, self.stem, self.formats, self.dpi = outdir, stem, formats, dpi
        self.written = []
        self.skipped = []

    def save(self, fig, name):
        for ext in self.formats:
            path = os.path.join(self.outdir, "%s_%s.%s" % (self.stem, name, ext))
            fig.savefig(path, dpi=self.dpi)
            self.written.append(path)
        plt.close(fig)

    def skip(self, what, why):
        self.skipped.append((what, why))


def tag(task):
    return "%gMeV" % task.T0


def spectra_figures(w, task):
    if not task.spectra:
        w.skip("spectra at %g MeV" % task.T0, "no spectra stored: the deck has no angular block "
               "(N, P or A lines after record 3), so velmo tallies no spectrum")
    for key, sp in task.spectra.items():
        name = PARTICLE_NAME[key]
        if not np.any(sp.total.value > 0):
            w.skip("%s spectra at %g MeV" % (name, task.T0), "no %s was emitted in %s"
                   % (name, events_of(task)))
            continue
        fig, ax = plt.subplots(figsize=(7, 5))
        shown, tops = [], []
        for s, label, color, lw in ((sp.total, "total", "black", 1.8),
                                    (sp.pre_equilibrium, "pre-equilibrium", "C0", 1.2),
                                    (sp.equilibrium, "equilibrium", "C3", 1.2)):
            a, b = draw_series(ax, s, label, color, lw=lw)
            shown += a
            tops += b
        ax.set_yscale("log")
        log_limits(ax, shown)
        ax.set_xlabel("emission energy E (MeV)")
        ax.set_ylabel("dσ/dE (mb/MeV)")
        ax.set_title("%s: %s emission spectra" % (reaction(task), name))
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9)
        ax.grid(True, which="both", alpha=0.3)
        fig.tight_layout()
        w.save(fig, "spectra_%s_%s" % (key, tag(task)))

        windows = sp.double_differential
        if windows:
            cols = 3
            rows = (len(windows) + cols - 1) // cols
            fig, axes = plt.subplots(rows, cols, figsize=(4 * cols, 3 * rows), sharex=True,
                                     sharey=True, squeeze=False)
            shown = []
            for i, win in enumerate(windows):
                ax = axes[i // cols][i % cols]
                shown += draw_series(ax, win)[0]
                ax.set_yscale("log")
                ax.set_title("θ = %g° ± %g°" % (win.angle, win.half_width), fontsize=10)
                ax.grid(True, which="both", alpha=0.3)
                if i % cols == 0:
                    ax.set_ylabel("d²σ/dE dΩ (mb/sr/MeV)")
                if i // cols == rows - 1:
                    ax.set_xlabel("emission energy E (MeV)")
            for j in range(len(windows), rows * cols):
                axes[j // cols][j % cols].set_visible(False)
            log_limits(axes[0][0], shown)  # shared: every panel on this scale
            fig.suptitle("%s: double-differential %s spectra (one scale for all angles)"
                         % (reaction(task), name))
            fig.tight_layout()
            w.save(fig, "ddx_%s_%s" % (key, tag(task)))

        windows = [s for s in sp.angular if s.energy_high > s.energy_low]
        if windows:
            fig, ax = plt.subplots(figsize=(8.5, 5))
            shown = []
            for i, win in enumerate(windows):
                shown += draw_series(ax, win, "%g–%g MeV" % (win.energy_low, win.energy_high),
                                     "C%d" % i)[0]
            ax.set_yscale("log")
            log_limits(ax, shown)
            ax.set_xlim(0, 180)
            ax.set_xticks(range(0, 181, 30))
            ax.set_xlabel("emission angle θ (degrees)")
            ax.set_ylabel("d²σ/dE dΩ, window average (mb/sr/MeV)")
            ax.set_title("%s: %s angular distributions" % (reaction(task), name))
            ax.legend(title="emission energy", loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9)
            ax.grid(True, which="both", alpha=0.3)
            fig.tight_layout()
            w.save(fig, "angular_%s_%s" % (key, tag(task)))


def recoil_figure(w, task):
    rec = task.recoil
    if rec is None:
        return
    if not np.any(rec.value > 0):
        w.skip("recoil spectrum at %g MeV" % task.T0, "no residual nucleus recoiled")
        return
    fig, ax = plt.subplots(figsize=(7, 5))
    shown = draw_series(ax, rec, "recoil spectrum", "C0")[0]
    ax.set_yscale("log")
    log_limits(ax, shown)
    at_rest = rec.at_rest
    note = "at rest (E = 0): %.3g ± %.3g mb" % (at_rest.value, at_rest.sigma) if at_rest.value > 0 \
        else "none at rest (E = 0)"
    ax.text(0.98, 0.97, note, transform=ax.transAxes, ha="right", va="top", fontsize=9)
    ax.set_xlabel("recoil energy of the final nucleus (MeV)")
    ax.set_ylabel("dσ/dE (mb/MeV)")
    ax.set_title("%s: recoil spectrum" % reaction(task))
    ax.grid(True, which="both", alpha=0.3)
    fig.tight_layout()
    w.save(fig, "recoil_%s" % tag(task))


def residual_figure(w, task):
    res = task.residuals
    if res is None:
        return
    keep = res.value > 0
    if not keep.any():
        w.skip("residual yields at %g MeV" % task.T0, "every residual yield is zero (no "
               "interacting event in %s)" % events_of(task))
        return
    zs, ns, vs = res.Z[keep], res.N[keep], res.value[keep]
    names = [n for n, k in zip(res.name, keep) if k]
    targets = [(z, a - z) for z, a in target_nuclides(task)]
    n0, n1 = min(ns.min(), *(n for _, n in targets)), max(ns.max(), *(n for _, n in targets))
    z0, z1 = min(zs.min(), *(z for z, _ in targets)), max(zs.max(), *(z for z, _ in targets))
    grid = np.full((z1 - z0 + 1, n1 - n0 + 1), np.nan)
    for n, z, v in zip(ns, zs, vs):
        grid[z - z0, n - n0] = v
    vmax = vs.max()
    vmin = max(vs.min(), vmax * 1e-6)
    cell = 0.62
    width = max(6.0, cell * (n1 - n0 + 1) + 2.5)
    height = max(4.0, cell * (z1 - z0 + 1) + 1.6)
    fig, ax = plt.subplots(figsize=(width, height))
    mesh = ax.pcolormesh(np.arange(n0, n1 + 2) - 0.5, np.arange(z0, z1 + 2) - 0.5, grid,
                         cmap="viridis", norm=LogNorm(vmin=vmin, vmax=vmax), edgecolors="white",
                         linewidth=0.5)
    big = len(vs) <= 250
    for n, z, v, name in zip(ns, zs, vs, names):
        if big:
            dark = np.log(v / vmin) < 0.6 * np.log(vmax / vmin) if vmax > vmin else False
            ax.text(n, z, "%s\n%.2g" % (name.split("-")[0] + name.split("-")[1], v), ha="center",
                    va="center", fontsize=6, color="white" if dark else "black")
    for tz, tn in targets:
        ax.add_patch(Rectangle((tn - 0.5, tz - 0.5), 1, 1, fill=False, edgecolor="red", lw=2))
    fig.colorbar(mesh, ax=ax, label="production cross-section σ (mb)")
    ax.set_xticks(range(n0, n1 + 1))
    ax.set_yticks(range(z0, z1 + 1))
    ax.set_yticklabels(["%d %s" % (z, symbol(z)) for z in range(z0, z1 + 1)])
    ax.tick_params(labelsize=7)
    ax.set_xlim(n0 - 0.5, n1 + 0.5)
    ax.set_ylim(z0 - 0.5, z1 + 0.5)
    ax.set_xlabel("neutron number N")
    ax.set_ylabel("proton number Z")
    ax.set_title("%s: residual-nuclide yields (mb)\nred frame%s: the target%s" % (
        reaction(task), "s" if len(targets) > 1 else "", "'s isotopes" if len(targets) > 1 else ""),
        fontsize=10)
    ax.set_aspect("equal")
    fig.tight_layout()
    w.save(fig, "residuals_%s" % tag(task))


def read_reference(path, tasks):
    """Measured points {key: [(E, value, uncertainty, source)]} of a tab- or comma-separated file
    with a header: columns energy_MeV, value, uncertainty and either `key` (a nuclide "Mn-54" or
    a reaction label "2n0p0a") or `quantity` (whose last nuclide name is the key); rows whose
    `projectile` or `target` columns name another reaction are left out (a target of several
    elements takes only rows whose `target` is its name as given)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    rows = list(csv.DictReader(text.splitlines(), delimiter="\t" if "\t" in text.split("\n")[0] else ","))
    t = tasks[0]
    target_z = target_nuclides(t)[0][0]
    several_elements = len({z for z, _ in target_nuclides(t)}) > 1
    proj = PROJECTILE.get(t.projectile, t.projectile)
    out = {}
    for row in rows:
        if row.get("projectile") and row["projectile"] not in (proj, t.projectile, "a" if proj == "α" else proj):
            continue
        if row.get("target") and several_elements:
            if row["target"] != t.target_name:
                continue
        elif row.get("target"):
            try:
                if parse_nuclide(row["target"].replace("-000", "-0"))[0] != target_z:
                    continue
            except ValueError:
                if not row["target"].startswith(symbol(target_z)):
                    continue
        key = row.get("key")
        if not key:
            found = re.findall(r"([A-Z][a-z]?-\d+)", row.get("quantity", ""))
            if not found:
                continue
            key = found[-1]
        unc = row.get("uncertainty") or row.get("uncertainty_mb") or "0"
        value = row.get("value") or row.get("value_mb")
        out.setdefault(key, []).append((float(row["energy_MeV"]), float(value), float(unc),
                                        row.get("source", "")))
    return out


def excitation_panels(w, tasks, keys, name, title, reference):
    keys = list(keys)
    if not keys:
        return
    cols = min(3, len(keys))
    rows = (len(keys) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(4.6 * cols, 3.6 * rows + 0.6), squeeze=False)
    handles = {}
    for i, key in enumerate(keys):
        ax = axes[i // cols][i % cols]
        f = excitation_function(tasks, key)
        ok = f.value > 0
        h = ax.errorbar(f.energy[ok], f.value[ok], yerr=bars(f.value[ok], f.sigma[ok], True),
                        fmt="o-", ms=4, capsize=2, color="C0")
        handles.setdefault("velmo (statistical 1σ)", h)
        if (~ok).any():  # no event: the value of one event, as an upper scale
            h = ax.plot(f.energy[~ok], f.one_event[~ok], "v", color="C0", mfc="none", ms=6)[0]
            handles.setdefault("no event (marker at one event's value)", h)
        shown = list(f.value[ok]) + list(f.one_event[~ok])
        for e, v, u, _ in reference.get(f.label, []):
            h = ax.errorbar([e], [v], yerr=[[min(u, 0.95 * v)], [u]], fmt="ks", ms=4, capsize=2)
            handles.setdefault("measured", h)
            shown.append(v)
        ax.set_yscale("log")
        log_limits(ax, shown)
        ax.set_title(label_nuclide(f.label) if re.match(r"^[A-Z][a-z]?-\d+$", f.label) else f.label,
                     fontsize=10)
        ax.set_xlabel("incident energy T0 (MeV)")
        ax.set_ylabel("σ (mb)")
        ax.grid(True, which="both", alpha=0.3)
    for j in range(len(keys), rows * cols):
        axes[j // cols][j % cols].set_visible(False)
    fig.suptitle(title)
    fig.legend(list(handles.values()), list(handles.keys()), loc="lower center",
               ncol=len(handles), fontsize=9)
    fig.tight_layout(rect=(0, 0.06, 1, 1))
    w.save(fig, name)


def selected_figure(w, task, reference):
    """The selected reactions of a single task, one point each, with measured points near T0."""
    if not task.reactions:
        return
    fig, ax = plt.subplots(figsize=(max(5.0, 1.3 * len(task.reactions) + 2), 4.6))
    shown = []
    names = []
    for i, r in enumerate(task.reactions):
        c = r.cross_section
        key = r.residual or r.label
        names.append(key)
        if c.value > 0:
            ax.errorbar([i], [c.value], yerr=bars(np.array([c.value]), np.array([c.sigma]), True),
                        fmt="o", color="C0", capsize=3, label="velmo (statistical 1σ)" if i == 0 else None)
            shown.append(c.value)
        else:
            ax.plot([i], [c.one_event], "v", color="C0", mfc="none")
            shown.append(c.one_event)
        for e, v, u, _ in reference.get(key, []):
            if abs(e - task.T0) <= 0.05 * task.T0:
                ax.errorbar([i + 0.15], [v], yerr=[[min(u, 0.95 * v)], [u]], fmt="ks", ms=4, capsize=2)
                shown.append(v)
    ax.set_xticks(range(len(names)))
    ax.set_xticklabels(["%s\n(%s)" % (n, r.label) if r.residual else n
                        for n, r in zip(names, task.reactions)], fontsize=8)
    ax.set_xlim(-0.6, len(names) - 0.4)
    ax.set_yscale("log")
    log_limits(ax, shown)
    ax.set_ylabel("σ (mb)")
    ax.set_title("%s: selected reactions (nucleons removed: n p α)" % reaction(task), fontsize=10)
    ax.grid(True, which="both", alpha=0.3)
    fig.tight_layout()
    w.save(fig, "selected_%s" % tag(task))


def excitation_figures(w, tasks, reference=None, nuclides=None):
    reference = reference or {}
    if tasks[0].residuals is None:
        w.skip("residual yields (the N-Z chart%s)" % (
            ", the excitation functions of " + ", ".join(nuclides) if nuclides else
            " and the excitation functions"), "the run has no residual-nuclide library: the "
               "deck's ISEL + 10 stores it (library=True in velmo.Deck)")
    if len(tasks) < 2:
        w.skip("excitation functions", "the run has %d task: excitation functions need two "
               "incident energies or more" % len(tasks))
        selected_figure(w, tasks[0], reference)
        return
    # Curves run along the energy, whatever the order of the tasks in the deck.
    tasks = sorted(tasks, key=lambda t: t.T0)
    t0 = [t.T0 for t in tasks]
    norm = tasks[-1]._norm()
    fig, (ax1, ax2) = plt.subplots(1, 2, figsize=(13, 5))
    shown = []
    for key, name in PARTICLE_NAME.items():
        vals = [t.production(key, norm) for t in tasks]
        y = np.array([v.value for v in vals])
        if not np.any(y > 0):
            continue
        s = np.array([v.sigma for v in vals])
        y = np.where(y > 0, y, np.nan)
        ax1.errorbar(t0, y, yerr=bars(y, s, True), marker="o", capsize=3, label=name)
        shown += list(y)
    ax1.set_yscale("log")
    log_limits(ax1, shown)
    ax1.set_xlabel("incident energy T0 (MeV)")
    ax1.set_ylabel("production cross-section σ (mb), %s normalisation" % norm)
    ax1.set_title("production")
    ax1.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1))
    ax1.grid(True, which="both", alpha=0.3)
    for key in ("barashenkov", "geometry", "optical", "chatterjee"):
        vals = [t.nonelastic[key] for t in tasks]
        y = np.array([v.value for v in vals])
        if not np.any(y > 0):
            continue
        s = np.nan_to_num(np.array([v.sigma for v in vals]))
        ax2.errorbar(t0, np.where(y > 0, y, np.nan), yerr=s, marker="o", capsize=3, label=key)
    ax2.set_xlabel("incident energy T0 (MeV)")
    ax2.set_ylabel("nonelastic cross-section σ (mb)")
    ax2.set_title("nonelastic")
    ax2.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1))
    ax2.grid(True, alpha=0.3)
    fig.suptitle("%s: excitation functions" % reaction(tasks[0], with_energy=False))
    fig.tight_layout()
    w.save(fig, "excitation")

    if tasks[0].reactions:
        excitation_panels(w, tasks, [r.residual or r.label for r in tasks[0].reactions],
                          "excitation_selected", "%s: selected reactions" %
                          reaction(tasks[0], with_energy=False), reference)
    if tasks[0].residuals is not None:
        if nuclides is None:
            total = {}
            for t in tasks:
                for name, v in zip(t.residuals.name, t.residuals.value):
                    total[name] = total.get(name, 0.0) + v
            nuclides = sorted(total, key=lambda k: -total[k])[:9]
            nuclides += [k for k in reference if k in total and k not in nuclides]
        if nuclides:
            excitation_panels(w, tasks, nuclides, "excitation_residuals", "%s: residual nuclides"
                              % reaction(tasks[0], with_energy=False), reference)
        else:
            w.skip("residual excitation functions", "every residual yield is zero")


def all_figures(results, outdir, stem, formats=("png", "svg"), reference=None, nuclides=None):
    """Every figure of a run; returns the Figures (written, skipped)."""
    w = Figures(outdir, stem, formats)
    if not results.tasks:
        w.skip("every figure", "the run holds no finished task (status %s%s)" % (
            results.status, ": " + results.message if results.message else ""))
        return w
    # A target of several isotopes: the figures show their combination, the target as given (one
    # task per deck task); the isotopes' own tasks would all take the same file names.
    tasks = results.combined or results.tasks
    if results.combined:
        w.skip("each isotope's tasks", "the target %s holds %d isotopes: the figures show their "
               "abundance-weighted combination (draw an isotope's task from results.tasks)"
               % (results.combined[0].target_name, len(results.combined[0].target["isotopes"])))
    ref = read_reference(reference, tasks) if reference else {}
    for task in tasks:
        spectra_figures(w, task)
        recoil_figure(w, task)
        residual_figure(w, task)
    excitation_figures(w, tasks, ref, nuclides)
    return w
