#include "timed_tasks.h"

#include <thread>
#include <utility>

namespace zvcsim {

void TimedTasks::Schedule(std::chrono::milliseconds delay, Task task) {
  m_tasks.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  if (!m_started) {
    // The driver is never destroyed, so the thread may outlive main.
    std::thread([this] { Run(); }).detach();
    m_started = true;
  }
  m_wake.notify_one();
}

void TimedTasks::Run() {
  std::unique_lock<std::mutex> guard(m_lock);
  for (;;) {
    if (m_tasks.empty()) {
      m_wake.wait(guard);
      continue;
    }
    auto first = m_tasks.begin();
    // A copy: the task may be cleared while this thread waits.
    const std::chrono::steady_clock::time_point due = first->first;
    if (std::chrono::steady_clock::now() < due) {
      m_wake.wait_until(guard, due);
      continue;
    }
    Task task = std::move(first->second);
    m_tasks.erase(first);
    task();
  }
}

}  // namespace zvcsim
