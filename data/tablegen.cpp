// Build-time generator of the static tables: reads a table of data/, checks it and writes the C++
// source that embeds it in the program.  A table that does not parse fails the build.
//
//   velmo_tablegen mass   data/mass-excess.dat               mass_table_data.cpp
//   velmo_tablegen barash data/nonelastic-barashenkov.dat    barash_table_data.cpp
//   velmo_tablegen abundance data/natural-abundances.dat     abundance_table_data.cpp
//   velmo_tablegen fragments data/fermi-fragments.dat        fragment_table_data.cpp
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "data/tablegen.hpp"

int main(int argc, char** argv) {
  using namespace velmo::tablegen;
  if (argc != 4) {
    std::cerr << "usage: velmo_tablegen mass|barash|abundance|fragments INPUT OUTPUT\n";
    return 2;
  }
  const std::string kind = argv[1], input = argv[2], output = argv[3];
  const std::string source = std::filesystem::path(input).filename().string();
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": cannot be read\n";
    return 1;
  }
  std::string text;
  try {
    if (kind == "mass")
      text = emit_mass_table(parse_mass_table(in, input), "data/" + source);
    else if (kind == "barash")
      text = emit_barash_table(parse_barash_table(in, input), "data/" + source);
    else if (kind == "abundance")
      text = emit_abundance_table(parse_abundance_table(in, input), "data/" + source);
    else if (kind == "fragments")
      text = emit_fragment_table(parse_fragment_table(in, input), "data/" + source);
    else {
      std::cerr << "velmo_tablegen: unknown table kind '" << kind << "'\n";
      return 2;
    }
  } catch (const TableError& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  // Written beside the output and renamed, so that a failed run never leaves a partial source.
  const std::string tmp = output + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::cerr << tmp << ": cannot be written\n";
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, output, ec);
  if (ec) {
    std::cerr << output << ": " << ec.message() << '\n';
    return 1;
  }
  return 0;
}
