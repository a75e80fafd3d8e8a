// AVI recording of one camera: either the live preview, whose display step
// hands over every frame it shows, or frames the application adds itself.
// The compressor options come from the per-user store; a start that would
// show the compressor dialog (there is none here) takes the options stored
// last, uncompressed when none are, and stores them as the dialog's choice.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/avi/av_messages.h"
#include "platform/avi/avi_file.h"
#include "platform/bitmap_info.h"
#include "platform/sync/sync.h"
#include "support/camera_log.h"

namespace zvc {

// What the recorder needs from its camera.
class AviRecorderHost {
 public:
  // 0 stopped, 1 running, 2 paused.
  virtual int PreviewStatus() const = 0;
  // The bitmap header (with its palette) of the frames the preview shows;
  // asked for under the recorder's own lock and the manager's record lock,
  // so it must take none that a preview callback may hold.
  virtual platform::BitmapInfo PreviewBitmapInfo() = 0;

 protected:
  ~AviRecorderHost() = default;
};

class AviRecorder {
 public:
  AviRecorder(AviRecorderHost& host, const CameraLog& log) : m_Host(host), m_Log(log) {}
  // A recording still open is stopped, so its file is whole.
  ~AviRecorder();
  AviRecorder(const AviRecorder&) = delete;
  AviRecorder& operator=(const AviRecorder&) = delete;

  // Starts recording the running preview into pszFile at fFps frames per
  // second, options as the compressor dialog would confirm them; bStart
  // false stops instead. The recording is written beside pszFile and takes
  // its place when it stops (platform::AviFile). 1; -6 recording already
  // or no running preview; -8 fFps below 0.01 or the file cannot be made
  // or may not be replaced (nothing is left of it); -3 AVI files cannot be
  // written here; -1 no path.
  int RecordStart(bool bStart, float fFps, const char* pszFile);
  // As RecordStart; with bShowDialog false the stored options are used
  // without asking, and nothing is saved.
  int RecordStartEx(bool bStart, float fFps, const char* pszFile, bool bShowDialog);
  // Starts a recording of the application's frames of nWidth x nHeight at
  // nBitCount (8 grey, 24 BGR, 32 BGRX; rows bottom-up), no preview needed:
  // -6 only while recording; -1 for sizes or a bit count outside those.
  int RecordStartExEx(bool bStart, float fFps, int nWidth, int nHeight, int nBitCount, const char* pszFile,
                      bool bShowDialog);
  // Ends the recording and puts its file in place. 1, at once when not
  // recording; -8 when the file could not be completed (its index or the
  // last frames not written, as on a full disk): nothing of it is kept and
  // the path keeps what it had.
  int RecordStop();
  // One application frame as sample nFrameIndex (positions only grow; ones
  // skipped stay empty). 1; -3 not recording; -1 no data, a negative index
  // or size; -8 the write failed (a frame of another size than the
  // recording's, a position already passed): the recording goes on.
  int RecordAddOneFrame(const void* pData, int nFrameIndex, int nWidth, int nHeight, int nBitCount);
  // The display step's frame while the preview runs unpaused: written as
  // the next sample of a preview recording; a failed write stops it.
  void WritePreviewFrame(const uint8_t* frame, uint32_t imageSize);

  bool IsRecording() const { return m_bRecording; }

  // The stream rate for a frame rate: frames per second x 100, truncated,
  // over a time scale of 100. 0 for a rate below 0.01 or beyond the range.
  static uint32_t StreamRate(float fFps);
  static constexpr uint32_t kTimeScale = 100;

 private:
  enum class Frames { kPreview, kApplication };
  // The start sequence after the variant's checks.
  int Start(uint32_t rate, const char* pszFile, const platform::BitmapInfo& format, bool showDialog, Frames frames);
  // The options a start records with; *save when they are the dialog's choice.
  platform::AviCompressOptions ChooseOptions(bool showDialog, bool* save);
  // Drops a partly made file: -8.
  int RecordAbort();
  // libav's messages on this thread go to the camera's log while it lives.
  platform::AvMessageScope LibraryMessages() const;
  // False when the file could not be completed (logged).
  bool CloseFileLocked();

  AviRecorderHost& m_Host;
  const CameraLog& m_Log;
  // The file, its format and the frame count; held while a frame is written.
  platform::Mutex m_mtxFile{platform::LockId::kRecorderFile};
  std::atomic<bool> m_bRecording{false};
  std::unique_ptr<platform::AviFile> m_pAviFile;
  Frames m_Frames = Frames::kPreview;
  int m_nAviFrameCount = 0;  // sample position of the next preview frame
};

}  // namespace zvc
