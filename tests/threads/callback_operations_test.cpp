// Every kind of application callback calling back into the library while
// another thread works the same camera. Each row names a callback, where its
// frames come from (a preview of either engine, or an application's
// captures), what the callback calls, and what another thread does all the
// while; the row runs until the callback has made its call a few times, each
// while a call of the other thread is under way. A callback runs under no
// lock of the camera, so every call is served, except those that could only
// be served by waiting for the callback's own thread (a library thread stops
// no preview of any camera), which answer -6 at once. The other thread's
// calls, and the captures that call the callback, are served too. Every call
// that answers otherwise is reported with its row, its export and its code.
// Nothing hangs: a watchdog ends the program, naming the row.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "threads/laser_camera.h"
#include "threads/watchdog.h"

namespace {

constexpr int kCamera = 54;  // colour, per-colour gains, every trigger method, fast frames
constexpr int k3DCamera = 2;
constexpr int kAnswersPerRow = 2;
// A row without progress (no callback, no call of the other thread) for
// this long hangs: far beyond one frame of a sanitizer build on a busy
// machine.
constexpr int kWatchdogSeconds = 300;
// A capture beside a running preview waits for the preview to be between
// frames up to its read time-out, and answers -8 after it. The rows expect
// every capture served: a time-out no load reaches (a preview frame, or a
// restart around a setting, on a sanitizer build of a busy machine), well
// within the watchdog's time.
constexpr uint32_t kReadTimeOutMs = 60000;
constexpr size_t kLargestFrame = 2592 * 2048 * 4;

enum class Kind {
  kPreview,
  kPreviewEx,
  kAE,
  kAEEx,
  kAF,
  kAWB,
  kWhiteBalance,
  kWhiteBalanceEx,
  kColourCorrect,
  k3DLiveImage,
  k3DProfileData,
  k3DProfileImage,
  k3DPointCloudData,
  k3DPointCloudImage,
};
// Where the callback's frames come from: a preview of camera 0, captures of
// camera 0 on an application's thread, the 3D acquisition of camera 2.
enum class Source { kSerial, kParallel, kCaptures, k3D };
enum class Action {
  kCapture,
  kCaptureWindow,
  kImageFormat,
  kRestartSetter,
  kStopOwnPreview,
  kStopOtherPreview,
  kInit,
  k3DStart,
  // Both cameras' preview callbacks act on each other.
  kRestartSetterOnOther,
  kSetCallbackOnOther,
};
enum class Other { kCapture, kColourCapture, kPreviewStartStop, kUnInit, k3DStopStart };

const char* Name(Kind k) {
  static const char* const names[] = {"Preview",
                                      "PreviewEx",
                                      "AE",
                                      "AEEx",
                                      "AF",
                                      "AWB",
                                      "WhiteBalance",
                                      "WhiteBalanceEx",
                                      "ColourCorrect",
                                      "3DLiveImage",
                                      "3DProfileData",
                                      "3DProfileImage",
                                      "3DPointCloudData",
                                      "3DPointCloudImage"};
  return names[static_cast<int>(k)];
}
const char* Name(Source s) {
  static const char* const names[] = {"Serial", "Parallel", "Captures", "3D"};
  return names[static_cast<int>(s)];
}
const char* Name(Action a) {
  static const char* const names[] = {
      "Capture",          "CaptureWindow", "ImageFormat", "RestartSetter",        "StopOwnPreview",
      "StopOtherPreview", "Init",          "3DStart",     "RestartSetterOnOther", "SetCallbackOnOther"};
  return names[static_cast<int>(a)];
}
const char* Name(Other o) {
  static const char* const names[] = {"Capture", "ColourCapture", "PreviewStartStop", "UnInit", "3DStopStart"};
  return names[static_cast<int>(o)];
}

// The export a callback's action calls.
const char* ExportOf(Action a) {
  static const char* const names[] = {
      "ZVC_CaptureRgbData",      "ZVC_CaptureSetFieldOfView", "ZVC_SetImageFormat", "ZVC_TriggerMethodSet",
      "ZVC_PreviewStart (stop)", "ZVC_PreviewStart (stop)",   "ZVC_Init",           "ZVC3D_StartAcquisition",
      "ZVC_TriggerMethodSet",    "ZVC_PreviewSetCallback"};
  return names[static_cast<int>(a)];
}

struct Row {
  Kind kind;
  Source source;
  Action action;
  Other other;
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const Row& r = info.param;
  return std::string(Name(r.kind)) + "On" + Name(r.source) + "_" + Name(r.action) + "_Against" + Name(r.other);
}

// The test's own threads: a callback on one of them runs on an
// application's thread (a capture's steps report there), any other thread
// is the library's.
std::mutex g_appThreadsMutex;
std::set<std::thread::id> g_appThreads;
void AddAppThread() {
  std::lock_guard<std::mutex> lock(g_appThreadsMutex);
  g_appThreads.insert(std::this_thread::get_id());
}
bool OnAppThread() {
  std::lock_guard<std::mutex> lock(g_appThreadsMutex);
  return g_appThreads.count(std::this_thread::get_id()) != 0;
}

// What the callback's call may answer on an application's thread or on a
// library thread.
std::set<int> Allowed(const Row& r, bool appThread) {
  switch (r.action) {
    case Action::kStopOwnPreview:
    case Action::kStopOtherPreview:
      // A library thread waits for no preview thread, of any camera.
      return {appThread ? 1 : -6};
    case Action::kInit:
      // During another thread's retirement an install would wait for the
      // call this callback runs in.
      return r.other == Other::kUnInit ? std::set<int>{1, -6} : std::set<int>{1};
    case Action::k3DStart:
      // A library thread waits for no start or stop under way (from the
      // acquisition's own thread, a stop waits for it).
      return appThread ? std::set<int>{1} : std::set<int>{1, -6};
    default: return {1};
  }
}

void WaitForTheOthersCall();

// What one camera's callback does, on whichever thread calls it.
struct Actor {
  Action action = Action::kCapture;
  int camera = 0, otherCamera = 1;
  std::atomic<bool> armed{false};
  bool meetOther = true;  // the call waits until the other thread's call is under way
  std::atomic<int> calls{0}, round{0};
  std::mutex mutex;
  std::vector<std::pair<int, bool>> answers;  // with whether it ran on an application's thread
  std::vector<uint8_t> frame = std::vector<uint8_t>(kLargestFrame);

  int Answers() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(answers.size());
  }
  int Do() {
    const int k = round++;
    switch (action) {
      case Action::kCapture: return ZVC_CaptureRgbData(camera, frame.data());
      case Action::kCaptureWindow:
        return ZVC_CaptureSetFieldOfView(camera, 0, 0, k % 2 ? 320 : 640, k % 2 ? 240 : 480, 0, 0);
      case Action::kImageFormat: return ZVC_SetImageFormat(camera, k % 2 ? 2 : 4);
      case Action::kRestartSetter: return ZVC_TriggerMethodSet(camera, static_cast<enum ZVC_TRIGGER_METHOD>(k % 2));
      case Action::kStopOwnPreview: return ZVC_PreviewStart(camera, false);
      case Action::kStopOtherPreview: return ZVC_PreviewStart(otherCamera, false);
      case Action::kInit: return ZVC_Init();
      case Action::k3DStart: return ZVC3D_StartAcquisition(k3DCamera);
      case Action::kRestartSetterOnOther:
        return ZVC_TriggerMethodSet(otherCamera, static_cast<enum ZVC_TRIGGER_METHOD>(k % 2));
      case Action::kSetCallbackOnOther: return 1;  // set by the callback itself (it knows its own function)
    }
    return 0;
  }
  void Act(const std::function<int()>& setCallbackOnOther = {}) {
    ++calls;
    if (!armed.exchange(false)) return;
    if (meetOther) WaitForTheOthersCall();
    const int answer = action == Action::kSetCallbackOnOther && setCallbackOnOther ? setCallbackOnOther() : Do();
    const bool appThread = OnAppThread();
    std::lock_guard<std::mutex> lock(mutex);
    answers.push_back({answer, appThread});
  }
};

Actor g_actors[2];

// The other thread's calls: whether one is under way, whether the thread
// still makes them, and how many callbacks wait to meet one.
std::mutex g_otherMutex;
std::condition_variable g_otherChanged;
bool g_otherInCall = false, g_otherRuns = false;
int g_callbacksWaiting = 0;
std::atomic<int> g_otherCalls{0};  // begun

void SetOther(bool* flag, bool value) {
  {
    std::lock_guard<std::mutex> lock(g_otherMutex);
    *flag = value;
  }
  g_otherChanged.notify_all();
}

template <class Call>
int OtherCall(Call&& call) {
  ++g_otherCalls;
  SetOther(&g_otherInCall, true);
  const int ret = call();
  SetOther(&g_otherInCall, false);
  return ret;
}

// Until a call of the other thread is under way, so the two meet: one it
// began meanwhile, or one that waits for this callback (a preview stop
// waits for the callback it stops). Between its calls the other thread
// waits for nothing but a callback waiting here, so the wait ends unless
// the thread has ended (the row is over).
void WaitForTheOthersCall() {
  std::unique_lock<std::mutex> lock(g_otherMutex);
  ++g_callbacksWaiting;
  g_otherChanged.notify_all();
  g_otherChanged.wait(lock, [] { return g_otherInCall || !g_otherRuns; });
  --g_callbacksWaiting;
}

// On the other thread: until a callback waits to meet its next call, or
// the row is over.
void WaitForAWaitingCallback(const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(g_otherMutex);
  while (g_callbacksWaiting == 0 && !stop) g_otherChanged.wait_for(lock, std::chrono::milliseconds(2));
}

void PreviewCallback(unsigned char*, int, int, int, void* context);
void PreviewCallbackEx(ZVC_HDC, unsigned char*, int, int, int, void* context);

// Sets the other camera's preview callback (the same function, its own actor).
int SetPreviewCallbackOnOther(Actor* actor) {
  return ZVC_PreviewSetCallback(actor->otherCamera, PreviewCallback, &g_actors[actor->otherCamera]);
}

void PreviewCallback(unsigned char*, int, int, int, void* context) {
  auto* actor = static_cast<Actor*>(context);
  actor->Act([actor] { return SetPreviewCallbackOnOther(actor); });
}
void PreviewCallbackEx(ZVC_HDC, unsigned char*, int, int, int, void* context) { static_cast<Actor*>(context)->Act(); }
void AECallback(bool, int, void* context) { static_cast<Actor*>(context)->Act(); }
void AECallbackEx(int, int, void* context) { static_cast<Actor*>(context)->Act(); }
void AFCallback(int, void* context) { static_cast<Actor*>(context)->Act(); }
void AWBCallback(bool, int, int, int, void* context) { static_cast<Actor*>(context)->Act(); }
void WhiteBalanceCallback(float*, void* context) { static_cast<Actor*>(context)->Act(); }
void WhiteBalanceCallbackEx(float, float, float, void* context) { static_cast<Actor*>(context)->Act(); }
void ColourCorrectCallback(bool, int, int, int, void* context) { static_cast<Actor*>(context)->Act(); }
void LiveImageCallback(int, unsigned char*, int, int, int, void* context) { static_cast<Actor*>(context)->Act(); }
void ProfileDataCallback(int, int, float, int, float*, float*, int, void* context) {
  static_cast<Actor*>(context)->Act();
}
void ProfileImageCallback(int, unsigned char*, int, int, int, void* context) { static_cast<Actor*>(context)->Act(); }
void PointCloudDataCallback(int, int, int, float*, float*, float*, int, void* context) {
  static_cast<Actor*>(context)->Act();
}
void PointCloudImageCallback(int, unsigned char*, int, int, int, void* context) { static_cast<Actor*>(context)->Act(); }

bool Is3D(Kind k) { return k >= Kind::k3DLiveImage; }
bool Uses3D(const Row& r) { return Is3D(r.kind) || r.action == Action::k3DStart || r.other == Other::k3DStopStart; }

// What the other thread does against a call from a callback: what that
// call would have waited for while the callback's thread held a camera
// lock (a capture holding the entry lock while it waits for the preview
// or the conversion; a preview start or stop holding the preview's
// operation while it waits for the entry lock; a retirement).
Other Against(Source source, Action action) {
  const bool previewThread = source != Source::kCaptures;
  switch (action) {
    case Action::kCapture: return Other::kColourCapture;
    case Action::kCaptureWindow: return previewThread ? Other::kColourCapture : Other::kCapture;
    case Action::kImageFormat:
    case Action::kRestartSetter: return previewThread ? Other::kColourCapture : Other::kPreviewStartStop;
    case Action::kStopOwnPreview: return Other::kPreviewStartStop;
    case Action::kStopOtherPreview: return previewThread ? Other::kCapture : Other::kColourCapture;
    case Action::k3DStart: return Other::k3DStopStart;
    default: return Other::kUnInit;
  }
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  const Kind kinds[] = {Kind::kPreview,      Kind::kPreviewEx, Kind::kAE,           Kind::kAEEx,
                        Kind::kAF,           Kind::kAWB,       Kind::kWhiteBalance, Kind::kWhiteBalanceEx,
                        Kind::kColourCorrect};
  const Action actions[] = {Action::kCapture,       Action::kCaptureWindow,  Action::kImageFormat,
                            Action::kRestartSetter, Action::kStopOwnPreview, Action::kStopOtherPreview,
                            Action::kInit};
  for (Kind kind : kinds) {
    const bool preview = kind == Kind::kPreview || kind == Kind::kPreviewEx;
    // The preview callbacks on both engines; the frame steps' callbacks on
    // a preview's thread and on an application's capture thread.
    const std::vector<Source> sources = preview ? std::vector<Source>{Source::kSerial, Source::kParallel}
                                                : std::vector<Source>{Source::kSerial, Source::kCaptures};
    for (Source source : sources) {
      for (Action action : actions) rows.push_back({kind, source, action, Against(source, action)});
    }
  }
  // The 3D callbacks on the acquisition's processing thread, and a 3D
  // start from every other callback.
  const Kind kinds3D[] = {Kind::k3DLiveImage, Kind::k3DProfileData, Kind::k3DProfileImage, Kind::k3DPointCloudData,
                          Kind::k3DPointCloudImage};
  for (Kind kind : kinds3D) {
    for (Action action : actions) rows.push_back({kind, Source::k3D, action, Against(Source::k3D, action)});
    rows.push_back({kind, Source::k3D, Action::k3DStart, Other::k3DStopStart});
  }
  for (Kind kind : kinds) {
    const bool preview = kind == Kind::kPreview || kind == Kind::kPreviewEx;
    rows.push_back({kind, preview ? Source::kSerial : Source::kCaptures, Action::k3DStart, Other::k3DStopStart});
  }
  for (Source source : {Source::kSerial, Source::kParallel}) {
    rows.push_back({Kind::kPreview, source, Action::kRestartSetterOnOther, Other::kCapture});
    rows.push_back({Kind::kPreview, source, Action::kSetCallbackOnOther, Other::kColourCapture});
  }
  return rows;
}

// How many calls a row waits for. Once an image format is chosen, captures
// convert by the format's steps, which do not include the AWB loop: its
// callback comes no more after the first change.
int AnswersFor(const Row& r) {
  return r.kind == Kind::kAWB && r.source == Source::kCaptures && r.action == Action::kImageFormat ? 1 : kAnswersPerRow;
}

class CallbackOperations : public LibraryTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    {
      std::lock_guard<std::mutex> lock(g_appThreadsMutex);
      g_appThreads.clear();
    }
    AddAppThread();
    for (int camera = 0; camera < 2; ++camera) {
      ASSERT_EQ(ZVCSim_PlugCamera(camera, kCamera, 10 + camera, 0x1418, 0x1803), 1);
      ASSERT_EQ(ZVCSim_SetEepromType(camera, 1), 1);
    }
    // The 3D set-up runs with the library's start: the laser camera is the
    // last, and its answer is the start's.
    if (Uses3D(GetParam())) {
      laser_camera::Plug(k3DCamera);
      ASSERT_EQ(ZVC3D_Inital(), 1);
      ASSERT_EQ(ZVC_DeviceGetCount(), 3);
    } else {
      ASSERT_EQ(ZVC_Init(), 1);
      ASSERT_EQ(ZVC_DeviceGetCount(), 2);
    }
    g_otherInCall = false;
    g_otherRuns = false;
    g_callbacksWaiting = 0;
    g_otherCalls = 0;
    for (int camera = 0; camera < 2; ++camera) {
      Actor& actor = g_actors[camera];
      actor.camera = camera;
      actor.otherCamera = 1 - camera;
      actor.armed = false;
      actor.calls = 0;
      actor.round = 0;
      actor.answers.clear();
      ASSERT_EQ(ZVC_CaptureSetTimeOut(camera, kReadTimeOutMs), 1);
      ASSERT_EQ(ZVC_CaptureSetFieldOfView(camera, 0, 0, 640, 480, 0, 0), 1);
      ASSERT_EQ(ZVC_PreviewSetFieldOfView(camera, 0, 0, 320, 240, 0, 0), 1);
      ASSERT_EQ(ZVC_PreviewSetMode(camera, 1), 1);  // colour: the conversion's steps run on preview frames
    }
  }
  void TearDown() override {
    m_stop = true;
    for (std::thread* t : {&m_source, &m_other}) {
      if (t->joinable()) t->join();
    }
    ZVC_PreviewStart(0, false);
    ZVC_PreviewStart(1, false);
    ZVC3D_StopAcquisition(k3DCamera);
    LibraryTest::TearDown();
  }

  // Sets the row's callback on camera 0 (and, for the two-camera rows, on
  // camera 1) and switches on what calls it.
  void ArmCallback(const Row& r, int camera) {
    Actor* actor = &g_actors[camera];
    actor->action = r.action;
    // The retirement begins only after the callback's first call.
    actor->meetOther = r.other != Other::kUnInit;
    switch (r.kind) {
      case Kind::kPreview: ASSERT_EQ(ZVC_PreviewSetCallback(camera, PreviewCallback, actor), 1); break;
      case Kind::kPreviewEx: ASSERT_EQ(ZVC_PreviewSetCallbackEx(camera, PreviewCallbackEx, actor), 1); break;
      case Kind::kAE: ASSERT_EQ(ZVC_AESetCallback(camera, AECallback, actor), 1); break;
      case Kind::kAEEx: ASSERT_EQ(ZVC_AESetCallbackEx(camera, AECallbackEx, actor), 1); break;
      case Kind::kAF:
        ASSERT_EQ(ZVC_AFSetCallback(camera, AFCallback, actor), 1);
        ASSERT_EQ(ZVC_AFStart(camera, true), 1);
        break;
      case Kind::kAWB: ASSERT_EQ(ZVC_AWBSetCallback(camera, AWBCallback, actor), 1); break;
      case Kind::kWhiteBalance:
        ASSERT_EQ(ZVC_WhiteBalanceAutoSetCallBack(camera, WhiteBalanceCallback, actor), 1);
        ASSERT_EQ(ZVC_WhiteBalanceSet(camera, 3), 1);
        break;
      case Kind::kWhiteBalanceEx:
        ASSERT_EQ(ZVC_WhiteBalanceAutoSetCallBackEx(camera, WhiteBalanceCallbackEx, actor), 1);
        ASSERT_EQ(ZVC_WhiteBalanceSet(camera, 3), 1);
        break;
      case Kind::kColourCorrect: ASSERT_EQ(ZVC_ColorCorrectSetCallback(camera, ColourCorrectCallback, actor), 1); break;
      // The 3D callbacks of the laser camera, whose calls act on camera 0.
      case Kind::k3DLiveImage: ASSERT_EQ(ZVC3D_RegisterLiveImageCB(k3DCamera, LiveImageCallback, actor), 1); break;
      case Kind::k3DProfileData:
        ASSERT_EQ(ZVC3D_RegisterProfileDataCB(k3DCamera, ProfileDataCallback, actor), 1);
        break;
      case Kind::k3DProfileImage:
        ASSERT_EQ(ZVC3D_RegisterProfileImageCB(k3DCamera, ProfileImageCallback, actor), 1);
        break;
      case Kind::k3DPointCloudData:
        ASSERT_EQ(ZVC3D_RegisterPointCloudDataCB(k3DCamera, PointCloudDataCallback, actor), 1);
        break;
      case Kind::k3DPointCloudImage:
        ASSERT_EQ(ZVC3D_RegisterPointCloudImageCB(k3DCamera, PointCloudImageCallback, actor), 1);
        break;
    }
  }
  // Starts again what a run of the callback ends (a one-shot measurement,
  // an AE or AWB run that gave up).
  static void KeepCallbackComing(Kind kind) {
    bool started = true;
    switch (kind) {
      case Kind::kAE:
      case Kind::kAEEx:
        ZVC_AEGetStatusEx(0, &started, nullptr, nullptr);
        if (!started) ZVC_AEStart(0, true, 1, 128);
        break;
      case Kind::kAWB: ZVC_AWBStart(0, true, 1000, 180, 180, 180); break;
      case Kind::kColourCorrect: ZVC_ColorCorrectSet(0, 1, 0, 0, 0); break;
      default: break;
    }
  }
  int StartSource(Source s, int camera) {
    return s == Source::kParallel ? ZVC_PreviewStartEx(camera, true, true) : ZVC_PreviewStart(camera, true);
  }

  void RunSource(const Row& r) {
    if (r.source == Source::k3D) {
      ASSERT_EQ(ZVC3D_StartAcquisition(k3DCamera), 1);
      return;
    }
    if (r.source != Source::kCaptures) {
      ASSERT_EQ(StartSource(r.source, 0), 1);
      return;
    }
    // An application's thread whose captures call the callback: the
    // conversion follows the preview mode whatever format the row sets.
    m_source = std::thread([this] {
      AddAppThread();
      std::vector<uint8_t> frame(kLargestFrame);
      while (!m_stop) {
        const int ret = ZVC_StreamReadRgbData(0, frame.data());
        if (ret == RET_DEVICENOTINIT) break;  // retired
        // A capture whose read the retirement cancels answers that read's code.
        if (ret != 1 && !m_retiring) Report("the captures' ZVC_StreamReadRgbData", ret);
      }
    });
  }
  void RunOther(const Row& r) {
    SetOther(&g_otherRuns, true);
    m_other = std::thread([this, r] {
      struct Ends {
        ~Ends() { SetOther(&g_otherRuns, false); }
      } ends;
      AddAppThread();
      std::vector<uint8_t> frame(kLargestFrame);
      for (int k = 0; !m_stop; ++k) {
        switch (r.other) {
          case Other::kCapture:
            RecordOther("ZVC_CaptureRawData", OtherCall([&] { return ZVC_CaptureRawData(0, frame.data()); }), {1});
            break;
          case Other::kColourCapture:
            RecordOther("ZVC_CaptureRgbData", OtherCall([&] { return ZVC_CaptureRgbData(0, frame.data()); }), {1});
            break;
          case Other::kPreviewStartStop:
            if (k % 2 == 0) {
              RecordOther("ZVC_PreviewStartEx (stop)",
                          OtherCall([&] { return ZVC_PreviewStartEx(0, false, r.source == Source::kParallel); }), {1});
            } else {
              const Source engine = r.source == Source::kCaptures ? Source::kSerial : r.source;
              RecordOther("the preview's start", OtherCall([&] { return StartSource(engine, 0); }), {1, -8});
            }
            break;
          case Other::k3DStopStart: {
            // A stop while a callback waits to meet it, and a start that
            // lets the next one come (a point cloud takes a run of
            // profiles).
            WaitForAWaitingCallback(m_stop);
            if (m_stop) break;
            RecordOther("ZVC3D_StopAcquisition", OtherCall([] { return ZVC3D_StopAcquisition(k3DCamera); }), {1});
            RecordOther("ZVC3D_StartAcquisition", OtherCall([] { return ZVC3D_StartAcquisition(k3DCamera); }), {1});
            break;
          }
          case Other::kUnInit:
            // Once the callback has answered once, the library retires
            // under it.
            while (!m_stop && g_actors[0].Answers() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_retiring = true;
            if (!m_stop) RecordOther("ZVC_UnInit", ZVC_UnInit(), {1});
            m_retired = true;
            return;
        }
      }
    });
  }
  // A call that answered what the row does not allow: the call and its code.
  void Report(const std::string& call, int ret) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.push_back(call + " answered " + std::to_string(ret));
  }
  void RecordOther(const char* call, int ret, const std::set<int>& allowed) {
    if (allowed.count(ret) == 0) Report(std::string("the other thread's ") + call, ret);
  }

  std::atomic<bool> m_stop{false}, m_retiring{false}, m_retired{false};
  std::mutex m_mutex;
  std::vector<std::string> m_failures;
  std::thread m_source, m_other;
};

TEST_P(CallbackOperations, ServedOrRefusedAtOnce) {
  const Row r = GetParam();
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick(RowName({r, 0}));
  const bool twoCameras = r.action == Action::kRestartSetterOnOther || r.action == Action::kSetCallbackOnOther;
  ArmCallback(r, 0);
  if (twoCameras) ArmCallback(r, 1);
  if (HasFatalFailure()) return;
  // The other camera runs a preview of its own (the one a callback may
  // stop), and so does camera 0 beside a 3D acquisition.
  ASSERT_EQ(StartSource(twoCameras ? r.source : Source::kSerial, 1), 1);
  if (r.source == Source::k3D) {
    ASSERT_EQ(StartSource(Source::kSerial, 0), 1);
  }
  RunSource(r);
  RunOther(r);
  const int cameras = twoCameras ? 2 : 1;
  const auto done = [&] {
    if (r.other == Other::kUnInit) return m_retired.load();
    for (int camera = 0; camera < cameras; ++camera) {
      if (g_actors[camera].Answers() < AnswersFor(r)) return false;
    }
    return true;
  };
  // Progress: callbacks called, calls of the other thread begun.
  const auto progress = [&] { return g_actors[0].calls + g_actors[1].calls + g_otherCalls; };
  int seen = progress();
  while (!done()) {
    if (const int now = progress(); now != seen) {
      seen = now;
      watchdog.Kick(RowName({r, 0}));
    }
    if (!m_retired) KeepCallbackComing(r.kind);
    for (int camera = 0; camera < cameras; ++camera) {
      if (g_actors[camera].Answers() < AnswersFor(r)) g_actors[camera].armed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  m_stop = true;
  for (std::thread* t : {&m_source, &m_other}) {
    if (t->joinable()) t->join();
  }

  const std::string row = RowName({r, 0});
  for (int camera = 0; camera < cameras; ++camera) {
    std::lock_guard<std::mutex> lock(g_actors[camera].mutex);
    for (const auto& [answer, appThread] : g_actors[camera].answers) {
      EXPECT_EQ(Allowed(r, appThread).count(answer), 1u)
          << row << ": camera " << camera << "'s callback's " << ExportOf(r.action) << " answered " << answer << " on "
          << (appThread ? "an application's thread" : "a library thread");
    }
  }
  for (const std::string& failure : m_failures) ADD_FAILURE() << row << ": " << failure;
}

INSTANTIATE_TEST_SUITE_P(Rows, CallbackOperations, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
