// Parsing, checking and C++ generation of the static tables of data/.  Used by the build-time
// generator (tablegen.cpp) and by its tests; every fault of a table is a TableError naming the
// file and line, so that a table that does not parse breaks the build.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::tablegen {

class TableError : public std::runtime_error {
 public:
  TableError(const std::string& file, int line, const std::string& what)
      : std::runtime_error(file + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + what) {
  }
};

// ---------------------------------------------------------------------------------------------
// Common reading helpers.

inline std::vector<std::string_view> split_blanks(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

inline bool parse_int(std::string_view t, int& v) {
  const char* b = t.data();
  if (!t.empty() && t[0] == '+') ++b;
  auto r = std::from_chars(b, t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// A finite decimal number (no hexadecimal, infinity or NaN), in float or double precision.
template <class Real>
bool parse_real(std::string_view t, Real& v) {
  if (t.empty() || t.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return false;
  const char* b = t.data();
  if (t[0] == '+') ++b;
  auto r = std::from_chars(b, t.data() + t.size(), v, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

// A C++ float literal that reads back as exactly v.
inline std::string float_literal(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

// Lines of a table with their 1-based numbers; comment lines (#) and blank lines are given to
// `comment` and left out.
struct Line {
  int number;
  std::string text;
};
template <class OnComment>
std::vector<Line> data_lines(std::istream& in, OnComment comment) {
  std::vector<Line> out;
  std::string s;
  int n = 0;
  while (std::getline(in, s)) {
    ++n;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (!s.empty() && s[0] == '#') {
      comment(n, s);
      continue;
    }
    if (split_blanks(s).empty()) continue;
    out.push_back({n, s});
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The experimental mass table: "# count N", then rows "key Z A excess" with key = 999 Z + A; three
// leading pion rows with keys -999, 0 and 999, then nuclides with Z = 0..99 in ascending key order.

struct MassRow {
  int key, Z, A;
  float excess;
};

// First entry (1-based) of the lookup of element Z: the estimate of about 20 entries per element.
inline int mass_lookup_start(int Z) { return std::max(1, 200 * (Z / 10) - 400); }

inline std::vector<MassRow> parse_mass_table(std::istream& in, const std::string& file) {
  int count = -1, count_line = 0;
  auto comment = [&](int n, const std::string& s) {
    auto t = split_blanks(std::string_view(s).substr(1));
    if (t.empty() || t[0] != "count") return;
    if (count >= 0) throw TableError(file, n, "a second '# count' line");
    if (t.size() != 2 || !parse_int(t[1], count) || count < 0)
      throw TableError(file, n, "'# count' must be followed by one non-negative integer");
    count_line = n;
  };
  const std::vector<Line> lines = data_lines(in, comment);

  std::vector<MassRow> rows;
  constexpr int pion_keys[3] = {-999, 0, 999};
  for (const Line& l : lines) {
    auto t = split_blanks(l.text);
    MassRow r{};
    if (t.size() != 4 || !parse_int(t[0], r.key) || !parse_int(t[1], r.Z) ||
        !parse_int(t[2], r.A) || !parse_real(t[3], r.excess))
      throw TableError(file, l.number,
                       "a row must hold four values: key, Z, A (integers) and the mass excess");
    if (r.key != 999 * r.Z + r.A)
      throw TableError(file, l.number, "key " + std::string(t[0]) + " is not 999 Z + A");
    const std::size_t i = rows.size();
    if (i < 3) {
      if (r.key != pion_keys[i])
        throw TableError(file, l.number,
                         "the three leading rows must be the pions, keys -999, 0, 999");
    } else {
      if (r.Z < 0 || r.Z > 99 || r.A < 1 || r.A < r.Z)
        throw TableError(file, l.number, "not a nuclide with Z = 0..99 and A >= max(1, Z)");
      if (i > 3 && r.key <= rows.back().key)
        throw TableError(file, l.number, "keys must ascend (key " + std::string(t[0]) + ")");
      const int index = static_cast<int>(i) + 1;
      if (mass_lookup_start(r.Z) > index)
        throw TableError(file, l.number,
                         "the lookup for Z = " + std::to_string(r.Z) + " starts at entry " +
                             std::to_string(mass_lookup_start(r.Z)) + ", after this entry " +
                             std::to_string(index));
    }
    rows.push_back(r);
  }
  if (count < 0) throw TableError(file, 0, "no '# count N' line");
  if (static_cast<int>(rows.size()) != count)
    throw TableError(file, count_line,
                     "'# count " + std::to_string(count) + "' but the table has " +
                         std::to_string(rows.size()) + " rows");
  if (rows.size() < 4) throw TableError(file, 0, "no nuclide rows");
  return rows;
}

inline std::string emit_mass_table(const std::vector<MassRow>& rows, const std::string& source) {
  std::ostringstream o;
  o << "// Generated at build time from " << source << " by velmo_tablegen; do not edit.\n"
    << "#include \"nucdata/mass_table.hpp\"\n\nnamespace velmo {\nnamespace {\n"
    << "constexpr int MTKEY_DATA[" << rows.size() << "] = {";
  for (std::size_t i = 0; i < rows.size(); ++i)
    o << (i % 10 ? " " : "\n    ") << rows[i].key << ",";
  o << "};\nconstexpr float MTEXC_DATA[" << rows.size() << "] = {";
  for (std::size_t i = 0; i < rows.size(); ++i)
    o << (i % 6 ? " " : "\n    ") << float_literal(rows[i].excess) << ",";
  o << "};\n}  // namespace\n\n"
    << "const MassTable& experimental_mass_table() {\n"
    << "  static const MassTable table{MTKEY_DATA, MTEXC_DATA};\n  return table;\n}\n\n"
    << "}  // namespace velmo\n";
  return o.str();
}

// ---------------------------------------------------------------------------------------------
// The nonelastic cross-section table: a line "neutron", 46 rows, a line "proton", 46 rows; each
// row the energy (MeV) and the cross-sections (mb) of the 12 targets.

inline constexpr int BARASH_NE = 46, BARASH_NT = 12;
inline constexpr float BARASH_ENERGIES[BARASH_NE] = {
    14,  15,  16,  17,  18,  19,  20,  22,   25,   27,   30,   33,   35,   37,   40,  45,
    50,  55,  60,  65,  70,  80,  90,  100,  120,  140,  150,  160,  180,  200,  250, 300,
    350, 400, 500, 600, 700, 800, 900, 1000, 1500, 2000, 3000, 5000, 7000, 10000};

struct BarashTable {
  // [block 0 neutron, 1 proton][energy][target]
  std::array<std::array<std::array<float, BARASH_NT>, BARASH_NE>, 2> sigma{};
};

inline BarashTable parse_barash_table(std::istream& in, const std::string& file) {
  const std::vector<Line> lines = data_lines(in, [](int, const std::string&) {});
  BarashTable tab;
  constexpr const char* names[2] = {"neutron", "proton"};
  std::size_t li = 0;
  int last_line = 0;
  for (int b = 0; b < 2; ++b) {
    if (li >= lines.size() ||
        split_blanks(lines[li].text) != std::vector<std::string_view>{names[b]})
      throw TableError(file, li < lines.size() ? lines[li].number : 0,
                       std::string("expected the line '") + names[b] + "' starting its block");
    ++li;
    for (int i = 0; i < BARASH_NE; ++i, ++li) {
      if (li >= lines.size() || split_blanks(lines[li].text).size() == 1)
        throw TableError(file, li < lines.size() ? lines[li].number : last_line,
                         std::string("the ") + names[b] + " block has " + std::to_string(i) +
                             " rows, not " + std::to_string(BARASH_NE));
      const Line& l = lines[li];
      last_line = l.number;
      auto t = split_blanks(l.text);
      if (t.size() != 1 + BARASH_NT)
        throw TableError(file, l.number,
                         "a row must hold the energy and 12 cross-sections, found " +
                             std::to_string(t.size()) + " values");
      float e = 0;
      if (!parse_real(t[0], e) || e != BARASH_ENERGIES[i])
        throw TableError(file, l.number,
                         "energy " + std::string(t[0]) + " where the grid has " +
                             float_literal(BARASH_ENERGIES[i]));
      for (int k = 0; k < BARASH_NT; ++k) {
        float s = 0;
        if (!parse_real(t[1 + k], s) || !(s > 0))
          throw TableError(file, l.number,
                           "cross-section " + std::string(t[1 + k]) + " is not a positive number");
        tab.sigma[b][i][k] = s;
      }
    }
  }
  if (li != lines.size()) throw TableError(file, lines[li].number, "text after the proton block");
  for (int i = 0; i < BARASH_NE; ++i)
    if (BARASH_ENERGIES[i] >= 1000 && tab.sigma[0][i] != tab.sigma[1][i])
      throw TableError(file, 0,
                       "neutron and proton rows differ at " + float_literal(BARASH_ENERGIES[i]) +
                           " MeV; from 1000 MeV on they are one table");
  return tab;
}

inline std::string emit_barash_table(const BarashTable& tab, const std::string& source) {
  std::ostringstream o;
  o << "// Generated at build time from " << source << " by velmo_tablegen; do not edit.\n"
    << "#include \"nucdata/barash_table.hpp\"\n\nnamespace velmo {\n\n"
    << "const Table1<float, 1, NEBAR> EBAR = {{{";
  for (int i = 0; i < BARASH_NE; ++i)
    o << (i % 10 ? " " : "\n    ") << float_literal(BARASH_ENERGIES[i]) << ",";
  o << "}}};\n";
  constexpr const char* names[2] = {"SBARN", "SBARP"};
  for (int b = 0; b < 2; ++b) {
    // Storage order of Table2: the energy index varies fastest.
    o << "\nconst Table2<float, 1, NEBAR, 1, NABAR> " << names[b] << " = {{{";
    for (int k = 0; k < BARASH_NT; ++k) {
      o << "\n    // target " << k + 1;
      for (int i = 0; i < BARASH_NE; ++i)
        o << (i % 8 ? " " : "\n    ") << float_literal(tab.sigma[b][i][k]) << ",";
    }
    o << "}}};\n";
  }
  o << "\n}  // namespace velmo\n";
  return o.str();
}

// A C++ double literal, the shortest that reads back as exactly v.
inline std::string double_literal(double v) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// ---------------------------------------------------------------------------------------------
// The natural isotopic compositions: rows "Z A per-cent", by Z and then A.  Each per cent is
// rounded at its last written digit, so the per cents of an element must sum to 100 within the
// sum of half a unit of the last digit of each (the table's own rounding, and no more).

struct AbundanceRow {
  int Z, A;
  double percent;
};

// Half a unit of the last digit of a decimal number as written ("5.845": 0.0005, "100": 0.5).
inline double half_last_digit(std::string_view t) {
  const std::size_t e = t.find_first_of("eE");
  int exponent = 0;
  if (e != std::string_view::npos) {
    parse_int(t.substr(e + 1), exponent);
    t = t.substr(0, e);
  }
  const std::size_t dot = t.find('.');
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(t.size() - dot - 1);
  return 0.5 * std::pow(10.0, exponent - decimals);
}

inline std::vector<AbundanceRow> parse_abundance_table(std::istream& in, const std::string& file) {
  const std::vector<Line> lines = data_lines(in, [](int, const std::string&) {});
  std::vector<AbundanceRow> rows;
  double sum = 0.0, rounding = 0.0;
  int first_line = 0;
  auto close_element = [&](int line) {
    if (rows.empty()) return;
    // A relative allowance of 1e-12 for the binary sum of decimal fractions.
    if (std::abs(sum - 100.0) > rounding + 1e-12 * 100.0) {
      char b[96];
      std::snprintf(b, sizeof b, "the per cents of Z = %d sum to %.9g, not 100 within %.3g",
                    rows.back().Z, sum, rounding);
      throw TableError(file, line, std::string(b) + " (the rounding of its last digits)");
    }
  };
  for (const Line& l : lines) {
    auto t = split_blanks(l.text);
    AbundanceRow r{};
    if (t.size() != 3 || !parse_int(t[0], r.Z) || !parse_int(t[1], r.A) ||
        !parse_real(t[2], r.percent))
      throw TableError(file, l.number,
                       "a row must hold three values: Z, A (integers) and the atom per cent");
    if (r.Z < 1 || r.Z > 118 || r.A < r.Z)
      throw TableError(file, l.number, "not a nuclide with Z = 1..118 and A >= Z");
    if (!(r.percent > 0.0 && r.percent <= 100.0))
      throw TableError(file, l.number,
                       "per cent " + std::string(t[2]) + " lies outside 0 < per cent <= 100");
    if (!rows.empty()) {
      const AbundanceRow& p = rows.back();
      if (r.Z < p.Z || (r.Z == p.Z && r.A <= p.A))
        throw TableError(file, l.number, "rows must ascend by Z and then by A");
    }
    if (rows.empty() || r.Z != rows.back().Z) {
      close_element(first_line);
      sum = rounding = 0.0;
      first_line = l.number;
    }
    sum += r.percent;
    rounding += half_last_digit(t[2]);
    rows.push_back(r);
  }
  close_element(first_line);
  if (rows.empty()) throw TableError(file, 0, "no rows");
  return rows;
}

// The source of a table of structs read through a span: `row` writes the initialiser of a row.
template <class Rows, class WriteRow>
std::string emit_span_table(const Rows& rows, const std::string& source, const char* header,
                            const char* type, const char* function, std::size_t per_line,
                            WriteRow row) {
  std::ostringstream o;
  o << "// Generated at build time from " << source << " by velmo_tablegen; do not edit.\n"
    << "#include \"" << header << "\"\n\nnamespace velmo {\nnamespace {\n"
    << "constexpr " << type << " TABLE[" << rows.size() << "] = {";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    o << (i % per_line ? " " : "\n    ");
    row(o, rows[i]);
  }
  o << "\n};\n}  // namespace\n\n"
    << "std::span<const " << type << "> " << function << "() { return TABLE; }\n\n"
    << "}  // namespace velmo\n";
  return o.str();
}

inline std::string emit_abundance_table(const std::vector<AbundanceRow>& rows,
                                        const std::string& source) {
  return emit_span_table(rows, source, "app/abundances.hpp", "NaturalIsotope", "natural_isotopes",
                         4, [](std::ostream& o, const AbundanceRow& r) {
                           o << "{" << r.Z << ", " << r.A << ", " << double_literal(r.percent)
                             << "},";
                         });
}

// ---------------------------------------------------------------------------------------------
// The fragments of the Fermi break-up: rows "Z A E 2J" (excitation energy in MeV, twice the
// spin), by A, then Z, then E, with A from 1 to FRAGMENT_MAX_A; each nuclide's first row is its
// ground state (E = 0); 2J is even for an even A and odd for an odd one.

inline constexpr int FRAGMENT_MAX_A = 16;

struct FragmentRow {
  int Z, A;
  double energy;
  int two_j;
};

inline std::vector<FragmentRow> parse_fragment_table(std::istream& in, const std::string& file) {
  const std::vector<Line> lines = data_lines(in, [](int, const std::string&) {});
  std::vector<FragmentRow> rows;
  for (const Line& l : lines) {
    auto t = split_blanks(l.text);
    FragmentRow r{};
    if (t.size() != 4 || !parse_int(t[0], r.Z) || !parse_int(t[1], r.A) ||
        !parse_real(t[2], r.energy) || !parse_int(t[3], r.two_j))
      throw TableError(
          file, l.number,
          "a row must hold Z, A (integers), the excitation energy and 2J (an integer)");
    if (r.A < 1 || r.A > FRAGMENT_MAX_A || r.Z < 0 || r.Z > r.A)
      throw TableError(file, l.number,
                       "not a nuclide with A = 1.." + std::to_string(FRAGMENT_MAX_A) +
                           " and Z = 0..A");
    if (r.two_j < 0 || r.two_j % 2 != r.A % 2)
      throw TableError(file, l.number,
                       "2J = " + std::string(t[3]) + " is no spin of a nucleus of A = " +
                           std::to_string(r.A) + " (2J even for an even A, odd for an odd one)");
    const bool same = !rows.empty() && rows.back().A == r.A && rows.back().Z == r.Z;
    if (!same && r.energy != 0.0)
      throw TableError(file, l.number,
                       "the first row of a nuclide must be its ground state (E = 0)");
    if (!rows.empty()) {
      const FragmentRow& p = rows.back();
      if (r.A < p.A || (r.A == p.A && r.Z < p.Z) || (same && r.energy <= p.energy))
        throw TableError(file, l.number, "rows must ascend by A, then Z, then energy");
    }
    rows.push_back(r);
  }
  if (rows.empty()) throw TableError(file, 0, "no rows");
  return rows;
}

inline std::string emit_fragment_table(const std::vector<FragmentRow>& rows,
                                       const std::string& source) {
  return emit_span_table(rows, source, "evap/fermi_breakup.hpp", "FragmentState", "fragment_states",
                         4, [](std::ostream& o, const FragmentRow& r) {
                           o << "{" << r.Z << ", " << r.A << ", " << double_literal(r.energy)
                             << ", " << r.two_j << "},";
                         });
}

}  // namespace velmo::tablegen
