// The writer: planar rows into the caller's output, in the member's
// direction, element order and pixel size, element 3 kept or set.
#pragma once

#include "demosaic/frame.h"

namespace zvc::demosaic {

// Writes the planar row of mosaic row y into the output in the frame's
// direction, element order and pixel size.
template <class T>
void WriteRow(const Frame<T>& f, int y, const Planes<T>& p);

}  // namespace zvc::demosaic
