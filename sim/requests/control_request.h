// Control code 0x222000: one vendor request, from the driver's request
// record to the camera and back, with the slot's request faults.
#pragma once

#include <cstdint>
#include <mutex>

#include "driver_state.h"

namespace zvcsim {

// Runs with `lock` held on entry and exit; a delayed request releases it
// while it waits. The request completes synchronously.
uint32_t RunControlRequest(Driver& d, std::unique_lock<std::mutex>& lock, ZVCDrvHandle handle,
                           ZVCSimJournalEntry& entry, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                           uint32_t* returned);

}  // namespace zvcsim
