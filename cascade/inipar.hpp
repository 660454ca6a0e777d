// INIPAR: the projectile enters the nucleus at a random point of its surface.
#pragma once

namespace velmo {

struct CascadeContext;

void INIPAR(const CascadeContext& ctx);

}  // namespace velmo
