/*
 * Frame reads all end in Finish, which renders and stamps the camera's frame into the buffer,
 * fills the read's journal entry by its number and runs the completion. BeginRead claims the
 * slot's read fault and then completes the read at once, queues it on the handle, or schedules a
 * timed end through d.tasks. A queued read is removed with Take before it is finished, so a later
 * end finds nothing and the completion runs once. DeliverWaitingReads hands ready frames to reads
 * waiting for a frame, and ApplyEffects turns a request's effect bits into ending, delivering or
 * rebooting.
 */
#include "frame_reads.h"

#include "scene.h"
#include "profiles/sensor_profile.h"
#include "sim_camera.h"
#include "watermark.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace zvcsim {

namespace {

constexpr std::chrono::milliseconds kRebootTime{200};

// Finishes a read taken off its handle: writes the delivered bytes (of
// `frame`, when the camera held one for it), records the outcome and runs
// the completion.
void Finish(Driver& d, const PendingRead& read, SimCamera* camera, uint32_t bytes, uint32_t error,
            const HeldFrame& frame = {}) {
  // Reads ended by cancel, abort or unplug pass no camera and zero bytes, so nothing is rendered
  // into their buffers.
  if (bytes > 0 && camera != nullptr) {
    // A camera with a sensor model sends the frame it was programmed for:
    // a longer read completes short, a shorter one gets the frame's start.
    const uint32_t programmed = ProgrammedReadBytes(*camera);
    // A programmed size of 0 leaves the read's length as it is; with 1000 programmed, a 4096-byte
    // read completes with 1000 bytes.
    if (programmed != 0 && bytes > programmed) bytes = programmed;
    RenderFrame(*camera, read.buffer, bytes, camera->frames.delivered++);
    StampFrame(*camera, frame, read.buffer, bytes);
  }
  // When the journal has dropped or cleared the entry, the outcome goes unrecorded but the
  // completion still runs.
  if (ZVCSimJournalEntry* entry = d.journal.Find(read.journal)) {
    entry->result = error;
    CopyJournalData(*entry, bytes > 0 ? read.buffer : nullptr, bytes);
  }
  read.completion(read.context, bytes, error);
}

// The read is copied out before it is erased, so the caller can finish it after it has left the
// handle's list.
std::optional<PendingRead> Take(Handle& handle, uint64_t request) {
  auto it = std::find_if(handle.reads.begin(), handle.reads.end(),
                         [&](const PendingRead& r) { return r.request == request; });
  if (it == handle.reads.end()) return std::nullopt;
  PendingRead read = *it;
  handle.reads.erase(it);
  return read;
}

// A handle whose camera has expired locks to null and never matches.
bool OnCamera(const Handle& handle, const SimCamera& camera) { return handle.camera.lock().get() == &camera; }

// A timed end of a pending read: a full frame for a late read, an error for
// a failing one. Nothing happens when the read ended meanwhile.
void FinishTimed(Driver& d, ZVCDrvHandle h, uint64_t request, uint32_t error) {
  // The handle may have been closed before the task runs; then there is nothing to end.
  auto it = d.handles.find(h);
  if (it == d.handles.end()) return;
  std::shared_ptr<SimCamera> camera = it->second.camera.lock();
  std::optional<PendingRead> read = Take(it->second, request);
  if (!read) return;
  // A camera that is gone or unplugged ends the read with kNotConnected and no bytes.
  if (!camera || !camera->plugged) {
    Finish(d, *read, nullptr, 0, kNotConnected);
  } else {
    // A late read (kOk) gets its full length; a failing one gets no bytes and its error.
    Finish(d, *read, camera.get(), error == kOk ? read->length : 0, error);
  }
}

void Reboot(Driver& d, const SimCamera& camera, int path) {
  // The configuration is copied and captured by value, so the scheduled plug uses it without
  // touching the camera after the slot is unplugged.
  const CameraConfig config = camera.Config();
  UnplugSlot(d, path);
  d.tasks.Schedule(kRebootTime, [&d, path, config] {
    // If another camera was plugged into the slot during the reboot time, it stays and the
    // rebooted one is not plugged.
    if (!d.slots[path].camera) PlugSlot(d, path, config);
  });
}

}  // namespace

uint32_t BeginRead(Driver& d, ZVCDrvHandle handle, SimCamera& camera, int path, ZVCSimJournalEntry entry,
                   const ReadTarget& target, uint64_t* request) {
  int kind = ZVCSIM_READ_NORMAL;
  int param = 0;
  ReadFault& fault = d.slots[path].read;
  // Claim uses up one count or one skip; only when it answers true does the fault's kind replace a
  // normal read.
  if (fault.rule.Claim()) {
    kind = fault.kind;
    param = fault.rule.param;
  }
  // A refused read is journaled with the fault's parameter as its result; no request number is
  // taken and nothing stays pending.
  if (kind == ZVCSIM_READ_ERROR) {
    entry.result = static_cast<uint32_t>(param);
    d.journal.Append(entry);
    return entry.result;
  }
  // Request numbers only increase, which is what lets DeliverWaitingReads serve the oldest read
  // first.
  const uint64_t id = d.nextRequest++;
  if (request != nullptr) *request = id;
  PendingRead read{id, target.buffer, target.length, target.completion, target.context, ReadWait::kFrame, 0};

  std::optional<uint32_t> bytesNow;  // set when the read completes at once
  HeldFrame frame;                   // what it completes with
  switch (kind) {
    case ZVCSIM_READ_ZERO: bytesNow = 0; break;
    case ZVCSIM_READ_SHORT:
      // For a 4096-byte read with param 96 the read completes with 4000 bytes; a param of 4096 or
      // more gives 0.
      bytesNow = target.length > static_cast<uint32_t>(param) ? target.length - static_cast<uint32_t>(param) : 0;
      break;
    // A hanging read waits as kHang, which DeliverWaitingReads skips, so only an explicit end
    // finishes it.
    case ZVCSIM_READ_HANG: read.wait = ReadWait::kHang; break;
    case ZVCSIM_READ_LATE:
      read.wait = ReadWait::kLate;
      d.tasks.Schedule(std::chrono::milliseconds(param), [&d, handle, id] { FinishTimed(d, handle, id, kOk); });
      break;
    case ZVCSIM_READ_COMPLETION_ERROR: {
      read.wait = ReadWait::kFailing;
      const uint32_t error = static_cast<uint32_t>(param);
      // Even with no delay the completion runs from the task, not inside BeginRead.
      d.tasks.Schedule(std::chrono::milliseconds(0), [&d, handle, id, error] { FinishTimed(d, handle, id, error); });
      break;
    }
    default: {
      // At a fixed frame rate the frame comes when its period has passed.
      const std::optional<std::chrono::microseconds> wait =
          camera.controller.cpuHeld ? std::nullopt : ClaimPacedFrame(camera);
      // A wait under 1 ms counts as ready now; a longer one is rounded up, so 1.2 ms schedules the
      // read at 2 ms.
      if (wait && *wait >= std::chrono::milliseconds(1)) {
        read.wait = ReadWait::kLate;
        const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*wait);
        d.tasks.Schedule(delay, [&d, handle, id] { FinishTimed(d, handle, id, kOk); });
      } else if (std::optional<HeldFrame> taken = camera.TakeFrame()) {
        bytesNow = target.length;
        frame = *taken;
      }
      break;
    }
  }
  // The entry is appended before Finish so that Finish can find it by number and fill in the
  // delivered data.
  if (bytesNow) {
    entry.result = kOk;
    read.journal = d.journal.Append(entry);
    Finish(d, read, &camera, *bytesNow, kOk, frame);
    return kOk;
  }
  entry.result = kPending;
  read.journal = d.journal.Append(entry);
  d.handles[handle].reads.push_back(read);
  return kPending;
}

bool EndRead(Driver& d, Handle& handle, uint64_t request, uint32_t error) {
  std::optional<PendingRead> read = Take(handle, request);
  if (!read) return false;
  Finish(d, *read, nullptr, 0, error);
  return true;
}

void EndHandleReads(Driver& d, Handle& handle, uint32_t error) {
  // The list is moved out first, so the handle holds no reads while their completions run.
  std::vector<PendingRead> reads = std::move(handle.reads);
  handle.reads.clear();
  for (const PendingRead& read : reads) Finish(d, read, nullptr, 0, error);
}

void EndCameraReads(Driver& d, const SimCamera& camera, uint32_t error) {
  for (auto& [id, handle] : d.handles) {
    if (OnCamera(handle, camera)) EndHandleReads(d, handle, error);
  }
}

void DeliverWaitingReads(Driver& d, SimCamera& camera) {
  std::vector<std::pair<uint64_t, Handle*>> waiting;
  for (auto& [id, handle] : d.handles) {
    if (!OnCamera(handle, camera)) continue;
    for (const PendingRead& read : handle.reads) {
      if (read.wait == ReadWait::kFrame) waiting.emplace_back(read.request, &handle);
    }
  }
  // Reads are served oldest first; when the frames run out the loop stops and the remaining reads
  // keep waiting.
  std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [request, handle] : waiting) {
    const std::optional<HeldFrame> frame = camera.TakeFrame();
    if (!frame) break;
    std::optional<PendingRead> read = Take(*handle, request);
    if (read) Finish(d, *read, &camera, read->length, kOk, *frame);
  }
}

void ApplyEffects(Driver& d, SimCamera& camera, int path, unsigned effects) {
  // Aborted reads are ended before an end packet could complete them with kOk, and waiting reads
  // get their frames before a reboot unplugs the camera.
  if (effects & kEffectAbortReads) EndCameraReads(d, camera, kAborted);
  if (effects & kEffectEndPacket) EndCameraReads(d, camera, kOk);
  if (effects & kEffectFramesChanged) DeliverWaitingReads(d, camera);
  if (effects & kEffectReboot) Reboot(d, camera, path);
}

}  // namespace zvcsim
