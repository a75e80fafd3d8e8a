// Ends the program when a threaded test makes no progress for a while: a
// hang fails the test, naming what it was doing, instead of holding up the
// whole run.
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
  // `seconds` without a Kick end the program.
  explicit Watchdog(int seconds) : m_seconds(seconds), m_thread([this] { Watch(); }) {}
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

  // Progress: the time starts again, `what` names the step now running.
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
