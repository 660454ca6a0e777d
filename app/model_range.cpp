/*
 * Describes in words the targets and energies a physics model covers, and checks a run's target
 * against those bounds. min_compound and max_target_a supply the limits that model_range states
 * and target_outside_model tests, so the message and the refusal use the same numbers. The checks
 * run in order: compound-nucleus size first, then target mass against the nonelastic systematics,
 * then the yield table when the library is asked for. models_of_target runs the check with both
 * models and reports only when their verdicts differ.
 */
#include "app/model_range.hpp"

#include "base/errors.hpp"
#include "cascade/libgen.hpp"
#include "cascade/residual.hpp"
#include "nucdata/barash.hpp"
#include "nucdata/nucdata.hpp"
#include "nucdata/precam.hpp"
#include "nucdata/sigion.hpp"

namespace velmo {

namespace {

// The fewest neutrons and protons, each, of the compound nucleus of a model.
int min_compound(const PhysicsModel& m) { return min_grid_steps(m) + 2; }

// The heaviest target of the nonelastic systematics that normalise the projectile's results.
float max_target_a(int iproj) { return iproj == 3 ? SIGION_MAX_A : BARASH_MAX_A; }

// Any code other than 1 or 2 is named an alpha.
std::string projectile_name(int iproj) {
  return iproj == 1 ? "a neutron" : iproj == 2 ? "a proton" : "an alpha";
}

}  // namespace

std::string model_range(const PhysicsModel& model) {
  const int least = min_compound(model);
  return std::string(model.improved ? "the improved model's range" : "the model's range") +
         ": a compound nucleus (target plus projectile) of " + short_number(least) + " to " +
         short_number(MAXN) + " neutrons and " + short_number(least) + " to " + short_number(MAXP) +
         " protons (heavier nuclei fission, and the model has no fission), a target of mass number "
         "AT up to " +
         short_number(BARASH_MAX_A) + " with neutrons and protons and up to " +
         short_number(SIGION_MAX_A) + " with alphas, at most " + short_number(YRES_Z) +
         " protons and mass number " + short_number(YRES_A) +
         " in the compound nucleus when ISEL asks for the residual-nuclide library, and T0 from " +
         short_number(T0MIN) + " to " + short_number(T0MAX) + " MeV";
}

std::string target_outside_model(const RunParams& p, const PhysicsModel& model) {
  const int least = min_compound(model);
  const std::string target = "ZT = " + short_number(p.ZT) + " and AT = " + short_number(p.AT);
  const Compound c = compound_nucleus(p);
  // Past the heavy end of the tables lie the actinides, where fission competes with the
  // evaporation, which the model does not have.
  const std::string heavy =
      c.N > MAXN || c.Z > MAXP
          ? " (past the heavy end of the model's range: there, as for the actinides, fission "
            "competes with the evaporation and the model has no fission)"
          : "";
  // Both counts must lie in their bands, neutrons in least..MAXN and protons in least..MAXP; the
  // heavy note is added only when one passes the upper end.
  if (c.N < least || c.N > MAXN || c.Z < least || c.Z > MAXP)
    return "the compound nucleus of " + target + " with " + projectile_name(p.IPROJ) + " holds " +
           short_number(c.N) + " neutrons and " + short_number(c.Z) + " protons" + heavy;
  // This is reached only when the compound nucleus fits; the mass bound is SIGION_MAX_A for IPROJ
  // 3 and BARASH_MAX_A otherwise.
  if (p.AT > max_target_a(p.IPROJ)) return target + " with " + projectile_name(p.IPROJ);
  // The compound nucleus itself, which an event that removes no nucleon leaves.
  const YieldIndex y = yield_index(p, 1, 1);
  // The yield-table check applies only with ILIB == 1; falling through to the empty string means
  // the model covers the target.
  if (p.ILIB == 1 && !y.in_table())
    return "the compound nucleus of " + target + " with " + projectile_name(p.IPROJ) +
           " (Z = " + short_number(y.izz) + ", A = " + short_number(y.iaa) +
           ") with the residual-nuclide library";
  return {};
}

std::string models_of_target(const RunParams& p) {
  // Projectile codes outside 1..3, a non-positive AT, or ZT outside 0..AT get no comparison; the
  // negated form also turns away NaN values.
  if (p.IPROJ < 1 || p.IPROJ > 3 || !(p.AT > 0.0f && p.ZT >= 0.0f && p.ZT <= p.AT)) return {};
  // Each model is checked against the same parameters, and an empty result means it accepts them.
  const bool specified = target_outside_model(p, PhysicsModel{}).empty();
  const bool improved = target_outside_model(p, PhysicsModel::improved_model()).empty();
  // Equal verdicts (both accept or both refuse) give no message.
  if (specified == improved) return {};
  const auto verdict = [](bool accepts) { return accepts ? "accepted" : "refused"; };
  return "ZT = " + short_number(p.ZT) + " and AT = " + short_number(p.AT) + " with " +
         projectile_name(p.IPROJ) + ": " + verdict(specified) + " by the specified model, " +
         verdict(improved) + " by the improved model (--model improved)";
}

}  // namespace velmo
