#include "manager/manager_lifetime.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

#include "ZVCApi.h"
#include "device/device.h"
#include "manager/device_manager.h"
#include "platform/sync/sync.h"
#include "platform/sync/thread_word.h"

namespace zvc {

namespace {

std::atomic<CDeviceManager*> g_DeviceManager{nullptr};
// Calls inside the library, and the wake-up of a retirement waiting for them.
std::atomic<int> g_nCallsInside{0};
platform::Mutex g_mtxCalls{platform::LockId::kManagerCalls};
std::condition_variable_any g_cvCallsLeft;
// Build and retirement never overlap.
platform::Mutex g_mtxLifeCycle{platform::LockId::kManagerLifeCycle};

}  // namespace

ManagerCall::ManagerCall() {
  // Counted first, then read: a retirement that has already taken the
  // manager out is seen as null; one that has not waits for this call.
  g_nCallsInside.fetch_add(1);
  m_pManager = g_DeviceManager.load();
}

ManagerCall::~ManagerCall() {
  m_Reports.Deliver();
  if (g_nCallsInside.fetch_sub(1) == 1) {
    std::lock_guard<platform::Mutex> lock(g_mtxCalls);
    g_cvCallsLeft.notify_all();
  }
}

int InstallManager(bool* built) {
  *built = false;
  // Without its per-thread words the library could not tell a callback's
  // thread from any other: it opens no camera.
  if (!platform::ThreadWordsReady()) return RET_FAIL;
  if (g_DeviceManager.load() != nullptr) return RET_SUCCESS;
  // Inside an export (a callback's caller) or on a library thread there was
  // a manager when the call began: a retirement took it out and waits for
  // this very call, holding the life-cycle lock the build would wait for.
  if (!MayWaitFor(CallWait::kCallsInside)) return RET_ILLEGALOPERATION;
  std::lock_guard<platform::Mutex> lifeCycle(g_mtxLifeCycle);
  if (g_DeviceManager.load() != nullptr) return RET_SUCCESS;
  bool success = false;
  CDeviceManager* manager = new (std::nothrow) CDeviceManager(&success);
  if (manager == nullptr) return RET_FAIL;
  g_DeviceManager = manager;
  *built = true;
  return RET_SUCCESS;
}

int RetireManager() {
  std::unique_lock<platform::Mutex> lifeCycle(g_mtxLifeCycle);
  CDeviceManager* manager = g_DeviceManager.load();
  if (manager == nullptr) return RET_SUCCESS;
  g_DeviceManager = nullptr;
  manager->AbortPendingReads();
  {
    std::unique_lock<platform::Mutex> lock(g_mtxCalls);
    g_cvCallsLeft.wait(lock, [] { return g_nCallsInside.load() == 0; });
  }
  delete manager;
  return RET_SUCCESS;
}

const void* CurrentManagerForLog() { return g_DeviceManager.load(); }

}  // namespace zvc
