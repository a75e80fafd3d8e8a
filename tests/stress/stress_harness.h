// The randomized stress of the library: worker threads pick calls at random
// from a table of call kinds (stress_calls.cpp) on one 3D and two 2D
// simulated cameras, callbacks call exports in turn (stress_callbacks.cpp),
// and every answer is checked against the codes its call may give. This
// header holds what they share: the codes a call may answer, the options,
// the callers (a worker thread, or a library thread in a callback) with
// their record of the calls in flight, and the run's shared state.
//
// The harness's own shared state is kept in relaxed atomics (or behind a
// lock taken only to report), so it adds no ordering between the library's
// threads that could hide a data race from ThreadSanitizer.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace stress {

// ---- codes a call may answer: 1 and -1..-26, as a set

class Codes {
 public:
  constexpr Codes() = default;
  constexpr Codes(std::initializer_list<int> codes) {
    for (int code : codes) m_bits |= Bit(code);
  }
  constexpr Codes operator|(Codes other) const {
    Codes both;
    both.m_bits = m_bits | other.m_bits;
    return both;
  }
  constexpr bool Has(int code) const { return (m_bits & Bit(code)) != 0; }
  std::string Text() const;

 private:
  static constexpr uint32_t Bit(int code) { return code == 1 ? 1u : (code <= -1 && code >= -26 ? 1u << -code : 0u); }
  uint32_t m_bits = 0;
};

// Any call on a camera under this load: success, no manager or no such
// index (-5), a refusal for a library thread, a running acquisition or a
// camera object not yet built (-6), a camera that fails (unplugged,
// closed: -8) and a camera this process does not own (-17).
constexpr Codes kOnCamera{1, -5, -6, -8, -17};
// What a frame read adds: recovery (-10, -11), short and empty frames and
// time-outs.
constexpr Codes kFrameRead{-10, -11, -13, -14, -16};
constexpr Codes kBadArgument{-1};
constexpr Codes kUnsupported{-3};
constexpr Codes kNo3D{-22};
constexpr Codes kCapture = kOnCamera | kFrameRead | kBadArgument | kUnsupported;
constexpr Codes kSetter = kOnCamera | kBadArgument | kUnsupported;
// A parameter block's load: not a block (-9), or a window that is no 3D
// region on a camera set up for 3D (-23).
constexpr Codes kParamLoad = kSetter | Codes{-9, -23};

// ---- options

// A fault of the issue list the run can be told to stay clear of, so that
// the others can be found while it is open.
enum class Skip {
  kParamLoad3D,      // parameter loads on the 3D camera (region out of step with the ring)
  kWideZMap,         // Z maps that are not finite or wider than 1e4
  kNonFiniteY,       // Y steps that are not finite or above 1e3
  kIntMinThreshold,  // laser-line thresholds near INT_MIN
  kClose3D,          // closes of the 3D camera (a close during an acquisition)
  kStartAfterClose,  // the check that a 3D start after a close does not answer 1
  kOpenLeak,         // the check that every driver handle is closed after ZVC_UnInit
  kNegativeLost,     // the check that 3D callbacks never get a negative count of lost frames
  kCount
};

struct Options {
  uint64_t seed = 0;
  int threads = 4;
  long long ops = 1000;  // operations of all workers together (0: no bound)
  double seconds = 0;    // run time (0: no bound)
  int roundOps = 200;    // operations per worker between two full restarts
  int hangSeconds = 60;  // a call that does not return within this is a hang
  bool trace = false;    // every call and its answer on standard error
  bool skips[static_cast<int>(Skip::kCount)] = {};
  std::vector<std::string> only;  // call kinds to run (empty: all)
  bool Skipping(Skip skip) const { return skips[static_cast<int>(skip)]; }
};

// Reads the command line and ZVC_STRESS_* from the environment; false and a
// message on a bad option.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
void PrintUsage();
// The names --skip takes, with what each leaves out.
struct SkipName {
  Skip skip;
  const char* name;
  const char* what;
};
const std::vector<SkipName>& SkipNames();

// ---- the cameras

constexpr int kCameras = 3;
constexpr int k3DPath = 2;                    // the 3D camera's path, and its index while all are plugged
extern const int kCameraIndex[kCameras + 1];  // contexts for the preview callbacks

// Plugs the camera of `path` as the run wants it (also a replug after an unplug).
bool PlugCamera(int path);
// The largest frame any capture may deliver: three frames per read (the
// most the call table asks for) of a 64-bit colour image of the whole sensor.
constexpr size_t kLargestFrame = size_t{1936} * 1216 * 8 * 3;

// ---- callers: a thread that calls exports, with its slot of the calls in flight

// What the watchdog sees of one caller's call in flight.
struct InFlight {
  std::atomic<bool> claimed{false};
  std::atomic<const char*> call{nullptr};  // the export's name, null between calls
  std::atomic<int> camera{-1};
  std::atomic<int64_t> sinceMs{0};
  std::atomic<bool> waitsForFrames{false};  // a trigger may be what it waits for
  std::atomic<int> caller{-1};
};

class Caller {
 public:
  Caller(std::string label, uint64_t seed);
  virtual ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // A call starts: recorded for the watchdog and the trace, and in the ring
  // of the caller's last calls.
  void Begin(const char* name, int camera, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // It ended with `ret`: checked against `allowed`. Answers ret.
  int End(int ret, Codes allowed);
  // A broken rule other than an answer (a value a callback was given):
  // counted by `what`, `detail` printed with the first of its kind.
  void Violation(const std::string& what, const std::string& detail = "");

  // Random choices.
  std::mt19937_64& Rng() { return m_rng; }
  int Below(int n) { return static_cast<int>(m_rng() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& OneOf(std::initializer_list<T> values) {
    return values.begin()[Below(static_cast<int>(values.size()))];
  }
  int AnyCamera();       // mostly 0..2, now and then an index with no camera
  int Camera3D();        // mostly the 3D camera
  int ExtremeInt();      // 0, ±1, small, large, INT_MIN, INT_MAX
  float ExtremeFloat();  // 0, ±1, 1e38, ±FLT_MAX, NaN, ±inf, small
  bool FramesWait(bool on) { return m_slot ? (m_slot->waitsForFrames.store(on, std::memory_order_relaxed), on) : on; }

  // A buffer of the largest frame (made at the first use).
  uint8_t* Frame();

  const std::string& Label() const { return m_label; }
  // The caller's last calls, oldest first (for a report).
  std::vector<std::string> Recent() const;
  // Answers seen per export (workers only keep these).
  struct Answers {
    long long counts[28] = {};  // [0] code 1, [k] code -k, [27] anything else
    long long totalMs = 0, longestMs = 0;
  };
  std::vector<std::pair<std::string, Answers>> AnswerTable() const;

 protected:
  void AttachSlot(InFlight* slot, int callerId);
  bool m_worker = false;  // keeps its answers; the reports of other callers show the workers' calls

 private:
  std::string m_label;
  std::mt19937_64 m_rng;
  InFlight* m_slot = nullptr;
  static constexpr int kRing = 24;
  mutable std::mutex m_ringMutex;  // the caller's own; a report reads it
  char m_ring[kRing][160] = {};
  int m_ringNext = 0;
  long long m_calls = 0;
  const char* m_current = nullptr;
  int64_t m_startMs = 0;
  std::vector<std::pair<const char*, Answers>> m_answers;
  std::vector<uint8_t> m_frame;
};

// ---- the run's shared state

struct Run {
  Options options;
  std::string scratch;  // the mkdtemp folder every file goes to
  // Bumped by every step that may give this process a camera again (an
  // open, an initialisation, a plug): a 3D start between a close and the
  // next bump must not find the camera owned.
  std::atomic<long long> ownershipEpoch{0};
  std::atomic<int> plugged[kCameras];  // 1 plugged, 0 unplugged, -1 changing
  std::atomic<int> retiring{0};        // a worker's ZVC_UnInit and initialisation under way
  std::atomic<long long> violations{0};
  std::atomic<long long> callbackCalls{0};
  std::atomic<long long> calls3D{0}, previewFrames{0};  // callbacks called
  void* windows[kCameras] = {};
  InFlight slots[64];
  std::vector<Caller*> workers;  // set before the workers start
  std::mutex reportMutex;        // taken only to print a report
  std::vector<std::pair<std::string, long long>> violationCounts;
};
Run& TheRun();

// The call table: names and weights of every kind, and one pick and run.
struct Kind {
  const char* name;
  int weight;
  void (*run)(Caller& caller);
};
const std::vector<Kind>& CallKinds();

// The watchdog and trigger source: started once, stopped at the end.
void StartMonitor();
void StopMonitor();
// Prints every caller's recent calls and what is in flight (for a hang,
// a crash or a sanitizer's report).
void PrintState(const char* why);
void InstallCrashReport();

// Values of the 3D settings that may change during an acquisition, within
// what the run's skips leave in.
void PickZMap(Caller& caller, float* low, float* high);
float PickYStep(Caller& caller);
int PickThreshold(Caller& caller);

// Callbacks the call table registers.
void SetPreviewCallback(Caller& caller, int camera, bool extended);
void Register3DCallback(Caller& caller, int camera);

}  // namespace stress
