#include "pipeline/corrections/flat_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ZVCApi.h"
#include "pipeline/corrections/correction_kernels.h"
#include "pipeline/corrections/data_file.h"

namespace zvc {

namespace {

// Largest dark frame a file may carry (bytes): far above any sensor, far
// below what would exhaust memory.
constexpr uint64_t kMaxFlatFieldBytes = uint64_t(1) << 28;

bool SameWindow(const FieldOfView& a, const FieldOfView& b) {
  return a.nColStart == b.nColStart && a.nRowStart == b.nRowStart && a.nColSize == b.nColSize &&
         a.nRowSize == b.nRowSize && a.nWidth == b.nWidth && a.nHeight == b.nHeight;
}

// A record whose sizes describe a frame: width x height pixels, and a byte
// count of one or two bytes per pixel.
bool ConsistentRecord(const FieldOfView& fov) {
  if (fov.nWidth < 1 || fov.nHeight < 1) return false;
  const uint64_t pixels = static_cast<uint64_t>(fov.nWidth) * static_cast<uint64_t>(fov.nHeight);
  return pixels == fov.ulTotalPixels && (fov.ulTotalBytes == pixels || fov.ulTotalBytes == 2 * pixels) &&
         fov.ulTotalBytes <= kMaxFlatFieldBytes;
}

// The length of a file that starts with this record: the record, the dark
// frame and the gains. 0 when the record describes no frame.
uint64_t FlatFieldFileBytes(const FieldOfView& fov) {
  return ConsistentRecord(fov) ? kFlatFieldHeaderBytes + 5 * uint64_t{fov.ulTotalBytes} : 0;
}

}  // namespace

bool FrameMean::Start(size_t bytes) {
  m_count = 0;
  try {
    m_sums.assign(bytes, 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void FrameMean::Add(const uint8_t* frame) {
  for (size_t i = 0; i < m_sums.size(); ++i) m_sums[i] += frame[i];
  ++m_count;
}

void FrameMean::Result(uint8_t* out) const {
  for (size_t i = 0; i < m_sums.size(); ++i) {
    out[i] = static_cast<uint8_t>(std::min(m_sums[i] / static_cast<float>(m_count) + 0.5f, 255.0f));
  }
}

std::vector<float> FlatFieldGains(const std::vector<uint8_t>& dark, const std::vector<uint8_t>& flat) {
  const size_t n = dark.size();
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += static_cast<float>(static_cast<int>(flat[i]) - static_cast<int>(dark[i]));
  const float mean = sum / static_cast<float>(n);
  std::vector<float> gain(n);
  for (size_t i = 0; i < n; ++i) {
    gain[i] = flat[i] > dark[i] ? mean / static_cast<float>(flat[i] - dark[i]) : 1.0f;
  }
  return gain;
}

FlatField::FlatField(const FieldOfView& current) : m_FlatFieldFov(current) {}

void FlatField::SetFieldOfView(const FieldOfView& fov) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_FlatFieldFov = fov;
}

FieldOfView FlatField::GetFieldOfView() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_FlatFieldFov;
}

int FlatField::SetPreview(bool enable) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (!m_pbyDarkFrame || !m_pfFlatFieldGain) return RET_ILLEGALOPERATION;
  m_bFlatFieldPreview = enable;
  return RET_SUCCESS;
}

int FlatField::SetCapture(bool enable) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (!m_pbyDarkFrame || !m_pfFlatFieldGain) return RET_ILLEGALOPERATION;
  m_bFlatFieldCapture = enable;
  return RET_SUCCESS;
}

bool FlatField::Preview() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bFlatFieldPreview;
}

bool FlatField::Capture() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bFlatFieldCapture;
}

void FlatField::SetDarkFrame(std::vector<uint8_t> dark) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_pbyDarkFrame = std::make_shared<const std::vector<uint8_t>>(std::move(dark));
    m_pfFlatFieldGain.reset();  // they no longer match
  }
  MakeFlatFieldGain();
}

void FlatField::SetFlatFrame(std::vector<uint8_t> flat) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_pbyFlatFrame = std::make_shared<const std::vector<uint8_t>>(std::move(flat));
  }
  MakeFlatFieldGain();
}

bool FlatField::HasDarkFrame() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_pbyDarkFrame != nullptr;
}

bool FlatField::HasFlatFrame() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_pbyFlatFrame != nullptr;
}

int FlatField::MakeFlatFieldGain() {
  std::shared_ptr<const std::vector<uint8_t>> dark, flat;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    dark = m_pbyDarkFrame;
    flat = m_pbyFlatFrame;
  }
  if (!dark || !flat || dark->size() != flat->size() || dark->empty()) return RET_ILLEGALOPERATION;
  auto gain = std::make_shared<const std::vector<float>>(FlatFieldGains(*dark, *flat));
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // Only when neither frame was replaced meanwhile: the newer one computes its own.
  if (m_pbyDarkFrame == dark && m_pbyFlatFrame == flat) m_pfFlatFieldGain = std::move(gain);
  return RET_SUCCESS;
}

int FlatField::SaveFlatFieldCorrection(const char* path) const {
  FieldOfView fov;
  std::shared_ptr<const std::vector<uint8_t>> dark;
  std::shared_ptr<const std::vector<float>> gain;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    fov = m_FlatFieldFov;
    dark = m_pbyDarkFrame;
    gain = m_pfFlatFieldGain;
  }
  // The file says how many bytes follow; data of another size would make a
  // file that no load accepts.
  if (!dark || !gain || dark->size() != gain->size() || dark->size() != fov.ulTotalBytes) return RET_FAIL;
  const bool written = WriteWholeFile(
      path, {{&fov, sizeof fov}, {dark->data(), dark->size()}, {gain->data(), gain->size() * sizeof(float)}});
  return written ? RET_SUCCESS : RET_FAIL;
}

int FlatField::LoadFlatFieldCorrection(const char* path) {
  DataFileReader file(path);
  return Load(file);
}

int FlatField::LoadBytes(const uint8_t* data, size_t size) {
  MemoryReader bytes(data, size);
  return Load(bytes);
}

template <typename Reader>
int FlatField::Load(Reader& source) {
  FieldOfView fov;
  if (!source.Read(&fov, sizeof fov)) return RET_FAIL;
  // The record says how long the file is; any other file is refused before
  // anything more is read or allocated. Dark frame and gains are then read
  // straight into the buffers that keep them, so a load costs their own
  // size in memory.
  const uint64_t bytes = FlatFieldFileBytes(fov);
  if (bytes == 0 || source.Size() != bytes) return RET_FAIL;
  const size_t n = fov.ulTotalBytes;
  auto dark = std::make_shared<std::vector<uint8_t>>(n);
  auto gain = std::make_shared<std::vector<float>>(n);
  if (!source.Read(dark->data(), n) || !source.Read(gain->data(), n * sizeof(float))) return RET_FAIL;
  FromLittleEndian(gain->data(), n);
  if (!std::all_of(gain->begin(), gain->end(), [](float g) { return std::isfinite(g); })) return RET_FAIL;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_FlatFieldFov = fov;
  m_pbyDarkFrame = std::move(dark);
  m_pfFlatFieldGain = std::move(gain);
  return RET_SUCCESS;
}

int FlatField::RawData8_Do_FlatField(uint8_t* data, const FieldOfView& frameFov, int currentFov) const {
  std::shared_ptr<const std::vector<uint8_t>> dark;
  std::shared_ptr<const std::vector<float>> gain;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (!SameWindow(frameFov, m_FlatFieldFov)) return RET_NOTSUPPORT;
    if (!m_pbyDarkFrame || !m_pfFlatFieldGain) return RET_ILLEGALOPERATION;
    const bool on = currentFov == kPreviewFov ? m_bFlatFieldPreview : m_bFlatFieldCapture;
    if (!on) return RET_NOTSUPPORT;
    dark = m_pbyDarkFrame;
    gain = m_pfFlatFieldGain;
  }
  // Data of another byte count (made or loaded for 16-bit frames) would
  // run past this frame.
  if (data == nullptr || dark->size() != frameFov.ulTotalBytes || gain->size() != dark->size()) {
    return RET_NOTSUPPORT;
  }
  CorrectFlatField(data, dark->size(), dark->data(), gain->data());
  return RET_SUCCESS;
}

}  // namespace zvc
