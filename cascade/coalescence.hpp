// Clusters formed at the surface (improved model): a nucleon of the cascade that reaches the
// surface of the nucleus takes along nucleons of the Fermi sea near it in phase space, and leaves
// as a deuteron, triton, helium-3 or alpha.
#pragma once

#include <cstddef>
#include <iterator>

namespace velmo {

struct CascadeContext;
struct ZoneModel;

// A cluster the surface coalescence forms.
struct ClusterKind {
  int k;         // its evaporation channel (third index of QBON): 3 d, 4 t, 5 helium-3, 6 alpha
  int z, a;      // charge and mass number
  float p0;      // coalescence momentum: each nucleon's momentum in the cluster's frame, MeV/c
  float radius;  // the reach of the leading nucleon, fm: the cluster's r.m.s. charge radius
};

// Tried in this order, heaviest first; the first one formed leaves.
inline constexpr ClusterKind CLUSTER_KINDS[] = {
    {6, 2, 4, 175.0f, 1.6755f},  // alpha
    {4, 1, 3, 175.0f, 1.7591f},  // triton
    {5, 2, 3, 175.0f, 1.9661f},  // helium-3
    {3, 1, 2, 150.0f, 2.1421f},  // deuteron
};

inline constexpr std::size_t CLUSTER_KIND_COUNT = std::size(CLUSTER_KINDS);

// The probability that at least k partners lie within reach, when nu are expected (Poisson).
double partners_within_reach(double nu, int k);

// For a leading nucleon (cascade type 1 neutron, 2 proton) and each cluster kind, the probability
// that the partners it needs lie within the cluster's radius of it.  It depends only on the
// densities of the zone model: the task prepares it with its zones, and the events only read it.
struct CoalescenceTable {
  double reach[2][CLUSTER_KIND_COUNT] = {};  // by leader type - 1 and index in CLUSTER_KINDS

  double at(int leader, std::size_t kind) const { return reach[leader - 1][kind]; }
};

// Fills the table from the task's zones (after ZONSET).
void prepare_coalescence(const ZoneModel& zone, CoalescenceTable& t);

// The current particle, a nucleon in the outer zone at the surface, tries to form each cluster
// in turn: the partners it needs must lie within the cluster's radius of it (the half sphere
// inside the nucleus, at the outer zone's density of neutrons or protons) and their momenta,
// drawn from the outer zone's Fermi spheres, with the nucleon's must all lie within p0 of the
// cluster's mean momentum.  The cluster leaves with the energy the nucleon would have had outside
// less the cluster's extra separation energy and the energy of the holes its partners leave
// below the Fermi surface (which stays in the nucleus as excitation), along the sum of the
// momenta; it must pass the Coulomb barrier when the exit barrier is in use.  True when a cluster
// left (counted, tallied and summed like any particle leaving the cascade); false when the
// nucleon goes on alone.
bool coalesce_at_surface(const CascadeContext& ctx);

}  // namespace velmo
