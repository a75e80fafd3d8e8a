/*
 * Opens a close-on-exec file that keeps its contents only if Commit flushes and closes cleanly,
 * while the destructor discards any uncommitted file. Whether the file may be removed is decided
 * once, at open.
 */
#include "pipeline/image_file_output.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zvc {

namespace {

// fopen's "e" flag (close-on-exec) keeps the file out of children the host
// application starts while we write.
std::string CloseOnExecMode(const char* mode) { return std::string(mode) + "e"; }

}  // namespace

PendingFile::PendingFile(const char* path, const char* mode) : m_path(path) {
  m_file = std::fopen(path, CloseOnExecMode(mode).c_str());
  if (m_file == nullptr) return;
  struct stat info {};
  // Checked on the open descriptor, so a device or pipe opened through this path is never removed
  // later.
  m_removable = fstat(fileno(m_file), &info) == 0 && S_ISREG(info.st_mode);
}

PendingFile::~PendingFile() {
  if (m_file != nullptr) Discard();
}

bool PendingFile::Write(const void* data, size_t size) {
  return m_file != nullptr && std::fwrite(data, 1, size, m_file) == size;
}

bool PendingFile::Commit() {
  if (m_file == nullptr) return false;
  // ferror also catches an earlier fwrite failure whose result a caller ignored.
  const bool flushed = std::fflush(m_file) == 0 && std::ferror(m_file) == 0;
  if (!flushed) {
    Discard();
    return false;
  }
  const bool closed = std::fclose(m_file) == 0;
  m_file = nullptr;
  if (!closed && m_removable) std::remove(m_path.c_str());
  return closed;
}

void PendingFile::Discard() {
  std::fclose(m_file);
  m_file = nullptr;
  if (m_removable) std::remove(m_path.c_str());
}

}  // namespace zvc
