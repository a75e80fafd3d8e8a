#include "control_request.h"

#include <chrono>
#include <cstring>

#include "frame_reads.h"

namespace zvcsim {

namespace {
bool ReservedIsZero(const IO_BLOCK_EX& block) {
  for (uint8_t byte : block.reserved) {
    if (byte != 0) return false;
  }
  return true;
}
}  // namespace

uint32_t RunControlRequest(Driver& d, std::unique_lock<std::mutex>& lock, ZVCDrvHandle handle,
                           ZVCSimJournalEntry& entry, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                           uint32_t* returned) {
  if (in == nullptr || inLength != sizeof(IO_BLOCK_EX)) return kInvalidParameter;
  IO_BLOCK_EX block;
  std::memcpy(&block, in, sizeof block);
  entry.requestType = block.bmRequestType;
  entry.request = block.bRequest;
  entry.value = static_cast<uint16_t>(block.uOffset);
  entry.index = static_cast<uint16_t>(block.uIndex);
  entry.length = static_cast<uint16_t>(block.uLength);
  // A malformed record is refused: fields wider than the setup packet, a
  // direction flag that contradicts the request type, set reserved bytes, or
  // a data stage whose buffer is not the one the record names.
  const bool wellFormed =
      block.uOffset <= 0xFFFF && block.uIndex <= 0xFFFF && block.uLength <= 0xFFFF &&
      block.fTransferDirectionIn == (block.bmRequestType & 0x80) && ReservedIsZero(block) &&
      (block.uLength == 0 || (block.pbyData != nullptr && out == block.pbyData && outLength >= block.uLength));
  if (!wellFormed) return kInvalidParameter;
  const bool inbound = (block.bmRequestType & 0x80) != 0;
  if (!inbound) CopyJournalData(entry, block.pbyData, block.uLength);

  int path = entry.path;
  RequestFaults& faults = d.slots[path].requests;
  if (faults.delay[block.bRequest].Claim()) {
    // A slow camera: the driver lock is free meanwhile, and the handle is
    // looked up again afterwards since it may have been closed. A test may
    // end the delay early, and ends a hold (or a reset of the simulator does).
    const int delayMs = faults.delay[block.bRequest].param;
    const uint32_t ended = faults.delaysEnded[block.bRequest];
    const uint64_t reset = d.resets;
    const auto over = [&] { return faults.delaysEnded[block.bRequest] != ended || d.resets != reset; };
    ++faults.delaying[block.bRequest];
    if (delayMs == kHeldUntilReleased) {
      d.delayEnded.wait(lock, over);
    } else {
      d.delayEnded.wait_for(lock, std::chrono::milliseconds(delayMs), over);
    }
    // (A reset of the simulator meanwhile cleared the count.)
    if (faults.delaying[block.bRequest] > 0) --faults.delaying[block.bRequest];
  }
  uint32_t error = kOk;
  std::shared_ptr<SimCamera> camera = CameraOf(d, handle, &error, &path);
  if (!camera) return error == kInvalidHandle ? kAborted : error;
  RequestFaults& now = d.slots[path].requests;
  if (now.fail[block.bRequest].Claim()) return kGenFailure;

  CountedFault& ack = now.ack[block.bRequest];
  const uint8_t ackByte =
      ack.Armed() && SimCamera::HasAcknowledge(block.bRequest) ? static_cast<uint8_t>(ack.param) : 0;
  const ControlTransfer transfer{block.bmRequestType,
                                 block.bRequest,
                                 static_cast<uint16_t>(block.uOffset),
                                 static_cast<uint16_t>(block.uIndex),
                                 static_cast<uint16_t>(block.uLength),
                                 block.pbyData};
  const RequestOutcome outcome = camera->Execute(transfer, ackByte);
  if (outcome.ackFaulted) ack.Claim();
  if (outcome.stalled) return kGenFailure;
  if (inbound) CopyJournalData(entry, block.pbyData, outcome.replyLength);
  *returned = inbound ? outcome.replyLength : block.uLength;
  ApplyEffects(d, *camera, path, outcome.effects);
  return kOk;
}

}  // namespace zvcsim
