// The callers' record of their calls, the checks of their answers, the
// watchdog that reports a hang and the reports of a crash.
#include "stress/stress_harness.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "ZVCApi.h"
#include "ZVCSim.h"

// AddressSanitizer (and UndefinedBehaviorSanitizer beside it) calls back
// before it ends the process; ThreadSanitizer may not be called into then.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Under AddressSanitizer, InstallCrashReport registers a sanitizer death callback instead of
// signal handlers, so PrintState runs before the sanitizer ends the process.
#define STRESS_DEATH_CALLBACK 1
#elif defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer, neither a death callback nor signal handlers are installed, so a crash
// prints no harness state.
#define STRESS_NO_CRASH_REPORT 1
#endif

namespace stress {

namespace {

// Steady clock milliseconds: only differences are used (call ages, hang and patience limits), and
// wall-clock changes cannot shift them.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Maps an answer to its index in the counts: 1 goes to 0, -1 through -26 go to 1 through 26, and
// every other value (0, other positives, below -26) shares index 27; for example -5 gives 5 and 2
// gives 27.
int AnswerSlot(int ret) { return ret == 1 ? 0 : (ret <= -1 && ret >= -26 ? -ret : 27); }

}  // namespace

const int kCameraIndex[kCameras + 1] = {0, 1, 2, 3};

// One function-local static shared by every caller, the watchdog and the trigger source; the
// language makes its first construction thread-safe.
Run& TheRun() {
  static Run run;
  return run;
}

// Walks the codes from 1 down to -26, skipping 0, and joins those the set holds with single
// spaces, e.g. "1 -3 -7"; an empty set gives an empty string.
std::string Codes::Text() const {
  std::string text;
  for (int code = 1; code >= -26; --code) {
    if (code != 0 && Has(code)) text += (text.empty() ? "" : " ") + std::to_string(code);
  }
  return text;
}

// ---- the cameras

bool PlugCamera(int path) {
  // Any path other than 0, 1 and k3DPath plugs nothing and fails; each chain of && stops at the
  // first simulator call that does not answer 1.
  switch (path) {
    case 0:  // IMX174 colour
      // The third argument, 10 here, is the serial that TriggerSource::Trigger subtracts 10 from
      // to find the path again, so path 0 plugs with serial 10.
      return ZVCSim_PlugCamera(0, 86, 10, 0x1418, 0x1803) == 1 && ZVCSim_SetEepromType(0, 1) == 1 &&
             ZVCSim_SetScene(0, ZVCSIM_SCENE_BARS, 0) == 1;
    case 1:  // IMX287 mono, with stream and capture control
      return ZVCSim_PlugCamera(1, 114, 11, 0x1418, 0x1B28) == 1 && ZVCSim_SetEepromType(1, 2) == 1;
    case k3DPath: {  // a laser-profile camera (IMX174 mono with the 3D FPGA)
      // Fails before the 3D description is built if the plain plug is refused.
      if (ZVCSim_PlugCamera(path, 107, 12, 0x1418, 0x1B02) != 1) return false;
      ZVCSim3DCamera camera{};
      camera.colStart = 64;
      camera.rowStart = 200;
      camera.width = 256;
      camera.height = 96;
      camera.rangeMax[0] = 64000;
      camera.rangeMax[1] = 12000;
      camera.rangeMax[2] = 80000;
      camera.xScale = 0.25f;
      camera.zScale = 0.125f;
      std::snprintf(camera.name, sizeof camera.name, "stress 3D");
      // A ramp with a step: the line crosses rows, so profiles vary.
      const ZVCSim3DSurface surface{80.0f, -0.125f, 128, -30.0f, 200, 10};
      // The camera counts as plugged only if both the 3D description and the surface are accepted.
      return ZVCSim_Make3DCamera(path, &camera) == 1 && ZVCSim_Set3DSurface(path, &surface) == 1;
    }
    default: return false;
  }
}

// ---- callers

Caller::Caller(std::string label, uint64_t seed) : m_label(std::move(label)), m_rng(seed) {}

// Releases the slot by clearing its call and then its claim, so the watchdog and PrintInFlight
// skip it from then on.
Caller::~Caller() {
  if (m_slot != nullptr) {
    m_slot->call.store(nullptr, std::memory_order_relaxed);
    m_slot->claimed.store(false, std::memory_order_relaxed);
  }
}

// The slot may be null, and then no call is published; the id only labels reports. The slot's
// claim is not set here, so a caller such as TriggerSource claims it before attaching.
void Caller::AttachSlot(InFlight* slot, int callerId) {
  m_slot = slot;
  if (m_slot != nullptr) m_slot->caller.store(callerId, std::memory_order_relaxed);
}

// Formats the arguments into 120 bytes, truncating longer ones, and records "#n name args" in the
// ring, overwriting the oldest of its kRing entries. The count rises after recording, so the first
// call is #0. Only after that does it publish the call on the slot, with its camera and start
// time, for the watchdog and the trigger source.
void Caller::Begin(const char* name, int camera, const char* format, ...) {
  Run& run = TheRun();
  m_current = name;
  char args[120];
  va_list list;
  va_start(list, format);
  std::vsnprintf(args, sizeof args, format, list);
  va_end(list);
  {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    std::snprintf(m_ring[m_ringNext], sizeof m_ring[0], "#%lld %s%s", m_calls, name, args);
    m_ringNext = (m_ringNext + 1) % kRing;
  }
  ++m_calls;
  m_startMs = NowMs();
  if (run.options.trace) std::fprintf(stderr, "%s: %s%s\n", m_label.c_str(), name, args);
  if (m_slot != nullptr) {
    m_slot->camera.store(camera, std::memory_order_relaxed);
    m_slot->sinceMs.store(m_startMs, std::memory_order_relaxed);
    m_slot->call.store(name, std::memory_order_relaxed);
  }
}

// Clears the slot's call and its wait for frames, so the trigger source stops serving it. Only
// workers tally answers, keeping one entry per call name in first-seen order. An answer outside
// allowed is reported with the newest ring entry, at (m_ringNext + kRing - 1) % kRing; with
// m_ringNext 0 that is entry kRing - 1. The answer is returned unchanged, so call sites can test
// it in place.
int Caller::End(int ret, Codes allowed) {
  if (m_slot != nullptr) {
    m_slot->call.store(nullptr, std::memory_order_relaxed);
    m_slot->waitsForFrames.store(false, std::memory_order_relaxed);
  }
  if (TheRun().options.trace) {
    std::fprintf(stderr, "%s:   -> %d (%lld ms)\n", m_label.c_str(), ret, static_cast<long long>(NowMs() - m_startMs));
  }
  if (m_worker) {
    auto it = std::find_if(m_answers.begin(), m_answers.end(), [&](const auto& e) { return e.first == m_current; });
    if (it == m_answers.end()) it = m_answers.insert(m_answers.end(), {m_current, Answers{}});
    ++it->second.counts[AnswerSlot(ret)];
    const long long ms = NowMs() - m_startMs;
    it->second.totalMs += ms;
    it->second.longestMs = std::max(it->second.longestMs, ms);
  }
  if (!allowed.Has(ret)) {
    Violation(std::string(m_current) + " answered " + std::to_string(ret) + " (may answer " + allowed.Text() + ")",
              m_ring[(m_ringNext + kRing - 1) % kRing]);
  }
  return ret;
}

// Every violation raises the atomic total. Under reportMutex, a text already seen only has its
// count raised, and only its first occurrence is printed with this caller's recent calls.
void Caller::Violation(const std::string& what, const std::string& detail) {
  Run& run = TheRun();
  run.violations.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(run.reportMutex);
  auto it = std::find_if(run.violationCounts.begin(), run.violationCounts.end(),
                         [&](const auto& e) { return e.first == what; });
  if (it != run.violationCounts.end()) {
    ++it->second;
    return;
  }
  run.violationCounts.emplace_back(what, 1);
  std::fprintf(stderr, "stress: VIOLATION on %s: %s%s%s\n  its last calls:\n", m_label.c_str(), what.c_str(),
               detail.empty() ? "" : ": ", detail.c_str());
  for (const std::string& line : Recent()) std::fprintf(stderr, "    %s\n", line.c_str());
  // A caller that is not a worker also prints every worker's recent calls.
  if (!m_worker) {
    // A callback's value or a round's end: what the workers did led to it.
    for (const Caller* worker : run.workers) {
      std::fprintf(stderr, "  %s, last calls:\n", worker->Label().c_str());
      for (const std::string& line : worker->Recent()) std::fprintf(stderr, "    %s\n", line.c_str());
    }
  }
  std::fflush(stderr);
}

// Lists the ring from oldest to newest: m_ringNext is the entry written next, which holds the
// oldest line. Entries never written still start with a null byte and are skipped.
std::vector<std::string> Caller::Recent() const {
  // Not waited for: a report may come from a crash inside the caller.
  std::unique_lock<std::mutex> lock(m_ringMutex, std::try_to_lock);
  // If the ring's mutex is busy, Recent returns one placeholder line rather than wait.
  if (!lock.owns_lock()) return {"(the caller is recording a call)"};
  std::vector<std::string> lines;
  for (int i = 0; i < kRing; ++i) {
    const char* line = m_ring[(m_ringNext + i) % kRing];
    if (line[0] != '\0') lines.emplace_back(line);
  }
  return lines;
}

std::vector<std::pair<std::string, Caller::Answers>> Caller::AnswerTable() const {
  std::vector<std::pair<std::string, Answers>> table;
  for (const auto& [name, answers] : m_answers) table.emplace_back(name, answers);
  return table;
}

// Allocates kLargestFrame bytes on first use and reuses them for every later call of this caller.
uint8_t* Caller::Frame() {
  if (m_frame.empty()) m_frame.resize(kLargestFrame);
  return m_frame.data();
}

// The Chance(3) branch picks an invalid index (-1, kCameras or 31); the other picks from
// Below(kCameras).
int Caller::AnyCamera() {
  if (Chance(3)) return OneOf({-1, kCameras, 31});
  return Below(kCameras);
}

// Mostly targets the 3D camera; otherwise it may pick any camera, including an invalid index.
int Caller::Camera3D() { return Chance(90) ? k3DPath : AnyCamera(); }

// Either a value from Below(2000) - 1000 (-1000 to 999 if Below(n) is 0 to n-1) or one of the
// boundary values: sign, byte and 16-bit edges, and the int limits.
int Caller::ExtremeInt() {
  static constexpr int kExtremes[] = {0, 1, -1, INT_MIN, INT_MAX, INT_MIN + 1, 255, 256, 65535, 65536};
  if (Chance(30)) return Below(2000) - 1000;
  return kExtremes[Below(static_cast<int>(std::size(kExtremes)))];
}

// The float table adds negative zero, NaN, both infinities, the float limits and a tiny value; the
// other branch gives hundredths between -1000 and 1000.
float Caller::ExtremeFloat() {
  static const float kExtremes[] = {0.0f,    -0.0f,    1.0f, -1.0f,    1e38f,     -1e38f,
                                    FLT_MAX, -FLT_MAX, NAN,  INFINITY, -INFINITY, 1e-38f};
  if (Chance(25)) return static_cast<float>(Below(200000) - 100000) / 100.0f;
  return kExtremes[Below(static_cast<int>(std::size(kExtremes)))];
}

// ---- the watchdog and the trigger source

namespace {

// g_monitorMutex guards g_monitorStop and serves both the watchdog and the trigger source. They
// sleep on g_monitorWake, which StopMonitor notifies.
std::mutex g_monitorMutex;
std::condition_variable g_monitorWake;
bool g_monitorStop = false;
std::thread g_monitor;

// Reads the slots only through atomics and takes no lock, so it can also print from the hang,
// sanitizer and signal paths.
void PrintInFlight(FILE* out) {
  const int64_t now = NowMs();
  for (InFlight& slot : TheRun().slots) {
    const char* call = slot.call.load(std::memory_order_relaxed);
    if (call == nullptr || !slot.claimed.load(std::memory_order_relaxed)) continue;
    std::fprintf(out, "  in flight: %s on camera %d for %lld ms (caller %d)\n", call,
                 slot.camera.load(std::memory_order_relaxed),
                 static_cast<long long>(now - slot.sinceMs.load(std::memory_order_relaxed)),
                 slot.caller.load(std::memory_order_relaxed));
  }
}

// Wakes every 500 ms or when stopped. A claimed slot whose call has run longer than hangSeconds
// (more than 60000 ms with the default 60) is reported with the seed and full state, and then the
// process aborts. If InstallCrashReport set signal handlers, the SIGABRT handler prints the state
// a second time.
void Watch() {
  Run& run = TheRun();
  std::unique_lock<std::mutex> lock(g_monitorMutex);
  while (!g_monitorStop) {
    g_monitorWake.wait_for(lock, std::chrono::milliseconds(500));
    if (g_monitorStop) break;
    const int64_t now = NowMs();
    for (InFlight& slot : run.slots) {
      const char* call = slot.call.load(std::memory_order_relaxed);
      if (call == nullptr || !slot.claimed.load(std::memory_order_relaxed)) continue;
      if (now - slot.sinceMs.load(std::memory_order_relaxed) > run.options.hangSeconds * 1000LL) {
        std::fprintf(stderr, "stress: HANG: %s on camera %d has not returned for %d s (seed %llu)\n", call,
                     slot.camera.load(std::memory_order_relaxed), run.options.hangSeconds,
                     static_cast<unsigned long long>(run.options.seed));
        PrintState("hang");
        std::abort();
      }
    }
  }
}

// The trigger source: a read that waits for a trigger (on the external or
// the software trigger; the 3D camera's reads wait without time limit) gets
// one, on its own camera only, once it has waited half a second. A call
// that waits for anything else gets none: a 3D stop that waits for its
// acquisition's read is a hang to report, not one to end.
class TriggerSource : public Caller {
 public:
  // Claims slot 31 itself, so its own driver calls are published like a worker's and the watchdog
  // covers them.
  TriggerSource() : Caller("trigger source", 0) {
    TheRun().slots[kSlot].claimed.store(true, std::memory_order_relaxed);
    AttachSlot(&TheRun().slots[kSlot], kSlot);
  }
  // Every 100 ms, collects the camera of each slot that has a call in flight and has waited for
  // frames for more than 500 ms. A camera appears once per waiting slot, so it can be triggered
  // twice.
  void Serve() {
    Run& run = TheRun();
    std::unique_lock<std::mutex> lock(g_monitorMutex);
    while (!g_monitorStop) {
      g_monitorWake.wait_for(lock, std::chrono::milliseconds(100));
      if (g_monitorStop) break;
      const int64_t now = NowMs();
      std::vector<int> cameras;
      for (InFlight& slot : run.slots) {
        if (slot.call.load(std::memory_order_relaxed) != nullptr &&
            slot.waitsForFrames.load(std::memory_order_relaxed) &&
            now - slot.sinceMs.load(std::memory_order_relaxed) > kPatienceMs) {
          cameras.push_back(slot.camera.load(std::memory_order_relaxed));
        }
      }
      // The mutex is released while triggering, because these are driver calls that may block;
      // holding it would also block the watchdog's wakeups.
      lock.unlock();
      for (int camera : cameras) Trigger(camera);
      lock.lock();
    }
  }

 private:
  static constexpr int kSlot = 31;
  static constexpr int64_t kPatienceMs = 500;
  // Learns the camera's serial through the driver, fires the simulator's external trigger on the
  // matching path, then sends the vendor command. The vendor command is sent even when the serial
  // maps to no path, but not when the information call fails.
  void Trigger(int camera) {
    int type = 0, serial = 0;
    uint16_t firmware = 0;
    Begin("ZVC_DeviceGetInformation", camera, "(%d) for a trigger", camera);
    if (End(ZVC_DeviceGetInformation(camera, &type, &serial, &firmware), kOnCamera) != 1) return;
    // Serial 10 becomes path 0 and serial 11 becomes path 1; serials outside 10 to 10 + kCameras -
    // 1 fire no external trigger.
    const int path = serial - 10;  // the serials the cameras are plugged with
    if (path >= 0 && path < kCameras) ZVCSim_ExternalTrigger(path);
    ZVC_SETUP_PACKET oneFrame{0xC0, 0xC8, 0, 0, 1};
    uint8_t ack = 0;
    Begin("ZVC_VendorCmd", camera, "(%d, 0xC8) for a trigger", camera);
    End(ZVC_VendorCmd(camera, &oneFrame, &ack), kOnCamera | kBadArgument | kUnsupported);
  }
};

std::thread g_triggers;

}  // namespace

// Starts both threads. The TriggerSource lives on its thread's stack only while Serve runs, so its
// destructor releases slot 31 when Serve returns.
void StartMonitor() {
  g_monitor = std::thread(Watch);
  g_triggers = std::thread([] { TriggerSource().Serve(); });
}

// The flag is set under the mutex, so a thread between its check and its wait cannot miss the
// notification. Both threads are joined before returning.
void StopMonitor() {
  {
    std::lock_guard<std::mutex> lock(g_monitorMutex);
    g_monitorStop = true;
  }
  g_monitorWake.notify_all();
  if (g_monitor.joinable()) g_monitor.join();
  if (g_triggers.joinable()) g_triggers.join();
}

// Prints the seed for a replay, the calls in flight, and each worker's recent calls; the hang,
// sanitizer and signal paths all use it.
void PrintState(const char* why) {
  Run& run = TheRun();
  std::fprintf(stderr, "stress: state at %s (seed %llu)\n", why, static_cast<unsigned long long>(run.options.seed));
  PrintInFlight(stderr);
  for (Caller* worker : run.workers) {
    std::fprintf(stderr, "  %s, last calls:\n", worker->Label().c_str());
    for (const std::string& line : worker->Recent()) std::fprintf(stderr, "    %s\n", line.c_str());
  }
  std::fflush(stderr);
}

namespace {

#if defined(STRESS_DEATH_CALLBACK)
void OnSanitizerDeath() { PrintState("the sanitizer's report"); }
#elif !defined(STRESS_NO_CRASH_REPORT)
// Writes the signal number with write(2) first, then the full state. Restoring the default action
// and raising again ends the process with the original signal.
void OnFatalSignal(int signal) {
  // Best effort: the process is going down anyway.
  char line[64];
  std::snprintf(line, sizeof line, "stress: fatal signal %d\n", signal);
  ssize_t ignored = write(2, line, std::strlen(line));
  (void)ignored;
  PrintState("a fatal signal");
  ::signal(signal, SIG_DFL);
  raise(signal);
}
#endif

}  // namespace

// Chooses at build time between the sanitizer death callback, handlers for the five fatal signals,
// or nothing.
void InstallCrashReport() {
#if defined(STRESS_DEATH_CALLBACK)
  __sanitizer_set_death_callback(OnSanitizerDeath);
#elif !defined(STRESS_NO_CRASH_REPORT)
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal, OnFatalSignal);
#endif
}

// ---- options

const std::vector<SkipName>& SkipNames() {
  // Maps each --skip name to its Skip value; PrintUsage prints the same table.
  static const std::vector<SkipName> names = {
      {Skip::kParamLoad3D, "param-load-3d", "no parameter load on the 3D camera (item 1)"},
      {Skip::kWideZMap, "wide-z-map", "Z maps finite and within 1e4 (item 2)"},
      {Skip::kNonFiniteY, "nonfinite-y", "Y steps finite and at most 1e3 (item 3)"},
      {Skip::kIntMinThreshold, "int-min-threshold", "no laser-line threshold near INT_MIN (item 4)"},
      {Skip::kClose3D, "close-3d", "no close of the 3D camera: DeviceClose, ZVC3D_DeviceClose, ZVC_Close (item 5)"},
      {Skip::kStartAfterClose, "start-after-close", "no check of a 3D start after a close (item 6)"},
      {Skip::kOpenLeak, "open-leak", "no check that ZVC_UnInit leaves no driver handle open (item 7)"},
      {Skip::kNegativeLost, "negative-lost", "no check that the 3D callbacks' lost-frame counts are not negative"},
  };
  return names;
}

void PrintUsage() {
  std::fprintf(stderr,
               "zvc_stress: random calls from several threads on one 3D and two 2D simulated cameras.\n"
               "  --seed=N          replay a run's choices (printed at the start; default: random)\n"
               "  --ops=N           operations of all workers together (default 1000; 0: no bound)\n"
               "  --seconds=S       stop after S seconds (default: no bound; with --ops, the first reached)\n"
               "  --threads=N       worker threads (default 4)\n"
               "  --round-ops=N     operations per worker between two full restarts (default 200)\n"
               "  --hang-seconds=S  a call that does not return within S seconds is a hang (default 60)\n"
               "  --skip=a,b        leave out known faults:\n");
  for (const SkipName& s : SkipNames()) std::fprintf(stderr, "                      %-18s %s\n", s.name, s.what);
  std::fprintf(stderr,
               "  --only=k1,k2      run only these call kinds (--list-kinds names them)\n"
               "  --trace           print every call and its answer\n"
               "The environment's ZVC_STRESS_SEED, _OPS, _SECONDS, _THREADS and _SKIP set the same.\n");
}

namespace {

// Splits on commas and drops empty items: "a,,b," gives {"a", "b"}, with the final empty item
// found at start == size before the loop breaks. An empty list gives none.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) items.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// The whole text must parse to a finite, non-negative number: "1e3" passes, while "12x", "-1",
// "nan" and "" fail.
bool ParseNumber(const std::string& text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(*value) && *value >= 0;
}

// skip and only take lists and skip the number check. Every other option must be a number, and its
// range test sits in the same else-if chain, so an out-of-range value falls through to the
// unknown-option error.
bool SetOption(const std::string& name, const std::string& value, Options* o, std::string* error) {
  double number = 0;
  if (name == "skip") {
    for (const std::string& item : SplitList(value)) {
      auto it = std::find_if(SkipNames().begin(), SkipNames().end(), [&](const SkipName& s) { return item == s.name; });
      if (it == SkipNames().end()) {
        *error = "unknown --skip name: " + item;
        return false;
      }
      // An item later in the list, or from a later source, only adds skips; none are cleared.
      o->skips[static_cast<int>(it->skip)] = true;
    }
    return true;
  }
  if (name == "only") {
    o->only = SplitList(value);
    return true;
  }
  if (!ParseNumber(value, &number)) {
    *error = "--" + name + " wants a number, not \"" + value + "\"";
    return false;
  }
  if (name == "seed") {
    // Parsed again as an integer, because a double keeps exact integers only up to 2^53 and a seed
    // has 64 bits.
    o->seed = std::strtoull(value.c_str(), nullptr, 10);
  } else if (name == "ops") {
    // Truncated: 2.7 becomes 2.
    o->ops = static_cast<long long>(number);
  } else if (name == "seconds") {
    o->seconds = number;
  } else if (name == "threads" && number >= 1 && number <= 30) {
    o->threads = static_cast<int>(number);
  } else if (name == "round-ops" && number >= 1) {
    o->roundOps = static_cast<int>(number);
  } else if (name == "hang-seconds" && number >= 1) {
    o->hangSeconds = static_cast<int>(number);
  } else {
    *error = "unknown or out-of-range option --" + name;
    return false;
  }
  return true;
}

}  // namespace

// Seeds from two random_device draws. The environment is read first and the command line second,
// so a flag overrides its variable. The first bad value stops parsing with its message.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  o->seed = std::random_device{}();
  // The first draw moves to the upper 32 bits and the second is XORed into the lower bits.
  o->seed = (o->seed << 32) ^ std::random_device{}();
  const std::pair<const char*, const char*> fromEnvironment[] = {
      {"ZVC_STRESS_SEED", "seed"},       {"ZVC_STRESS_OPS", "ops"},   {"ZVC_STRESS_SECONDS", "seconds"},
      {"ZVC_STRESS_THREADS", "threads"}, {"ZVC_STRESS_SKIP", "skip"},
  };
  for (const auto& [variable, name] : fromEnvironment) {
    const char* value = std::getenv(variable);
    if (value != nullptr && !SetOption(name, value, o, error)) return false;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--trace") {
      o->trace = true;
      continue;
    }
    const size_t equals = arg.find('=');
    // rfind("--", 0) tests only the prefix. "--threads=8" splits into the name "threads" and the
    // value "8"; only --trace is taken without an equals sign.
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
      *error = "unknown argument " + arg;
      return false;
    }
    if (!SetOption(arg.substr(2, equals - 2), arg.substr(equals + 1), o, error)) return false;
  }
  return true;
}

}  // namespace stress
