// The one way the library writes a file an application names: the image
// writers, the data files and the settings files all save through it, so
// every save follows the same rules:
//
// - Nothing at the path: the new file appears there only once it is
//   complete (mode 0666 less the umask, owned by the caller).
// - A regular file: the new content goes to a temporary file beside it,
//   which takes the file's owner, group and mode, reaches the disk (fsync)
//   and is then renamed over it. On any failure the older file stays as it
//   was and no temporary file is left.
// - A symbolic link is followed: the link stays and the file it names is
//   replaced as above. A dangling link gets the file it names created, as
//   any writer through it would.
// - A FIFO or a character device is opened without waiting and written in
//   place: a FIFO without a reader is refused at once; a reader gets the
//   data.
// - Refused, with nothing changed: a file the caller could not open for
//   writing (read-only, another user's); a file with more than one name
//   (hard links), since only an in-place write would reach every name and a
//   failure half way through it would cost every name its content; a file
//   whose owner, group or mode the replacement could not keep; a file in a
//   folder where no temporary file can be made; a link loop; a folder, a
//   block device or a socket.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace zvc::platform {

class FileSave {
 public:
  // kSeekable: the writer seeks back in what it wrote (TIFF). For a FIFO or
  // a device the content is then gathered in memory and written out whole
  // on Commit.
  enum class Access { kSequential, kSeekable };

  explicit FileSave(const char* path, Access access = Access::kSequential);
  // Unless committed: the temporary file is removed and the target is left
  // as it was.
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  // False when the save was refused or nothing could be opened.
  bool IsOpen() const { return m_stream != nullptr; }
  // The stream the content goes to, for encoders that write to one; its
  // descriptor for those that take a descriptor.
  std::FILE* Stream() const { return m_stream; }
  // True when all `size` bytes were accepted.
  bool Write(const void* data, size_t size);
  // Puts the content in place (see above); true when every byte got there.
  // After a false the target is as it was before.
  bool Commit();

 private:
  // SIGPIPE (a reader that went away) and SIGXFSZ (a file-size limit) end
  // the process by default. While a save lives they are held on its
  // thread, so a write answers its error instead; the ones its writes
  // raised are taken back when it ends.
  class SignalsHeld {
   public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

   private:
    sigset_t m_previousMask;
    sigset_t m_pendingBefore;
  };

  void ReplaceRegularFile(const char* path, int fd);
  void WriteNewFile(const std::string& path);
  void WriteInPlace(int fd, Access access);
  // The temporary file that will take `target`'s name: its descriptor, or
  // -1 when it cannot be made.
  int CreateTemporaryFor(const std::string& target, mode_t mode);
  bool OpenStream(int fd, const char* mode);
  void Discard();

  SignalsHeld m_signals;  // first in, last out
  std::FILE* m_stream = nullptr;
  std::string m_target;  // the name renamed over; empty for a FIFO or device
  std::string m_temp;    // the temporary file beside it
  int m_device = -1;     // a FIFO or device the gathered content goes to
  // A file this save created through a dangling link: removed again
  // unless the save completes.
  bool m_createdTarget = false;
  dev_t m_createdDevice = 0;
  ino_t m_createdInode = 0;
};

struct FileChunk {
  const void* data;
  size_t size;
};

// Saves the chunks, one after the other, as the whole content of the file
// at `path`. True when all of them got there.
bool ReplaceFileContent(const char* path, std::initializer_list<FileChunk> chunks);
bool ReplaceFileContent(const char* path, const void* data, size_t size);

}  // namespace zvc::platform
