// The small recorder record of the 32-bit debug library: one AVI file of
// the application's frames with their size, and its frame write and stop.
// Nothing in the library makes or uses such a record.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/avi/avi_file.h"

namespace zvc::legacy {

struct SmallAviRecord {
  bool bRecording = false;
  std::unique_ptr<platform::AviFile> pAviFile;  // the file with its streams, format set
  int nWidth = 0, nHeight = 0, nBitCount = 0;   // of every frame; rows bottom-up
  int64_t nFrameCount = 0;                      // sample position of the next frame
};

// One key frame of width x height x bits / 8 bytes as the next sample: 1;
// -3 unless recording; -1 for null data or a frame size of no bytes; -8
// when the stream refuses it (the recording goes on).
int SmallRecordWriteFrame(SmallAviRecord& record, const uint8_t* frame);
// Ends the recording: the streams and the file are released (the file
// completed). Always 1.
int SmallRecordStop(SmallAviRecord& record);

}  // namespace zvc::legacy
