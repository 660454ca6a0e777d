// The program's version: the one number of the project (CMakeLists.txt), as --version prints it
// and JOBNAM.json records it.
#pragma once

namespace velmo {

const char* program_version();

}  // namespace velmo
