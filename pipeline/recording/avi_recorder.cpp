/*
 * Each start path checks its own conditions under m_mtxFile and then runs one shared start
 * sequence: create the file, create its stream at a rate over a scale of 100, add the compressed
 * stream and set the frame format. The file is dropped if any of these steps fails. Frames then
 * come either from the preview's display step, numbered by the recorder's own counter, or from the
 * application at its own positions. The Frames value set at start decides which of the two is
 * written. Stopping, and a failed preview write, close the file under the same lock. Creating,
 * writing and closing the file each run inside a scope that sends the library's messages to the
 * camera's log.
 */
#include "pipeline/recording/avi_recorder.h"

#include <cstdint>
#include <cstdio>

#include "ZVCApi.h"
#include "pipeline/recording/compressor_registry.h"
#include "platform/avi/av_messages.h"
#include "platform/drawing.h"

namespace zvc {

namespace {
constexpr float kMinFps = 0.01f;
constexpr int kErrorLevel = 9;
constexpr int kNoteLevel = 7;
constexpr int kTraceLevel = 3;

// These are the three bit counts RecordStartExEx accepts; RecordAddOneFrame only checks that its
// bit count is positive.
bool IsFrameBitCount(int bits) { return bits == 8 || bits == 24 || bits == 32; }

// libav's messages about our files, in the camera's log: errors and
// warnings where a normal log shows them, its notes only at the trace level.
void LogAvMessage(platform::AvMessageKind kind, const char* text, void* context) {
  const int level = kind == platform::AvMessageKind::kError     ? kErrorLevel
                    : kind == platform::AvMessageKind::kWarning ? kNoteLevel
                                                                : kTraceLevel;
  // The context is the CameraLog that LibraryMessages passes in, cast back to const here; it is
  // only printed through.
  static_cast<const CameraLog*>(context)->Print(level, "CDevice:: ** AVI: %s", text);
}
}  // namespace

platform::AvMessageScope AviRecorder::LibraryMessages() const {
  // The const_cast only fits the callback's untyped context; LogAvMessage restores const before
  // using it.
  return platform::AvMessageScope(&LogAvMessage, const_cast<CameraLog*>(&m_Log));
}

// RecordStop returns at once when nothing is recording, so destroying an idle recorder takes no
// lock.
AviRecorder::~AviRecorder() { RecordStop(); }

// The result is truncated toward zero: 30 fps gives 3000 and 12.5 fps gives 1250, each over
// kTimeScale 100.
uint32_t AviRecorder::StreamRate(float fFps) {
  if (!(fFps >= kMinFps)) return 0;  // also NaN
  const float rate = fFps * static_cast<float>(kTimeScale);
  // The product must fit an int before the cast: 2147483648 is 2^31, so about 21474836.48 fps or
  // more, or infinity, gives 0.
  if (!(rate < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int>(rate));
}

int AviRecorder::RecordStart(bool bStart, float fFps, const char* pszFile) {
  // This variant always asks through the compressor dialog.
  return RecordStartEx(bStart, fFps, pszFile, true);
}

int AviRecorder::RecordStartEx(bool bStart, float fFps, const char* pszFile, bool bShowDialog) {
  // With bStart false, any open recording is stopped, whether of preview or application frames.
  if (!bStart) return RecordStop();
  std::lock_guard<platform::Mutex> lock(m_mtxFile);
  // Only a running, unpaused preview (status 1) can be recorded; a paused one is refused as well.
  if (m_bRecording || m_Host.PreviewStatus() != 1) return RET_ILLEGALOPERATION;
  const uint32_t rate = StreamRate(fFps);
  // The rate is checked first, so a bad rate gives RET_FAIL ahead of RET_NOTSUPPORT or
  // RET_PARAMERROR.
  if (rate == 0) return RET_FAIL;
  if (!platform::AviWritingAvailable()) return RET_NOTSUPPORT;
  if (pszFile == nullptr) return RET_PARAMERROR;
  // The format is the preview's bitmap header, asked for while m_mtxFile is held.
  return Start(rate, pszFile, m_Host.PreviewBitmapInfo(), bShowDialog, Frames::kPreview);
}

int AviRecorder::RecordStartExEx(bool bStart, float fFps, int nWidth, int nHeight, int nBitCount, const char* pszFile,
                                 bool bShowDialog) {
  if (!bStart) return RecordStop();
  std::lock_guard<platform::Mutex> lock(m_mtxFile);
  // There is no preview check here, because application frames need no running preview.
  if (m_bRecording) return RET_ILLEGALOPERATION;
  const uint32_t rate = StreamRate(fFps);
  if (rate == 0) return RET_FAIL;
  if (!platform::AviWritingAvailable()) return RET_NOTSUPPORT;
  if (pszFile == nullptr || nWidth <= 0 || nHeight <= 0 || !IsFrameBitCount(nBitCount)) return RET_PARAMERROR;
  const uint64_t imageBytes = platform::AviFrameBytes(nWidth, nHeight, nBitCount);
  // The 64-bit size is compared with the platform limit before it is narrowed into the 32-bit
  // biSizeImage.
  if (imageBytes > platform::kAviMaxFrameBytes) return RET_PARAMERROR;
  platform::BitmapInfo format;
  platform::InitGreyBitmapInfo(&format, nWidth, nHeight, nBitCount);
  format.bmiHeader.biSizeImage = static_cast<uint32_t>(imageBytes);
  return Start(rate, pszFile, format, bShowDialog, Frames::kApplication);
}

int AviRecorder::Start(uint32_t rate, const char* pszFile, const platform::BitmapInfo& format, bool showDialog,
                       Frames frames) {
  // The scope lives until Start returns, so messages from creating, failing and discarding the
  // file all reach the log.
  const platform::AvMessageScope messages = LibraryMessages();
  // The file's name stays out of the log, as the export lines leave it out.
  m_Log.Print(kTraceLevel, "CDevice:: ++ RecordStart(%p, rate %u / %u)", static_cast<const void*>(pszFile), rate,
              kTimeScale);
  std::string error;
  m_pAviFile = platform::AviFile::Create(pszFile, &error);
  if (!m_pAviFile) {
    m_Log.Print(kErrorLevel, " ===== ERROR:  CDevice::RecordStart cannot create the file: %s", error.c_str());
    return RecordAbort();
  }
  platform::AviStreamInfo stream;
  stream.dwScale = kTimeScale;
  stream.dwRate = rate;
  if (!m_pAviFile->CreateStream(stream)) {
    m_Log.Print(kErrorLevel, " ===== ERROR:  CDevice::RecordStart stream: %s", m_pAviFile->LastError().c_str());
    return RecordAbort();
  }
  bool save = false;
  const platform::AviCompressOptions options = ChooseOptions(showDialog, &save);
  platform::AviCodec codec = platform::AviCodec::kUncompressed;
  // A handler with no encoder here is recorded uncompressed, but the options saved below still
  // name the stored handler.
  if (!platform::AviCodecForHandler(options.fccHandler, &codec)) {
    m_Log.Print(kNoteLevel,
                "CDevice:: ** RecordStart compressor '%s' (0x%08X) has no encoder here: recording uncompressed",
                platform::FourCCText(options.fccHandler).c_str(), options.fccHandler);
  }
  // The compressed stream must exist before its format is set; if either step fails, the file is
  // dropped.
  if (!m_pAviFile->MakeCompressedStream(codec, options) || !m_pAviFile->SetFormat(format.bmiHeader, format.bmiColors)) {
    m_Log.Print(kErrorLevel, " ===== ERROR:  CDevice::RecordStart format: %s", m_pAviFile->LastError().c_str());
    return RecordAbort();
  }
  // Options are stored only after the file is ready, so a failed start changes no stored choice.
  if (save) SaveCompressOptions(options);
  m_Frames = frames;
  m_nAviFrameCount = 0;
  // m_bRecording becomes true last, still under m_mtxFile, so a writer that passes its unlocked
  // check waits for the lock and then finds the file and counter set.
  m_bRecording = true;
  m_Log.Print(kTraceLevel, "CDevice:: -- RecordStart() RET_SUCCESS");
  return RET_SUCCESS;
}

platform::AviCompressOptions AviRecorder::ChooseOptions(bool showDialog, bool* save) {
  CZVCReg reg(kCompressorKey, kCompressorSubKey);
  // Open returns 0 only when the key already exists; it creates nothing.
  const bool stored = reg.Open() == 0;
  platform::AviCompressOptions options;
  if (stored) {
    ReadCompressOptions(reg, &options);
  } else {
    options.fccType = platform::kStreamTypeVideo;
    options.fccHandler = platform::kHandlerUncompressed;
  }
  // Without the stored options the dialog would have been shown: its choice
  // is kept for the next start.
  *save = showDialog || !stored;
  return options;
}

// This is called on each failed start step: the partly made file is discarded and released,
// m_bRecording stays false, and the start returns RET_FAIL.
int AviRecorder::RecordAbort() {
  if (m_pAviFile) m_pAviFile->Discard();
  m_pAviFile.reset();
  return RET_FAIL;
}

int AviRecorder::RecordStop() {
  // The unlocked check is repeated under the lock, since another stop may have closed the file in
  // between.
  if (!m_bRecording) return RET_SUCCESS;
  // Waits for a frame being written; none is written afterwards.
  std::lock_guard<platform::Mutex> lock(m_mtxFile);
  if (!m_bRecording) return RET_SUCCESS;
  // A file that could not be completed (a full disk) is a failed stop;
  // nothing of it is kept, and its path keeps what it had.
  return CloseFileLocked() ? RET_SUCCESS : RET_FAIL;
}

bool AviRecorder::CloseFileLocked() {
  // Clearing m_bRecording first makes writers' unlocked checks return early; the pointer is reset
  // whether Close succeeds or not.
  m_bRecording = false;
  if (!m_pAviFile) return true;
  const platform::AvMessageScope messages = LibraryMessages();
  const long long samples = m_pAviFile->SamplesWritten();
  const bool closed = m_pAviFile->Close();
  if (closed) {
    m_Log.Print(kTraceLevel, "CDevice:: -- RecordStop() %lld frames", samples);
  } else {
    m_Log.Print(kErrorLevel, " ===== ERROR:  CDevice::RecordStop file not completed: %s",
                m_pAviFile->LastError().c_str());
  }
  m_pAviFile.reset();
  return closed;
}

int AviRecorder::RecordAddOneFrame(const void* pData, int nFrameIndex, int nWidth, int nHeight, int nBitCount) {
  if (!m_bRecording) return RET_NOTSUPPORT;
  // Arguments are checked and the size computed before taking the lock, so a bad call never waits
  // behind a write in progress.
  if (pData == nullptr || nFrameIndex < 0 || nWidth <= 0 || nHeight <= 0 || nBitCount <= 0) return RET_PARAMERROR;
  const uint64_t bytes = platform::AviFrameBytes(nWidth, nHeight, nBitCount);
  std::lock_guard<platform::Mutex> lock(m_mtxFile);
  // This is rechecked under the lock because a stop between the two checks has already reset
  // m_pAviFile.
  if (!m_bRecording) return RET_NOTSUPPORT;
  const platform::AvMessageScope messages = LibraryMessages();
  // A failed application write is logged but leaves the recording open, unlike a failed preview
  // write.
  if (!m_pAviFile->Write(nFrameIndex, static_cast<const uint8_t*>(pData), bytes)) {
    m_Log.Print(kErrorLevel, " ===== ERROR:  CDevice::RecordAddOneFrame(%d): %s", nFrameIndex,
                m_pAviFile->LastError().c_str());
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

void AviRecorder::WritePreviewFrame(const uint8_t* frame, uint32_t imageSize) {
  if (!m_bRecording) return;
  std::lock_guard<platform::Mutex> lock(m_mtxFile);
  // A recording of the application's own frames takes none of the preview's.
  if (!m_bRecording || m_Frames != Frames::kPreview) return;
  const platform::AvMessageScope messages = LibraryMessages();
  // m_nAviFrameCount advances only on a successful write, so preview samples stay consecutive: 0,
  // 1, 2 and so on.
  if (m_pAviFile->Write(m_nAviFrameCount, frame, imageSize)) {
    ++m_nAviFrameCount;
    return;
  }
  m_Log.Print(kErrorLevel, " ===== ERROR:  CDevice::ShowData_For_Preview AVI frame %d: %s; recording stopped",
              m_nAviFrameCount, m_pAviFile->LastError().c_str());
  // A failed preview write closes the file at once; whether that close completes is only logged.
  CloseFileLocked();
}

}  // namespace zvc
