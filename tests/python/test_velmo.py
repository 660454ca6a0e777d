"""The velmo Python module and tools/velmo-plot against the program (VELMO: its path).

    VELMO=build/velmo /usr/bin/python3 -m unittest discover -s tests/python
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "python"))

import velmo  # noqa: E402
from velmo import plots  # noqa: E402

VELMO = os.path.abspath(os.environ.get("VELMO", os.path.join(TOP, "build", "velmo")))
GOLDEN = os.path.join(TOP, "tests", "results", "golden", "proton", "velmo.dat")


def velmo_plot(*args):
    return subprocess.run([sys.executable, os.path.join(TOP, "tools", "velmo-plot"), *args],
                          capture_output=True, text=True)


def run_in(folder, deck_text, *options):
    with open(os.path.join(folder, "velmo.dat"), "w") as f:
        f.write(deck_text)
    out = subprocess.run([VELMO, "--quiet", *options, folder], capture_output=True, text=True)
    assert out.returncode == 0, out.stdout + out.stderr


class ProtonRun(unittest.TestCase):
    """The proton golden deck: two tasks, spectra, the library and selected residuals."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="velmo-py-")
        with open(GOLDEN) as f:
            run_in(cls.dir, f.read())
        cls.r = velmo.load(os.path.join(cls.dir, "goldprot.json"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def text(self, ext):
        with open(os.path.join(self.dir, "goldprot." + ext), encoding="latin-1") as f:
            return f.read()

    def test_spectrum_is_the_printed_table(self):
        # The .nnn table: a T0 line, a heading, then bin 0 on row 0 and bin b on rows 2b - 1 and
        # 2b; columns: edge, pre-equilibrium, equilibrium, total (3 significant digits).
        parts = self.text("nnn").split('" T0=')[1:]
        self.assertEqual(len(parts), 2)
        for task, part in zip(self.r.tasks, parts):
            rows = [[float(line[1 + 10 * k:11 + 10 * k]) for k in range(4)]
                    for line in part.splitlines()[2:] if len(line) > 40]
            sp = task.spectra["n"]
            self.assertEqual(len(sp.total.value), 20)
            self.assertEqual(len(sp.energy_edges), 21)
            for b in range(1, 21):
                edge, pre, eq, tot = rows[2 * b]
                self.assertAlmostEqual(edge, sp.energy_edges[b], delta=0.006 * edge)
                for printed, s in ((pre, sp.pre_equilibrium), (eq, sp.equilibrium), (tot, sp.total)):
                    v = s.value[b - 1]
                    self.assertAlmostEqual(printed, v if v > 0 else 1e-13, delta=0.006 * printed)
        self.assertTrue(math.isfinite(self.r.tasks[0].spectrum("n").sigma[0]))

    def test_residuals_and_selected_reactions_are_the_printed_ones(self):
        sho = self.text("sho")
        printed = [float(x) for x in re.findall(r"\)\s+([\d.E+-]+)\s+mb\s+Residual", sho)]
        reactions = [r for t in self.r.tasks for r in t.reactions]
        self.assertEqual(len(printed), len(reactions))
        for p, r in zip(printed, reactions):
            self.assertAlmostEqual(p, r.cross_section.value, delta=1e-4 * max(p, 1))
        self.assertEqual([r.residual for r in self.r.tasks[0].reactions],
                         ["Co-56", "Fe-56", "Fe-55", "Mn-53"])
        # The library: Co-56 is the first nuclide of the first task's table.
        lib = self.text("lib")
        first = float(re.search(r"\n\s+56\s*\n\s*([\d.E+-]+)", lib).group(1))
        v, s = self.r.tasks[0].residuals.get("Co-56")
        self.assertAlmostEqual(first, v, delta=0.006 * first)
        self.assertGreater(s, 0)
        rows = self.r.tasks[0].residuals.rows()
        self.assertEqual(rows[0][3], max(r[3] for r in rows))
        self.assertEqual(velmo.nuclide(25, 54), "Mn-54")
        self.assertEqual(velmo.parse_nuclide("54mn"), (25, 54))

    def test_excitation_function_points_are_the_tasks_values(self):
        f = velmo.excitation_function(self.r, "Fe-55")
        self.assertEqual(list(f.energy), [62.0, 30.0])
        for t, v, s in zip(self.r.tasks, f.value, f.sigma):
            self.assertEqual((v, s), t.residuals.get("Fe-55"))
        g = velmo.excitation_function(self.r, "1n0p0a")  # the selected (p,n): Co-56
        self.assertEqual(list(g.value), [t.reactions[0].cross_section.value for t in self.r.tasks])
        p = velmo.excitation_function(self.r, "production:n")
        self.assertEqual(list(p.value), [t.production("n").value for t in self.r.tasks])
        with self.assertRaises(KeyError):
            velmo.excitation_function(self.r, "9n9p9a")

    def test_every_figure_kind_is_drawn(self):
        out = tempfile.mkdtemp(prefix="velmo-fig-")
        self.addCleanup(shutil.rmtree, out)
        ref = os.path.join(out, "ref.csv")
        with open(ref, "w") as f:
            f.write("key,energy_MeV,value,uncertainty\nFe-55,40,100,10\n")
        w = plots.all_figures(self.r, out, "g", ("png",), reference=ref)
        names = sorted(os.path.basename(p)[2:-4] for p in w.written)
        for t0 in ("62MeV", "30MeV"):
            for kind in ("spectra_n", "ddx_n", "angular_n", "spectra_p", "ddx_p", "angular_p"):
                self.assertIn("%s_%s" % (kind, t0), names)
            self.assertIn("residuals_" + t0, names)
        for name in ("excitation", "excitation_selected", "excitation_residuals"):
            self.assertIn(name, names)
        self.assertEqual(w.skipped, [])

    def test_excitation_curves_run_along_the_energy_whatever_the_task_order(self):
        import matplotlib.pyplot as plt
        self.assertEqual([t.T0 for t in self.r.tasks], [62.0, 30.0])  # the deck's order
        out = tempfile.mkdtemp(prefix="velmo-fig-")
        self.addCleanup(shutil.rmtree, out)
        w = plots.Figures(out, "o", ("png",))
        curves = {}

        def keep(fig, name):
            curves[name] = [list(line.get_xdata()) for ax in fig.axes for line in ax.get_lines()
                            if len(line.get_xdata()) > 1]
            plt.close(fig)
        w.save = keep
        plots.excitation_figures(w, self.r.tasks)
        self.assertIn("excitation", curves)
        for name, lines in curves.items():
            self.assertTrue(lines, name)
            for x in lines:
                self.assertEqual(x, sorted(x), name)

    def test_zero_yields_and_a_single_task_say_why_nothing_is_drawn(self):
        doc = json.loads(json.dumps(self.r.raw))
        for t in doc["tasks"]:
            t["residual_yields_mb"].update(Z=[], A=[], nuclide=[], value=[], sigma=[], hits=[],
                                           one_event=[])
            del t["spectra"]
        r = velmo.Results(doc, doc["tasks"][:1])
        out = tempfile.mkdtemp(prefix="velmo-fig-")
        self.addCleanup(shutil.rmtree, out)
        w = plots.all_figures(r, out, "z", ("png",))
        reasons = " ".join(why for _, why in w.skipped)
        self.assertIn("every residual yield is zero", reasons)
        self.assertIn("no angular block", reasons)
        self.assertIn("two incident energies", reasons)
        self.assertEqual([os.path.basename(p) for p in w.written],
                         ["z_recoil_62MeV.png", "z_selected_62MeV.png"])

    def test_velmo_plot_of_a_run_without_the_library_says_how_to_store_it(self):
        out = tempfile.mkdtemp(prefix="velmo-fig-")
        self.addCleanup(shutil.rmtree, out)
        doc = json.loads(json.dumps(self.r.raw))
        for t in doc["tasks"]:
            del t["residual_yields_mb"]
        path = os.path.join(out, "nolib.json")
        with open(path, "w") as f:
            json.dump(doc, f)
        for args, what in ((["--nuclide", "Mn-54"], "the excitation functions of Mn-54"),
                           ([], "and the excitation functions")):
            got = velmo_plot("--format", "png", *args, path)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertIn("no figure of residual yields (the N-Z chart%s%s): the run has no "
                          "residual-nuclide library: the deck's ISEL + 10 stores it"
                          % (", " if args else " ", what), got.stderr)

    def test_velmo_plot_refuses_a_nuclide_name_it_cannot_read_as_a_usage_error(self):
        out = tempfile.mkdtemp(prefix="velmo-fig-")
        self.addCleanup(shutil.rmtree, out)
        for name in ("Mn54x", "Xx-54"):
            with self.subTest(name):
                got = velmo_plot("-o", out, "--format", "png", "--nuclide", name,
                                 os.path.join(self.dir, "goldprot.json"))
                self.assertEqual(got.returncode, 2, got.stderr)
                self.assertEqual(got.stderr.splitlines()[-1],
                                 "velmo-plot: error: argument --nuclide: %r is not a nuclide name: "
                                 "expected an element symbol and a mass number, such as Mn-54"
                                 % name)
                self.assertEqual(os.listdir(out), [])


class Figures(unittest.TestCase):
    def test_log_axes_are_set_by_the_values_not_by_one_event_bars(self):
        import matplotlib.pyplot as plt
        fig, ax = plt.subplots()
        ax.set_yscale("log")
        s = velmo.Series({"value": [100.0, 1.0], "sigma": [1.0, 1.0], "hits": [99, 1],
                          "one_event": [1.0, 1.0]}, [0.0, 1.0, 2.0], "mb/MeV")
        plots.log_limits(ax, plots.draw_series(ax, s)[0])
        self.assertAlmostEqual(ax.get_ylim()[0], 1.0 / 3)
        plt.close(fig)

    def test_velmo_plot_on_the_first_example_draws_and_says_why_not_the_rest(self):
        d = tempfile.mkdtemp(prefix="velmo-ex-")
        self.addCleanup(shutil.rmtree, d)
        with open(os.path.join(TOP, "examples", "n-fe56-14mev", "velmo.dat")) as f:
            run_in(d, f.read().replace("\n2000 ", "\n300 "))
        out = subprocess.run([sys.executable, os.path.join(TOP, "tools", "velmo-plot"), "--format",
                              "png", os.path.join(d, "nfe56   .json")], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.split(), [os.path.join(d, "nfe56_selected_14MeV.png")])
        self.assertIn("no spectra stored", out.stderr)


# Decks and the program's verdict: the builder's refusal (its message) must be --check's.
CASES = [
    ("accepted", {}),
    ("accepted, every option", dict(projectile="p", target=(26, 56), energies=[30.0, {"T0": 62.0, "optical_b": 0.95}],
                                    ireac=2, normalisation="optical", library=True,
                                    select_residuals=["Co-56", "Mn-54"],
                                    spectra={"n": ([15, 30, 45, 60, 75, 90, 120, 150, 165],
                                                   [(1, 5), (5, 10), (10, 20), (20, 40), (40, 100)])})),
    ("alpha, emitted selection", dict(projectile="alpha", target="Al-27", energies=[40.0, 100.0],
                                      select_emitted=[(1, 1, 0), (2, 2, 1)])),
    ("IREAC", dict(ireac=4)),
    ("INFDEN", dict(infden=3)),
    ("selection value", dict(select_emitted=[(1001, 0, 0)])),
    ("a negative number in the last entry", dict(select_emitted=[(1, 0, 0), (2, -1, 0)])),
    ("residual value", dict(select_residuals=[(26, 1055.5)])),
    ("angle", dict(spectra={"p": ([10, 20, 30, 40, 50, 60, 70, 80, 181], [(0, 5)] * 5)})),
    ("window", dict(spectra={"n": ([10] * 9, [(0, 5), (5, 5.0005), (0, 0), (0, 0), (0, 0)])})),
    ("ALDDIV", dict(alddiv=1.5)),
    ("PPICK", dict(ppick=1.2)),
    ("KZONESC", dict(kzonesc=3)),
    ("KHIST", dict(events=0)),
    ("KHIST, the largest integer", dict(events=2 ** 31 - 1)),
    ("KHIST past the integers", dict(events=2 ** 31)),
    ("KHIST below the integers", dict(events=-2 ** 31 - 1)),
    ("ZT above AT", dict(target=(30, 20))),
    ("RALPHA", dict(ralpha=0.6)),
    ("zone scheme 2 above A 219", dict(target=(92, 221), density=2)),
    ("density option 12 above A 219", dict(target=(92, 221), density=2, clusters=True)),
    ("outside the range, and RALPHA beyond what it holds", dict(target="H-1")),
    ("outside the range, and zone scheme 2 above A 219", dict(target=(92, 235), density=2)),
    ("compound nucleus too light", dict(projectile="p", target="C-12")),
    ("improved model, down to carbon", dict(projectile="p", target="C-12", model="improved")),
    ("improved model, compound nucleus too light", dict(projectile="p", target="Be-9",
                                                        model="improved")),
    ("improved model, T0", dict(projectile="p", target="C-12", energies=[20000.0], model="improved")),
    ("target too heavy", dict(target=(94, 239))),
    ("ICSNON", dict(normalisation=0)),
    ("T0", dict(energies=[14.0, 20000.0])),
    ("CSOPTIC", dict(energies=[{"T0": 14.0, "optical_b": 2e4}])),
]


class DeckBuilder(unittest.TestCase):
    def test_refusals_are_the_programs(self):
        for what, kw in CASES:
            with self.subTest(what):
                d = velmo.Deck(refuse=False, **kw)
                accepted, said = d.check(VELMO)
                refusal = d.refusal()
                if accepted:
                    self.assertIsNone(refusal, said)
                else:
                    self.assertIsNotNone(refusal, said)
                    self.assertIn(refusal, said)
                    with self.assertRaises(velmo.DeckError):
                        velmo.Deck(**kw)

    def test_builder_refuses_what_no_deck_can_say(self):
        for kw in (dict(job="a/b"), dict(projectile="x"), dict(select_emitted=[(0, 0, 0)]),
                   dict(spectra={"n": ([1] * 8, [(0, 1)] * 5)}), dict(energies=[]),
                   dict(title="two\nlines"), dict(select_emitted=[(1, -1, 0), (2, 0, 0)]),
                   dict(select_residuals=[(-25, 54), "Fe-55"])):
            with self.subTest(kw), self.assertRaises(velmo.DeckError):
                velmo.Deck(**kw)


class Run(unittest.TestCase):
    def test_run_returns_results_and_reports_progress(self):
        d = tempfile.mkdtemp(prefix="velmo-run-")
        self.addCleanup(shutil.rmtree, d)
        seen = []
        deck = velmo.Deck(energies=[14.0, 20.0], events=50, job="prog")
        r = velmo.run(deck, folder=d, velmo=VELMO, seed=3, progress=lambda *a: seen.append(a))
        self.assertEqual(r.status, "complete")
        self.assertEqual(r.seed, 3)
        self.assertEqual(list(r.energies), [14.0, 20.0])
        self.assertEqual(seen[-1], (2, 2))

    def test_a_deck_of_the_improved_model_runs_in_it(self):
        d = tempfile.mkdtemp(prefix="velmo-run-")
        self.addCleanup(shutil.rmtree, d)
        deck = velmo.Deck(projectile="p", target="C-12", energies=[60.0], events=50, job="carbon",
                          model="improved")
        r = velmo.run(deck, folder=d, velmo=VELMO)
        self.assertEqual((r.status, r.model), ("complete", "improved"))

    def test_a_natural_target_gives_its_isotopes_and_their_combination(self):
        d = tempfile.mkdtemp(prefix="velmo-run-")
        self.addCleanup(shutil.rmtree, d)
        deck = velmo.Deck(projectile="p", target="Fe-56", energies=[62.0], events=50, job="nat")
        seen = []
        r = velmo.run(deck, folder=d, velmo=VELMO, target="Cu-nat",
                      progress=lambda *a: seen.append(a))
        self.assertEqual([t.target_name for t in r.tasks], ["Cu-63", "Cu-65"])
        self.assertGreater(len(seen), 1)  # calls while the run goes on, and the last
        self.assertEqual({total for _, total in seen}, {2}, seen)
        self.assertEqual(r.target["name"], "Cu-nat")
        self.assertEqual(len(r.combined), 1)
        w = [i["fraction"] for i in r.combined[0].target["isotopes"]]
        expected = sum(wi * t.nonelastic["geometry"].value for wi, t in zip(w, r.tasks))
        self.assertAlmostEqual(r.combined[0].nonelastic["geometry"].value, expected, delta=1e-6 * expected)
        with self.assertRaises(velmo.VelmoError) as e:
            velmo.run(deck, folder=d, velmo=VELMO, target="Xx-nat")
        self.assertEqual(e.exception.status, 64)

    def test_a_mixture_of_elements_combines_by_atom_fraction_and_takes_only_its_own_reference(self):
        d = tempfile.mkdtemp(prefix="velmo-run-")
        self.addCleanup(shutil.rmtree, d)
        deck = velmo.Deck(projectile="p", target="Fe-56", energies=[62.0], events=50, job="mix",
                          library=True)
        r = velmo.run(deck, folder=d, velmo=VELMO, target="Cu-nat:0.6,Ni-nat:0.4")
        iso = r.combined[0].target["isotopes"]
        self.assertAlmostEqual(sum(i["fraction"] for i in iso if i["name"].startswith("Cu")), 0.6)
        self.assertAlmostEqual(sum(i["fraction"] for i in iso if i["name"].startswith("Ni")), 0.4)
        ref = os.path.join(d, "ref.csv")
        with open(ref, "w", encoding="utf-8") as f:
            f.write("target,key,energy_MeV,value,uncertainty\n"
                    "Cu-nat,Co-57,62,10,1\nNi-nat,Co-57,62,20,1\nCu-nat:0.6,Ni-nat:0.4,Co-57,62,30,1\n"
                    .replace("Cu-nat:0.6,Ni-nat:0.4", '"Cu-nat:0.6,Ni-nat:0.4"'))
        self.assertEqual(plots.read_reference(ref, r.combined), {"Co-57": [(62.0, 30.0, 1.0, "")]})

    def test_a_natural_target_with_named_residuals_loads_and_draws_its_combination(self):
        # The combination of residuals named by the deck has no neutron count (it differs between
        # the isotopes); the figures show the combination, each once, the isotopes framed.
        d = tempfile.mkdtemp(prefix="velmo-run-")
        self.addCleanup(shutil.rmtree, d)
        deck = velmo.Deck(projectile="p", target="Fe-56", energies=[30.0, 62.0], events=300,
                          job="natres", select_residuals=["Co-56", "Mn-54"], library=True,
                          spectra={"n": ([15, 30, 45, 60, 75, 90, 120, 150, 165],
                                         [(1, 5), (5, 10), (10, 20), (20, 40), (40, 100)])})
        r = velmo.run(deck, folder=d, velmo=VELMO, target="Cu-nat")
        reactions = r.combined[0].reactions
        self.assertEqual([x.label for x in reactions], ["Co-56", "Mn-54"])
        self.assertIsNone(reactions[0].n)
        self.assertEqual(velmo.excitation_function(r.combined, "Co-56").label, "Co-56")
        # of the results themselves: the combination, one point per deck task
        self.assertEqual(list(velmo.excitation_function(r, "Co-56").energy), [30.0, 62.0])
        out = os.path.join(d, "fig")
        os.makedirs(out)
        w = plots.all_figures(r, out, "nat", ("png",))
        names = [os.path.basename(f) for f in w.written]
        self.assertEqual(len(names), len(set(names)), names)
        self.assertIn("nat_spectra_n_62MeV.png", names)
        self.assertIn("nat_residuals_30MeV.png", names)
        self.assertTrue(any(what == "each isotope's tasks" for what, _ in w.skipped))

    def test_a_residual_out_of_reach_is_selected_as_no_event(self):
        # Mn-57 has one neutron more than the compound nucleus Fe-57: -1 neutrons removed, 0 mb
        # by its label and by its name, as its (absent) yield; not the 0n1p of Mn-56.
        d = tempfile.mkdtemp(prefix="velmo-run-")
        self.addCleanup(shutil.rmtree, d)
        deck = velmo.Deck(energies=[14.0], events=300, job="reach",
                          select_residuals=["Mn-57", "Mn-56"], library=True)
        r = velmo.run(deck, folder=d, velmo=VELMO)
        out, mn56 = r.tasks[0].reactions
        self.assertEqual((out.label, out.residual), ("-1n1p0a", "Mn-57"))
        self.assertEqual((out.cross_section.value, out.cross_section.hits), (0.0, 0))
        self.assertGreater(mn56.cross_section.value, 0)
        for key in ("-1n1p0a", "Mn-57"):
            self.assertEqual(list(velmo.excitation_function(r, key).value), [0.0], key)

    def test_a_failure_raises_with_the_message_and_status(self):
        d = tempfile.mkdtemp(prefix="velmo-run-")
        self.addCleanup(shutil.rmtree, d)
        bad = velmo.Deck(events=0, refuse=False)
        with self.assertRaises(velmo.VelmoError) as e:
            velmo.run(bad, folder=d, velmo=VELMO)
        self.assertEqual(e.exception.status, 1)
        self.assertIn("KHIST", e.exception.message)
        with self.assertRaises(velmo.VelmoError) as e:
            velmo.run(velmo.Deck(events=5), folder=d, velmo=VELMO, threads=-1)
        self.assertEqual(e.exception.status, 64)
        self.assertIn("threads", e.exception.message)


class Tutorial(unittest.TestCase):
    def test_code_blocks_of_docs_python_md_run(self):
        with open(os.path.join(TOP, "docs", "python.md"), encoding="utf-8") as f:
            blocks = re.findall(r"```python\n(.*?)```", f.read(), re.S)
        self.assertGreater(len(blocks), 2)
        d = tempfile.mkdtemp(prefix="velmo-tut-")
        self.addCleanup(shutil.rmtree, d)
        here = os.getcwd()
        os.chdir(d)
        self.addCleanup(os.chdir, here)
        os.environ["VELMO"] = VELMO
        os.environ["VELMO_SOURCE"] = TOP
        scope = {}
        for block in blocks:
            exec(compile(block, "docs/python.md", "exec"), scope)
        # The tutorial shows uncertainties: its runs are long enough to have them.
        self.assertTrue(np.isfinite(scope["results"].tasks[0].spectrum("n").sigma).any())

    def test_python_block_of_the_readme_runs(self):
        with open(os.path.join(TOP, "README.md"), encoding="utf-8") as f:
            text = f.read()
        block = re.search(r"\n((?:    .*\n)+)", text[text.index("## Python"):]).group(1)
        code = "\n".join(line[4:] for line in block.splitlines())
        self.assertIn('velmo="build/velmo"', code)
        code = code.replace('velmo="build/velmo"', "velmo=%r" % VELMO)
        here = os.getcwd()
        os.chdir(TOP)
        self.addCleanup(os.chdir, here)
        scope = {}
        exec(compile(code, "README.md", "exec"), scope)
        self.assertTrue(np.isfinite(scope["n"].sigma).any())
        self.assertEqual(len(scope["f"].energy), 2)


if __name__ == "__main__":
    unittest.main()
