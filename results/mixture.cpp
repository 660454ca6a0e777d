#include "results/mixture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>

namespace velmo {

using nlohmann::json;

namespace {

// Element symbols by charge number, 0 (the neutron) to 118.
constexpr std::string_view ELEMENTS[] = {
    "n",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru",
    "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",
    "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf",
    "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// A combined number to nine significant digits, the precision of the values it is made of: a
// value of the document (at most nine digits) comes back as it was.  Not finite: null.
json single(double x) {
  if (!std::isfinite(x)) return nullptr;
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", x);
  return std::strtod(text, nullptr);
}

// One tallied value of one run, or a linear combination of such values.
struct Cell {
  double value = 0.0;
  double variance = 0.0;  // a value no event reached counts one event's worth: one_event^2
  bool unknown = false;   // an uncertainty that cannot be estimated (too few batches)
  bool tallied = false;   // has hits (formula values have none)
  bool reached = false;   // some event added to it
  std::int64_t hits = 0;
  bool has_one = false;
  double one = 0.0;  // the value of one count

  void add(const Cell& c, double w) {
    if (w == 0.0) return;
    value += w * c.value;
    variance += w * w * c.variance;
    unknown = unknown || c.unknown;
    tallied = tallied || c.tallied;
    reached = reached || c.reached;
    hits += c.hits;
    has_one = has_one || c.has_one;
    one += w * c.one;
  }
};

double number(const json& j) { return j.is_number() ? j.get<double>() : 0.0; }

// Element i of a measured object (i < 0: the scalar object itself).
Cell cell_of(const json& o, int i) {
  auto at = [&](const char* key) -> const json& {
    static const json none;
    if (!o.contains(key)) return none;
    return i < 0 ? o[key] : o[key][static_cast<std::size_t>(i)];
  };
  Cell c;
  c.value = number(at("value"));
  c.tallied = o.contains("hits");
  c.hits = c.tallied ? at("hits").get<std::int64_t>() : 0;
  c.has_one = o.contains("one_event") && at("one_event").is_number();
  c.one = c.has_one ? number(at("one_event")) : 0.0;
  const json& s = at("sigma");
  c.reached = !c.tallied || c.hits > 0 || s.is_number();
  if (s.is_number()) {
    c.variance = number(s) * number(s);
  } else if (c.tallied && c.hits == 0) {
    c.variance = c.one * c.one;
  } else {
    c.unknown = true;
  }
  return c;
}

// A value that no event of a run reached, of which one count would have been `one`.
Cell unreached(double one) {
  Cell c;
  c.tallied = true;
  c.has_one = true;
  c.one = one;
  c.variance = one * one;
  return c;
}

// The sigma of a combined cell: null when it cannot be estimated or no event reached it.
json sigma_of(const Cell& c) {
  if (c.unknown || (c.tallied && !c.reached)) return nullptr;
  return single(std::sqrt(c.variance));
}

json scalar_object(const Cell& c) {
  json o;
  o["value"] = single(c.value);
  o["sigma"] = sigma_of(c);
  if (c.tallied) o["hits"] = c.hits;
  if (o["sigma"].is_null() && c.has_one) o["one_event"] = single(c.one);
  return o;
}

json series_object(const std::vector<Cell>& cells, const json& like) {
  json v = json::array(), s = json::array(), h = json::array(), one = json::array();
  for (const Cell& c : cells) {
    v.push_back(single(c.value));
    s.push_back(sigma_of(c));
    h.push_back(c.hits);
    one.push_back(single(c.one));
  }
  json o;
  o["value"] = v;
  o["sigma"] = s;
  if (like.contains("hits")) o["hits"] = h;
  if (like.contains("one_event")) o["one_event"] = one;
  return o;
}

// The linear maps that put each run's series of energy bins on the common grid: row J of run i
// gives the weight of each of its bins in bin J (flat within a bin).
using Rebin = std::vector<std::vector<std::vector<double>>>;

std::vector<std::vector<double>> overlap_matrix(const std::vector<double>& from,
                                                const std::vector<double>& to) {
  std::vector<std::vector<double>> m(to.size() - 1, std::vector<double>(from.size() - 1, 0.0));
  for (std::size_t J = 0; J + 1 < to.size(); ++J) {
    const double width = to[J + 1] - to[J];
    for (std::size_t b = 0; b + 1 < from.size(); ++b) {
      if (from[b] == to[J] && from[b + 1] == to[J + 1]) {
        m[J][b] = 1.0;  // the same bin: exactly its value
        continue;
      }
      const double o = std::min(from[b + 1], to[J + 1]) - std::max(from[b], to[J]);
      if (o > 0.0 && width > 0.0) m[J][b] = o / width;
    }
  }
  return m;
}

struct Combiner {
  std::span<const json* const> xs;
  std::span<const double> w;
  const Rebin* rebin = nullptr;  // within a spectrum: the energy grids to reconcile

  Combiner with(std::span<const json* const> sub, const Rebin* r) const { return {sub, w, r}; }

  std::optional<json> measured() const {
    const json& first = *xs[0];
    if (!first["value"].is_array()) {
      Cell c;
      for (std::size_t i = 0; i < xs.size(); ++i) c.add(cell_of(*xs[i], -1), w[i]);
      return scalar_object(c);
    }
    const std::size_t n = first["value"].size();
    std::vector<Cell> cells(rebin ? (*rebin)[0].size() : n);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const std::size_t ni = (*xs[i])["value"].size();
      if (!rebin && ni != n) return std::nullopt;
      for (std::size_t b = 0; b < ni; ++b) {
        const Cell c = cell_of(*xs[i], static_cast<int>(b));
        if (!rebin) {
          cells[b].add(c, w[i]);
          continue;
        }
        for (std::size_t J = 0; J < cells.size(); ++J)
          if (b < (*rebin)[i][J].size()) cells[J].add(c, w[i] * (*rebin)[i][J][b]);
      }
    }
    json o = series_object(cells, first);
    // What names the series and every run has the same (a window's angle or energies) stays.
    for (auto it = first.begin(); it != first.end(); ++it)
      if (!o.contains(it.key()) && it.key() != "hits" && it.key() != "one_event" &&
          std::all_of(xs.begin(), xs.end(), [&](const json* x) {
            return x->contains(it.key()) && (*x)[it.key()] == it.value();
          }))
        o[it.key()] = it.value();
    return o;
  }

  // Residual yields: every nuclide any run produced, absent ones counted as never reached.
  json residuals() const {
    std::map<std::pair<int, int>, std::vector<Cell>> rows;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const json& r = *xs[i];
      for (std::size_t k = 0; k < r["Z"].size(); ++k)
        rows[{r["Z"][k].get<int>(), r["A"][k].get<int>()}].resize(xs.size());
    }
    for (auto& [key, cells] : rows)
      for (std::size_t i = 0; i < xs.size(); ++i) cells[i] = unreached(one_count(*xs[i]));
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const json& r = *xs[i];
      for (std::size_t k = 0; k < r["Z"].size(); ++k)
        rows[{r["Z"][k].get<int>(), r["A"][k].get<int>()}][i] = cell_of(r, static_cast<int>(k));
    }
    std::vector<Cell> out;
    json Z = json::array(), A = json::array(), names = json::array();
    for (const auto& [key, cells] : rows) {
      Cell c;
      for (std::size_t i = 0; i < xs.size(); ++i) c.add(cells[i], w[i]);
      out.push_back(c);
      Z.push_back(key.first);
      A.push_back(key.second);
      names.push_back(nuclide_name(key.first, key.second));
    }
    json o = series_object(out, *xs[0]);
    o["normalisation"] = (*xs[0])["normalisation"];
    o["Z"] = Z;
    o["A"] = A;
    o["nuclide"] = names;
    return o;
  }

  // The final-state table: one row per final state of any run, in the order first met.  A row is
  // named by every count it has (the clusters of the cascade too, where the runs have them), so
  // that no two final states of a run meet in one row.
  json final_states() const {
    static constexpr const char* ALL_KEYS[] = {
        "cascade_n", "cascade_p", "cascade_alpha", "cascade_d", "cascade_t", "cascade_He3",
        "n",         "p",         "alpha",         "d",         "t",         "He3"};
    static constexpr const char* VALUES[] = {"cross_section_mb", "displacement_mb"};
    std::vector<const char*> keys;
    for (const char* k : ALL_KEYS) {
      bool present = false;
      for (const json* x : xs)
        for (const json& row : *x) present = present || row.contains(k);
      if (present) keys.push_back(k);
    }
    std::vector<std::vector<int>> order;
    std::map<std::vector<int>, std::vector<const json*>> rows;
    for (std::size_t i = 0; i < xs.size(); ++i)
      for (const json& row : *xs[i]) {
        std::vector<int> key;
        for (const char* k : keys) key.push_back(row.value(k, 0));
        auto [it, fresh] = rows.try_emplace(key, std::vector<const json*>(xs.size(), nullptr));
        if (fresh) order.push_back(key);
        if (it->second[i] != nullptr)
          throw std::logic_error("two rows of one run's final-state table hold the same state");
        it->second[i] = &row;
      }
    json out = json::array();
    for (const auto& key : order) {
      const auto& in = rows[key];
      json o;
      for (std::size_t k = 0; k < keys.size(); ++k) o[keys[k]] = key[k];
      std::int64_t events = 0;
      for (const json* r : in)
        if (r) events += (*r)["events"].get<std::int64_t>();
      o["events"] = events;
      for (const char* v : VALUES) {
        Cell c;
        for (std::size_t i = 0; i < xs.size(); ++i)
          c.add(in[i] ? cell_of((*in[i])[v], -1) : unreached(row_one_count(*xs[i], v)), w[i]);
        o[v] = scalar_object(c);
      }
      out.push_back(o);
    }
    return out;
  }

  // The value of one count in a run's residual yields (the same for every nuclide).
  static double one_count(const json& r) {
    return r.contains("one_event") && !r["one_event"].empty() ? number(r["one_event"][0]) : 0.0;
  }
  static double row_one_count(const json& rows, const char* key) {
    for (const json& r : rows) {
      const json& v = r[key];
      if (v.contains("one_event")) return number(v["one_event"]);
      if (number(v["value"]) > 0.0 && v.contains("hits") && v["hits"].get<std::int64_t>() > 0)
        return number(v["value"]) / static_cast<double>(r["events"].get<std::int64_t>());
    }
    return 0.0;
  }

  // A spectrum object: the widest grid of the runs, every energy series put on it.
  json spectrum() const {
    std::vector<std::vector<double>> grids;
    std::size_t widest = 0;
    for (const json* x : xs) {
      grids.push_back((*x)["energy_edges_MeV"].get<std::vector<double>>());
      if (grids.back().back() > grids[widest].back()) widest = grids.size() - 1;
    }
    Rebin r;
    for (const auto& g : grids) r.push_back(overlap_matrix(g, grids[widest]));
    json o;
    if (xs[0]->contains("value")) {  // the recoil spectrum, with the residuals at rest apart
      o = *with(xs, &r).measured();
      std::vector<const json*> rest;
      for (const json* x : xs) rest.push_back(&(*x)["at_rest_mb"]);
      o["at_rest_mb"] = *with(rest, nullptr).measured();
    } else {
      o = with(xs, &r).object();
    }
    o["energy_edges_MeV"] = (*xs[widest])["energy_edges_MeV"];
    return o;
  }

  json object() const {
    json o;
    for (auto it = xs[0]->begin(); it != xs[0]->end(); ++it) {
      const std::string& key = it.key();
      std::vector<const json*> sub;
      for (const json* x : xs)
        if (x->contains(key)) sub.push_back(&(*x)[key]);
      if (sub.size() != xs.size()) continue;
      if (key == "events" || key == "batches" || key == "counters" || key == "multiplicity" ||
          key == "displacements_per_interaction" || key == "average_excitation_MeV" ||
          key == "geometric_cross_section_mb" || key == "target" || key == "isotope" ||
          key == "energy_edges_MeV")
        continue;
      // The angular distributions lie in windows of energy the deck fixes: bin for bin.
      const Rebin* r =
          key == "angular_distributions_mb_per_sr_MeV" || key == "at_rest_mb" ? nullptr : rebin;
      std::optional<json> v;
      if (key == "residual_yields_mb")
        v = with(sub, nullptr).residuals();
      else if (key == "final_states")
        v = with(sub, nullptr).final_states();
      else
        v = with(sub, r).any();
      if (v) o[key] = std::move(*v);
    }
    return o;
  }

  // Anything: a measured value, an object, an array of objects, or a leaf kept when every run
  // has the same.
  std::optional<json> any() const {
    const json& first = *xs[0];
    if (first.is_object() && first.contains("energy_edges_MeV")) return spectrum();
    if (first.is_object() && first.contains("value")) return measured();
    if (first.is_object()) return object();
    if (std::all_of(xs.begin(), xs.end(), [&](const json* x) { return *x == first; })) return first;
    if (!first.is_array() || first.empty() || !first[0].is_object()) return std::nullopt;
    json a = json::array();
    for (std::size_t k = 0; k < first.size(); ++k) {
      std::vector<const json*> sub;
      for (const json* x : xs) {
        if (!x->is_array() || x->size() != first.size()) return std::nullopt;
        sub.push_back(&(*x)[k]);
      }
      std::optional<json> v = with(sub, rebin).any();
      if (!v) return std::nullopt;
      a.push_back(std::move(*v));
    }
    return a;
  }
};

}  // namespace

std::string element_symbol(int z) {
  if (z >= 0 && z < static_cast<int>(std::size(ELEMENTS))) return std::string(ELEMENTS[z]);
  std::string symbol = "Z";
  symbol += std::to_string(z);
  return symbol;
}

std::string nuclide_name(int z, int a) {
  std::string name = element_symbol(z);
  name += '-';
  name += std::to_string(a);
  return name;
}

int element_number(std::string_view symbol) {
  for (std::size_t z = 1; z < std::size(ELEMENTS); ++z)
    if (ELEMENTS[z] == symbol) return static_cast<int>(z);
  return -1;
}

nlohmann::json mixture_object(const Mixture& m) {
  auto list = [](const std::vector<MixtureIsotope>& v) {
    json a = json::array();
    for (const MixtureIsotope& i : v)
      a.push_back(
          {{"name", nuclide_name(i.Z, i.A)}, {"Z", i.Z}, {"A", i.A}, {"fraction", i.fraction}});
    return a;
  };
  json o;
  o["name"] = m.name;
  o["natural"] = m.natural;
  o["isotopes"] = list(m.isotopes);
  o["dropped"] = list(m.dropped);
  o["dropped_fraction"] = m.dropped_fraction;
  if (m.abundances)
    o["abundances"] =
        "IUPAC CIAAW representative isotopic compositions (Meija et al., Pure Appl. Chem. 88 "
        "(2016) 293)";
  return o;
}

nlohmann::json combine_tasks(std::span<const nlohmann::json> tasks,
                             std::span<const double> weights) {
  std::vector<const json*> xs;
  for (const json& t : tasks) xs.push_back(&t);
  return Combiner{xs, weights}.object();
}

}  // namespace velmo
