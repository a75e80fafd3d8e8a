// A buffer whose last byte lies just before a page no one may touch: a
// read or write past its end faults at once, in every build (under the
// sanitizers too, where a heap buffer's slack might hide a short overrun).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zvc_test {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t bytes, uint8_t fill = 0) : m_size(bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (bytes + page - 1) / page;
    m_mapped = (dataPages + 1) * page;
    void* base = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
      m_mapped = 0;
      return;
    }
    m_base = static_cast<uint8_t*>(base);
    if (mprotect(m_base + dataPages * page, page, PROT_NONE) != 0) {
      munmap(m_base, m_mapped);
      m_base = nullptr;
      return;
    }
    m_data = m_base + dataPages * page - bytes;
    std::memset(m_data, fill, bytes);
  }
  ~GuardedBuffer() {
    if (m_base != nullptr) munmap(m_base, m_mapped);
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  bool ok() const { return m_data != nullptr; }
  uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }

 private:
  size_t m_size;
  size_t m_mapped = 0;
  uint8_t* m_base = nullptr;
  uint8_t* m_data = nullptr;
};

}  // namespace zvc_test
