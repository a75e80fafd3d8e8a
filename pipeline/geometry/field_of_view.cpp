// Deriving a field-of-view record from its window and comparing windows:
// what the record is, apart from the device that programs it.
#include "pipeline/geometry/field_of_view_rules.h"

namespace zvc {

bool SameWindow(const FieldOfView& a, const FieldOfView& b) {
  return a.nColStart == b.nColStart && a.nRowStart == b.nRowStart && a.nColSize == b.nColSize &&
         a.nRowSize == b.nRowSize && a.AmCol == b.AmCol && a.AmRow == b.AmRow;
}

FieldOfView DeriveFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                              int32_t rowMode, uint16_t multiFrames, bool sixteenBit) {
  FieldOfView f;
  f.nColStart = colStart;
  f.nRowStart = rowStart;
  f.nColSize = colSize;
  f.nRowSize = rowSize;
  f.AmCol = colMode;
  f.AmRow = rowMode;
  f.usMultiFrameNum = multiFrames;
  // The sensor check refuses modes outside the table; a record that still
  // carries one delivers nothing rather than reading outside it.
  const int colDivisor = AddressModeDivisor(colMode), rowDivisor = AddressModeDivisor(rowMode);
  f.nWidth = colDivisor ? colSize / colDivisor : 0;
  f.nHeight = rowDivisor ? rowSize / rowDivisor * multiFrames : 0;
  f.ulTotalPixels = static_cast<uint32_t>(f.nWidth) * static_cast<uint32_t>(f.nHeight);
  f.ulTotalBytes = f.ulTotalPixels * (sixteenBit ? 2 : 1);
  return f;
}

}  // namespace zvc
