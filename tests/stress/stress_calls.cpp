// The call table: every kind of step a worker picks at random, with the
// codes each export it calls may answer (from ZVCApi.h: the family rules of
// stress_harness.h plus what the call's own comment adds).
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "stress/stress_harness.h"

// Calls fn(args...) as one recorded call of `caller` on `camera`: the
// arguments are printed with `format` (so they are evaluated twice: pass
// values, not expressions with effects) and the answer is checked.
#define STRESS_CALL(caller, allowed, camera, fn, format, ...) \
  ((caller).Begin(#fn, (camera), "(" format ")", __VA_ARGS__), (caller).End(fn(__VA_ARGS__), (allowed)))

namespace stress {

namespace {

// Scratch paths live under the run's scratch folder; names with c.Label() keep callers from
// sharing a file.
std::string ScratchFile(const std::string& name) { return TheRun().scratch + "/" + name; }

// Bumped around every call that can give a camera back to this process (opens, replug, reconnect,
// reinitialisation) and by unplug; StartAfterClose compares it before and after to tell whether
// such a call ran in between.
void BumpOwnership() { TheRun().ownershipEpoch.fetch_add(1, std::memory_order_relaxed); }

bool Skipping(Skip skip) { return TheRun().options.Skipping(skip); }

// Whether `camera` is the 3D camera now (an index can name another camera
// after an unplug and a new initialisation).
bool Is3D(Caller& c, int camera) {
  // When the call answers -5 or -6, is3D stays false, so callers treat an unknown camera as not
  // 3D.
  bool is3D = false;
  STRESS_CALL(c, (Codes{1, -5, -6}), camera, ZVC3D_Is3DCamera, "%d, %p", camera, &is3D);
  return is3D;
}

// A window: mostly one the sensor takes, sometimes one it cannot.
void PickWindow(Caller& c, int* col, int* row, int* width, int* height) {
  // When Chance(15) holds, all four values are extremes. Otherwise width steps by 16 and height by
  // 8 from their first step, and col and row by 8 from zero: Below(60) giving 3 makes width 64.
  if (c.Chance(15)) {
    *col = c.ExtremeInt();
    *row = c.ExtremeInt();
    *width = c.ExtremeInt();
    *height = c.ExtremeInt();
    return;
  }
  *width = 16 * (1 + c.Below(60));
  *height = 8 * (1 + c.Below(60));
  *col = 8 * c.Below(40);
  *row = 8 * c.Below(40);
}

// ---- captures and streams

void CaptureRaw(Caller& c) {
  // Picks the plain capture or the one that empties the frame buffer first; both are checked
  // against kCapture.
  const int cam = c.AnyCamera();
  uint8_t* frame = c.Frame();
  c.FramesWait(true);
  if (c.Chance(70)) {
    STRESS_CALL(c, kCapture, cam, ZVC_CaptureRawData, "%d, %p", cam, frame);
  } else {
    STRESS_CALL(c, kCapture, cam, ZVC_CaptureRawDataAfterEmptyFrameBuffer, "%d, %p", cam, frame);
  }
}

void CaptureRgb(Caller& c) {
  const int cam = c.AnyCamera();
  uint8_t* frame = c.Frame();
  // The Ex variants write width, height and bits into these locals; they are not checked here.
  int width = 0, height = 0, bits = 0;
  c.FramesWait(true);
  switch (c.Below(4)) {
    case 0: STRESS_CALL(c, kCapture, cam, ZVC_CaptureRgbData, "%d, %p", cam, frame); break;
    case 1:
      STRESS_CALL(c, kCapture, cam, ZVC_CaptureRgbDataEx, "%d, %p, %p, %p, %p", cam, frame, &width, &height, &bits);
      break;
    case 2: STRESS_CALL(c, kCapture, cam, ZVC_CaptureRgbDataAfterEmptyFrameBuffer, "%d, %p", cam, frame); break;
    default:
      STRESS_CALL(c, kCapture, cam, ZVC_CaptureRgbDataExAfterEmptyFrameBuffer, "%d, %p, %p, %p, %p", cam, frame, &width,
                  &height, &bits);
      break;
  }
}

void Stream(Caller& c) {
  const int cam = c.AnyCamera();
  uint8_t* frame = c.Frame();
  // Reads go on whatever the start answered, so reads on a stream that never started are made as
  // well.
  STRESS_CALL(c, kOnCamera | kUnsupported, cam, ZVC_StreamStart, "%d", cam);
  // Below(4) reads, possibly none.
  for (int i = c.Below(4); i > 0; --i) {
    int size = 0;
    c.FramesWait(true);
    switch (c.Below(3)) {
      case 0: STRESS_CALL(c, kCapture, cam, ZVC_StreamReadRawData, "%d, %p", cam, frame); break;
      case 1: STRESS_CALL(c, kCapture, cam, ZVC_StreamReadRgbData, "%d, %p", cam, frame); break;
      default: STRESS_CALL(c, kCapture, cam, ZVC_StreamReadRawDataEx, "%d, %p, %p", cam, frame, &size); break;
    }
  }
  bool started = false;
  STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC_StreamIsStart, "%d, %p", cam, &started);
  // The stop is made only when Chance(60) holds, leaving a stream running for other steps to meet.
  if (c.Chance(60)) STRESS_CALL(c, kOnCamera | kUnsupported, cam, ZVC_StreamStop, "%d", cam);
}

void DarkAndFlatFrames(Caller& c) {
  const int cam = c.AnyCamera();
  // Counts include -1 and 0, so the two frame makers may also answer -2 besides the capture codes.
  const int count = c.OneOf({-1, 0, 1, 2, 3});
  const bool on = c.Chance(50);
  // Save and load share one name per caller label, so a load may find the file this caller saved
  // earlier, or none.
  const std::string file = ScratchFile("flat-" + c.Label() + ".zff");
  c.FramesWait(true);
  switch (c.Below(6)) {
    case 0: STRESS_CALL(c, kCapture | Codes{-2}, cam, ZVC_MakeDarkFrame, "%d, %d", cam, count); break;
    case 1: STRESS_CALL(c, kCapture | Codes{-2}, cam, ZVC_MakeFlatFieldFrame, "%d, %d", cam, count); break;
    case 2: STRESS_CALL(c, kSetter, cam, ZVC_PreviewSetFlatFieldCorrection, "%d, %d", cam, on); break;
    case 3: STRESS_CALL(c, kSetter, cam, ZVC_CaptureSetFlatFieldCorrection, "%d, %d", cam, on); break;
    case 4: STRESS_CALL(c, kSetter, cam, ZVC_SaveFlatFieldCorrection, "%d, %s", cam, file.c_str()); break;
    default: STRESS_CALL(c, kSetter, cam, ZVC_LoadFlatFieldCorrection, "%d, %s", cam, file.c_str()); break;
  }
}

void Triggers(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(3)) {
    case 0: {
      const int path = c.Below(kCameras);
      c.Begin("ZVCSim_ExternalTrigger", path, "(%d)", path);
      // Any answer but -1 is recorded as 1, so only failure and success are told apart. The path
      // comes from Below(kCameras), not AnyCamera.
      c.End(ZVCSim_ExternalTrigger(path) == -1 ? -1 : 1, Codes{1, -1});
      break;
    }
    case 1: STRESS_CALL(c, kSetter, cam, ZVC_CaptureSoftwareStart, "%d", cam); break;
    default: {
      // The packet's fields are fixed; the reply byte goes to ack and is not checked.
      ZVC_SETUP_PACKET oneFrame{0xC0, 0xC8, 0, 0, 1};
      uint8_t ack = 0;
      STRESS_CALL(c, kSetter, cam, ZVC_VendorCmd, "%d, %p, %p", cam, &oneFrame, &ack);
      break;
    }
  }
}

void FrameBufferCommands(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(4)) {
    case 0: STRESS_CALL(c, kSetter, cam, ZVC_EmptyFrameBuffer, "%d", cam); break;
    case 1: STRESS_CALL(c, kSetter, cam, ZVC_SendPktEnd, "%d", cam); break;
    case 2: STRESS_CALL(c, kSetter, cam, ZVC_CancelIo, "%d", cam); break;
    default: STRESS_CALL(c, kSetter, cam, ZVC_FrameRestart, "%d", cam); break;
  }
}

// ---- previews

void PreviewStart(Caller& c) {
  const int cam = c.AnyCamera();
  // When Chance(50) holds, the preview callback is set again before starting, possibly to null.
  if (c.Chance(50)) SetPreviewCallback(c, cam, c.Chance(30));
  if (c.Chance(30)) {
    Run& run = TheRun();
    // A window handle is passed only for indices 0 to kCameras - 1, and then only when Chance(80)
    // holds; sizes of 0 are passed as well.
    void* window = cam >= 0 && cam < kCameras && c.Chance(80) ? run.windows[cam] : nullptr;
    const int width = c.OneOf({0, 64, 320}), height = c.OneOf({0, 48, 240});
    STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC_PreviewSetPos, "%d, %p, %d, %d, %d, %d", cam, window, 0, 0, width,
                height);
  }
  const bool parallel = c.Chance(50);
  // A start from a worker is checked against kSetter, unlike a start from a callback.
  STRESS_CALL(c, kSetter, cam, ZVC_PreviewStartEx, "%d, %d, %d", cam, true, parallel);
}

void PreviewStop(Caller& c) {
  const int cam = c.AnyCamera();
  const bool parallel = c.Chance(50);
  // A stop from an application's thread always answers 1 once it ended.
  STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC_PreviewStartEx, "%d, %d, %d", cam, false, parallel);
}

void PreviewPause(Caller& c) {
  const int cam = c.AnyCamera();
  const bool pause = c.Chance(55);
  c.FramesWait(true);
  // Pause may also answer -8, and reading the paused frame may answer -1 as well.
  STRESS_CALL(c, (Codes{1, -5, -6, -8}), cam, ZVC_PreviewPause, "%d, %d", cam, pause);
  if (c.Chance(40)) {
    int width = 0, height = 0, bits = 0;
    STRESS_CALL(c, (Codes{1, -1, -5, -6, -8}), cam, ZVC_PreviewGetPausedDataEx, "%d, %p, %p, %p, %p", cam, c.Frame(),
                &width, &height, &bits);
  }
}

void PreviewSettings(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(5)) {
    case 0: {
      // Counts reach from -1 to 5000, so refused and very large counts are both sent.
      const int count = c.OneOf({-1, 0, 1, 2, 5, 64, 5000});
      STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC_SetBufferCount, "%d, %d", cam, count);
      break;
    }
    case 1: {
      // Below(4) shifted down by one, so -1 reaches the setter too.
      const int mode = c.Below(4) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_PreviewSetMode, "%d, %d", cam, mode);
      break;
    }
    case 2: {
      int status = 0;
      bool parallel = false;
      STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC_PreviewGetStatusEx, "%d, %p, %p", cam, &status, &parallel);
      break;
    }
    case 3: {
      float read = 0, shown = 0;
      STRESS_CALL(c, (Codes{1, -3, -5, -6}), cam, ZVC_PreviewGetFrameRateEx, "%d, %p, %p", cam, &read, &shown);
      break;
    }
    default: SetPreviewCallback(c, cam, c.Chance(50)); break;
  }
}

// ---- the 3D camera

void Start3D(Caller& c) {
  // Camera3D's index may answer as a 2D camera after an unplug, which is why kNo3D is allowed.
  const int cam = c.Camera3D();
  // When Chance(50) holds, Below(6) callbacks are registered before the start; otherwise none are.
  for (int i = c.Chance(50) ? c.Below(6) : 0; i > 0; --i) Register3DCallback(c, cam);
  STRESS_CALL(c, kOnCamera | kNo3D | Codes{-26}, cam, ZVC3D_StartAcquisition, "%d", cam);
}

void Stop3D(Caller& c) {
  const int cam = c.Camera3D();
  STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC3D_StopAcquisition, "%d", cam);
}

void Callbacks3D(Caller& c) { Register3DCallback(c, c.Camera3D()); }

void Roi3D(Caller& c) {
  const int cam = c.Camera3D();
  int col = 0, row = 0, width = 0, height = 0;
  switch (c.Below(3)) {
    case 0:
      // GetRoi may also answer -9 and -22, GetRoiMax only -22 beyond the common codes.
      STRESS_CALL(c, (Codes{1, -5, -6, -9, -22}), cam, ZVC3D_GetRoi, "%d, %p, %p, %p, %p", cam, &col, &row, &width,
                  &height);
      break;
    case 1: STRESS_CALL(c, (Codes{1, -5, -6, -22}), cam, ZVC3D_GetRoiMax, "%d, %p, %p", cam, &width, &height); break;
    default:
      // When Chance(25) holds, all four values are extremes; otherwise col stays below 200, row
      // below 80, width 1 to 260 and height 1 to 100.
      if (c.Chance(25)) {
        col = c.ExtremeInt();
        row = c.ExtremeInt();
        width = c.ExtremeInt();
        height = c.ExtremeInt();
      } else {
        col = c.Below(200);
        row = c.Below(80);
        width = 1 + c.Below(260);
        height = 1 + c.Below(100);
      }
      STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetRoi, "%d, %d, %d, %d, %d", cam, col, row, width, height);
      break;
  }
}

void ZMap3D(Caller& c) {
  const int cam = c.Camera3D();
  float low = 0, high = 0;
  // When Chance(20) holds the map is only read back.
  if (c.Chance(20)) {
    STRESS_CALL(c, (Codes{1, -5, -6, -22}), cam, ZVC3D_GetZMap, "%d, %p, %p", cam, &low, &high);
    return;
  }
  // PickZMap is shared with CallFromCallback, so a map set during an acquisition comes from the
  // same values.
  PickZMap(c, &low, &high);
  STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetZMap, "%d, %g, %g", cam, low, high);
}

void YResolution3D(Caller& c) {
  const int cam = c.Camera3D();
  const float step = PickYStep(c);
  STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetYResolution, "%d, %g", cam, step);
}

void Threshold3D(Caller& c) {
  const int cam = c.Camera3D();
  const int threshold = PickThreshold(c);
  STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_Set3DLaserLineBrightnessThreshold, "%d, %d", cam, threshold);
}

void ExposureAndGain3D(Caller& c) {
  const int cam = c.Camera3D();
  if (c.Chance(50)) {
    const float ms = c.ExtremeFloat();
    STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetExposureTime, "%d, %g", cam, ms);
  } else {
    const int gain = c.ExtremeInt();
    STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetGain, "%d, %d", cam, gain);
  }
}

void Triggers3D(Caller& c) {
  const int cam = c.Camera3D();
  const Codes allowed = kSetter | kNo3D;
  switch (c.Below(5)) {
    case 0: {
      // The mode set includes INT_MIN next to 0, 1, 2 and -1.
      const int source = c.ExtremeInt(), mode = c.OneOf({0, 1, 2, -1, INT_MIN});
      const bool enable = c.Chance(50);
      STRESS_CALL(c, allowed, cam, ZVC3D_SetStartTrigger, "%d, %d, %d, %d", cam, source, enable, mode);
      break;
    }
    case 1: {
      const int filter = c.ExtremeInt(), delay = c.ExtremeInt();
      STRESS_CALL(c, allowed, cam, ZVC3D_SetStartTriggerParameters, "%d, %d, %d", cam, filter, delay);
      break;
    }
    case 2: {
      // When Chance(85) holds the mode is one of Below(3)'s values; otherwise an extreme.
      const int mode = c.Chance(85) ? c.Below(3) : c.ExtremeInt();
      STRESS_CALL(c, allowed, cam, ZVC3D_SetDataTriggerMode, "%d, %d", cam, mode);
      break;
    }
    case 3: {
      // Rates from 2 Hz up, and the extremes the setter must refuse or clamp.
      const int hz = c.Chance(70) ? 2 + c.Below(500) : c.ExtremeInt();
      STRESS_CALL(c, allowed, cam, ZVC3D_SetDataTriggerInternalFrequency, "%d, %d", cam, hz);
      break;
    }
    default: {
      const int divider = c.Chance(70) ? 1 + c.Below(4) : c.ExtremeInt();
      const int delay = c.ExtremeInt(), filter = c.ExtremeInt(), edge = c.OneOf({0, 1, 2, -1});
      STRESS_CALL(c, allowed, cam, ZVC3D_SetDataTriggerExternalTriggerParameters, "%d, %d, %d, %d, %d", cam, divider,
                  delay, filter, edge);
      break;
    }
  }
}

void Profiles3D(Caller& c) {
  const int cam = c.Camera3D();
  // Mostly short clouds, so that they complete; the largest now and then.
  const int profiles =
      c.Chance(90) ? c.OneOf({1, 2, 5, 16, 100, 800}) : c.OneOf({0, -1, 65535, 65536, INT_MIN, INT_MAX});
  // The rare values sit on either side of 65535 (65535 and 65536) and at the int limits, besides 0
  // and -1.
  STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetMaxNumberOfProfilesToCapture, "%d, %d", cam, profiles);
}

void Laser3D(Caller& c) {
  const int cam = c.Camera3D();
  if (c.Chance(50)) {
    const int mode = c.OneOf({0, 1, 2, 3, -1});
    STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_LaserModeSet, "%d, %d", cam, mode);
  } else {
    const bool obliterate = c.Chance(50);
    STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetObliterateInvalidData, "%d, %d", cam, obliterate);
  }
}

void Getters3D(Caller& c) {
  const int cam = c.Camera3D();
  // Getters are checked against kOnCamera and kNo3D, not kSetter; the range getters also allow
  // kUnsupported.
  const Codes allowed = kOnCamera | kNo3D;
  float a = 0, b = 0, z1 = 0, z2 = 0;
  int first = 0, second = 0, third = 0;
  switch (c.Below(6)) {
    case 0: STRESS_CALL(c, allowed, cam, ZVC3D_GetMeasurementRange, "%d, %p, %p, %p, %p", cam, &a, &b, &z1, &z2); break;
    case 1:
      STRESS_CALL(c, allowed, cam, ZVC3D_GetMeasurementRangeMax, "%d, %p, %p, %p", cam, &first, &second, &third);
      break;
    case 2:
      STRESS_CALL(c, allowed, cam, ZVC3D_GetTransmissionRate, "%d, %p", cam, &a);
      STRESS_CALL(c, allowed, cam, ZVC3D_GetExternalTriggerRate, "%d, %p", cam, &b);
      break;
    case 3: {
      // The 64-byte buffer is handed to the call and not read afterwards.
      char name[64];
      STRESS_CALL(c, allowed, cam, ZVC3D_GetCameraName, "%d, %p", cam, name);
      break;
    }
    case 4: {
      int type = 0, serial = 0;
      uint16_t firmware = 0, fpga = 0;
      STRESS_CALL(c, allowed, cam, ZVC3D_GetDeviceInformation, "%d, %p, %p, %p, %p", cam, &type, &serial, &firmware,
                  &fpga);
      break;
    }
    default:
      STRESS_CALL(c, allowed | kUnsupported, cam, ZVC3D_GetExposureTimeRange, "%d, %p, %p", cam, &a, &b);
      STRESS_CALL(c, allowed | kUnsupported, cam, ZVC3D_GetGainRange, "%d, %p, %p", cam, &first, &second);
      break;
  }
}

void Ownership3D(Caller& c) {
  const int cam = c.Camera3D();
  switch (c.Below(3)) {
    case 0:
      // With kClose3D skipped, the close is avoided only when Is3D answers true; if Is3D's call
      // fails it answers false and the close goes ahead.
      if (Skipping(Skip::kClose3D) && Is3D(c, cam)) return;
      STRESS_CALL(c, kOnCamera, cam, ZVC3D_DeviceClose, "%d", cam);
      break;
    case 1:
      // Bumping on both sides of the open means an open that begins or ends between
      // StartAfterClose's two reads changes the epoch it sees.
      BumpOwnership();
      STRESS_CALL(c, kOnCamera, cam, ZVC3D_DeviceOpen, "%d", cam);
      BumpOwnership();
      break;
    default: {
      bool open = false;
      STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC3D_DeviceGetStatus, "%d, %p", cam, &open);
      break;
    }
  }
}

// An application's change between two scans: stop, change the region or
// the parameter block, start again.
void Reconfigure3D(Caller& c) {
  const int cam = c.Camera3D();
  const std::string file = ScratchFile("camera-3d.par");
  // Always stop first, then one to three changes, then start again.
  STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC3D_StopAcquisition, "%d", cam);
  for (int step = 1 + c.Below(3); step > 0; --step) {
    // Cases 0 and 1 both set the region, giving it two of the five values of Below(5).
    switch (c.Below(5)) {
      case 0:
      case 1: {
        const int col = c.Below(200), row = c.Below(80), width = 1 + c.Below(260), height = 1 + c.Below(100);
        STRESS_CALL(c, kSetter | kNo3D, cam, ZVC3D_SetRoi, "%d, %d, %d, %d, %d", cam, col, row, width, height);
        break;
      }
      case 2:
        if (c.Chance(50)) {
          STRESS_CALL(c, kSetter, cam, ZVC_SaveParamToFile, "%d, %s", cam, file.c_str());
        } else {
          STRESS_CALL(c, kSetter, cam, ZVC_ParamProgram, "%d", cam);
        }
        break;
      default:
        // With kParamLoad3D skipped, this step is dropped outright, without asking Is3D as
        // SparedLoad does.
        if (Skipping(Skip::kParamLoad3D)) break;
        if (c.Chance(50)) {
          STRESS_CALL(c, kParamLoad, cam, ZVC_LoadParamFromFile, "%d, %s", cam, file.c_str());
        } else {
          STRESS_CALL(c, kParamLoad, cam, ZVC_LoadParamFromCamera, "%d", cam);
        }
        break;
    }
  }
  STRESS_CALL(c, kOnCamera | kNo3D | Codes{-26}, cam, ZVC3D_StartAcquisition, "%d", cam);
}

// A close gives the camera up: a 3D start right after it, with nothing
// taking the camera again meanwhile, may not answer 1 on a camera this
// process no longer owns.
void StartAfterClose(Caller& c) {
  if (Skipping(Skip::kClose3D)) return;
  // The path is k3DPath itself, not a pick from Camera3D.
  const int cam = k3DPath;
  const long long before = TheRun().ownershipEpoch.load(std::memory_order_relaxed);
  // Either close export may be used; the check goes on only when it answered 1.
  const int closed = c.Chance(50) ? STRESS_CALL(c, kOnCamera, cam, ZVC_DeviceClose, "%d", cam)
                                  : STRESS_CALL(c, kOnCamera, cam, ZVC3D_DeviceClose, "%d", cam);
  if (closed != 1) return;
  const int started = STRESS_CALL(c, kOnCamera | kNo3D | Codes{-26}, cam, ZVC3D_StartAcquisition, "%d", cam);
  // owned starts true, so a status call that fails leaves it true and cannot raise a violation.
  bool owned = true;
  STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC3D_DeviceGetStatus, "%d, %p", cam, &owned);
  const long long after = TheRun().ownershipEpoch.load(std::memory_order_relaxed);
  // A violation needs all four: the start answered 1, the status says not owned, the epoch did not
  // move and kStartAfterClose is not skipped.
  if (started == 1 && !owned && before == after && !Skipping(Skip::kStartAfterClose)) {
    c.Violation("ZVC3D_StartAcquisition answered 1 on a camera this process had given up");
  }
}

// ---- parameter blocks

bool SparedLoad(Caller& c, int cam) { return Skipping(Skip::kParamLoad3D) && Is3D(c, cam); }

void ParamFile(Caller& c) {
  const int cam = c.AnyCamera();
  // The file name uses the camera index, or 0 when it is out of range; when Chance(90) fails,
  // missing.par is used instead.
  const int camFile = cam >= 0 && cam < kCameras ? cam : 0;
  const std::string file = ScratchFile(c.Chance(90) ? "camera-" + std::to_string(camFile) + ".par" : "missing.par");
  if (c.Chance(50)) {
    STRESS_CALL(c, kSetter, cam, ZVC_SaveParamToFile, "%d, %s", cam, file.c_str());
  } else if (!SparedLoad(c, cam)) {
    STRESS_CALL(c, kParamLoad, cam, ZVC_LoadParamFromFile, "%d, %s", cam, file.c_str());
  }
}

void ParamCamera(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(4)) {
    case 0:
    // Cases 0 and 1 both program the block, giving it two of the four values of Below(4).
    case 1: STRESS_CALL(c, kSetter, cam, ZVC_ParamProgram, "%d", cam); break;
    case 2:
      if (!SparedLoad(c, cam)) STRESS_CALL(c, kParamLoad, cam, ZVC_LoadParamFromCamera, "%d", cam);
      break;
    default: STRESS_CALL(c, kSetter, cam, ZVC_ParamErase, "%d", cam); break;
  }
}

// ---- 2D settings

void Window(Caller& c) {
  const int cam = c.AnyCamera();
  // Up to three frames per read: the largest frame a buffer here holds.
  const uint16_t frames = static_cast<uint16_t>(c.Chance(85) ? 1 : c.OneOf({0, 2, 3}));
  int col = 0, row = 0, width = 0, height = 0;
  PickWindow(c, &col, &row, &width, &height);
  // Modes are 0 when Chance(85) holds, otherwise one of 1, 2, 3 or -1.
  const int colMode = c.Chance(85) ? 0 : c.OneOf({1, 2, 3, -1}), rowMode = c.Chance(85) ? 0 : c.OneOf({1, 2, 3, -1});
  // Field-of-view calls may also answer -23.
  const Codes allowed = kSetter | Codes{-23};
  switch (c.Below(5)) {
    case 0:
      STRESS_CALL(c, allowed, cam, ZVC_CaptureSetFieldOfView, "%d, %d, %d, %d, %d, %d, %d", cam, col, row, width,
                  height, colMode, rowMode);
      break;
    case 1:
      STRESS_CALL(c, allowed, cam, ZVC_CaptureSetFieldOfViewEx, "%d, %d, %d, %d, %d, %d, %d, %u", cam, col, row, width,
                  height, colMode, rowMode, frames);
      break;
    case 2:
      STRESS_CALL(c, allowed, cam, ZVC_PreviewSetFieldOfView, "%d, %d, %d, %d, %d, %d, %d", cam, col, row, width,
                  height, colMode, rowMode);
      break;
    case 3:
      STRESS_CALL(c, allowed, cam, ZVC_PreviewSetFieldOfViewEx, "%d, %d, %d, %d, %d, %d, %d, %u", cam, col, row, width,
                  height, colMode, rowMode, frames);
      break;
    default:
      STRESS_CALL(c, allowed, cam, ZVC_CheckFieldOfView, "%d, %d, %d, %d, %d, %d, %d", cam, col, row, width, height,
                  colMode, rowMode);
      break;
  }
}

void Format(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(4)) {
    case 0: {
      const int format = c.Below(14) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_SetImageFormat, "%d, %d", cam, format);
      break;
    }
    case 1: {
      const bool on = c.Chance(40);
      STRESS_CALL(c, kSetter, cam, ZVC_SetData16Bits, "%d, %d", cam, on);
      break;
    }
    case 2: {
      const int mode = c.Below(26) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_BayerSetMode, "%d, %d", cam, mode);
      break;
    }
    default: {
      const int mode = c.Below(8) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_FilterSetMode, "%d, %d", cam, mode);
      break;
    }
  }
}

void Trigger(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(6)) {
    case 0: {
      // Below(7) shifted down by one is cast into the enum, so -1 is sent as a mode.
      const auto mode = static_cast<enum ZVC_TRIGGER_MODE>(c.Below(7) - 1);
      STRESS_CALL(c, kSetter, cam, ZVC_TriggerModeSet, "%d, %d", cam, mode);
      break;
    }
    case 1: {
      const auto method = static_cast<enum ZVC_TRIGGER_METHOD>(c.Below(6) - 1);
      STRESS_CALL(c, kSetter, cam, ZVC_TriggerMethodSet, "%d, %d", cam, method);
      break;
    }
    case 2: {
      // Delays include both ends of uint16_t, 0 and 65535.
      const uint16_t delay = static_cast<uint16_t>(c.OneOf({0, 1, 100, 65535}));
      STRESS_CALL(c, kSetter, cam, ZVC_TriggerDelaySet, "%d, %u", cam, delay);
      break;
    }
    case 3: {
      const float period = c.ExtremeFloat();
      STRESS_CALL(c, kSetter, cam, ZVC_TriggerSignalPeriodSet, "%d, %g", cam, period);
      break;
    }
    case 4: {
      // Rates a capture can wait for (a frame within its time-out) and the extremes.
      const float fps = c.Chance(70) ? 2.0f + static_cast<float>(c.Below(100)) : c.ExtremeFloat();
      STRESS_CALL(c, kSetter, cam, ZVC_SetFixedFrameRateEx, "%d, %g", cam, fps);
      break;
    }
    default: {
      const float fps = c.Chance(70) ? 2.0f + static_cast<float>(c.Below(100)) : c.ExtremeFloat();
      const bool enable = c.Chance(50);
      STRESS_CALL(c, kSetter, cam, ZVC_SetFixedFrameRate, "%d, %d, %g", cam, enable, fps);
      break;
    }
  }
}

void CaptureControl(Caller& c) {
  const int cam = c.AnyCamera();
  // One value is shared by the four uint16_t setters, from 0 up to 65535.
  const uint16_t value = static_cast<uint16_t>(c.OneOf({0, 1, 7, 1000, 65535}));
  switch (c.Below(5)) {
    case 0: {
      const int mode = c.Below(8) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_StartEndModeSet, "%d, %d", cam, mode);
      break;
    }
    case 1: STRESS_CALL(c, kSetter, cam, ZVC_CaptureStartDelaySet, "%d, %u", cam, value); break;
    case 2: STRESS_CALL(c, kSetter, cam, ZVC_CaptureStartFilterSet, "%d, %u", cam, value); break;
    case 3: STRESS_CALL(c, kSetter, cam, ZVC_CaptureMultiLineSet, "%d, %u", cam, value); break;
    default: STRESS_CALL(c, kSetter, cam, ZVC_GpioFilterSet, "%d, %u", cam, value); break;
  }
}

void FlipMirror(Caller& c) {
  const int cam = c.AnyCamera();
  const ZVC_PARAM param = c.Chance(50) ? ZVC_FLIP : ZVC_MIRROR;
  // When Chance(80) holds the value is one of Below(2)'s values; otherwise an extreme.
  const int value = c.Chance(80) ? c.Below(2) : c.ExtremeInt();
  STRESS_CALL(c, kSetter, cam, ZVC_SetParam, "%d, %d, %d", cam, param, value);
}

void ExposureAndGain(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(3)) {
    case 0: {
      // Times move in half-millisecond steps: Below(50) giving 7 sets 3.5.
      const float ms = c.Chance(60) ? static_cast<float>(c.Below(50)) / 2.0f : c.ExtremeFloat();
      STRESS_CALL(c, kSetter, cam, ZVC_ExposureTimeSet, "%d, %g", cam, ms);
      break;
    }
    case 1: {
      const ZVC_PARAM param = c.OneOf({ZVC_RED, ZVC_GREEN, ZVC_BLUE, ZVC_EXPOSURE, ZVC_EXPOSURE_LINES});
      const int value = c.Chance(60) ? c.Below(64) : c.ExtremeInt();
      STRESS_CALL(c, kSetter, cam, ZVC_SetParam, "%d, %d, %d", cam, param, value);
      break;
    }
    default: {
      float ms = 0;
      STRESS_CALL(c, kSetter, cam, ZVC_ExposureTimeGet, "%d, %p", cam, &ms);
      break;
    }
  }
}

void AnyParam(Caller& c) {
  const int cam = c.AnyCamera();
  // Below(37) shifted down by two, so ids -2 and -1 are sent too.
  const auto param = static_cast<ZVC_PARAM>(c.Below(37) - 2);
  const int value = c.Chance(50) ? c.Below(16) : c.ExtremeInt();
  STRESS_CALL(c, kSetter, cam, ZVC_SetParam, "%d, %d, %d", cam, param, value);
}

void TimeOut(Caller& c) {
  const int cam = c.AnyCamera();
  // Finite: a capture on a software trigger waits for its time-out.
  const uint32_t ms = static_cast<uint32_t>(c.OneOf({0, 50, 1000, 5000}));
  const bool recover = c.Chance(50);
  if (c.Chance(50)) {
    // recover reaches only the Ex setter.
    STRESS_CALL(c, kSetter, cam, ZVC_CaptureSetTimeOut, "%d, %u", cam, ms);
  } else {
    STRESS_CALL(c, kSetter, cam, ZVC_CaptureSetTimeOutEx, "%d, %u, %d", cam, ms, recover);
  }
}

void Corrections(Caller& c) {
  const int cam = c.AnyCamera();
  // Values centre on zero: Below(256) giving 0 sets -128, giving 255 sets 127.
  const int value = c.Chance(60) ? c.Below(256) - 128 : c.ExtremeInt();
  const bool on = c.Chance(50);
  // Every correction setter may also answer -2.
  const Codes allowed = kSetter | Codes{-2};
  switch (c.Below(10)) {
    case 0: STRESS_CALL(c, allowed, cam, ZVC_ProcessContrastSet, "%d, %d", cam, value); break;
    case 1: STRESS_CALL(c, allowed, cam, ZVC_ProcessBrightnessSet, "%d, %d", cam, value); break;
    case 2: STRESS_CALL(c, allowed, cam, ZVC_GammaSetValue, "%d, %d", cam, value); break;
    case 3: STRESS_CALL(c, allowed, cam, ZVC_ProcessSaturationSet, "%d, %d", cam, value); break;
    case 4: {
      const int range = c.Below(8) - 1;
      const int saturation = c.ExtremeInt(), lightness = c.ExtremeInt();
      STRESS_CALL(c, allowed, cam, ZVC_HueSaturationSet, "%d, %d, %d, %d, %d", cam, range, value, saturation,
                  lightness);
      // The hue values are set first, then the enable flag.
      STRESS_CALL(c, allowed, cam, ZVC_HueSaturationSetEnable, "%d, %d", cam, on);
      break;
    }
    case 5: {
      const int mode = c.Below(11) - 1;
      STRESS_CALL(c, allowed, cam, ZVC_WhiteBalanceSet, "%d, %d", cam, mode);
      break;
    }
    case 6: {
      const int mode = c.Below(7) - 1;
      STRESS_CALL(c, allowed, cam, ZVC_ColorCorrectionSet, "%d, %d", cam, mode);
      break;
    }
    case 7: {
      const int level = c.Below(6) - 1;
      STRESS_CALL(c, allowed, cam, ZVC_BadPixelCorrectionSet, "%d, %d, %d", cam, on, level);
      break;
    }
    case 8: {
      // Targets start at -20: Below(300) giving 0 sets -20.
      const int count = c.OneOf({-1, 1, 5, 20}), target = c.Below(300) - 20;
      STRESS_CALL(c, allowed, cam, ZVC_AEStart, "%d, %d, %d, %d", cam, on, count, target);
      break;
    }
    default: STRESS_CALL(c, allowed, cam, ZVC_AFStart, "%d, %d", cam, on); break;
  }
}

void InputsAndOutputs(Caller& c) {
  const int cam = c.AnyCamera();
  const bool a = c.Chance(50), b = c.Chance(50);
  switch (c.Below(4)) {
    case 0: {
      const int mode = c.Below(4) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_FlashControlSet, "%d, %d, %d, %d", cam, a, b, mode);
      break;
    }
    case 1: {
      // Any byte may be sent as a direction.
      const uint8_t direction = static_cast<uint8_t>(c.Below(256));
      STRESS_CALL(c, kSetter, cam, ZVC_GpioSetDirection, "%d, %u", cam, direction);
      break;
    }
    case 2: {
      const int mode = c.Below(6) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_GpioOutModeSet, "%d, %d", cam, mode);
      break;
    }
    default: {
      const uint16_t delay = static_cast<uint16_t>(c.OneOf({0, 10, 65535}));
      STRESS_CALL(c, kSetter, cam, ZVC_StrobeDelaySet, "%d, %u", cam, delay);
      break;
    }
  }
}

void Getters(Caller& c) {
  const int cam = c.AnyCamera();
  int a = 0, b = 0, d = 0, e = 0;
  switch (c.Below(6)) {
    case 0: {
      // Below(36) shifted down by one is cast into ZVC_PARAM, so -1 is sent as well.
      const auto param = static_cast<ZVC_PARAM>(c.Below(36) - 1);
      STRESS_CALL(c, kSetter, cam, ZVC_GetParam, "%d, %d, %p", cam, param, &a);
      break;
    }
    case 1: STRESS_CALL(c, kSetter, cam, ZVC_CaptureGetSizeExEx, "%d, %p, %p, %p, %p", cam, &a, &b, &d, &e); break;
    case 2: STRESS_CALL(c, kSetter, cam, ZVC_PreviewGetSizeEx, "%d, %p, %p, %p", cam, &a, &b, &d); break;
    case 3: {
      uint16_t firmware = 0, fpga = 0;
      STRESS_CALL(c, kSetter, cam, ZVC_DeviceGetInformationEx, "%d, %p, %p, %p, %p", cam, &a, &b, &firmware, &fpga);
      break;
    }
    case 4: {
      // Function ids start at -1.
      const int function = c.Below(60) - 1;
      STRESS_CALL(c, kSetter, cam, ZVC_QueryFunction, "%d, %d, %p", cam, function, &a);
      break;
    }
    default: {
      const auto param = static_cast<ZVC_PARAM>(c.Below(36) - 1);
      STRESS_CALL(c, kSetter, cam, ZVC_GetParamRange, "%d, %d, %p, %p", cam, param, &a, &b);
      break;
    }
  }
}

// ---- opening, closing, plugging, initialising

void OpenClose(Caller& c) {
  const int cam = c.AnyCamera();
  if (c.Chance(50)) {
    BumpOwnership();
    // The open bumps the epoch on both sides, as in Ownership3D.
    STRESS_CALL(c, kOnCamera, cam, ZVC_Open, "%d", cam);
    BumpOwnership();
  } else {
    // The same guard as Ownership3D: the close is avoided only when the camera answers as 3D.
    if (Skipping(Skip::kClose3D) && Is3D(c, cam)) return;
    STRESS_CALL(c, kOnCamera, cam, ZVC_Close, "%d", cam);
  }
}

void DeviceOwnership(Caller& c) {
  const int cam = c.AnyCamera();
  switch (c.Below(3)) {
    case 0:
      BumpOwnership();
      STRESS_CALL(c, kOnCamera, cam, ZVC_DeviceOpen, "%d", cam);
      BumpOwnership();
      break;
    case 1:
      if (Skipping(Skip::kClose3D) && Is3D(c, cam)) return;
      STRESS_CALL(c, kOnCamera, cam, ZVC_DeviceClose, "%d", cam);
      break;
    default: {
      int status = 0;
      STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC_DeviceGetStatus, "%d, %p", cam, &status);
      break;
    }
  }
}

void Unplug(Caller& c) {
  const int path = c.Below(kCameras);
  int plugged = 1;
  // plugged[path] is 1 when plugged, 0 when unplugged and -1 while a caller changes it; the
  // exchange from 1 to -1 lets one caller at a time unplug a path, and other callers return.
  if (!TheRun().plugged[path].compare_exchange_strong(plugged, -1, std::memory_order_relaxed)) return;
  BumpOwnership();
  // Unplug may answer only 1.
  STRESS_CALL(c, (Codes{1}), path, ZVCSim_UnplugCamera, "%d", path);
  // Storing 0 lets Replug claim the path.
  TheRun().plugged[path].store(0, std::memory_order_relaxed);
}

void Replug(Caller& c) {
  const int path = c.Below(kCameras);
  int unplugged = 0;
  // Only a path at 0 is claimed, so replug never overlaps an unplug of the same path.
  if (!TheRun().plugged[path].compare_exchange_strong(unplugged, -1, std::memory_order_relaxed)) return;
  c.Begin("ZVCSim_PlugCamera", path, "(%d) and its set-up", path);
  // PlugCamera's bool is recorded as 1 or -1 against an allowed set of only 1, so a failed plug or
  // set-up is reported.
  c.End(PlugCamera(path) ? 1 : -1, Codes{1});
  // The epoch is bumped before the path is marked plugged again.
  BumpOwnership();
  TheRun().plugged[path].store(1, std::memory_order_relaxed);
}

void Reinitialise(Caller& c) {
  if (!c.Chance(25)) return;  // rare: it ends everything that runs
  // retiring stays raised from before ZVC_UnInit until after the new initialisation answers.
  TheRun().retiring.fetch_add(1, std::memory_order_relaxed);
  BumpOwnership();
  c.Begin("ZVC_UnInit", -1, "()");
  c.End(ZVC_UnInit(), Codes{1});
  if (c.Chance(85)) {
    // The last camera's set-up answers: a 2D camera has no run parameters.
    c.Begin("ZVC3D_Inital", -1, "()");
    c.End(ZVC3D_Inital(), kOnCamera | kUnsupported | Codes{-9});
  } else {
    c.Begin("ZVC_Init", -1, "()");
    c.End(ZVC_Init(), Codes{1});
  }
  // A second bump after the initialisation, so the pair brackets the whole change.
  BumpOwnership();
  TheRun().retiring.fetch_sub(1, std::memory_order_relaxed);
}

void ResetDevice(Caller& c) {
  const int cam = c.AnyCamera();
  if (c.Chance(70)) {
    STRESS_CALL(c, kSetter, cam, ZVC_ResetDevice, "%d", cam);
  } else {
    // A reconnect bumps the epoch on both sides, like an open.
    BumpOwnership();
    STRESS_CALL(c, kSetter, cam, ZVC_ReconnectDevice, "%d", cam);
    BumpOwnership();
  }
}

// ---- files

void Recording(Caller& c) {
  const int cam = c.AnyCamera();
  const std::string file = ScratchFile("record-" + c.Label() + ".avi");
  const float fps = c.Chance(80) ? 25.0f : c.ExtremeFloat();
  const Codes stopAnswers{1, -5, -6, -8};
  if (c.Chance(50)) {
    // Starting a recording may also answer kBadArgument.
    STRESS_CALL(c, kOnCamera | kBadArgument, cam, ZVC_RecordStartEx, "%d, %d, %g, %s, %d", cam, true, fps, file.c_str(),
                false);
  } else {
    // Sizes include 0 and -1 and bits include 16, so the Ex start can be refused.
    const int width = c.OneOf({64, 128, 0, -1}), height = c.OneOf({48, 96}), bits = c.OneOf({8, 24, 32, 16});
    const int started =
        STRESS_CALL(c, kOnCamera | kBadArgument, cam, ZVC_RecordStartExEx, "%d, %d, %g, %d, %d, %d, %s, %d", cam, true,
                    fps, width, height, bits, file.c_str(), false);
    // Frames are added only after a start answered 1, three at most; the index is i or 2i, so i =
    // 2 with a factor of 2 adds index 4.
    for (int i = 0; started == 1 && i < 3; ++i) {
      const int index = i * c.OneOf({1, 2});
      STRESS_CALL(c, (Codes{1, -1, -3, -5, -6, -8}), cam, ZVC_RecordAddOneFrame, "%d, %p, %d, %d, %d, %d", cam,
                  c.Frame(), index, width, height, bits);
    }
  }
  bool recording = false;
  STRESS_CALL(c, (Codes{1, -5, -6}), cam, ZVC_RecordStatusGet, "%d, %p", cam, &recording);
  // The stop is sent whatever the start answered, so a stop with nothing recording is made too.
  STRESS_CALL(c, stopAnswers, cam, ZVC_RecordStartEx, "%d, %d, %g, %s, %d", cam, false, fps, file.c_str(), false);
  // The file is removed whether or not anything wrote it.
  unlink(file.c_str());
}

void ImageFiles(Caller& c) {
  const std::string file = ScratchFile("image-" + c.Label());
  // Sizes include 0 and -1.
  const int width = c.OneOf({1, 7, 64, 0, -1}), height = c.OneOf({1, 5, 48, 0});
  const Codes allowed{1, -1, -8};
  const uint8_t* data = c.Frame();
  switch (c.Below(4)) {
    case 0: {
      const int bits = c.OneOf({8, 24, 32, 16});
      // The helpers take no camera, so the call is recorded on -1.
      STRESS_CALL(c, allowed, -1, ZVC_HelperSaveToBmp, "%p, %d, %d, %d, %s", data, width, height, bits, file.c_str());
      break;
    }
    case 1: {
      const int bits = c.OneOf({8, 24, 32}), quality = c.OneOf({-5, 0, 75, 100, 101});
      STRESS_CALL(c, allowed, -1, ZVC_HelperSaveToJpg, "%p, %d, %d, %d, %d, %s", data, width, height, bits, quality,
                  file.c_str());
      break;
    }
    case 2: {
      const int bits = c.OneOf({8, 16, 12}), samples = c.OneOf({1, 3, 4, 2});
      STRESS_CALL(c, allowed, -1, ZVC_HelperSaveToTiff, "%p, %d, %d, %d, %d, %s", data, width, height, bits, samples,
                  file.c_str());
      break;
    }
    default: {
      // Each vector holds 64 * 48 values: x is -1000 throughout, every y is one extreme and z is
      // 1.5.
      std::vector<float> x(64 * 48, -1000.0f), y(64 * 48, c.ExtremeFloat()), z(64 * 48, 1.5f);
      // A width or height of 0 or less falls back to 1 by 1; otherwise at most 64 by 48, so the
      // count never exceeds the vectors' 3072 entries.
      const int points = width > 0 && height > 0 ? width : 1;
      const int rows = width > 0 && height > 0 ? height : 1;
      STRESS_CALL(c, allowed, -1, ZVC3D_HelperSaveToPCD, "%d, %d, %p, %p, %p, %s", points, rows, x.data(), y.data(),
                  z.data(), file.c_str());
      break;
    }
  }
  unlink(file.c_str());
}

void Logs(Caller& c) {
  // Only when Chance(20) holds is logging switched.
  if (!c.Chance(20)) return;
  const bool on = c.Chance(50);
  const std::string folder = ScratchFile("logs");
  STRESS_CALL(c, (Codes{1, -1, -8}), -1, ZVC_LogSet, "%d, %s", on, folder.c_str());
}

}  // namespace

// ---- values of the 3D settings that may change during an acquisition

void PickZMap(Caller& c, float* low, float* high) {
  // The narrow set is used when kWideZMap is skipped or Chance(50) holds: with Below giving 150
  // then 5, low is 50 and high 50 - 5 = 45, so high may be below low. Otherwise low is an extreme
  // and high is sometimes its negation.
  if (Skipping(Skip::kWideZMap) || c.Chance(50)) {
    *low = static_cast<float>(c.Below(200) - 100);
    *high = *low + static_cast<float>(c.Below(200) - 10);
    return;
  }
  *low = c.ExtremeFloat();
  *high = c.Chance(30) ? -*low : c.ExtremeFloat();
}

float PickYStep(Caller& c) {
  // The narrow step is Below(1000) minus 10, over 10: 0 gives -1.0 and 25 gives 1.5.
  if (Skipping(Skip::kNonFiniteY) || c.Chance(50)) return static_cast<float>(c.Below(1000) - 10) / 10.0f;
  return c.ExtremeFloat();
}

int PickThreshold(Caller& c) {
  // When Chance(60) holds, thresholds start at -20.
  if (c.Chance(60)) return c.Below(300) - 20;
  const int threshold = c.ExtremeInt();
  // With kIntMinThreshold skipped, any extreme within 256 of INT_MIN becomes 0.
  if (Skipping(Skip::kIntMinThreshold) && threshold < INT_MIN + 256) return 0;
  return threshold;
}

const std::vector<Kind>& CallKinds() {
  // Each entry pairs a name with a number and the step function; the table is built once, on the
  // first call.
  static const std::vector<Kind> kinds = {
      {"capture-raw", 4, CaptureRaw},
      {"capture-rgb", 4, CaptureRgb},
      {"stream", 3, Stream},
      {"dark-flat", 1, DarkAndFlatFrames},
      {"triggers", 3, Triggers},
      {"frame-buffer", 1, FrameBufferCommands},
      {"preview-start", 5, PreviewStart},
      {"preview-stop", 3, PreviewStop},
      {"preview-pause", 2, PreviewPause},
      {"preview-settings", 2, PreviewSettings},
      {"3d-start", 4, Start3D},
      {"3d-stop", 4, Stop3D},
      {"3d-reconfigure", 2, Reconfigure3D},
      {"3d-callbacks", 2, Callbacks3D},
      {"3d-roi", 3, Roi3D},
      {"3d-z-map", 2, ZMap3D},
      {"3d-y-resolution", 2, YResolution3D},
      {"3d-threshold", 2, Threshold3D},
      {"3d-exposure-gain", 2, ExposureAndGain3D},
      {"3d-triggers", 3, Triggers3D},
      {"3d-profiles", 1, Profiles3D},
      {"3d-laser", 1, Laser3D},
      {"3d-getters", 2, Getters3D},
      {"3d-ownership", 2, Ownership3D},
      {"3d-start-after-close", 1, StartAfterClose},
      {"param-file", 2, ParamFile},
      {"param-camera", 1, ParamCamera},
      {"window", 3, Window},
      {"format", 2, Format},
      {"trigger", 3, Trigger},
      {"capture-control", 1, CaptureControl},
      {"flip-mirror", 2, FlipMirror},
      {"exposure-gain", 3, ExposureAndGain},
      {"set-param", 2, AnyParam},
      {"time-out", 1, TimeOut},
      {"corrections", 2, Corrections},
      {"inputs-outputs", 1, InputsAndOutputs},
      {"getters", 3, Getters},
      {"open-close", 2, OpenClose},
      {"device-ownership", 2, DeviceOwnership},
      {"unplug", 1, Unplug},
      {"replug", 2, Replug},
      {"reinitialise", 1, Reinitialise},
      {"reset-device", 1, ResetDevice},
      {"recording", 2, Recording},
      {"image-files", 1, ImageFiles},
      {"logs", 1, Logs},
  };
  // Every call returns the same vector.
  return kinds;
}

}  // namespace stress
