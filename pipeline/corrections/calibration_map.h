// The calibration map of one camera: four per-pixel tables that give, for
// every output pixel, the source position (integer part and fraction) that
// removes the lens distortion. They are computed from the lens calibration
// stored in the camera, or loaded from a map file ("CM", a 24-byte header
// and the four tables). Raw frames (in raw preview mode) and B, G, R frames
// (in colour preview mode) of exactly the map's size are remapped, on the
// roads the map is switched on for.
//
// A map is replaced whole under a lock; a remap works on the map it found
// when it started and on a work buffer of its own kind (raw or colour), so
// loading or freeing a map never changes data under a running remap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sync/sync.h"

namespace zvc {

#pragma pack(push, 1)
struct CalibrationMapHeader {
  uint16_t wMagic;    // 0x4D43, the bytes "CM"
  uint16_t wVersion;  // 0x0100
  uint32_t nWidth;
  uint32_t nHeight;
  uint32_t nFractionBits;
  uint32_t nSizeX;  // bytes of each x table
  uint32_t nSizeY;  // bytes of each y table
};
#pragma pack(pop)
static_assert(sizeof(CalibrationMapHeader) == 24, "CalibrationMapHeader is 24 bytes");

constexpr uint16_t kCalibrationMapMagic = 0x4D43;
constexpr uint16_t kCalibrationMapVersion = 0x0100;
constexpr unsigned kCalibrationFractionBits = 10;
constexpr int kCalibrationValues = 14;  // the 3x3 camera matrix row by row, then k1, k2, p1, p2, k3

// Computes the four tables of a width x height map in double precision from
// a lens calibration (Brown-Conrady model). A source position outside
// 0..65535 or not finite is stored as column and row 0xFFFF (black).
// False when the camera matrix cannot be inverted.
bool MakeCalibrationMap(const float calibration[kCalibrationValues], unsigned width, unsigned height,
                        unsigned fractionBits, uint16_t* mapX, uint16_t* mapXFraction, uint16_t* mapY,
                        uint16_t* mapYFraction);

class CalibrationMap {
 public:
  enum Mode : int { kBilinear = 1 };  // any other mode takes the nearest pixel to the top left

  // A map computed from the stored calibration record (its 16-byte header:
  // magic, version, width, height, value count; and the 14 values). 1 with
  // a map; 1 without one when the record is unusable.
  int InitCalibrationMap(const uint8_t recordHeader[16], const float values[kCalibrationValues]);
  void FreeCalibrationMap();
  // A null path frees the map. -8 when the file cannot be read or is short,
  // -15 when it is not a map file, its sizes disagree with its header or
  // with each other, or a fraction is out of range; on failure the map in
  // use stays.
  int LoadCalibrationMapFile(const char* path);
  int LoadBytes(const uint8_t* data, size_t size);
  bool HasMap() const;
  CalibrationMapHeader Header() const;  // zero without a map

  void SetPreview(bool enable);
  void SetCapture(bool enable);
  void SetMode(int mode);
  bool Preview() const;
  bool Capture() const;
  int Mode() const;

  // The remaps, in place. `previewMode` is the camera's (0 raw, 1 colour)
  // and `currentFov` the road (kCaptureFov or kPreviewFov).
  void RawData8_Do_Calibration(uint8_t* data, int width, int height, int previewMode, int currentFov);
  void RgbData8_Do_Calibration(uint8_t* data, int width, int height, int bitCount, int previewMode, int currentFov);

 private:
  // One entry per pixel in each table. They are filled as soon as they are
  // made (read from a file or computed), so they are never cleared first:
  // a map of 2 GiB costs one pass over its memory, not two.
  using Table = std::unique_ptr<uint16_t[]>;
  struct Tables {
    CalibrationMapHeader header{};
    Table x, xFraction, y, yFraction;
  };
  // A map file's bytes from `source` (a DataFileReader or MemoryReader).
  template <typename Reader>
  int Load(Reader& source);
  std::shared_ptr<const Tables> MapFor(int width, int height, int currentFov, int* mode) const;
  void RemapInPlace(const Tables& map, uint8_t* data, int pixelBytes, bool bilinear, std::vector<uint8_t>& work);

  mutable platform::Mutex m_mtx{platform::LockId::kCalibrationMap};
  bool m_bCalibrationPreview = false;
  bool m_bCalibrationCapture = false;
  int m_nCalibrationMapMode = kBilinear;
  std::shared_ptr<const Tables> m_pMap;
  // The copy of the frame being remapped, one per chain: raw frames and
  // colour frames are remapped by different threads.
  platform::Mutex m_mtxRawWork{platform::LockId::kCalibrationRawWork};
  platform::Mutex m_mtxRgbWork{platform::LockId::kCalibrationRgbWork};
  std::vector<uint8_t> m_vecRawWork, m_vecRgbWork;
};

}  // namespace zvc
