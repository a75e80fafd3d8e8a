#include "device/storage/param_block.h"

#include "ZVCApi.h"

namespace zvc {

ParamStage StageOf(const ParamBlock& block) {
  if (block.wSignature != kParamSignature || block.byMajorVersion == 0) return ParamStage::kRefused;
  if (block.byMajorVersion > 1) return ParamStage::kCaptureControl;
  switch (block.byMinorVersion) {
    case 0:
    case 1:
    case 2: return ParamStage::kRefused;
    case 3: return ParamStage::kImage;
    case 4: return ParamStage::kTrigger;
    case 5: return ParamStage::kCapture;
    case 6:
    case 7: return ParamStage::kProcessing;
    case 8: return ParamStage::kSensitivity;
    case 9: return ParamStage::kGpio;
    default: return ParamStage::kCaptureControl;
  }
}

uint16_t CurrentTriggerBits(const ParamBlock& block) {
  const uint16_t w = block.wTriggerBits;
  const bool oldLayout = block.byMajorVersion == 1 && block.byMinorVersion >= 4 && block.byMinorVersion <= 6;
  if (!oldLayout) return w;
  // Mode in bits 0-1 and method in bits 2-3 then; bit 4 was unused.
  return static_cast<uint16_t>((w & 0x0003) | ((w & 0x000C) << 1) | (w & 0xFFE0));
}

int ReadParamFile(std::FILE* file, ParamBlock* block) {
  if (file == nullptr || block == nullptr) return RET_PARAMERROR;
  ParamBlock read{};
  // The block is the file's first 202 bytes, whatever follows them; a
  // shorter file holds no block.
  if (std::fread(&read, 1, sizeof read, file) != sizeof read) return RET_FAIL;
  *block = read;
  return RET_SUCCESS;
}

}  // namespace zvc
