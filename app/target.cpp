#include "app/target.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/abundances.hpp"
#include "nucdata/mass_table.hpp"

namespace velmo {

namespace {

// Pieces of text joined into one string (written out, since g++ 12 warns wrongly of overlapping
// copies in a string literal added to a std::string).
template <class... T>
std::string cat(const T&... parts) {
  std::string s;
  (s += ... += parts);
  return s;
}

// How close to 1 the fractions of a mixture must sum (they are renormalised to 1).
constexpr double SUM_TOLERANCE = 0.01;

std::string percent(double fraction) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4g %%", 100.0 * fraction);
  return b;
}

// "Fe" of "Fe-56" or "Fe-nat": the element's charge number, or -1.
int element_of(std::string_view symbol) { return element_number(symbol); }

// One isotope "Fe-56"; false when the text is not one.
bool read_isotope(std::string_view text, MixtureIsotope& iso, std::string& why) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    why = cat("\"", text, "\" is not an isotope: write its element and mass number, \"Fe-56\"");
    return false;
  }
  const std::string_view symbol = text.substr(0, dash), mass = text.substr(dash + 1);
  iso.Z = element_of(symbol);
  if (iso.Z < 0) {
    why = cat("\"", symbol, "\" is not an element symbol (\"Fe\", \"Pb\", ...)");
    return false;
  }
  const auto [end, ec] = std::from_chars(mass.data(), mass.data() + mass.size(), iso.A);
  if (ec != std::errc() || end != mass.data() + mass.size() || mass.empty() || iso.A < iso.Z ||
      iso.A < 1) {
    why = cat("\"", mass, "\" is not a mass number of ", symbol);
    return false;
  }
  if (find_nuclide(experimental_mass_table(), iso.Z, iso.A) == 0) {
    why = cat(nuclide_name(iso.Z, iso.A), " is not in the mass table (AME2020, measured masses)");
    return false;
  }
  return true;
}

bool read_fraction(std::string_view text, double& f, std::string& why) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    why = cat("\"", text, "\" is not a fraction (a number such as 0.0585)");
    return false;
  }
  if (!(f > 0.0 && f <= 1.0)) {
    why = cat("the fraction ", text, " lies outside 0 < fraction <= 1");
    return false;
  }
  return true;
}

// One entry of the list: an isotope or a natural element, with its fraction of the target.
struct Part {
  std::string name;  // "Fe-56", "Fe-nat"
  int Z = 0;
  int A = 0;  // 0 for a natural element
  double fraction = 1.0;
};

// "Fe-nat": the element; false when the symbol is not one or the element has no composition.
bool read_element(std::string_view text, Part& part, std::string& why) {
  const std::string_view symbol = text.substr(0, text.size() - 4);
  part.Z = element_of(symbol);
  if (part.Z < 0) {
    why = cat("\"", symbol, "\" is not an element symbol (\"Fe\", \"Pb\", ...)");
    return false;
  }
  if (natural_isotopes(part.Z).empty()) {
    why = cat(element_symbol(part.Z),
              " has no natural isotopic composition in velmo's table (H to Bi, without Tc and Pm)");
    return false;
  }
  return true;
}

// The isotopes of the parts, the parts' fractions summing to 1: a natural element's isotopes share
// its fraction by abundance; those below the threshold in the element are left out (with their
// share of the target) and the others of the element take its fraction.
bool expand(const std::vector<Part>& parts, Mixture& m, std::string& why) {
  struct Seen {
    int Z, A;
    const Part* from;
  };
  std::vector<Seen> seen;
  auto first_time = [&](int Z, int A, const Part& part) {
    for (const Seen& s : seen)
      if (s.Z == Z && s.A == A) {
        why = s.from->name == part.name ? cat(part.name, " is given twice")
                                        : cat(nuclide_name(Z, A), " is given twice (", s.from->name,
                                              " and ", part.name, ")");
        return false;
      }
    seen.push_back({Z, A, &part});
    return true;
  };
  for (const Part& part : parts) {
    if (part.A != 0) {
      if (!first_time(part.Z, part.A, part)) return false;
      m.isotopes.push_back({part.Z, part.A, part.fraction});
      continue;
    }
    const std::size_t first = m.isotopes.size();
    double kept = 0.0;
    for (const NaturalIsotope& r : natural_isotopes(part.Z)) {
      if (!first_time(r.Z, r.A, part)) return false;
      const MixtureIsotope iso{r.Z, r.A, part.fraction * r.percent / 100.0};
      if (r.percent / 100.0 < NATURAL_THRESHOLD) {
        m.dropped.push_back(iso);
        m.dropped_fraction += iso.fraction;
      } else {
        m.isotopes.push_back(iso);
        kept += iso.fraction;
      }
    }
    for (std::size_t i = first; i < m.isotopes.size(); ++i)
      m.isotopes[i].fraction = m.isotopes[i].fraction / kept * part.fraction;
  }
  return true;
}

}  // namespace

std::string target_forms() {
  return cat(
      "a natural element \"Fe-nat\" (H to Bi), an isotope \"Fe-56\", or natural elements and "
      "isotopes with their atom fractions \"Fe-nat:0.7,Cr-nat:0.2,Ni-58:0.1\" (each above 0, "
      "summing to 1 within ",
      std::to_string(SUM_TOLERANCE).substr(0, 4), ")");
}

std::optional<Mixture> parse_target(std::string_view text, std::string& why) {
  auto refuse = [&](const std::string& what) -> std::optional<Mixture> {
    why = cat("--target ", text, ": ", what, "; give ", target_forms());
    return std::nullopt;
  };
  std::string reason;
  std::vector<Part> parts;
  double sum = 0.0;
  const bool single = text.find_first_of(":,") == std::string_view::npos;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    const std::size_t colon = item.find(':');
    if (!single && colon == std::string_view::npos)
      return refuse(cat("\"", item, "\" has no fraction (\"Fe-56:0.9415\")"));
    Part part;
    part.name = std::string(item.substr(0, colon));
    if (part.name.ends_with("-nat")) {
      if (!read_element(part.name, part, reason)) return refuse(reason);
    } else {
      MixtureIsotope iso;
      if (!read_isotope(part.name, iso, reason)) return refuse(reason);
      part.Z = iso.Z;
      part.A = iso.A;
    }
    if (!single && !read_fraction(item.substr(colon + 1), part.fraction, reason))
      return refuse(reason);
    parts.push_back(part);
    sum += part.fraction;
    start = end + 1;
  }
  if (std::abs(sum - 1.0) > SUM_TOLERANCE) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", sum);
    return refuse(std::string("the fractions sum to ") + b);
  }
  Mixture m;
  m.name = std::string(text);
  m.parts = static_cast<int>(parts.size());
  m.natural = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.A == 0; });
  m.abundances = std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.A == 0; });
  for (Part& part : parts) part.fraction /= sum;
  if (!expand(parts, m, reason)) return refuse(reason);
  return m;
}

std::string mixture_account(const Mixture& m) {
  std::string s = cat(" TARGET ", m.name, ":");
  for (const MixtureIsotope& i : m.isotopes)
    s += cat(" ", nuclide_name(i.Z, i.A), " ", percent(i.fraction));
  if (!m.dropped.empty()) {
    s += m.parts > 1 ? cat("\n LEFT OUT (below ", percent(NATURAL_THRESHOLD),
                           " of their element each, ", percent(m.dropped_fraction),
                           " of the target together; the others of each element take its "
                           "fraction):")
                     : cat("\n LEFT OUT (below ", percent(NATURAL_THRESHOLD), " each, ",
                           percent(m.dropped_fraction), " together; the others renormalised):");
    for (const MixtureIsotope& i : m.dropped)
      s += cat(" ", nuclide_name(i.Z, i.A), " ", percent(i.fraction));
  }
  return s;
}

}  // namespace velmo
