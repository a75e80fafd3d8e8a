// The callbacks the stress registers: each reads every byte or value it is
// given (so a short buffer shows under AddressSanitizer), checks what the
// header promises of it (sizes, finite coordinates), and now and then calls
// an export itself, from the library's thread: the calls that would wait
// for a library thread must answer -6 there.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ZVCApi.h"
#include "ZVCDraw.h"
#include "stress/stress_harness.h"

namespace stress {

namespace {

// kLargestWidth bounds a profile's point count and any image's width; kMostProfiles bounds a
// cloud's profiles and the height of a cloud image.
constexpr int kLargestWidth = 1936;
constexpr int kMostProfiles = 65535;

// A library thread that runs callbacks: a caller of its own, with a slot
// the watchdog sees, for as long as the thread lives.
class CallbackCaller : public Caller {
 public:
  // The seed comes from the thread's number: with a run seed of 5, thread 2 gets 5 * 1000003 + 2 =
  // 5000017. Slots 32 to 63 are scanned, the first unclaimed one is taken with compare_exchange
  // and attached under label 1000 + id; if all 32 are claimed, the thread runs with no slot.
  explicit CallbackCaller(int id)
      : Caller("callback thread " + std::to_string(id), TheRun().options.seed * 1000003u + static_cast<uint64_t>(id)) {
    Run& run = TheRun();
    for (int i = 32; i < 64; ++i) {
      bool free = false;
      if (run.slots[i].claimed.compare_exchange_strong(free, true, std::memory_order_relaxed)) {
        AttachSlot(&run.slots[i], 1000 + id);
        break;
      }
    }
  }
};

// Hands each new callback thread its number, starting at 0.
std::atomic<int> g_callbackThreads{0};

// thread_local: a library thread builds its CallbackCaller on its first callback, so the number
// and slot are claimed once and kept for the thread's life.
CallbackCaller& ThisThread() {
  thread_local CallbackCaller caller(g_callbackThreads.fetch_add(1, std::memory_order_relaxed));
  return caller;
}

// Reads every byte: a buffer shorter than its size faults under
// AddressSanitizer here, in the callback, naming the library's buffer.
unsigned Touch(const unsigned char* data, size_t bytes) {
  // The sum may wrap; only the reads matter, and storing it in g_sink keeps them from being
  // dropped.
  unsigned sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum += data[i];
  return sum;
}

std::atomic<unsigned> g_sink{0};  // keeps the reads

// Bounds are checked before any byte is read, so a violation is reported without touching the
// buffer. The byte count is computed in size_t: 640 x 480 at 24 bits reads 640 * 480 * 3 = 921600
// bytes.
void CheckImage(Caller& caller, const char* what, const unsigned char* image, int width, int height, int bits,
                int largestHeight) {
  if (image == nullptr || width <= 0 || height <= 0 || width > kLargestWidth || height > largestHeight ||
      (bits != 8 && bits != 24 && bits != 32)) {
    caller.Violation(std::string(what) + " got an image of a size out of range",
                     std::to_string(width) + " x " + std::to_string(height) + " x " + std::to_string(bits) + " bits");
    return;
  }
  g_sink.store(Touch(image, static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bits / 8)),
               std::memory_order_relaxed);
}

// Coordinates are finite; -1000 marks a column without a line.
bool AllFinite(const float* values, size_t count) {
  // A count of zero returns true without reading, so a null pointer with no points passes.
  for (size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// One export from the callback, now and then.
void CallFromCallback(CallbackCaller& c, int own) {
  // Most callbacks return here; only when Chance(12) holds is a call made and counted in
  // callbackCalls.
  if (!c.Chance(12)) return;
  TheRun().callbackCalls.fetch_add(1, std::memory_order_relaxed);
  // own is the camera that delivered the callback; any may name a different camera, so calls reach
  // cameras whose threads are not the current one.
  const int any = c.AnyCamera();
  // What waits for a library thread answers -6 on one (-5 for no camera).
  constexpr Codes kRefusedHere{-5, -6};
  // Cases 0 to 14 are explicit; every other value of Below(16) falls to the frame count getter.
  switch (c.Below(16)) {
    case 0: {
      int value = 0;
      const int id = c.Below(34);
      c.Begin("ZVC_GetParam", own, "(%d, %d)", own, id);
      c.End(ZVC_GetParam(own, static_cast<ZVC_PARAM>(id), &value), kSetter);
      break;
    }
    case 1: {
      const float ms = c.ExtremeFloat();
      c.Begin("ZVC_ExposureTimeSet", own, "(%d, %g)", own, ms);
      c.End(ZVC_ExposureTimeSet(own, ms), kSetter);
      break;
    }
    case 2:
      c.Begin("ZVC_CaptureRawData", any, "(%d)", any);
      c.FramesWait(true);
      c.End(ZVC_CaptureRawData(any, c.Frame()), kCapture);
      break;
    case 3: {
      // Preview start and pause, buffer count, both closes and the 3D stop are allowed only
      // kRefusedHere, so an answer of 1 from inside a callback lands outside the set given to End.
      const bool start = c.Chance(50), parallel = c.Chance(50);
      c.Begin("ZVC_PreviewStartEx", any, "(%d, %d, %d) from a callback", any, start, parallel);
      c.End(ZVC_PreviewStartEx(any, start, parallel), kRefusedHere);
      break;
    }
    case 4: {
      const bool pause = c.Chance(50);
      c.Begin("ZVC_PreviewPause", any, "(%d, %d) from a callback", any, pause);
      c.End(ZVC_PreviewPause(any, pause), kRefusedHere);
      break;
    }
    case 5: {
      const int count = c.ExtremeInt();
      c.Begin("ZVC_SetBufferCount", any, "(%d, %d) from a callback", any, count);
      c.End(ZVC_SetBufferCount(any, count), kRefusedHere);
      break;
    }
    case 6:
      if (c.Chance(50)) {
        c.Begin("ZVC_DeviceClose", any, "(%d) from a callback", any);
        c.End(ZVC_DeviceClose(any), kRefusedHere);
      } else {
        c.Begin("ZVC3D_DeviceClose", any, "(%d) from a callback", any);
        c.End(ZVC3D_DeviceClose(any), kRefusedHere);
      }
      break;
    case 7:
      c.Begin("ZVC3D_StopAcquisition", any, "(%d) from a callback", any);
      c.End(ZVC3D_StopAcquisition(any), kRefusedHere);
      break;
    case 8:
      c.Begin("ZVC3D_StartAcquisition", any, "(%d) from a callback", any);
      // The 3D start is not limited to kRefusedHere: its on-camera answers, the 3D family and -26
      // are all allowed.
      c.End(ZVC3D_StartAcquisition(any), kOnCamera | kNo3D | Codes{-26});
      break;
    case 9:
      c.Begin("ZVC_UnInit", -1, "() from a callback");
      // From a callback, ZVC_UnInit may answer only -6, while the two initialisations may answer 1
      // or -6.
      c.End(ZVC_UnInit(), Codes{-6});
      break;
    case 10:
      if (c.Chance(50)) {
        c.Begin("ZVC_Init", -1, "() from a callback");
        c.End(ZVC_Init(), Codes{1, -6});
      } else {
        c.Begin("ZVC3D_Inital", -1, "() from a callback");
        c.End(ZVC3D_Inital(), Codes{1, -6});
      }
      break;
    case 11: {
      // Below(14) shifted down by one, so -1 is passed as a format as well.
      const int format = c.Below(14) - 1;
      c.Begin("ZVC_SetImageFormat", any, "(%d, %d) from a callback", any, format);
      c.End(ZVC_SetImageFormat(any, format), kSetter);
      break;
    }
    case 12: {
      float low = 0, high = 0;
      PickZMap(c, &low, &high);
      // Uses PickZMap and PickThreshold, the same value pickers the workers use, for settings
      // changed while the callback's camera acquires.
      c.Begin("ZVC3D_SetZMap", own, "(%d, %g, %g) from a callback", own, low, high);
      c.End(ZVC3D_SetZMap(own, low, high), kSetter | kNo3D);
      const int threshold = PickThreshold(c);
      c.Begin("ZVC3D_Set3DLaserLineBrightnessThreshold", own, "(%d, %d) from a callback", own, threshold);
      c.End(ZVC3D_Set3DLaserLineBrightnessThreshold(own, threshold), kSetter | kNo3D);
      break;
    }
    // Replaces the preview callback of any camera from inside a callback, sometimes with null.
    case 13: SetPreviewCallback(c, any, c.Chance(30)); break;
    case 14: {
      const int on = c.Below(2);
      c.Begin("ZVC_SetParam", own, "(%d, ZVC_FLIP, %d) from a callback", own, on);
      c.End(ZVC_SetParam(own, ZVC_FLIP, on), kSetter);
      break;
    }
    default: {
      int captured = 0, shown = 0;
      c.Begin("ZVC_GetPreviewFrameCount", own, "(%d)", own);
      c.End(ZVC_GetPreviewFrameCount(own, &captured, &shown), kSetter);
      break;
    }
  }
}

// ---- preview callbacks (the context is the camera index)

void PreviewFrame(unsigned char* image, int width, int height, int bits, void* context) {
  // The context is an int in kCameraIndex set by SetPreviewCallback, so dereferencing it gives the
  // camera's index.
  CallbackCaller& c = ThisThread();
  TheRun().previewFrames.fetch_add(1, std::memory_order_relaxed);
  CheckImage(c, "a preview callback", image, width, height, bits, 4096);
  CallFromCallback(c, *static_cast<const int*>(context));
}

void PreviewFrameEx(ZVC_HDC hdc, unsigned char* image, int width, int height, int bits, void* context) {
  CallbackCaller& c = ThisThread();
  CheckImage(c, "an extended preview callback", image, width, height, bits, 4096);
  // Draws a 4 by 4 rectangle at the origin through the callback's drawing context before any
  // export is called.
  ZVCDraw_FillRect(hdc, 0, 0, 4, 4, 0x00FF00);
  CallFromCallback(c, *static_cast<const int*>(context));
}

// ---- 3D callbacks

void LiveImage(int index, unsigned char* image, int width, int height, int bits, void*) {
  // 3D callbacks are registered with a null context; the camera comes as index instead.
  CallbackCaller& c = ThisThread();
  TheRun().calls3D.fetch_add(1, std::memory_order_relaxed);
  CheckImage(c, "the 3D live image callback", image, width, height, bits, 4096);
  CallFromCallback(c, index);
}

void ProfileData(int index, int points, float y, int profile, float* x, float* z, int lost, void*) {
  CallbackCaller& c = ThisThread();
  TheRun().calls3D.fetch_add(1, std::memory_order_relaxed);
  // With only valid points delivered a profile may have none.
  if (points < 0 || points > kLargestWidth || (points > 0 && (x == nullptr || z == nullptr)) || profile < 0) {
    c.Violation("the profile callback got a count or pointer out of range",
                std::to_string(points) + " points, profile " + std::to_string(profile));
    return;
  }
  // Negative lost counts are reported unless the run skips kNegativeLost.
  if (lost < 0 && !TheRun().options.Skipping(Skip::kNegativeLost))
    c.Violation("the profile callback got a negative count of lost frames", std::to_string(lost));
  if (!std::isfinite(y)) c.Violation("the profile callback got a Y that is not finite", std::to_string(y));
  // The -1000 marker is finite, so columns without a line pass this check.
  if (!AllFinite(x, static_cast<size_t>(points)) || !AllFinite(z, static_cast<size_t>(points))) {
    c.Violation("the profile callback got an X or Z that is not finite");
  }
  CallFromCallback(c, index);
}

void ProfileImage(int index, unsigned char* image, int width, int height, int bits, void*) {
  CallbackCaller& c = ThisThread();
  TheRun().calls3D.fetch_add(1, std::memory_order_relaxed);
  CheckImage(c, "the 3D profile image callback", image, width, height, bits, 4096);
  CallFromCallback(c, index);
}

void CloudData(int index, int points, int profiles, float* x, float* y, float* z, int lost, void*) {
  CallbackCaller& c = ThisThread();
  TheRun().calls3D.fetch_add(1, std::memory_order_relaxed);
  // The count is of all points of the cloud (only the valid ones, or every
  // column of every profile).
  if (points < 0 || static_cast<long long>(points) > static_cast<long long>(kLargestWidth) * kMostProfiles ||
      profiles <= 0 || profiles > kMostProfiles || (points > 0 && (x == nullptr || y == nullptr || z == nullptr))) {
    c.Violation("the point cloud callback got a count or pointer out of range",
                std::to_string(points) + " points of " + std::to_string(profiles) + " profiles");
    return;
  }
  if (lost < 0 && !TheRun().options.Skipping(Skip::kNegativeLost)) {
    c.Violation("the point cloud callback got a negative count of lost frames", std::to_string(lost));
  }
  const size_t count = static_cast<size_t>(points);
  // Y is checked on its own so the report tells a bad Y from a bad X or Z.
  if (!AllFinite(y, count)) c.Violation("the point cloud callback got a Y that is not finite");
  if (!AllFinite(x, count) || !AllFinite(z, count))
    c.Violation("the point cloud callback got an X or Z that is not finite");
  CallFromCallback(c, index);
}

void CloudImage(int index, unsigned char* image, int width, int profiles, int bits, void*) {
  CallbackCaller& c = ThisThread();
  TheRun().calls3D.fetch_add(1, std::memory_order_relaxed);
  // A cloud image's height is its number of profiles, so it is bounded by kMostProfiles rather
  // than 4096.
  CheckImage(c, "the point cloud image callback", image, width, profiles, bits, kMostProfiles);
  CallFromCallback(c, index);
}

}  // namespace

// When Chance(15) holds, null is registered. The context points into kCameraIndex, falling back to
// its first entry, so PreviewFrame's dereference always gets a non-null pointer.
void SetPreviewCallback(Caller& caller, int camera, bool extended) {
  const bool none = caller.Chance(15);
  void* context = camera >= 0 && camera <= kCameras ? const_cast<int*>(&kCameraIndex[camera]) : nullptr;
  if (context == nullptr) context = const_cast<int*>(&kCameraIndex[0]);
  // Registration may answer 1, -5 or -6, whether it is called from a worker or from a callback.
  constexpr Codes kAnswers{1, -5, -6};
  if (extended) {
    caller.Begin("ZVC_PreviewSetCallbackEx", camera, "(%d, %s)", camera, none ? "null" : "PreviewFrameEx");
    caller.End(ZVC_PreviewSetCallbackEx(camera, none ? nullptr : PreviewFrameEx, context), kAnswers);
  } else {
    caller.Begin("ZVC_PreviewSetCallback", camera, "(%d, %s)", camera, none ? "null" : "PreviewFrame");
    caller.End(ZVC_PreviewSetCallback(camera, none ? nullptr : PreviewFrame, context), kAnswers);
  }
}

// Picks one of five 3D callback kinds; when Chance(10) holds it registers null instead, which
// clears that kind.
void Register3DCallback(Caller& caller, int camera) {
  const bool none = caller.Chance(10);
  constexpr Codes kAnswers{1, -5, -6};
  switch (caller.Below(5)) {
    case 0:
      caller.Begin("ZVC3D_RegisterLiveImageCB", camera, "(%d, %s)", camera, none ? "null" : "LiveImage");
      caller.End(ZVC3D_RegisterLiveImageCB(camera, none ? nullptr : LiveImage, nullptr), kAnswers);
      break;
    case 1:
      caller.Begin("ZVC3D_RegisterProfileDataCB", camera, "(%d, %s)", camera, none ? "null" : "ProfileData");
      caller.End(ZVC3D_RegisterProfileDataCB(camera, none ? nullptr : ProfileData, nullptr), kAnswers);
      break;
    case 2:
      caller.Begin("ZVC3D_RegisterProfileImageCB", camera, "(%d, %s)", camera, none ? "null" : "ProfileImage");
      caller.End(ZVC3D_RegisterProfileImageCB(camera, none ? nullptr : ProfileImage, nullptr), kAnswers);
      break;
    case 3:
      caller.Begin("ZVC3D_RegisterPointCloudDataCB", camera, "(%d, %s)", camera, none ? "null" : "CloudData");
      caller.End(ZVC3D_RegisterPointCloudDataCB(camera, none ? nullptr : CloudData, nullptr), kAnswers);
      break;
    default:
      caller.Begin("ZVC3D_RegisterPointCloudImageCB", camera, "(%d, %s)", camera, none ? "null" : "CloudImage");
      caller.End(ZVC3D_RegisterPointCloudImageCB(camera, none ? nullptr : CloudImage, nullptr), kAnswers);
      break;
  }
}

}  // namespace stress
