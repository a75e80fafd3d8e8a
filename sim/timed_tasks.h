// Work the driver does later: late read completions and the return of a
// rebooting camera. One thread, started on first need, runs each task at
// its time with the driver lock held; it waits on a condition variable of
// that same lock, so it never runs beside another driver call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace zvcsim {

class TimedTasks {
 public:
  using Task = std::function<void()>;

  explicit TimedTasks(std::mutex& lock) : m_lock(lock) {}

  // Called with the lock held.
  void Schedule(std::chrono::milliseconds delay, Task task);
  void Clear() { m_tasks.clear(); }

 private:
  void Run();

  std::mutex& m_lock;
  std::condition_variable m_wake;
  std::multimap<std::chrono::steady_clock::time_point, Task> m_tasks;
  bool m_started = false;
};

}  // namespace zvcsim
