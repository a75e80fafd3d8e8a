// Edge-sensing demosaicing: green at red and blue sites along the direction
// in which the mosaic changes least; a tie takes the mean of all four.
#pragma once

#include <cstdint>

#include "demosaic/cfa_layout.h"

namespace zvc::demosaic {

enum class EdgeSensingForm : uint8_t {
  kDiagonalMean,    // first form: opposite colour from the mean of the four diagonals
  kDiagonalChoice,  // second form: from the flatter diagonal pair
};

// The RGGB members of the first form hand over to the second form.
constexpr EdgeSensingForm EdgeSensing1FormFor(Pattern p) {
  return p == Pattern::RGGB ? EdgeSensingForm::kDiagonalChoice : EdgeSensingForm::kDiagonalMean;
}

// B, G, R members; no pre-fill.
int EdgeSensing(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout, EdgeSensingForm form);

}  // namespace zvc::demosaic
