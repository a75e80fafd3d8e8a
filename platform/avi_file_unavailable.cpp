// The AVI writer of a build without libavformat (the 32-bit debug library):
// no file can be written, so record starts answer that recording is not
// supported here.
#include "platform/avi_file.h"

namespace zvc::platform {

namespace {
constexpr const char* kUnavailable = "this build has no AVI writer";
}  // namespace

bool AviCodecForHandler(uint32_t fccHandler, AviCodec* codec) {
  *codec = AviCodec::kUncompressed;
  return fccHandler == 0 || fccHandler == kHandlerUncompressed;
}

bool AviWritingAvailable() { return false; }

struct AviFile::Impl {};

AviFile::AviFile(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}
AviFile::~AviFile() = default;

std::unique_ptr<AviFile> AviFile::Create(const std::string&, std::string* error) {
  if (error != nullptr) *error = kUnavailable;
  return nullptr;
}

bool AviFile::Fail(const std::string& what, int) {
  m_strError = what;
  return false;
}
bool AviFile::CreateStream(const AviStreamInfo&) { return Fail(kUnavailable); }
bool AviFile::MakeCompressedStream(AviCodec, const AviCompressOptions&) { return Fail(kUnavailable); }
bool AviFile::SetFormat(const BitmapInfoHeader&, const RgbQuad*) { return Fail(kUnavailable); }
bool AviFile::Write(int64_t, const uint8_t*, size_t) { return Fail(kUnavailable); }
bool AviFile::Close() { return true; }
void AviFile::Discard() {}

}  // namespace zvc::platform
