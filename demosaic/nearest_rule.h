// The three nearest-neighbour interior rules. Each takes every value of a site
// from one 2 x 2 window containing it.
#pragma once

namespace zvc::demosaic {

enum class NearestRule : int {
  // Window (x .. x+1, y .. y+1); green is the mean of the window's two greens.
  kRightBelowAveraged,
  // Window (x .. x+1, y .. y+1); green is the nearer green itself.
  kRightBelow,
  // Window (x-1 .. x, y .. y+1); also the rule of the one-pixel border.
  kLeftBelow,
};

}  // namespace zvc::demosaic
