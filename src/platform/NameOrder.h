// The order in which sorted lists show file names: case-insensitive, runs of
// digits compared by their numeric value ("pic2" before "pic10"), as file
// managers sort. Names are byte strings; bytes that are not ASCII compare by
// their value. Ties are broken by the plain bytes, so the order is total.
#pragma once

#include <string_view>

bool NameLess(std::string_view a, std::string_view b);
