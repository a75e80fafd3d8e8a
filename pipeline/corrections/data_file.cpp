/*
 * Adapters over the platform's file helpers: a whole-file read mapped onto FileRead, two
 * piece-by-piece readers (one over a FILE, one over bytes in memory) that loaders share, and a
 * save that logs the platform's reason when it fails.
 */
#include "pipeline/corrections/data_file.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "pipeline/files/save_failure_log.h"

namespace zvc {

FileRead ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* data) {
  switch (platform::ReadRegularFile(path, maxBytes, data)) {
    case platform::RegularFileRead::kDone: return FileRead::kDone;
    case platform::RegularFileRead::kTooLong: return FileRead::kTooLong;
    // Every other platform result counts as unreadable.
    default: return FileRead::kCannotRead;
  }
}

DataFileReader::DataFileReader(const char* path) : m_file(platform::OpenRegularFileForReading(path), &std::fclose) {
  struct stat info {};
  if (m_file && fstat(fileno(m_file.get()), &info) == 0) {
    m_size = static_cast<uint64_t>(info.st_size);
  } else {
    // Dropping the file when fstat fails leaves Size() at 0 and makes every Read false.
    m_file.reset();
  }
}

bool DataFileReader::Read(void* data, size_t bytes) {
  return m_file && std::fread(data, 1, bytes, m_file.get()) == bytes;
}

bool MemoryReader::Read(void* data, size_t bytes) {
  // Written as a subtraction so that m_at + bytes can never overflow. A short read consumes
  // nothing: asking for 10 bytes with 4 left returns false and leaves m_at unchanged.
  if (m_size - m_at < bytes) return false;
  std::memcpy(data, m_data + m_at, bytes);
  m_at += bytes;
  return true;
}

bool WriteWholeFile(const char* path, std::initializer_list<FileChunk> chunks) {
  std::string problem;
  if (platform::ReplaceFileContent(path, chunks, &problem)) return true;
  LogSaveFailure(problem);
  return false;
}

}  // namespace zvc
