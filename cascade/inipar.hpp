// INIPAR: the projectile enters the nucleus at a random point of its surface.
#pragma once

namespace velmo {

struct RunContext;

void INIPAR(RunContext& ctx);

}  // namespace velmo
