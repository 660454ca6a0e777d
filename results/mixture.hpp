// A target made of several isotopes, and the combination of their runs in JOBNAM.json: every
// cross-section of a deck task weighted by the isotopes' fractions, with its uncertainty
// propagated (docs/results.md, "Mixtures").
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

namespace velmo {

struct MixtureIsotope {
  int Z = 0;
  int A = 0;
  double fraction = 0.0;  // of the target (run isotopes: renormalised to sum 1)
};

struct Mixture {
  std::string name;                      // as given: "Fe-nat", "Fe-54:0.0585,Fe-56:0.9415"
  int parts = 1;                         // elements and isotopes named: "Fe-nat:0.7,Cr-nat:0.3" 2
  bool natural = false;                  // natural elements only, from the abundance table
  bool abundances = false;               // a natural element at least
  std::vector<MixtureIsotope> isotopes;  // the isotopes run, fractions summing to 1
  std::vector<MixtureIsotope> dropped;   // natural isotopes below the threshold, their shares
  double dropped_fraction = 0.0;         // their sum, left out before renormalising
};

// The name of a nuclide, "Mn-54"; the element symbol of charge number z ("n" for 0); the charge
// number of an element symbol (exact case), or -1.
std::string nuclide_name(int z, int a);
std::string element_symbol(int z);
int element_number(std::string_view symbol);

// The document's description of the target: name, isotopes with fractions, the isotopes left
// out and their weight, the source of the abundances.
nlohmann::json mixture_object(const Mixture& m);

// The abundance-weighted combination of the task objects of one deck task's isotopes (each as
// JOBNAM.json gives a task), with weights summing to 1.  Cross-sections (every key in mb) add
// with their weights, sigma^2 = sum w^2 sigma^2; spectra on different energy grids are first put
// on the widest grid (flat within each bin).  Per-interaction values and counters are left to
// the isotopes' tasks.
nlohmann::json combine_tasks(std::span<const nlohmann::json> tasks,
                             std::span<const double> weights);

}  // namespace velmo
