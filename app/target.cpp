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

std::optional<Mixture> natural(std::string_view text, int Z, std::string& why) {
  const auto rows = natural_isotopes(Z);
  if (rows.empty()) {
    why = cat(element_symbol(Z),
              " has no natural isotopic composition in velmo's table (H to Bi, without Tc and Pm)");
    return std::nullopt;
  }
  Mixture m;
  m.name = std::string(text);
  m.natural = true;
  double kept = 0.0;
  for (const NaturalIsotope& r : rows) {
    const MixtureIsotope iso{r.Z, r.A, r.percent / 100.0};
    if (iso.fraction < NATURAL_THRESHOLD) {
      m.dropped.push_back(iso);
      m.dropped_fraction += iso.fraction;
    } else {
      m.isotopes.push_back(iso);
      kept += iso.fraction;
    }
  }
  for (MixtureIsotope& iso : m.isotopes) iso.fraction /= kept;
  return m;
}

}  // namespace

std::string target_forms() {
  return cat(
      "a natural element \"Fe-nat\" (H to Bi), an isotope \"Fe-56\", or isotopes with their "
      "fractions \"Fe-54:0.0585,Fe-56:0.9415\" (each above 0, summing to 1 within ",
      std::to_string(SUM_TOLERANCE).substr(0, 4), ")");
}

std::optional<Mixture> parse_target(std::string_view text, std::string& why) {
  auto refuse = [&](const std::string& what) -> std::optional<Mixture> {
    why = cat("--target ", text, ": ", what, "; give ", target_forms());
    return std::nullopt;
  };
  std::string reason;
  if (text.ends_with("-nat")) {
    const int Z = element_of(text.substr(0, text.size() - 4));
    if (Z < 0)
      return refuse(cat("\"", text.substr(0, text.size() - 4),
                        "\" is not an element symbol (\"Fe\", \"Pb\", ...)"));
    std::optional<Mixture> m = natural(text, Z, reason);
    if (!m) return refuse(reason);
    return m;
  }
  Mixture m;
  m.name = std::string(text);
  double sum = 0.0;
  const bool single = text.find_first_of(":,") == std::string_view::npos;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    const std::size_t colon = item.find(':');
    MixtureIsotope iso;
    if (!single && colon == std::string_view::npos)
      return refuse(cat("\"", item, "\" has no fraction (\"Fe-56:0.9415\")"));
    if (!read_isotope(item.substr(0, colon), iso, reason)) return refuse(reason);
    iso.fraction = 1.0;
    if (!single && !read_fraction(item.substr(colon + 1), iso.fraction, reason))
      return refuse(reason);
    for (const MixtureIsotope& o : m.isotopes)
      if (o.Z == iso.Z && o.A == iso.A)
        return refuse(cat(nuclide_name(iso.Z, iso.A), " is given twice"));
    m.isotopes.push_back(iso);
    sum += iso.fraction;
    start = end + 1;
  }
  if (std::abs(sum - 1.0) > SUM_TOLERANCE) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", sum);
    return refuse(std::string("the fractions sum to ") + b);
  }
  for (MixtureIsotope& iso : m.isotopes) iso.fraction /= sum;
  return m;
}

std::string mixture_account(const Mixture& m) {
  std::string s = cat(" TARGET ", m.name, ":");
  for (const MixtureIsotope& i : m.isotopes)
    s += cat(" ", nuclide_name(i.Z, i.A), " ", percent(i.fraction));
  if (!m.dropped.empty()) {
    s += cat("\n LEFT OUT (below ", percent(NATURAL_THRESHOLD), " each, ",
             percent(m.dropped_fraction), " together; the others renormalised):");
    for (const MixtureIsotope& i : m.dropped)
      s += cat(" ", nuclide_name(i.Z, i.A), " ", percent(i.fraction));
  }
  return s;
}

}  // namespace velmo
