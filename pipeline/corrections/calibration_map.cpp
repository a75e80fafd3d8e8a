/*
 * Builds, loads and applies a lens calibration map: four 16-bit tables that give each output pixel
 * a source column and row with a fraction. A map is either computed from the camera's calibration
 * values (InitCalibrationMap through MakeCalibrationMap) or read from map-file bytes through Load,
 * which checks the header against the source's size before it allocates and checks the fractions
 * after it reads. Either way the finished Tables are built outside m_mtx and only swapped into
 * m_pMap under it. The two remap entry points take the map through MapFor and remap a copy of the
 * frame back into the frame, each under a work-buffer lock of its own kind.
 */
#include "pipeline/corrections/calibration_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZVCApi.h"
#include "pipeline/corrections/correction_kernels.h"
#include "pipeline/corrections/data_file.h"
#include "pipeline/geometry/field_of_view.h"
#include "platform/clock.h"
#include "support/log.h"

namespace zvc {

namespace {

constexpr uint32_t kMaxSide = 65535;                   // positions are 16-bit
// With both sides at most 65535, the product in UsableSize cannot overflow 64 bits. This cap holds
// each table to 2^28 entries (512 MiB), so the four tables stay within 2 GiB.
constexpr uint64_t kMaxMapPixels = uint64_t(1) << 28;  // far above any sensor

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool UsableSize(uint64_t width, uint64_t height) {
  // Example: 16384 x 16384 is exactly 2^28 pixels and passes, while 20000 x 20000 is 4e8 pixels
  // and is refused even though each side fits.
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxMapPixels;
}

// Reads a map file's header from its first 24 bytes and checks it against
// the file's size: RET_SUCCESS with the header and the size it announces;
// RET_VERSIONERROR for another magic or version, tables that are not one
// entry per pixel, or a longer file; RET_FAIL for a shorter one.
int CheckFileHeader(const uint8_t* data, uint64_t fileBytes, CalibrationMapHeader* h, uint64_t* announced) {
  h->wMagic = static_cast<uint16_t>(data[0] | (data[1] << 8));
  h->wVersion = static_cast<uint16_t>(data[2] | (data[3] << 8));
  h->nWidth = GetU32(data + 4);
  h->nHeight = GetU32(data + 8);
  h->nFractionBits = GetU32(data + 12);
  h->nSizeX = GetU32(data + 16);
  h->nSizeY = GetU32(data + 20);
  if (h->wMagic != kCalibrationMapMagic || h->wVersion != kCalibrationMapVersion) return RET_VERSIONERROR;
  // Every table holds one 16-bit entry per pixel; the remap reads no further.
  if (!UsableSize(h->nWidth, h->nHeight) || h->nFractionBits > kMaxRemapFractionBits) return RET_VERSIONERROR;
  const uint64_t pixels = static_cast<uint64_t>(h->nWidth) * h->nHeight;
  // Each table size is in bytes, 2 per entry. Example: a 4 x 3 map has 12 pixels, so nSizeX and
  // nSizeY must both be 24.
  if (h->nSizeX != pixels * 2 || h->nSizeY != pixels * 2) return RET_VERSIONERROR;
  *announced = sizeof(CalibrationMapHeader) + 2 * uint64_t(h->nSizeX) + 2 * uint64_t(h->nSizeY);
  // Continuing the example, the file must be exactly 24 + 2 x 24 + 2 x 24 = 120 bytes: the header,
  // then the x and x-fraction tables, then the y and y-fraction tables.
  if (fileBytes < *announced) return RET_FAIL;
  if (fileBytes > *announced) return RET_VERSIONERROR;
  return RET_SUCCESS;
}

// A source coordinate to its integer part and fraction; a position the
// tables cannot hold points outside every frame.
void StorePosition(double position, unsigned fractionBits, uint16_t* whole, uint16_t* fraction) {
  // The range test is negated so that NaN, which fails every comparison, also lands here, as do
  // the infinities a zero z produces.
  if (!(position >= 0.0 && position < 65536.0)) {
    *whole = 0xFFFF;
    *fraction = 0;
    return;
  }
  // Example with 10 fraction bits: 12.75 gives whole 12 and fraction 0.75 x 1024 = 768. The
  // fraction is truncated, so it stays below 1 << fractionBits.
  const double integer = std::trunc(position);
  *whole = static_cast<uint16_t>(integer);
  *fraction = static_cast<uint16_t>((position - integer) * static_cast<double>(1u << fractionBits));
}

// One pass without branches, which the compiler turns into vector code: a
// check of the largest map costs little beside reading it.
uint16_t LargestEntry(const uint16_t* table, size_t count) {
  uint16_t largest = 0;
  for (size_t i = 0; i < count; ++i) largest = std::max(largest, table[i]);
  return largest;
}

std::unique_ptr<uint16_t[]> NewTable(size_t count) { return std::unique_ptr<uint16_t[]>(new uint16_t[count]); }

// The next table of `count` entries, read straight into the one kept.
template <typename Reader>
bool ReadTable(Reader& source, size_t count, std::unique_ptr<uint16_t[]>* table) {
  *table = NewTable(count);
  if (!source.Read(table->get(), count * sizeof(uint16_t))) return false;
  FromLittleEndian(table->get(), count);
  return true;
}

}  // namespace

bool MakeCalibrationMap(const float calibration[kCalibrationValues], unsigned width, unsigned height,
                        unsigned fractionBits, uint16_t* mapX, uint16_t* mapXFraction, uint16_t* mapY,
                        uint16_t* mapYFraction) {
  // The first nine values are the camera matrix row by row. They are widened to double so every
  // step below runs in double precision.
  double k[9];
  for (int i = 0; i < 9; ++i) k[i] = calibration[i];
  // The inverse camera matrix by its adjugate and determinant.
  const double adjugate[9] = {k[4] * k[8] - k[5] * k[7], k[2] * k[7] - k[1] * k[8], k[1] * k[5] - k[2] * k[4],
                              k[5] * k[6] - k[3] * k[8], k[0] * k[8] - k[2] * k[6], k[2] * k[3] - k[0] * k[5],
                              k[3] * k[7] - k[4] * k[6], k[1] * k[6] - k[0] * k[7], k[0] * k[4] - k[1] * k[3]};
  const double determinant = k[0] * adjugate[0] + k[1] * adjugate[3] + k[2] * adjugate[6];
  // A singular or non-finite matrix gives no map, and InitCalibrationMap then leaves none
  // installed.
  if (determinant == 0.0 || !std::isfinite(determinant)) return false;
  double inverse[9];
  for (int i = 0; i < 9; ++i) inverse[i] = adjugate[i] / determinant;
  const double fx = k[0], cx = k[2], fy = k[4], cy = k[5];
  const double k1 = calibration[9], k2 = calibration[10], p1 = calibration[11], p2 = calibration[12],
               k3 = calibration[13];

  size_t n = 0;
  for (unsigned i = 0; i < height; ++i) {
    for (unsigned j = 0; j < width; ++j, ++n) {
      // Each output pixel (j, i, 1) is taken back through the inverse matrix to a ray and
      // normalised by z. Example: with fx = fy = 1000, cx = 640, cy = 360, no skew and all
      // distortion values 0, pixel (740, 360) gives xp = 0.1 and yp = 0. The stored source is then
      // column 740, row 360, so with no distortion each pixel maps to itself.
      const double x = inverse[0] * j + inverse[1] * i + inverse[2];
      const double y = inverse[3] * j + inverse[4] * i + inverse[5];
      const double z = inverse[6] * j + inverse[7] * i + inverse[8];
      const double xp = x / z, yp = y / z;
      const double r2 = xp * xp + yp * yp;
      // The radial factor is a polynomial in r squared. The two tangential terms follow, and both
      // are applied to the normalised point before it is projected back with fx, cx, fy and cy.
      const double radial = 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
      const double xd = xp * radial + 2 * p1 * xp * yp + p2 * (r2 + 2 * xp * xp);
      const double yd = yp * radial + p1 * (r2 + 2 * yp * yp) + 2 * p2 * xp * yp;
      StorePosition(fx * xd + cx, fractionBits, &mapX[n], &mapXFraction[n]);
      StorePosition(fy * yd + cy, fractionBits, &mapY[n], &mapYFraction[n]);
    }
  }
  return true;
}

int CalibrationMap::InitCalibrationMap(const uint8_t recordHeader[16], const float values[kCalibrationValues]) {
  FreeCalibrationMap();
  // The old map is freed first, so a missing or unusable record leaves no map at all; every path
  // reports success.
  if (recordHeader == nullptr || values == nullptr) return RET_SUCCESS;
  const uint32_t width = GetU32(recordHeader + 4), height = GetU32(recordHeader + 8);
  if (!UsableSize(width, height)) return RET_SUCCESS;
  auto map = std::make_shared<Tables>();
  const size_t pixels = static_cast<size_t>(width) * height;
  // Magic and version are copied from the record as they stand, so that Header() reports them;
  // nothing here checks them.
  map->header.wMagic = static_cast<uint16_t>(recordHeader[0] | (recordHeader[1] << 8));
  map->header.wVersion = static_cast<uint16_t>(recordHeader[2] | (recordHeader[3] << 8));
  map->header.nWidth = width;
  map->header.nHeight = height;
  map->header.nFractionBits = kCalibrationFractionBits;
  map->header.nSizeX = map->header.nSizeY = static_cast<uint32_t>(pixels * 2);
  map->x = NewTable(pixels);
  map->xFraction = NewTable(pixels);
  map->y = NewTable(pixels);
  map->yFraction = NewTable(pixels);
  // The tables are filled before any lock is taken, so a running remap keeps the previous map
  // throughout.
  if (!MakeCalibrationMap(values, width, height, kCalibrationFractionBits, map->x.get(), map->xFraction.get(),
                          map->y.get(), map->yFraction.get())) {
    return RET_SUCCESS;
  }
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_pMap = std::move(map);
  return RET_SUCCESS;
}

void CalibrationMap::FreeCalibrationMap() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_pMap.reset();
}

int CalibrationMap::LoadCalibrationMapFile(const char* path) {
  if (path == nullptr) {
    FreeCalibrationMap();
    return RET_SUCCESS;
  }
  DataFileReader file(path);
  return Load(file);
}

int CalibrationMap::LoadBytes(const uint8_t* data, size_t size) {
  MemoryReader bytes(data, size);
  return Load(bytes);
}

template <typename Reader>
int CalibrationMap::Load(Reader& source) {
  uint8_t header[sizeof(CalibrationMapHeader)];
  if (!source.Read(header, sizeof header)) return RET_FAIL;
  // The header says how long the file is; any other file is refused before
  // anything more is read or allocated. The tables are then read straight
  // into the map, so a load costs the map's own size in memory.
  CalibrationMapHeader h;
  uint64_t bytes = 0;
  const int checked = CheckFileHeader(header, source.Size(), &h, &bytes);
  if (checked != RET_SUCCESS) return checked;
  const size_t pixels = static_cast<size_t>(h.nWidth) * h.nHeight;
  auto map = std::make_shared<Tables>();
  map->header = h;
  // The tables are read in file order. A failure after any of them returns before the lock, and
  // the map in use is untouched.
  if (!ReadTable(source, pixels, &map->x) || !ReadTable(source, pixels, &map->xFraction) ||
      !ReadTable(source, pixels, &map->y) || !ReadTable(source, pixels, &map->yFraction))
    return RET_FAIL;
  // Each fraction must stay below one whole step: with 10 bits, 1023 is accepted and 1024 is
  // refused.
  const uint32_t one = 1u << h.nFractionBits;
  if (LargestEntry(map->xFraction.get(), pixels) >= one || LargestEntry(map->yFraction.get(), pixels) >= one)
    return RET_VERSIONERROR;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_pMap = std::move(map);
  return RET_SUCCESS;
}

bool CalibrationMap::HasMap() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_pMap != nullptr;
}

CalibrationMapHeader CalibrationMap::Header() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // The header is returned by value, so the caller never holds a reference into Tables that may be
  // replaced.
  return m_pMap ? m_pMap->header : CalibrationMapHeader{};
}

void CalibrationMap::SetPreview(bool enable) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bCalibrationPreview = enable;
}

void CalibrationMap::SetCapture(bool enable) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bCalibrationCapture = enable;
}

void CalibrationMap::SetMode(int mode) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_nCalibrationMapMode = mode;
}

bool CalibrationMap::Preview() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bCalibrationPreview;
}

bool CalibrationMap::Capture() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bCalibrationCapture;
}

int CalibrationMap::Mode() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_nCalibrationMapMode;
}

std::shared_ptr<const CalibrationMap::Tables> CalibrationMap::MapFor(int width, int height, int currentFov,
                                                                     int* mode) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  const bool on = currentFov == kPreviewFov ? m_bCalibrationPreview : m_bCalibrationCapture;
  // Frame and map must match in size exactly; a frame of any other size passes through unremapped.
  if (!on || !m_pMap || width <= 0 || height <= 0 || static_cast<uint32_t>(width) != m_pMap->header.nWidth ||
      static_cast<uint32_t>(height) != m_pMap->header.nHeight) {
    return nullptr;
  }
  *mode = m_nCalibrationMapMode;
  // The returned pointer keeps these Tables alive for the whole remap, even if another thread
  // loads or frees the map meanwhile.
  return m_pMap;
}

void CalibrationMap::RemapInPlace(const Tables& map, uint8_t* data, int pixelBytes, bool bilinear,
                                  std::vector<uint8_t>& work) {
  const size_t bytes = static_cast<size_t>(map.header.nWidth) * map.header.nHeight * pixelBytes;
  work.resize(bytes);
  // Remap reads the copy and writes the frame, so its source and destination never overlap. The
  // work vector keeps its capacity from frame to frame.
  std::memcpy(work.data(), data, bytes);
  const RemapMaps maps{map.x.get(),
                       map.xFraction.get(),
                       map.y.get(),
                       map.yFraction.get(),
                       static_cast<int>(map.header.nWidth),
                       static_cast<int>(map.header.nHeight),
                       map.header.nFractionBits};
  Remap(work.data(), data, maps, pixelBytes, bilinear);
}

void CalibrationMap::RawData8_Do_Calibration(uint8_t* data, int width, int height, int previewMode, int currentFov) {
  if (data == nullptr || previewMode != 0) return;
  int mode = 0;
  const std::shared_ptr<const Tables> map = MapFor(width, height, currentFov, &mode);
  if (!map) return;
  // m_mtx is not held here, so setters and loads do not wait for a remap. The work lock only
  // orders raw frames over m_vecRawWork.
  std::lock_guard<platform::Mutex> lock(m_mtxRawWork);
  RemapInPlace(*map, data, 1, mode == kBilinear, m_vecRawWork);
}

void CalibrationMap::RgbData8_Do_Calibration(uint8_t* data, int width, int height, int bitCount, int previewMode,
                                             int currentFov) {
  if (data == nullptr || previewMode != 1 || (bitCount != 24 && bitCount != 32)) return;
  int mode = 0;
  const std::shared_ptr<const Tables> map = MapFor(width, height, currentFov, &mode);
  if (!map) return;
  std::lock_guard<platform::Mutex> lock(m_mtxRgbWork);
  const uint64_t start = platform::TickCountMs();
  RemapInPlace(*map, data, bitCount / 8, mode == kBilinear, m_vecRgbWork);
  // The remap's cost, for the debugger (a trace level: only the 32-bit
  // library's channel passes it).
  ZVCDBG_Output(false, 3, "ZVCAPI::RgbData8_Do_Calibration Use %d ms",
                static_cast<int>(platform::TickCountMs() - start));
}

}  // namespace zvc
