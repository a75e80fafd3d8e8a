// Which form of the row kernels runs: the AVX2 one where the processor has
// it, else the scalar one. Both give the same bytes.
#pragma once

namespace zvc::demosaic {

bool UseAvx2();

// Tests run every member through both forms. Turning AVX2 on has no effect
// where the processor or the build lacks it. Not for use while conversions run.
void SetAvx2Enabled(bool enabled);

}  // namespace zvc::demosaic
