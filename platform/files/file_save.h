// The one way the library writes a file an application names: the image
// writers, the recordings, the data files and the settings files all save
// through it, so every save follows the same rules:
//
// - The path is resolved once, by the kernel and with its rules for
//   following links (protected_symlinks) and for the folders on the way:
//   the file looked at is the file replaced, whatever is swapped in at the
//   path meanwhile.
// - The content is written into a file of the same folder that has no name
//   (O_TMPFILE) until it is complete: a process that dies meanwhile leaves
//   nothing. It is then linked under a temporary name and at once renamed
//   to the path (signals wait for the two steps). Where the file system
//   makes no unnamed files, the content is written under the temporary name
//   itself, which a crash leaves behind.
// - Nothing at the path: the file appears there by that rename once
//   complete (mode 0666 less the umask, owned by the caller). It is not
//   flushed to disk first: there is no older file that a crash could cost.
// - A regular file: the new content goes to a file beside it. Once complete
//   it takes the file's owner, group, mode and every extended attribute
//   (its access control list among them), reaches the disk (fsync) and is
//   renamed over the file. The file itself is never opened for writing: a
//   folder watcher sees the new content arrive by the rename and never a
//   close of the old file. On any failure the older file stays as it was
//   and no temporary file is left.
// - An append-only folder (chattr +a: entries may be added, never renamed
//   or removed): a new file is linked at its name directly, once complete;
//   a file there, which no rename can replace, is refused before anything
//   is written.
// - A file that is a mount point (a file bind-mounted into a container),
//   which no rename can replace: the content is gathered first, room for it
//   is reserved, and it is then written over the file in place.
// - A symbolic link is followed: the link stays and the file it names is
//   replaced as above. A dangling link gets the file it names created, as
//   any writer through it would.
// - A FIFO or a character device is opened without waiting and written in
//   place: a FIFO without a reader is refused at once; a reader gets the
//   data.
// - Refused, with nothing changed: a file the caller may not write
//   (read-only, another user's); a file with more than one name (hard
//   links), since only an in-place write would reach every name and a
//   failure half way through it would cost every name its content; a file
//   whose owner, group, mode or one of whose extended attributes the
//   replacement could not keep; a file in a folder where no temporary file
//   can be made; a link the kernel will not follow; a link loop; a folder,
//   a block device or a socket.
//
// Temporary names are hidden, start with the file's name, end in ".tmp"
// and carry random letters between: nobody can make them beforehand. Paths
// as long as the system allows work, and so do relative ones in a working
// folder deeper than PATH_MAX: everything is done relative to the folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/files/write_signals.h"

namespace zvc::platform {

class FileSave {
 public:
  // kSeekable: the writer seeks back in what it wrote (TIFF). For a FIFO or
  // a device the content is then gathered in memory and written out whole
  // on Commit.
  // kSeekableOnDisk: as kSeekable, for content of any size written over a
  // long time, call by call from one thread or another (a recording): it is
  // kept on disk (a mount point gets a temporary file beside it too), only
  // a regular file or a new one is taken, and each call holds the write
  // signals by itself rather than the save for its whole life.
  enum class Access { kSequential, kSeekable, kSeekableOnDisk };

  explicit FileSave(const char* path, Access access = Access::kSequential);
  // Unless committed: the temporary file is removed and the target is left
  // as it was.
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  // False when the save was refused or nothing could be opened.
  bool IsOpen() const { return m_stream != nullptr; }
  // The stream the content goes to, for writers that read back or seek in
  // what they wrote; the content itself goes through Write.
  std::FILE* Stream() const { return m_stream; }
  // True when all `size` bytes were accepted.
  bool Write(const void* data, size_t size);
  // Moves where the next Write goes, for writers that seek back in what
  // they wrote (fseeko's `whence`); what was written before reaches the
  // file first, so a failure to write it fails the save here. The new
  // position in *position.
  bool Seek(off_t offset, int whence, off_t* position);
  // Puts the content in place (see above); true when every byte got there.
  // After a false the target is as it was before, unless it is written in
  // place (a FIFO, a device, a mount point).
  bool Commit();

  // Why the save was refused or failed ("it has other names (hard
  // links), ...", "it cannot be written: No space left on device"), for the
  // log; empty while nothing went wrong.
  const std::string& Problem() const { return m_problem; }

 private:
  // Open looks at what the path names and readies the save for it (a
  // stream, or a refusal); kAgain when what it found changed meanwhile (a
  // file replaced by another save, a file created through a dangling link).
  enum class Look { kDone, kAgain };
  Look Open(const char* path, Access access);
  Look LookWhereNothingIs();
  Look ReplaceRegularFile(const struct stat& info, Access access);
  Look OpenDevice(const struct stat& info, Access access);
  bool CreateThroughLink();
  void WriteToDevice(int fd, Access access);
  // The folder and name the path names (m_folder, m_name).
  bool UseFolderOf(const char* path);
  // The caller may write the file looked at, as the file says.
  bool MayWriteTarget();
  // The file the content goes to, beside the target: unnamed where the file
  // system allows (m_unnamed), else under a temporary name (m_temp).
  bool CreateTemporary(mode_t mode);
  // An unnamed file in the folder that can be named later; -1 where there
  // is none.
  int OpenUnnamed(mode_t mode) const;
  // A stream in memory, for content written out whole on Commit.
  bool GatherInMemory();
  bool OpenStream(int fd, const char* mode);
  // Gives the content's file the owner, group, mode and extended
  // attributes of the file it replaces (TakeOver: of `source`, whose
  // status is `original`).
  bool KeepWhatTheFileHad(int fd);
  bool TakeOver(int fd, int source, const struct stat& original);
  bool Flush(int fd);
  // The complete content's file takes the target's name: GiveName names an
  // unnamed file first; Rename renames the temporary name over the target.
  // AfterRename takes the rename's error (errno, 0 when it succeeded): a
  // mount point that the look did not tell is written in place then.
  bool GiveName();
  bool LinkUnnamed(const std::string& name);
  bool Rename();
  bool AfterRename(int error);
  // The content written over the target itself, after room is reserved.
  bool WriteOverTarget(int content);
  bool CopyToDevice();
  // Records why the save fails (the first reason given); false.
  bool Fail(const std::string& why);
  // The same for a call that failed with `error` (errno); a write that
  // raised a signal tells the signal hold.
  bool FailWithError(const std::string& what, int error);
  bool HasFileBeside() const { return m_unnamed >= 0 || !m_temp.empty(); }
  // Closes the content's file beside the target, removing its temporary name.
  void DropFileBeside();
  // Closes what a look at the path opened, removing the temporary file.
  void CloseLook();
  // CloseLook, and the file made through a dangling link removed.
  void Discard();
  bool IsCreatedFile(const struct stat& info) const;
  void ForgetCreatedFile();

  // The save's whole life, unless its calls hold by themselves
  // (kSeekableOnDisk); first in, last out.
  std::optional<WriteSignalsHeld> m_signals;
  std::FILE* m_stream = nullptr;
  std::string m_problem;
  // The target: the entry that holds it (its folder, an O_PATH descriptor,
  // and its name there) and the file looked at (an O_PATH descriptor).
  int m_folder = -1;
  std::string m_name;
  int m_target = -1;
  int m_unnamed = -1;         // the content's file while it has no name
  std::string m_temp;         // the content's temporary name in that folder
  bool m_appendOnly = false;  // that folder takes new entries but renames none
  // A regular file is replaced: the new one keeps what it had and reaches
  // the disk before it takes the name.
  bool m_replaces = false;
  bool m_inPlace = false;  // a mount point: written over in place
  struct stat m_original {};
  int m_device = -1;  // a FIFO or device the gathered content goes to
  // A file this save created through a dangling link (its entry and
  // identity): removed again unless the save completes.
  int m_createdFolder = -1;
  std::string m_createdName;
  dev_t m_createdDevice = 0;
  ino_t m_createdInode = 0;
};

struct FileChunk {
  const void* data;
  size_t size;
};

// Saves the chunks, one after the other, as the whole content of the file
// at `path`. True when all of them got there; otherwise *problem (when
// given) says why.
bool ReplaceFileContent(const char* path, std::initializer_list<FileChunk> chunks, std::string* problem = nullptr);
bool ReplaceFileContent(const char* path, const void* data, size_t size, std::string* problem = nullptr);

}  // namespace zvc::platform
