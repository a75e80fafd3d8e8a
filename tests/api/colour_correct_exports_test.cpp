// The colour-correct exports end to end: a mean-shift measurement on a
// capture, its tables carried by a file to a second camera, the reset, and
// what a monochrome camera and bad files answer.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "pipeline/image_file_test_support.h"

namespace {

constexpr int kImx174Colour = 86;
constexpr int kImx174Mono = 87;
constexpr uint32_t kScene = 0x604020;  // red 96, green 64, blue 32

struct Measurement {
  int calls = 0;
  bool success = false;
  int shift[3] = {};
};

void Record(bool success, int red, int green, int blue, void* context) {
  auto* m = static_cast<Measurement*>(context);
  ++m->calls;
  m->success = success;
  m->shift[0] = red;
  m->shift[1] = green;
  m->shift[2] = blue;
}

class ColourCorrectExports : public LibraryTest {
 protected:
  static void PlugColourCamera(int path) {
    ASSERT_EQ(ZVCSim_PlugCamera(path, kImx174Colour, 10 + path, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetScene(path, ZVCSIM_SCENE_UNIFORM, kScene), 1);
  }
  // The B, G, R bytes of the centre pixel of a colour capture.
  static std::vector<int> CentreOfCapture(int index) {
    int width = 0, height = 0;
    EXPECT_EQ(ZVC_CaptureGetSize(index, &width, &height), 1);
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
    EXPECT_EQ(ZVC_CaptureRgbData(index, frame.data()), 1);
    const uint8_t* px = frame.data() + (static_cast<size_t>(height / 2) * width + width / 2) * 3;
    return {px[0], px[1], px[2]};
  }
  static bool Loaded(int index) {
    bool loaded = false;
    EXPECT_EQ(ZVC_IsColorCorrectTableLoad(index, &loaded), 1);
    return loaded;
  }

  zvc_test::TempFolder m_folder;
};

TEST_F(ColourCorrectExports, MeasuredTablesTravelByFileToAnotherCamera) {
  PlugColourCamera(0);
  PlugColourCamera(1);
  ASSERT_EQ(ZVC_Init(), 1);
  const std::vector<int> uncorrected = CentreOfCapture(0);
  ASSERT_EQ(uncorrected, (std::vector<int>{32, 64, 96}));

  // Mode 1 measures the next frame once: each channel moves to green's mean.
  Measurement m;
  ASSERT_EQ(ZVC_ColorCorrectSetCallback(0, Record, &m), 1);
  ASSERT_EQ(ZVC_ColorCorrectSet(0, 1, 170, 180, 190), 1);
  CentreOfCapture(0);
  EXPECT_EQ(m.calls, 1);
  EXPECT_TRUE(m.success);
  EXPECT_EQ((std::vector<int>{m.shift[0], m.shift[1], m.shift[2]}), (std::vector<int>{-32, 0, 32}));
  EXPECT_EQ(CentreOfCapture(0), (std::vector<int>{64, 64, 64}));
  EXPECT_EQ(m.calls, 1);
  EXPECT_FALSE(Loaded(0));

  const std::string file = m_folder.File("tables.zvcc");
  ASSERT_EQ(ZVC_ColorCorrectTableSave(0, file.c_str()), 1);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 812);

  // The second camera takes the tables, mode and targets from the file.
  ASSERT_EQ(ZVC_ColorCorrectTableLoad(1, file.c_str()), 1);
  EXPECT_TRUE(Loaded(1));
  int mode = -1, r = 0, g = 0, b = 0;
  ASSERT_EQ(ZVC_ColorCorrectGetEx(1, &mode, &r, &g, &b), 1);
  EXPECT_EQ((std::vector<int>{mode, r, g, b}), (std::vector<int>{1, 170, 180, 190}));
  EXPECT_EQ(CentreOfCapture(1), (std::vector<int>{64, 64, 64}));

  // A null file name switches the tables off.
  ASSERT_EQ(ZVC_ColorCorrectTableLoad(1, nullptr), 1);
  EXPECT_FALSE(Loaded(1));
  ASSERT_EQ(ZVC_ColorCorrectGet(1, &mode), 1);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(CentreOfCapture(1), uncorrected);
}

TEST_F(ColourCorrectExports, RefusalsChangeNothing) {
  PlugColourCamera(0);
  ASSERT_EQ(ZVCSim_PlugCamera(1, kImx174Mono, 11, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);

  // Nothing to save in mode 0, and no file is left behind.
  const std::string file = m_folder.File("tables.zvcc");
  EXPECT_EQ(ZVC_ColorCorrectTableSave(0, file.c_str()), -8);
  EXPECT_EQ(std::fopen(file.c_str(), "rb"), nullptr);
  EXPECT_EQ(ZVC_ColorCorrectTableSave(0, nullptr), -1);

  ASSERT_EQ(ZVC_ColorCorrectSet(0, 2, 1, 2, 3), 1);
  ASSERT_EQ(ZVC_ColorCorrectTableSave(0, file.c_str()), 1);
  ASSERT_EQ(ZVC_ColorCorrectTableLoad(0, file.c_str()), 1);
  ASSERT_EQ(ZVC_ColorCorrectSet(0, 3, 4, 5, 6), 1);

  // A file one byte too long, a short one and a missing one.
  std::vector<uint8_t> bytes(812);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  const struct {
    const char* name;
    size_t size;
    int expected;
  } files[] = {{"long.zvcc", 813, -15}, {"short.zvcc", 500, -8}, {"header.zvcc", 20, -8}};
  for (const auto& c : files) {
    SCOPED_TRACE(c.name);
    const std::string path = m_folder.File(c.name);
    std::vector<uint8_t> content = bytes;
    content.resize(c.size, 0);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    EXPECT_EQ(ZVC_ColorCorrectTableLoad(0, path.c_str()), c.expected);
  }
  EXPECT_EQ(ZVC_ColorCorrectTableLoad(0, m_folder.File("missing.zvcc").c_str()), -8);
  int mode = -1, r = 0, g = 0, b = 0;
  ASSERT_EQ(ZVC_ColorCorrectGetEx(0, &mode, &r, &g, &b), 1);
  EXPECT_EQ((std::vector<int>{mode, r, g, b}), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_FALSE(Loaded(0));

  // A monochrome camera has no colour to correct.
  Measurement m;
  EXPECT_EQ(ZVC_ColorCorrectSet(1, 1, 180, 180, 180), -3);
  EXPECT_EQ(ZVC_ColorCorrectSetCallback(1, Record, &m), -3);
  ASSERT_EQ(ZVC_ColorCorrectGet(1, &mode), 1);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(ZVC_ColorCorrectGet(1, nullptr), 1);  // getters skip a null out-pointer
}

}  // namespace
