// Frame reads: starting them, delivering frames into the reader's buffer
// and ending them. Everything here runs with the driver lock held, so a
// read's completion runs exactly once and never beside a cancel or close.
#pragma once

#include <cstdint>

#include "driver_state.h"

namespace zvcsim {

struct ReadTarget {
  uint8_t* buffer;
  uint32_t length;
  ZVCDrvCompletion completion;
  void* context;
};

// Starts a read on a plugged camera, applying the slot's read fault; the
// journal entry is recorded here. Answers 0 (completed), 997 (pending) or
// the error of a refused read.
uint32_t BeginRead(Driver& d, ZVCDrvHandle handle, SimCamera& camera, int path, ZVCSimJournalEntry entry,
                   const ReadTarget& target, uint64_t* request);

// Ends one pending read of a handle with no bytes and `error`; false when
// it is no longer pending.
bool EndRead(Driver& d, Handle& handle, uint64_t request, uint32_t error);
// Ends every pending read of a handle.
void EndHandleReads(Driver& d, Handle& handle, uint32_t error);
// Ends every pending read on a camera (any handle) with no bytes and `error`.
void EndCameraReads(Driver& d, const SimCamera& camera, uint32_t error);
// Gives ready frames to reads waiting for one, oldest read first.
void DeliverWaitingReads(Driver& d, SimCamera& camera);

// Carries out what a request did to the reads of its camera at `path`.
void ApplyEffects(Driver& d, SimCamera& camera, int path, unsigned effects);

}  // namespace zvcsim
