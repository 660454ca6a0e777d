#include "base/version.hpp"

namespace velmo {

// VELMO_VERSION comes from the project's version in CMakeLists.txt, given to this file alone.
const char* program_version() { return VELMO_VERSION; }

}  // namespace velmo
