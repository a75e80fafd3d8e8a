// Ends the test program when a step of a threaded test makes no progress:
// a hang (two calls waiting for each other) fails the run, naming the step,
// instead of holding up the whole suite. Never a timed assertion: the bound
// is far beyond any step's time on a slow sanitizer build.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
 public:
  explicit Watchdog(int seconds = 120) : m_seconds(seconds), m_thread([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // A new step begins: the bound counts from now.
  void Kick(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_what = what;
    m_kicked = std::chrono::steady_clock::now();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_done) {
      m_cv.wait_for(lock, std::chrono::seconds(1));
      if (!m_done && std::chrono::steady_clock::now() - m_kicked > std::chrono::seconds(m_seconds)) {
        std::fprintf(stderr, "watchdog: no progress for %d s in %s\n", m_seconds, m_what.c_str());
        std::fflush(stderr);
        _exit(3);
      }
    }
  }
  const int m_seconds;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
  std::string m_what = "set-up";
  std::chrono::steady_clock::time_point m_kicked = std::chrono::steady_clock::now();
  std::thread m_thread;
};
