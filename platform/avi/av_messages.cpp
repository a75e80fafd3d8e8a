// The process's libav message callback, set when this library is loaded
// and only where no one else can have set one (see av_messages.h).
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "platform/avi/av_messages.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

namespace zvc::platform {

namespace {

constexpr char kAvUtilName[] = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr size_t kLineBytes = 1024;

// A context of our own: the unload asks with it whether our callback is
// still the one in force. Its class is what another callback would print.
AVClass ProbeClass() {
  AVClass c{};
  c.class_name = "ZVCApi";
  c.item_name = av_default_item_name;
  c.version = LIBAVUTIL_VERSION_INT;
  return c;
}
const AVClass kProbeClass = ProbeClass();
struct ProbeContext {
  const AVClass* avClass;
} g_probe{&kProbeClass};
// Set by the probe's message, which libav hands to the callback in force
// on the unloading thread itself.
std::atomic<bool> g_probeSeen{false};

void RouteMessage(void* avcl, int level, const char* format, va_list args) {
  if (avcl == &g_probe) {
    g_probeSeen = true;
    return;
  }
  const AvMessageScope* scope = AvMessageScope::Innermost();
  if (scope == nullptr) {
    // Not ours: what libav does without a callback of ours.
    av_log_default_callback(avcl, level, format, args);
    return;
  }
  const int plain = level >= 0 ? level & 0xFF : level;  // without the colour bits
  if (plain > AV_LOG_INFO || plain > av_log_get_level()) return;
  char line[kLineBytes];
  if (av_log_format_line2(avcl, level, format, args, line, sizeof line, scope->LineStart()) < 0) return;
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
  if (length == 0) return;
  const AvMessageKind kind = plain <= AV_LOG_ERROR     ? AvMessageKind::kError
                             : plain <= AV_LOG_WARNING ? AvMessageKind::kWarning
                                                       : AvMessageKind::kInfo;
  scope->Deliver(kind, line);
}

// Whether libavutil entered the process after this object did, that is
// with it: then no code can have set libav's callback before. The link map
// lists the loaded objects in the order they were loaded.
bool AvUtilCameAfterThisObject() {
  Dl_info info;
  link_map* ours = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&AvUtilCameAfterThisObject), &info, reinterpret_cast<void**>(&ours),
              RTLD_DL_LINKMAP) == 0 ||
      ours == nullptr) {
    return false;
  }
  void* handle = dlopen(kAvUtilName, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  link_map* avutil = nullptr;
  const bool known = dlinfo(handle, RTLD_DI_LINKMAP, &avutil) == 0 && avutil != nullptr;
  dlclose(handle);
  if (!known) return false;
  for (const link_map* m = ours->l_next; m != nullptr; m = m->l_next) {
    if (m == avutil) return true;
  }
  return false;
}

// True when the callback in force is ours: it alone notes the probe.
bool OurCallbackInForce() {
  g_probeSeen = false;
  av_log(&g_probe, AV_LOG_TRACE, "%s", "");
  return g_probeSeen;
}

struct Route {
  Route() {
    if (!AvUtilCameAfterThisObject()) return;
    av_log_set_callback(&RouteMessage);
    SetAvMessagesRouted(true);
  }
  // The callback must not outlive this code, should libavutil stay loaded.
  ~Route() {
    if (AvMessagesRouted() && OurCallbackInForce()) av_log_set_callback(av_log_default_callback);
    SetAvMessagesRouted(false);
  }
};
const Route g_route;

}  // namespace

}  // namespace zvc::platform
