#include "results/results_json.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "base/version.hpp"
#include "results/mixture.hpp"
#include "results/particle_tables.hpp"
#include "results/report.hpp"
#include "results/tally_statistics.hpp"

namespace velmo {

using nlohmann::json;

struct ResultsDocument::Doc {
  json head;                       // every key but the tasks
  std::vector<std::string> tasks;  // each task's text as it stands in the document
  std::uint64_t file_bytes = 0;    // size of the file as last written
  std::uint64_t lacking = 0;       // text of the tasks added since
  // A target of several isotopes: its description, the isotopes' tasks of the deck task under
  // way, and the combination of each finished deck task.
  std::optional<Mixture> mixture;
  std::vector<json> pending;
  std::vector<std::string> combined;
};

namespace {

using Grad = std::array<double, SC_COUNT>;

constexpr std::string_view NORMALISATIONS[] = {"barashenkov", "geometry", "optical", "chatterjee"};
constexpr std::string_view PROJECTILES[] = {"neutron", "proton", "alpha"};

std::string normalisation_key(int k) {
  return k >= 1 && k <= 4 ? std::string(NORMALISATIONS[k - 1]) : std::string("none");
}

// A whole number given as a real (a charge or mass number of the deck).
int whole(float x) { return static_cast<int>(std::lround(x)); }

// A single-precision number times 10^shift as the shortest decimal that gives the number back:
// 3.1 rather than 3.0999999046325684, and a value in barn as millibarn (shift 3) without new
// digits.  Not finite: null.
json decimal(float x, int shift = 0) {
  if (!std::isfinite(x)) return nullptr;
  char text[48];
  const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr;
  std::string digits(text, end);
  const std::size_t e = digits.find('e');
  const int exponent = std::stoi(digits.substr(e + 1)) + shift;
  digits.resize(e + 1);
  digits += std::to_string(exponent);
  return std::strtod(digits.c_str(), nullptr);
}

// An uncertainty (double precision) to single precision, null when it cannot be estimated.
json uncertainty(double sigma) {
  return std::isfinite(sigma) ? decimal(static_cast<float>(sigma)) : json(nullptr);
}

// A value with its standard deviation (null when it cannot be estimated).
json measured(json value, double sigma) {
  json j;
  j["value"] = std::move(value);
  j["sigma"] = uncertainty(sigma);
  return j;
}

// A value formed from the task's scalars with gradient g, given in `unit` times the unit of g:
// its standard deviation, the fewest batches that added to a scalar it is made of ("hits"), and,
// when no event reached it (sigma null), the value that one count would give ("one_event"), a
// scale for its upper bound.  Values that no event tallies (g = 0) carry sigma 0 and neither key.
json tallied(const TallyStatistics& st, json value, const Grad& g, double unit) {
  json j = measured(std::move(value), unit * st.scalar_sigma(g));
  std::int64_t hits = -1, hit = -1;  // the fewest hits of the scalars that enter; of those hit
  double one = 0.0;
  for (int k = 0; k < SC_COUNT; ++k) {
    const double gk = g[static_cast<std::size_t>(k)];
    if (gk == 0.0) continue;
    const std::int64_t h = st.scalar_hits(k);
    hits = hits < 0 ? h : std::min(hits, h);
    if (h > 0) hit = hit < 0 ? h : std::min(hit, h);
    if (h == 0) one = std::max(one, unit * std::abs(gk));
  }
  // A sum of terms that events reached through some of them (the cluster term of the tritons
  // beside tritons never counted): its hits are those of the terms reached.
  if (hits == 0 && hit > 0 && !j["sigma"].is_null()) hits = hit;
  if (hits >= 0) j["hits"] = hits;
  if (j["sigma"].is_null() && one > 0.0) j["one_event"] = uncertainty(one);
  return j;
}

// A single-precision value of the tables; shift 3 gives a value in barn as millibarn.
json tallied(const TallyStatistics& st, float value, const Grad& g, int shift = 0) {
  return tallied(st, decimal(value, shift), g, std::pow(10.0, shift));
}

// A value read from bin j of the task's tallies, f times the bin's count (p as bin_sigma's).
json binned(const TallyStatistics& st, json value, int j, double f, int p) {
  json o = measured(std::move(value), f * st.bin_sigma(j, p));
  o["hits"] = st.bin_hits(j);
  if (o["sigma"].is_null()) o["one_event"] = uncertainty(f);
  return o;
}

// Binned values of a task, as the tables print them: each bin's count times a factor.
struct Normalised {
  const TallyStatistics& st;
  int p;  // 0: the normalisation is fixed; -1: it is proportional to 1/S

  // The value of bin j with the factor f, computed in single precision as the tables are.
  json series(std::span<const int> bins, std::span<const float> factors,
              std::span<const float> values) const {
    json v = json::array(), s = json::array(), one = json::array();
    std::vector<std::int64_t> hits;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      v.push_back(decimal(values[i]));
      s.push_back(uncertainty(static_cast<double>(factors[i]) * st.bin_sigma(bins[i], p)));
      hits.push_back(st.bin_hits(bins[i]));
      one.push_back(decimal(factors[i]));
    }
    json j;
    j["value"] = v;
    j["sigma"] = s;
    j["hits"] = hits;
    j["one_event"] = one;
    return j;
  }
};

// Numbers of single precision as decimals.
json decimals(std::span<const float> v) {
  json a = json::array();
  for (float x : v) a.push_back(decimal(x));
  return a;
}

float as_float(double x) { return static_cast<float>(x); }

// Task totals in single precision, as SUMMARY sums them.
struct Totals {
  float S, D;
  std::array<float, SC_COUNT> x;
};

Totals totals(const TallyStatistics& st) {
  Totals t{};
  for (int k = 0; k < SC_COUNT; ++k)
    t.x[static_cast<std::size_t>(k)] = as_float(st.final_scalar(k));
  t.S = t.x[SC_S];
  t.D = t.x[SC_D];
  return t;
}

float ratio(float a, float b) { return b > 0.0f ? a / b : 0.0f; }

// The gradient of the ratio (sum of num scalars with signs) / S.
Grad ratio_gradient(const TallyStatistics& st, std::initializer_list<std::pair<int, double>> num) {
  Grad g{};
  const double S = st.final_scalar(SC_S);
  if (S <= 0.0) return g;
  double x = 0.0;
  for (auto [k, sign] : num) {
    g[static_cast<std::size_t>(k)] += sign / S;
    x += sign * st.final_scalar(k);
  }
  g[SC_S] -= x / (S * S);
  return g;
}

Grad scaled(Grad g, double c) {
  for (double& v : g) v *= c;
  return g;
}

// A moment as ISO 8601 in UTC, to the second: 2024-05-01T12:34:56Z.
std::string utc_iso8601(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The length of the UTF-8 sequence that starts at s[i], or 0 when the bytes there are not one
// (a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF, or a
// sequence cut short).
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

// Text of the deck under `key`: valid UTF-8 as it is.  Other bytes are shown as U+FFFD in it, and
// every byte of the text is also given under key_bytes_hex (two lower-case hex digits a byte).
void put_text(json& o, const std::string& key, std::string_view bytes) {
  std::string shown;
  bool valid = true;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence(bytes, i);
    if (n == 0) {
      valid = false;
      shown += "\xEF\xBF\xBD";
      ++i;
    } else {
      shown.append(bytes.substr(i, n));
      i += n;
    }
  }
  o[key] = shown;
  if (valid) return;
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (unsigned char c : bytes) {
    hex += DIGITS[c >> 4];
    hex += DIGITS[c & 15];
  }
  o[key + "_bytes_hex"] = hex;
}

json ending_object(const RunEnding& e) {
  static constexpr std::string_view STATUS[] = {"running", "complete", "stopped", "interrupted",
                                                "failed"};
  json o;
  o["status"] = STATUS[static_cast<std::size_t>(e.status)];
  if (e.status != RunEnding::Status::Running) o["exit_status"] = e.exit_status;
  if (!e.message.empty()) put_text(o, "message", e.message);  // it may quote the deck
  if (!e.signal.empty()) o["signal"] = e.signal;
  return o;
}

json run_object(std::string_view jobnam, std::string_view deck, const RunDescription& run) {
  json r;
  r["program"] = "velmo";
  r["version"] = program_version();
  r["start_time"] = utc_iso8601(std::chrono::system_clock::now());
  r["ending"] = ending_object(RunEnding{});
  put_text(r, "job_name", jobnam);
  put_text(r, "title", "");
  put_text(r, "deck", deck);
  r["mode"] = run.mode;
  r["seed"] = run.seed;
  r["threads"] = run.threads;
  r["ranks"] = run.ranks;
  r["model"] = run.model.improved ? "improved" : "specified";
  if (run.model.improved) {
    json parts = json::array();
    for (const ModelPartName& part : MODEL_PARTS)
      if (run.model.uses(part.part)) parts.push_back(part.name);
    r["model_components"] = parts;
  }
  r["wall_time_s"] = 0.0;
  return r;
}

// Particle rows: key, its scalars (total, cascade stage) and its production row.  Deuterons,
// tritons and helium-3 leave the cascade only when it forms clusters (the improved model's
// coalescence); otherwise they have no cascade stage.
struct ParticleRow {
  const char* key;
  int total, pre, eq;  // scalar slots: all of the kind, those of the cascade stage, the rest
  int prod_row;
  bool cluster;
};
constexpr ParticleRow PARTICLE_ROWS[] = {
    {"n", SC_NTN, SC_NCN, SC_EQN, PROD_N, false},
    {"p", SC_NTP, SC_NCP, SC_EQP, PROD_P, false},
    {"d", SC_NED, SC_NCD, SC_EQD, PROD_D, true},
    {"t", SC_NET, SC_NCT, SC_EQT, PROD_T, true},
    {"He3", SC_NEH, SC_NCH, SC_EQH, PROD_HE3, true},
    {"alpha", SC_NTA, SC_NCA, SC_EQA, PROD_ALPHA, false},
};

// The gradient of the non-equilibrium cluster cross-section added to column k of the triton
// (row PROD_T) or helium-3 row: CSNON(k) CLD u^(M0 EPSD) with u = (NCN + NCP) / (S AT), where
// CSNON(2) = W S is itself proportional to S.
Grad cluster_gradient(const TaskReport& ctx, const TallyStatistics& st, int row, int k) {
  Grad g{};
  const RunParams& p = ctx.params;
  const double y = st.final_scalar(SC_NCN) + st.final_scalar(SC_NCP), S = st.final_scalar(SC_S);
  if (p.INFDM != 1 || y <= 0.0 || S <= 0.0) return g;
  const double M0 = 0.06;
  const double eps = row == PROD_T ? ctx.nuc.QBON(1, 1, 4) + 0.1 * p.ZT + 0.8
                                   : ctx.nuc.QBON(1, 1, 5) + 0.21 * p.ZT;
  const double n0 = row == PROD_T ? 0.050064 : 0.106281;
  const double u = y / (S * p.AT);
  const double csd = ctx.xs.CSNON(k) * n0 * p.AT / 3.0 * std::pow(u, M0 * eps);
  const double d = csd * M0 * eps;  // d csd / d ln u
  g[SC_NCN] = d / y;
  g[SC_NCP] = d / y;
  g[SC_S] = -d / S + (k == 2 ? csd / S : 0.0);
  return g;
}

Grad plus(Grad a, const Grad& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
  return a;
}

json particles_object(const TaskReport& ctx, const TallyStatistics& st, const Totals& t, float W) {
  const CrossSections& x = ctx.xs;
  json out;
  const bool clusters = ctx.fixed.model.uses(ModelPart::coalescence);
  for (const ParticleRow& r : PARTICLE_ROWS) {
    json o;
    const bool staged = !r.cluster || clusters;
    const float tot = t.x[static_cast<std::size_t>(r.total)];
    const float pre = staged ? t.x[static_cast<std::size_t>(r.pre)] : 0.0f;
    const Grad g_tot = ratio_gradient(st, {{r.total, 1.0}});
    const Grad g_pre = staged ? ratio_gradient(st, {{r.pre, 1.0}}) : Grad{};
    const Grad g_eq = staged ? ratio_gradient(st, {{r.eq, 1.0}}) : g_tot;
    json m;
    m["total"] = tallied(st, ratio(tot, t.S), g_tot);
    m["pre_equilibrium"] = tallied(st, ratio(pre, t.S), g_pre);
    const float eq = staged ? as_float(st.final_scalar(r.eq)) : tot;
    m["equilibrium"] = tallied(st, ratio(eq, t.S), g_eq);
    o["multiplicity"] = m;
    json prod;
    for (int k = 1; k <= 4; ++k) {
      // PROD(row, k) = CSNON(k) m; CSNON(2) = W S itself fluctuates.
      auto production = [&](const Grad& g, float mult) {
        Grad gp = scaled(g, x.CSNON(k));
        if (k == 2) gp[SC_S] += static_cast<double>(mult) * W;
        return gp;
      };
      Grad g = production(g_tot, ratio(tot, t.S));
      if (r.prod_row == PROD_T || r.prod_row == PROD_HE3)
        g = plus(g, cluster_gradient(ctx, st, r.prod_row, k));
      json c;
      c["total"] = tallied(st, x.PROD(r.prod_row, k), g, 3);
      const float mpre = ratio(pre, t.S), meq = ratio(eq, t.S);
      c["pre_equilibrium"] = tallied(st, x.CSNON(k) * mpre, production(g_pre, mpre), 3);
      c["equilibrium"] = tallied(st, x.CSNON(k) * meq, production(g_eq, meq), 3);
      prod[normalisation_key(k)] = c;
    }
    o["production_mb"] = prod;
    out[r.key] = o;
  }
  return out;
}

json spectra_object(const TaskReport& ctx, const TallyStatistics& st, int t, float WS, int p) {
  const EmissionTallies& s = ctx.tally;
  const RunParams& par = ctx.params;
  const TallyLayout& l = st.layout();
  const Normalised norm{st, p};
  const float f = 1000.0f * WS;
  const float degrid = s.EGRID(2);
  json o;
  std::array<float, 21> edges{};
  for (int i = 1; i <= 21; ++i) edges[static_cast<std::size_t>(i - 1)] = s.EGRID(i);
  o["energy_edges_MeV"] = decimals(edges);

  // The 20 bins between the 21 edges: the tables' bins 2..21 (their bin 1 holds E <= 0, which
  // no particle reaches).
  std::array<int, 20> bins{};
  std::array<float, 20> factors{}, values{};
  // value(count) as the tables compute it; factor: the value of one count.
  auto energy_series = [&](auto at, auto value, float factor) {
    for (int i = 2; i <= 21; ++i) {
      const std::size_t u = static_cast<std::size_t>(i - 2);
      bins[u] = at(i);
      values[u] = value(as_float(st.final_bin(bins[u])));
      factors[u] = factor;
    }
    return norm.series(bins, factors, values);
  };
  const auto per_mev = [&](float c) { return c * f / degrid; };
  o["pre_equilibrium_mb_per_MeV"] =
      energy_series([&](int i) { return l.sppre_at(i, t); }, per_mev, f / degrid);
  o["equilibrium_mb_per_MeV"] =
      energy_series([&](int i) { return l.speq_at(i, t); }, per_mev, f / degrid);
  // The total is the sum of the two normalised spectra, as the tables form it.
  o["total_mb_per_MeV"] = energy_series([&](int i) { return l.sptot_at(i, t); },
                                        [&](float) { return 0.0f; }, f / degrid);
  for (int i = 2; i <= 21; ++i)
    o["total_mb_per_MeV"]["value"][static_cast<std::size_t>(i - 2)] =
        decimal(per_mev(as_float(st.final_bin(l.sppre_at(i, t)))) +
                per_mev(as_float(st.final_bin(l.speq_at(i, t)))));

  json dd = json::array();
  for (int w = 1; w <= ctx.fixed.NANGDD; ++w) {
    const float theta = par.ANGDD(w, t);
    const float domega = window_solid_angle(theta, HALF_WIDTH);
    json win =
        energy_series([&](int i) { return l.spwin_at(i, w, t); },
                      [&](float c) { return c * f / (degrid * domega); }, f / (degrid * domega));
    win["angle_deg"] = decimal(theta);
    win["half_width_deg"] = decimal(HALF_WIDTH);
    win["solid_angle_sr"] = decimal(domega);
    dd.push_back(win);
  }
  o["double_differential_mb_per_sr_MeV"] = dd;

  constexpr float DEG = constants::PI / 180.0f;
  json ang = json::array();
  for (int v = 1; v <= ctx.fixed.NWIN; ++v) {
    const float e1 = par.THLO(v, t), e2 = par.THHI(v, t), width = e2 - e1;
    std::array<int, 18> b{};
    std::array<float, 18> fac{}, val{};
    for (int j = 1; j <= 18; ++j) {
      const float sn = std::sin(static_cast<float>(10 * j - 5) * DEG);
      const std::size_t u = static_cast<std::size_t>(j - 1);
      b[u] = l.anwin_at(j, v, t);
      const float c = as_float(st.final_bin(b[u]));
      val[u] = width > 0.0f ? c * f / (width * 1.0965581f * sn) : 0.0f;
      fac[u] = width > 0.0f ? f / (width * 1.0965581f * sn) : 0.0f;
    }
    json win = norm.series(b, fac, val);
    win["energy_low_MeV"] = decimal(e1);
    win["energy_high_MeV"] = decimal(e2);
    ang.push_back(win);
  }
  std::vector<double> angle_edges;
  for (int j = 0; j <= 18; ++j) angle_edges.push_back(10.0 * j);
  o["angle_edges_deg"] = angle_edges;
  o["angular_distributions_mb_per_sr_MeV"] = ang;
  return o;
}

json recoil_object(const TaskReport& ctx, const TallyStatistics& st, float WS, int p) {
  const ResidualTables& r = ctx.res;
  const float f = 1000.0f * WS;
  // The 20 bins between the 21 edges ERBIN(1) = 0 .. ERBIN(21): the table's bins 2..21.  Its
  // bin 1 holds the residuals at rest (E = 0), given apart in mb.
  std::array<int, 20> b{};
  std::array<float, 20> fac{}, val{};
  std::array<float, 21> edges{};
  edges[0] = r.ERBIN(1);
  for (int i = 2; i <= 21; ++i) {
    const std::size_t u = static_cast<std::size_t>(i - 2);
    const float width = r.ERBIN(i) - r.ERBIN(i - 1);
    b[u] = st.layout().hrec + i - 1;
    val[u] = as_float(st.final_bin(b[u])) * f / width;
    fac[u] = f / width;
    edges[u + 1] = r.ERBIN(i);
  }
  json o = Normalised{st, p}.series(b, fac, val);
  o["energy_edges_MeV"] = decimals(edges);
  const int rest = st.layout().hrec;
  o["at_rest_mb"] = binned(st, decimal(as_float(st.final_bin(rest)) * f), rest, f, p);
  return o;
}

json residuals_object(const TaskReport& ctx, const TallyStatistics& st, int icsnon, float S) {
  const TallyLayout& l = st.layout();
  const float s = 1000.0f * ctx.xs.CSNON(icsnon);
  const float f = S > 0.0f ? s / S : 0.0f;
  std::vector<int> bins, Z, A;
  std::vector<std::string> names;
  std::vector<float> fac, val;
  for (int z = 1; z <= l.yres_z; ++z)
    for (int a = 1; a <= l.yres_a; ++a) {
      const int j = l.yres_at(z, a);
      const float c = as_float(st.final_bin(j));
      if (c <= 0.0f) continue;
      bins.push_back(j);
      Z.push_back(z);
      A.push_back(a);
      names.push_back(nuclide_name(z, a));
      val.push_back(c * f);
      fac.push_back(f);
    }
  json o = Normalised{st, icsnon == 2 ? 0 : -1}.series(bins, fac, val);
  o["normalisation"] = normalisation_key(icsnon);
  o["Z"] = Z;
  o["A"] = A;
  o["nuclide"] = names;
  return o;
}

json selected_object(const TaskReport& ctx, const TallyStatistics& st, int icsnon, float S) {
  const RunParams& p = ctx.params;
  const float cs = ctx.xs.CSNON(icsnon);
  json rows = json::array();
  for (int r = 1; r <= p.NSEL; ++r) {
    const int j = st.layout().nselct + r - 1;
    const float factor = S > 0.0f ? 1000.0f * cs / S : 0.0f;
    json o;
    o["n"] = p.NSELN(r);
    o["p"] = p.NSELP(r);
    o["alpha"] = p.NSELA(r);
    if (p.ISEL == 2) {
      o["residual_Z"] = whole(p.ZSEL(r));
      o["residual_A"] = whole(p.ASEL(r));
      o["residual"] = nuclide_name(whole(p.ZSEL(r)), whole(p.ASEL(r)));
    }
    const float value = S > 0.0f ? static_cast<float>(ctx.res.NSELCT(r)) * 1000.0f * cs / S : 0.0f;
    o["cross_section_mb"] = binned(st, decimal(value), j, factor, icsnon == 2 ? 0 : -1);
    rows.push_back(o);
  }
  json o;
  o["normalisation"] = normalisation_key(icsnon);
  o["reactions"] = rows;
  return o;
}

json final_states_object(const TaskReport& ctx, const TallyStatistics& st, float WS, int p) {
  const ResidualTables& r = ctx.res;
  json rows = json::array();
  for (int k = 1; k <= r.KN; ++k) {
    const FinalState& row = r.MASOUT(k);
    json o;
    o["cascade_n"] = row.NCN;
    o["cascade_p"] = row.NCP;
    o["cascade_alpha"] = row.NCA;
    if (ctx.fixed.model.uses(ModelPart::coalescence)) {
      o["cascade_d"] = row.NCD;
      o["cascade_t"] = row.NCT;
      o["cascade_He3"] = row.NCH;
    }
    o["n"] = row.NTN;
    o["p"] = row.NTP;
    o["alpha"] = row.NTA;
    o["d"] = row.NED;
    o["t"] = row.NET;
    o["He3"] = row.NEH;
    o["events"] = row.NEV;
    const json cs = decimal(static_cast<float>(row.NEV) * WS, 3);
    const json ds = decimal(static_cast<float>(row.DSUM) * WS, 3);
    if (k <= MAXKN) {
      o["cross_section_mb"] = binned(st, cs, st.layout().nev + k - 1, 1000.0 * WS, p);
      o["displacement_mb"] = binned(st, ds, st.layout().dsum + k - 1, 1000.0 * WS, p);
    } else {
      // The rows the parallel mode adds past the table's MAXKN have no batch statistics.
      o["cross_section_mb"] = {{"value", cs}, {"sigma", nullptr}};
      o["displacement_mb"] = {{"value", ds}, {"sigma", nullptr}};
    }
    rows.push_back(o);
  }
  return rows;
}

json task_object(const TaskReport& ctx) {
  const RunParams& p = ctx.params;
  const TallyStatistics& st = ctx.stats;
  const CrossSections& x = ctx.xs;
  const Totals t = totals(st);
  const float W = p.KHIST > 0 ? ctx.zone.CSGEOM / static_cast<float>(p.KHIST) : 0.0f;
  json o;
  o["projectile"] = std::string(PROJECTILES[std::clamp(p.IPROJ, 1, 3) - 1]);
  o["target"] = {
      {"Z", whole(p.ZT)}, {"A", whole(p.AT)}, {"name", nuclide_name(whole(p.ZT), whole(p.AT))}};
  o["T0_MeV"] = decimal(p.T0);
  auto count = [&](int k) {
    Grad g{};
    g[static_cast<std::size_t>(k)] = 1.0;
    return tallied(st, json(st.final_scalar(k)), g, 1.0);
  };
  o["events"] = {{"asked", p.KHIST0},
                 {"run", p.KHIST},
                 {"interacting", count(SC_S)},
                 {"transparent", count(SC_NTRANS)},
                 {"rejected", count(SC_NREJ)}};
  o["batches"] = {{"count", st.batches()}, {"size", st.batch_size()}};
  // Every count and sum of the tally list, as the task's events left it; of a counter of the run,
  // what the task added.
  json counters;
  for (const TallySlot& slot : st.layout().tallies)
    if (!slot.table)
      counters[std::string(slot.name)] = binned(
          st, json(slot.run ? st.task_bin(slot.at) : st.final_bin(slot.at)), slot.at, 1.0, 0);
  o["counters"] = counters;
  o["geometric_cross_section_mb"] = decimal(ctx.zone.CSGEOM, 3);

  json non, dis;
  for (int k = 1; k <= 4; ++k) {
    Grad g{};
    if (k == 2) g[SC_S] = W;
    non[normalisation_key(k)] = tallied(st, x.CSNON(k), g, 3);
    // CSDNON(k) = CSNON(k) D / S, with CSNON(2) = W S.
    Grad gd{};
    if (x.CSDNON(k) != 0.0f) {
      if (k == 2)
        gd[SC_D] = W;
      else
        gd = scaled(ratio_gradient(st, {{SC_D, 1.0}}), x.CSNON(k));
    }
    dis[normalisation_key(k)] = tallied(st, x.CSDNON(k), gd, 3);
  }
  o["nonelastic_mb"] = non;
  o["normalisation"] = normalisation_key(p.ICSNON);
  o["displacement_mb"] = dis;
  o["displacements_per_interaction"] =
      tallied(st, ratio(t.D, t.S), ratio_gradient(st, {{SC_D, 1.0}}));
  {
    Grad g{};
    const double n = st.final_scalar(SC_NEVAP), e = st.final_scalar(SC_EXCSUM);
    if (n > 0.0) {
      g[SC_EXCSUM] = 1.0 / n;
      g[SC_NEVAP] = -e / (n * n);
    }
    o["average_excitation_MeV"] = tallied(st, n > 0.0 ? as_float(e / n) : 0.0f, g);
  }
  o["particles"] = particles_object(ctx, st, t, W);

  // Every table of the task is normalised by CSNON(ICSNON) per interacting event.
  const int icsnon = p.ICSNON;
  const int p_tables = icsnon == 2 ? 0 : -1;
  const float WS = icsnon >= 1 && icsnon <= 4 ? ratio(x.CSNON(icsnon), t.S) : 0.0f;
  if (p.ISTORE(0) == 1) {
    json sp;
    for (int k = 1; k <= 3; ++k)
      if (p.ISTORE(k) == 1)
        sp[std::string(k == 1   ? "n"
                       : k == 2 ? "p"
                                : "alpha")] = spectra_object(ctx, st, k, WS, p_tables);
    o["spectra"] = sp;
    o["recoil_spectrum_mb_per_MeV"] = recoil_object(ctx, st, WS, p_tables);
  }
  if (p.ILIB == 1 && icsnon >= 1 && icsnon <= 4)
    o["residual_yields_mb"] = residuals_object(ctx, st, icsnon, t.S);
  if (p.ISEL != 0 && icsnon >= 1 && icsnon <= 4)
    o["selected_reactions"] = selected_object(ctx, st, icsnon, t.S);
  if (p.IREAC != 0 && icsnon >= 1 && icsnon <= 4)
    o["final_states"] = final_states_object(ctx, st, WS, p_tables);
  return o;
}

}  // namespace

ResultsDocument::ResultsDocument() : doc_(std::make_unique<Doc>()) {}
ResultsDocument::~ResultsDocument() { close_journal(); }

void ResultsDocument::start(std::string_view jobnam, std::string_view deck,
                            const RunDescription& run) {
  started_at_ = std::chrono::steady_clock::now();
  doc_ = std::make_unique<Doc>();
  doc_->head["format"] = "velmo-results";
  doc_->head["format_version"] = 3;
  doc_->head["run"] = run_object(jobnam, deck, run);
  path_.clear();
  started_ = true;
}

void ResultsDocument::set_title(std::string_view title) {
  if (started_) put_text(doc_->head["run"], "title", title);
}

// The document as one JSON text indented by one blank a level: the head, then the tasks, whose
// texts were made once when they were added.
std::string ResultsDocument::text() const {
  if (!started_) return "{}\n";
  std::string s = doc_->head.dump(1);
  s.resize(s.size() - 2);  // the closing "\n}"
  s += ",\n \"tasks\": [";
  for (std::size_t i = 0; i < doc_->tasks.size(); ++i) {
    s += i == 0 ? "\n" : ",\n";
    s += doc_->tasks[i];
  }
  s += doc_->tasks.empty() ? "]" : "\n ]";
  if (doc_->mixture) {
    s += ",\n \"combined\": [";
    for (std::size_t i = 0; i < doc_->combined.size(); ++i) {
      s += i == 0 ? "\n" : ",\n";
      s += doc_->combined[i];
    }
    s += doc_->combined.empty() ? "]" : "\n ]";
  }
  s += "\n}\n";
  return s;
}

namespace {

// Appends `line` to the journal and puts it on disk.  Returns 0 or the errno of the failure.
int append_synced(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

// An object's text in the document, at the depth of the arrays of the top level.
std::string array_element_text(const json& o) {
  const std::string flat = o.dump(1);
  std::string text = "  ";
  text.reserve(flat.size() + flat.size() / 8);
  for (char c : flat) {
    text += c;
    if (c == '\n') text += "  ";
  }
  return text;
}

[[noreturn]] void cannot_write(const std::filesystem::path& path, int err) {
  throw OutputError("the output file \"" + path.filename().string() + "\"", "written", err);
}

}  // namespace

void ResultsDocument::write_to(const std::filesystem::path& path) {
  const std::filesystem::path journal = journal_path(path);
  close_journal();
  // A journal left by an earlier run (or a link put in its place) is removed, never followed.
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) cannot_write(journal, errno);
  journal_ = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (journal_ < 0) cannot_write(journal, errno);
  path_ = path;
  try {
    rewrite();
  } catch (...) {
    close_journal();
    ::unlink(journal.c_str());
    path_.clear();
    throw;
  }
}

void ResultsDocument::add_task(const TaskReport& ctx) {
  if (!started_) return;
  json task = task_object(ctx);
  if (doc_->mixture) {
    const std::size_t k = doc_->pending.size() % doc_->mixture->isotopes.size();
    task["isotope"] = {{"of", doc_->mixture->name},
                       {"fraction", doc_->mixture->isotopes[k].fraction},
                       {"deck_task", doc_->combined.size() + 1}};
    doc_->pending.push_back(task);
  }
  doc_->tasks.push_back(array_element_text(task));
  if (path_.empty()) return;
  if (const int err = append_synced(journal_, task.dump() + "\n"); err != 0)
    cannot_write(journal_path(path_), err);
  doc_->lacking += doc_->tasks.back().size();
  if (2 * doc_->lacking >= doc_->file_bytes) rewrite();
}

void ResultsDocument::set_mixture(const Mixture& m) {
  if (!started_) return;
  doc_->mixture = m;
  doc_->head["target"] = mixture_object(m);
}

void ResultsDocument::combine_isotopes() {
  if (!started_ || !doc_->mixture) return;
  const Mixture& m = *doc_->mixture;
  std::vector<double> weights;
  for (const MixtureIsotope& i : m.isotopes) weights.push_back(i.fraction);
  if (doc_->pending.size() != weights.size()) return;
  json c = combine_tasks(doc_->pending, weights);
  json isotopes = json::array();
  const std::size_t first = doc_->tasks.size() - weights.size();
  for (std::size_t k = 0; k < weights.size(); ++k)
    isotopes.push_back({{"name", nuclide_name(m.isotopes[k].Z, m.isotopes[k].A)},
                        {"fraction", weights[k]},
                        {"task", first + k}});
  c["target"] = {{"name", m.name}, {"isotopes", isotopes}};
  doc_->pending.clear();
  doc_->combined.push_back(array_element_text(c));
  if (!path_.empty()) rewrite();
}

void ResultsDocument::finish(const RunEnding& ending) {
  if (!started_) return;
  doc_->head["run"]["ending"] = ending_object(ending);
  if (path_.empty()) return;
  rewrite();
  close_journal();
  ::unlink(journal_path(path_).c_str());
}

void ResultsDocument::rewrite() {
  doc_->head["run"]["wall_time_s"] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at_).count();
  const std::string s = text();
  if (const int err = replace_file_atomically(path_, s); err != 0) cannot_write(path_, err);
  doc_->file_bytes = s.size();
  doc_->lacking = 0;
}

void ResultsDocument::close_journal() noexcept {
  if (journal_ >= 0) ::close(journal_);
  journal_ = -1;
}

int replace_file_atomically(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path tmp = path.string() + ".tmp";
  // A leftover temporary (or a link put in its place) is removed, never followed.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return errno;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  auto fail = [&](bool open) {
    const int err = errno;
    if (open) ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  };
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(true);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(true);
  if (::close(fd) != 0) return fail(false);
  // rename replaces the name itself, a symbolic link included, without following it.
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(false);
  return 0;
}

}  // namespace velmo
