// The atoms displaced by the recoiling final nucleus: the Lindhard partition of its recoil
// energy with the Norgett-Robinson-Torrens count.
#pragma once

namespace velmo {

struct CascadeContext;

// Sets DISPL of the event from EREC and the final nucleus (IREMN, IREMZ).
void count_displacements(const CascadeContext& ctx);

}  // namespace velmo
