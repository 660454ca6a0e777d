// Output editing of single fields: the text of one value under one data descriptor.
// Every function appends exactly w characters (w asterisks when the value does not fit).
// Reals are rounded from their exact binary value, halves away from zero.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

void edit_int(std::string& out, long long v, int w);
void edit_fixed(std::string& out, double x, int w, int d);
// scale: the kP factor in force (0 when none).
void edit_exp(std::string& out, double x, int w, int d, int scale);
void edit_gen(std::string& out, double x, int w, int d, int scale);
// w = 0 writes the whole value.
void edit_alpha(std::string& out, std::string_view s, int w);

}  // namespace velmo
