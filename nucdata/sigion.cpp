#include "nucdata/sigion.hpp"

#include <cmath>

namespace velmo {
using namespace velmo::literals;

namespace {

void error_line(Printer& console) {
  console.write("(' ERROR IN INPUT OF PARAMETERS OF FUNCTION SIGION')"_f);
}

// Parameters g1..g6 of the transparency term, by projectile class.
struct IonClass {
  float g1, g2, g3, g4, g5, g6;
};
constexpr IonClass HEAVY{560.f, 0.8f, 0.426f, 100.f, -2.05f, 1.9f};
constexpr IonClass ALPHA_LIKE{200.f, 0.07f, 0.87f, 20.f, -1.55f, 2.1f};
constexpr IonClass LIGHT{700.f, -1.01f, 1.08f, 400.f, -0.59f, 0.94f};
constexpr float CH = 2.07f;

// Light below 2.1, alpha-like from 2.1 to below 4.1, heavy from 4.1 on (the class limits
// themselves, never a mass number, go to the upper class).
const IonClass& ion_class(float AP) {
  if (AP < 2.1f) return LIGHT;
  if (AP < 4.1f) return ALPHA_LIKE;
  return HEAVY;
}

}  // namespace

float SIGION(float AP, float ZP, float AT, float ZT, float E, Printer& console) {
  if (!(AP >= 1.0f && AP <= SIGION_MAX_A && AT >= 3.0f && AT <= SIGION_MAX_A &&
        std::fabs(ZP) >= 1.0f && E >= 1.0f)) {
    error_line(console);
    return 0.0f;
  }
  const IonClass& g = ion_class(AP);
  const float e = E / AP;
  const float a = std::pow(AP, 0.3333333f), t = std::pow(AT, 0.3333333f), S = a + t;
  const float MP = 930.63f * AP, MT = 930.63f * AT;
  const float C = 1.44f * ZP * ZT;
  const bool alpha = std::fabs(AP - 4.0f) < 0.1f;
  const float Rc = alpha ? 1.3f : 1.4f;
  const float Rc2 = alpha ? 1.4f : 1.45f;

  auto CE = [&](float x) {
    if (x < g.g4) return g.g5 + g.g6 * std::log10(x);
    if (x < g.g1) return g.g2 + g.g3 * std::log10(x);
    return CH;
  };
  auto p2 = [&](float T) {
    return MT * MT * T * (2.0f * MP + T) / ((MP + MT) * (MP + MT) + 2.0f * MT * T);
  };
  auto lambda = [&](float T) { return 197.4f / std::sqrt(p2(T)); };
  auto Tcm = [&](float T) { return std::sqrt(MP * MP + p2(T)) - MP; };
  const float geometric = 1.85f * a * t / S + S;

  float sigma;
  if (e >= 10.0f) {
    const float lam = lambda(E);
    const float R = geometric - CE(e) + lam;
    sigma = (1.0f - C / (Rc * (S + lam)) / Tcm(E)) * 38.013363f * R * R;
  } else {
    // The value at 10 MeV per nucleon, scaled by a smoothed barrier-penetration ratio.
    const float E10 = 10.0f * AP;
    const float lam10 = lambda(E10);
    const float R10 = geometric - (g.g5 + g.g6) + lam10;
    const float B10 = C / (Rc * (S + lam10));
    const float sigma10 = (1.0f - B10 / Tcm(E10)) * 38.013363f * R10 * R10;
    const float B2 = C / (Rc2 * S);
    auto f = [&](float T) {
      const float Ec = T * MT / (MP + MT);
      const float x = (Ec - B2) / 1.2f;
      // ln(1 + e^x) as log1p: in single precision 1 + e^x loses e^x below x = -16.
      return x <= 5.0f ? std::log1p(std::exp(x)) / Ec : x / Ec;
    };
    // Far below the barrier (x < -103) e^x underflows even at the reference energy: the
    // cross-section is then 0, not 0/0.
    const float f10 = f(E10);
    sigma = f10 > 0.0f ? sigma10 * f(E) / f10 : 0.0f;
  }
  if (sigma < 0.0f) error_line(console);
  return sigma;
}

}  // namespace velmo
