// An output file that only survives a complete write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace zvc {

// Opens (creates or truncates) a file for one writer. Unless Commit() says
// every byte reached the file, the destructor closes it and removes it, so a
// failed write never leaves a partial image behind. Only a regular file is
// ever removed: a device or pipe named by the caller is left alone.
class PendingFile {
 public:
  // `mode` is an fopen mode for writing ("wb", or "w+b" for writers that
  // read back what they wrote).
  PendingFile(const char* path, const char* mode);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  std::FILE* Stream() const { return m_file; }
  // True when all `size` bytes were accepted by the stream.
  bool Write(const void* data, size_t size);
  // Flushes and closes; true when nothing failed, and the file is then kept.
  // On false the file is removed.
  bool Commit();

 private:
  void Discard();

  std::string m_path;
  std::FILE* m_file = nullptr;
  bool m_removable = false;
};

}  // namespace zvc
