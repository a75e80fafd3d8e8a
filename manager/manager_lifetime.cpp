#include "manager/manager_lifetime.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>

#include "ZVCApi.h"
#include "device/device.h"
#include "manager/device_manager.h"

namespace zvc {

namespace {

std::atomic<CDeviceManager*> g_DeviceManager{nullptr};
// Calls inside the library, and the wake-up of a retirement waiting for them.
std::atomic<int> g_nCallsInside{0};
std::mutex g_mtxCalls;
std::condition_variable g_cvCallsLeft;
// Build and retirement never overlap.
std::mutex g_mtxLifeCycle;
// How deep the calling thread is inside exports. A thread-specific key
// rather than a thread_local, as for the last error: copies of the library
// loaded into one process must not each make a dynamic TLS block.
pthread_key_t g_callDepthKey;
pthread_once_t g_callDepthOnce = PTHREAD_ONCE_INIT;

void MakeCallDepthKey() { pthread_key_create(&g_callDepthKey, nullptr); }

intptr_t CallDepth() {
  pthread_once(&g_callDepthOnce, MakeCallDepthKey);
  return reinterpret_cast<intptr_t>(pthread_getspecific(g_callDepthKey));
}

void AddCallDepth(intptr_t change) {
  pthread_setspecific(g_callDepthKey, reinterpret_cast<void*>(CallDepth() + change));
}

}  // namespace

ManagerCall::ManagerCall() {
  AddCallDepth(1);
  // Counted first, then read: a retirement that has already taken the
  // manager out is seen as null; one that has not waits for this call.
  g_nCallsInside.fetch_add(1);
  m_pManager = g_DeviceManager.load();
}

ManagerCall::~ManagerCall() {
  AddCallDepth(-1);
  if (g_nCallsInside.fetch_sub(1) == 1) {
    std::lock_guard<std::mutex> lock(g_mtxCalls);
    g_cvCallsLeft.notify_all();
  }
}

int InstallManager(bool* built) {
  *built = false;
  std::lock_guard<std::mutex> lifeCycle(g_mtxLifeCycle);
  if (g_DeviceManager.load() != nullptr) return RET_SUCCESS;
  bool success = false;
  CDeviceManager* manager = new (std::nothrow) CDeviceManager(&success);
  if (manager == nullptr) return RET_FAIL;
  g_DeviceManager = manager;
  *built = true;
  return RET_SUCCESS;
}

int RetireManager() {
  std::unique_lock<std::mutex> lifeCycle(g_mtxLifeCycle);
  CDeviceManager* manager = g_DeviceManager.load();
  if (manager == nullptr) return RET_SUCCESS;
  // Waiting here would wait for this very thread.
  if (CallDepth() > 0 || manager->IsPreviewThread()) return RET_ILLEGALOPERATION;
  g_DeviceManager = nullptr;
  manager->AbortPendingReads();
  {
    std::unique_lock<std::mutex> lock(g_mtxCalls);
    g_cvCallsLeft.wait(lock, [] { return g_nCallsInside.load() == 0; });
  }
  delete manager;
  return RET_SUCCESS;
}

const void* CurrentManagerForLog() { return g_DeviceManager.load(); }

}  // namespace zvc
