/*
 * Writes frames into the open AviFile held by a SmallAviRecord and closes it. Each frame's size
 * comes from the record's dimensions, and nFrameCount advances only after a successful write, so a
 * refused frame's sample position is used again by the next frame.
 */
#include "legacy32/recorder.h"

#include <limits>

#include "ZVCApi.h"

namespace zvc::legacy {

int SmallRecordWriteFrame(SmallAviRecord& record, const uint8_t* frame) {
  if (!record.bRecording || !record.pAviFile) return RET_NOTSUPPORT;
  // Computed in 64 bits: 640 x 24 / 8 x 480 gives 921600 bytes.
  const int64_t bytes = int64_t{record.nWidth} * record.nBitCount / 8 * record.nHeight;
  if (frame == nullptr || bytes <= 0 || static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max()) {
    return RET_PARAMERROR;
  }
  if (!record.pAviFile->Write(record.nFrameCount, frame, static_cast<size_t>(bytes))) return RET_FAIL;
  ++record.nFrameCount;
  return RET_SUCCESS;
}

int SmallRecordStop(SmallAviRecord& record) {
  record.bRecording = false;
  if (record.pAviFile) record.pAviFile->Close();
  record.pAviFile.reset();
  return RET_SUCCESS;
}

}  // namespace zvc::legacy
