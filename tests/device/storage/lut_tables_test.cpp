// The hardware LUT and gamma LUT: downloads in pieces, the kept copies and
// their download after a recovery, table files, the EEPROM program and
// readout, and the switches in the working modes.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "common/lut_file_bytes.h"
#include "device/device_fixture.h"
#include "pipeline/image_file_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;
using zvc_test::LutFileBytes;
using zvc_test::LutFileSpec;
using zvc_test::TableValues;

// The camera identity BuildLutCamera plugs; the recovery test plugs the same three values again at
// slot 1 so the device finds its camera once more.
constexpr int kType = 86;
constexpr int kFirmware = 0x1418;
constexpr int kFpga = 0x1803;

// Each test builds its device through BuildLutCamera, which clears the request journal last, so
// Sent and Writes see only requests the test itself caused; case loops call TearDown first so
// every case starts from a new manager with the default tables.
class LutTables : public DeviceTest {
 protected:
  // A 12-bit camera with a 256 KiB EEPROM that has every table feature
  // (plugged first unless it is there already).
  CDevice* BuildLutCamera(bool plug = true) {
    // Passing false reuses a camera left plugged with its simulated EEPROM, which is how a second
    // device object is shown to start with what the first one stored.
    if (plug) {
      EXPECT_EQ(ZVCSim_PlugCamera(0, kType, 17, kFirmware, kFpga), 1);
      EXPECT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    }
    // ok is not checked; a device that cannot be built shows up as the null pointer tested below
    // instead.
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    CDevice* d = m_manager->GetDevice(0);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    // The capabilities are forced on after construction through DevicePeer, so whatever the
    // constructor took from settings does not decide these tests; resolution 12 makes 4096 entries
    // the table size the downloads accept.
    for (CapField f : {CapField::bmLutDownload, CapField::bmGammaLutDownload, CapField::bmLutEnable,
                       CapField::bmGammaLutEnable, CapField::bmSensitivityMode, CapField::bmProgramLut,
                       CapField::bmProgramGammaLut, CapField::bmWorkingModeEx}) {
      zvc::DevicePeer::Cap(*d).Set(f, 1);
    }
    zvc::DevicePeer::Cap(*d).Set(CapField::bmResolution, 12);
    // Clearing here drops the construction's own requests, so a test's first Sent or Writes counts
    // only its own calls.
    ZVCSim_JournalClear();
    return d;
  }

  // Keeps journal order, so the index into the result matches the order in which the pieces went
  // out, as the offset checks rely on.
  static std::vector<ZVCSimJournalEntry> Sent(uint8_t request) {
    std::vector<ZVCSimJournalEntry> found;
    for (const auto& e : Requests()) {
      if (e.request == request) found.push_back(e);
    }
    return found;
  }
  // Requests that change anything in the camera: table pieces, EEPROM
  // writes, register writes.
  static int Writes() {
    // Counts each journal entry whose request is one of these seven codes; an expected zero after
    // a refused call shows nothing that changes the camera went out, while reads are still
    // allowed.
    int n = 0;
    for (const auto& e : Requests()) {
      for (uint8_t r : {0xDD, 0xE9, 0xD5, 0xD3, 0xC5, 0xCE, 0x2B}) n += e.request == r;
    }
    return n;
  }
  // Reads the table the simulated camera holds at the given plug slot, not the device's kept copy,
  // so comparing both shows that a download reached the hardware.
  static std::vector<uint8_t> CameraLut(int path = 0) {
    std::vector<uint8_t> v(4096);
    EXPECT_EQ(ZVCSim_ReadLut(path, 0, v.data(), 4096), 1);
    return v;
  }
  static std::vector<uint16_t> CameraGamma(int path = 0) {
    std::vector<uint16_t> v(4096);
    EXPECT_EQ(ZVCSim_ReadGammaLut(path, 0, v.data(), 4096), 1);
    return v;
  }
  static std::vector<uint8_t> Kept(const CDevice& d) { return {d.Luts().KeptLut(), d.Luts().KeptLut() + 4096}; }
  static std::vector<uint16_t> KeptGamma(const CDevice& d) {
    return {d.Luts().KeptGammaLut(), d.Luts().KeptGammaLut() + 4096};
  }
  // The tables a fresh device keeps before any download: LUT entry i holds i >> 4, e.g. 17 gives 1
  // and 4095 gives 255, and the gamma LUT maps each entry to itself.
  static std::vector<uint8_t> DefaultLut() {
    std::vector<uint8_t> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i >> 4);
    return v;
  }
  static std::vector<uint16_t> IdentityGamma() {
    std::vector<uint16_t> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>(i);
    return v;
  }
  // Narrows each 16-bit value to its low byte, to compare LUT values built as words with the byte
  // tables of the camera and the kept copy.
  static std::vector<uint8_t> Bytes(const std::vector<uint16_t>& values) { return {values.begin(), values.end()}; }

  // The path is returned even when the open fails, after the failure is reported, so the loader's
  // own error for a missing file still shows.
  std::string WriteTableFile(const std::string& name, const LutFileSpec& spec, const std::vector<uint16_t>& values) {
    const std::string path = m_folder.File(name);
    const std::vector<uint8_t> bytes = LutFileBytes(spec, values);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }

  zvc_test::TempFolder m_folder;
};

TEST_F(LutTables, DownloadsGoOutInPiecesAndTheCameraHoldsTheTable) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t> lut = Bytes(TableValues(4096, 1, 0xFF));
  // 4096 bytes go out as 64 pieces of 64 bytes, each carrying its byte offset in value, e.g. piece
  // 3 starts at 192.
  ASSERT_EQ(d->Luts().LutDataDownload(lut.data(), 4096), 1);
  const auto pieces = Sent(0xDD);
  ASSERT_EQ(pieces.size(), 64u);
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].requestType, 0x40);
    EXPECT_EQ(pieces[i].value, 64 * i);  // a byte offset
    EXPECT_EQ(pieces[i].length, 64);
  }
  EXPECT_EQ(CameraLut(), lut);
  EXPECT_EQ(Kept(*d), lut);
  EXPECT_EQ(d->FpgaShadow().bLoadLut, 1);

  ZVCSim_JournalClear();
  // Gamma entries are 16 bits, so 4096 entries are 8192 bytes: 128 pieces of 64 bytes, with value
  // counting entries, 32 per piece.
  const std::vector<uint16_t> gamma = TableValues(4096, 2, 0xFFFF);
  ASSERT_EQ(d->Luts().GammaLutDataDownload(gamma.data(), 4096), 1);
  const auto gammaPieces = Sent(0xE9);
  ASSERT_EQ(gammaPieces.size(), 128u);
  for (size_t i = 0; i < gammaPieces.size(); ++i) {
    EXPECT_EQ(gammaPieces[i].value, 32 * i);  // an entry offset
    EXPECT_EQ(gammaPieces[i].length, 64);
  }
  EXPECT_EQ(CameraGamma(), gamma);
  EXPECT_EQ(KeptGamma(*d), gamma);
  EXPECT_EQ(d->FpgaShadow().bLoadGammaLut, 1);
}

TEST_F(LutTables, ATenBitSensorTakesTablesOf1024AndKeepsTheRestOfTheKeptTable) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  // Lowering the resolution after the build makes 1024 the only accepted count: 4096 is refused,
  // 1024 bytes go out as 16 pieces, and entries 1024 to 4095 of the kept table keep their default
  // values.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmResolution, 10);
  const std::vector<uint8_t> lut(1024, 0x5A);
  EXPECT_EQ(d->Luts().LutDataDownload(lut.data(), 4096), -1);
  ASSERT_EQ(d->Luts().LutDataDownload(lut.data(), 1024), 1);
  EXPECT_EQ(Sent(0xDD).size(), 16u);
  std::vector<uint8_t> expected = DefaultLut();
  std::fill(expected.begin(), expected.begin() + 1024, 0x5A);
  EXPECT_EQ(Kept(*d), expected);
}

// Refused before anything is sent: the kept tables and load flags stay.
TEST_F(LutTables, RefusedDownloadsSendNothingAndKeepTheTables) {
  const std::vector<uint8_t> bytes(8192, 7);
  const std::vector<uint16_t> words(8192, 7);
  struct Case {
    const char* what;
    CapField cleared;  // bmMono: none
    std::function<int(CDevice&)> call;
    int expected;
  };
  // As the cases show, -1 answers a null pointer or a count other than the sensor's 4096 (4095,
  // 8192, a gamma of 1024), and -3 answers a download capability turned off.
  const Case cases[] = {
      {"null LUT", CapField::bmMono, [](CDevice& d) { return d.Luts().LutDataDownload(nullptr, 4096); }, -1},
      {"4095 entries", CapField::bmMono, [&](CDevice& d) { return d.Luts().LutDataDownload(bytes.data(), 4095); }, -1},
      {"8192 entries", CapField::bmMono, [&](CDevice& d) { return d.Luts().LutDataDownload(bytes.data(), 8192); }, -1},
      {"no LUT download", CapField::bmLutDownload,
       [&](CDevice& d) { return d.Luts().LutDataDownload(bytes.data(), 4096); }, -3},
      {"gamma of 1024", CapField::bmMono, [&](CDevice& d) { return d.Luts().GammaLutDataDownload(words.data(), 1024); },
       -1},
      {"null gamma", CapField::bmMono, [](CDevice& d) { return d.Luts().GammaLutDataDownload(nullptr, 4096); }, -1},
      // The capability is asked before the data.
      {"null gamma, no gamma download", CapField::bmGammaLutDownload,
       [](CDevice& d) { return d.Luts().GammaLutDataDownload(nullptr, 4096); }, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown drops the previous case's manager, so each case checks the defaults of a newly
    // built device object.
    TearDown();
    CDevice* d = BuildLutCamera();
    ASSERT_NE(d, nullptr);
    if (c.cleared != CapField::bmMono) zvc::DevicePeer::Cap(*d).Set(c.cleared, 0);
    EXPECT_EQ(c.call(*d), c.expected);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(Kept(*d), DefaultLut());
    EXPECT_EQ(KeptGamma(*d), IdentityGamma());
    // A sum of zero shows neither table was marked as loaded in the shadow.
    EXPECT_EQ(d->FpgaShadow().bLoadLut + d->FpgaShadow().bLoadGammaLut, 0);
  }
}

TEST_F(LutTables, AFailedPieceLeavesTheKeptTableAndTheLoadFlag) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  // The first LUT piece fails, so the download stops after one request and answers -8 without
  // updating the kept copy or setting bLoadLut.
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xDD, 1), 1);
  const std::vector<uint8_t> lut(4096, 9);
  EXPECT_EQ(d->Luts().LutDataDownload(lut.data(), 4096), -8);
  EXPECT_EQ(Sent(0xDD).size(), 1u);
  EXPECT_EQ(Kept(*d), DefaultLut());
  EXPECT_EQ(d->FpgaShadow().bLoadLut, 0);
}

// A camera found again after it was lost starts with empty table memory;
// the recovery downloads the tables it had, and only those.
TEST_F(LutTables, ARecoveredCameraGetsTheDownloadedTablesAgain) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t> lut = Bytes(TableValues(4096, 3, 0xFF));
  ASSERT_EQ(d->Luts().LutDataDownload(lut.data(), 4096), 1);
  // The camera comes back at slot 1 with the same type and versions; Recover answers -10 here yet
  // still sends the 64 LUT pieces, and the table is then read from slot 1.
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(1, kType, 17, kFirmware, kFpga), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Recover(), -10);
  EXPECT_EQ(Sent(0xDD).size(), 64u);
  EXPECT_TRUE(Sent(0xE9).empty());  // no gamma LUT was downloaded
  EXPECT_EQ(CameraLut(1), lut);
  EXPECT_EQ(Kept(*d), lut);
}

TEST_F(LutTables, AFileDownloadSkipsTheRecordsAndSendsTheTable) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  const std::vector<uint16_t> lut = TableValues(4096, 4, 0xFF);
  // The spec's third field is the count of records the loader skips before the table: 3 for this
  // LUT file and 2 for the gamma file below.
  ASSERT_EQ(d->Luts().LutFileDownload(WriteTableFile("a.lut", {'A', 12, 3, 4096}, lut).c_str()), 1);
  EXPECT_EQ(CameraLut(), Bytes(lut));
  const std::vector<uint16_t> gamma = TableValues(4096, 5, 0xFFFF);
  ASSERT_EQ(d->Luts().GammaLutFileDownload(WriteTableFile("c.lut", {'C', 12, 2, 4096}, gamma).c_str()), 1);
  EXPECT_EQ(CameraGamma(), gamma);
}

// Every malformed or unsuitable file is refused with its code before
// anything reaches the camera; the kept tables stay.
TEST_F(LutTables, UnsuitableTableFilesChangeNothing) {
  // half holds 2048 entries, the size of an 11-bit table, for the cases whose depth or entry count
  // does not match the sensor.
  const std::vector<uint16_t> full = TableValues(4096, 6, 0xFF);
  const std::vector<uint16_t> half(full.begin(), full.begin() + 2048);
  struct Case {
    const char* what;
    LutFileSpec spec;
    std::vector<uint16_t> values;
    size_t cutTo;  // 0: the whole file
    std::function<int(CDevice&, const char*)> call;
    int expected;
  };
  auto lutDownload = [](CDevice& d, const char* p) { return d.Luts().LutFileDownload(p); };
  auto gammaDownload = [](CDevice& d, const char* p) { return d.Luts().GammaLutFileDownload(p); };
  auto lutProgram = [](CDevice& d, const char* p) { return d.Luts().LutFileProgram(p); };
  auto gammaProgram = [](CDevice& d, const char* p) { return d.Luts().GammaLutFileProgram(p); };
  // As the cases show: -8 for a short, cut or inconsistent file, -15 for a foreign magic, -6 for a
  // table of the wrong kind or of another depth given to a program, and -1 for a depth other than
  // the sensor's on download or a LUT file given to the gamma program.
  const Case cases[] = {
      {"header cut short", {'A', 12, 0, 4096}, full, 20, lutDownload, -8},
      {"foreign magic", {'A', 12, 0, 4096, 0x0100}, full, 0, lutDownload, -15},
      {"gamma file for the LUT", {'C', 12, 0, 4096}, full, 0, lutDownload, -6},
      {"LUT file for the gamma LUT", {'A', 12, 0, 4096}, full, 0, gammaDownload, -6},
      {"LUT file for the gamma program", {'A', 12, 0, 4096}, full, 0, gammaProgram, -1},
      {"data size 4097", {'A', 12, 0, 4097}, full, 0, lutDownload, -8},
      {"data cut short", {'A', 12, 0, 4096}, full, 32 + 4000, lutDownload, -8},
      {"gamma data cut short", {'C', 12, 0, 4096}, full, 32 + 8000, gammaDownload, -8},
      {"records past the end", {'A', 12, 0xFFFFFFFFu, 4096, 0x0200, 2}, full, 0, lutDownload, -8},
      {"depth 13", {'A', 13, 0, 4096}, full, 0, lutDownload, -8},
      {"fewer entries than the depth", {'A', 12, 0, 2048}, half, 0, lutDownload, -8},
      {"depth other than the sensor's", {'A', 11, 0, 2048}, half, 0, lutDownload, -1},
      {"program of another depth", {'A', 11, 0, 2048}, half, 0, lutProgram, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    CDevice* d = BuildLutCamera();
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> bytes = LutFileBytes(c.spec, c.values);
    // cutTo trims the built bytes, e.g. 32 + 4000 keeps the first 32 bytes and 4000 of the 4096
    // table bytes.
    if (c.cutTo != 0) bytes.resize(c.cutTo);
    const std::string path = m_folder.File("bad.lut");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(c.call(*d, path.c_str()), c.expected);
    EXPECT_EQ(Writes(), 0);
    // The file is read back unchanged, so a refused load never rewrites it.
    EXPECT_EQ(zvc_test::ReadBytes(path), bytes);
    EXPECT_EQ(Kept(*d), DefaultLut());
    EXPECT_EQ(KeptGamma(*d), IdentityGamma());
  }
}

TEST_F(LutTables, PathsThatAreNoTableFileAreRefused) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  const std::string fifo = m_folder.File("fifo");
  // A FIFO, a missing file and a folder are each refused with -8, and a null path with -1.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(d->Luts().LutFileDownload(nullptr), -1);
  EXPECT_EQ(d->Luts().LutFileDownload(m_folder.File("missing").c_str()), -8);
  EXPECT_EQ(d->Luts().LutFileDownload(m_folder.Path().c_str()), -8);
  EXPECT_EQ(d->Luts().GammaLutFileDownload(fifo.c_str()), -8);  // never waits for a writer
  zvc::DevicePeer::Cap(*d).Set(CapField::bmProgramLut, 0);
  EXPECT_EQ(d->Luts().LutFileProgram(m_folder.File("missing").c_str()), -3);  // asked before the file
  EXPECT_EQ(Writes(), 0);
}

// Programming stores data and count in the EEPROM and downloads the table;
// the next device object of the camera starts with it.
TEST_F(LutTables, ProgrammedTablesAreStoredDownloadedAndKeptByTheNextDeviceObject) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  const std::vector<uint16_t> lut = TableValues(4096, 7, 0xFF);
  const std::vector<uint16_t> gamma = TableValues(4096, 8, 0xFFFF);
  // Programming both stores a table and downloads it, so the camera holds it at once and each
  // readout returns the stored data with a count of 4096.
  ASSERT_EQ(d->Luts().LutFileProgram(WriteTableFile("a.lut", {'A', 12, 1, 4096}, lut).c_str()), 1);
  ASSERT_EQ(d->Luts().GammaLutDataProgram(gamma.data(), 4096), 1);
  EXPECT_EQ(CameraLut(), Bytes(lut));
  EXPECT_EQ(CameraGamma(), gamma);
  std::vector<uint8_t> stored(4096);
  int entries = 0;
  ASSERT_EQ(d->Luts().LutDataReadout(stored.data(), &entries), 1);
  EXPECT_EQ(entries, 4096);
  EXPECT_EQ(stored, Bytes(lut));
  std::vector<uint16_t> storedGamma(4096);
  ASSERT_EQ(d->Luts().GammaLutDataReadout(storedGamma.data(), &entries), 1);
  EXPECT_EQ(storedGamma, gamma);

  // The camera's own capabilities keep the LUT; the gamma LUT is taken
  // once the object knows the camera keeps one.
  m_manager.reset();
  CDevice* next = BuildLutCamera(false);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Kept(*next), Bytes(lut));
  EXPECT_EQ(KeptGamma(*next), IdentityGamma());
  // Only after LoadStoredTables does the kept gamma LUT match the programmed one; construction
  // left it at identity.
  next->Luts().LoadStoredTables();
  EXPECT_EQ(KeptGamma(*next), gamma);
}

// A data piece that fails ends the program before the count and the download.
TEST_F(LutTables, AFailedProgramWritesNoCountAndDownloadsNothing) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  // The first request of the kind that carries the program's data pieces fails; no count write and
  // no download follow, and LutInfoReadout then reports a stored count of 0.
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xD5, 1), 1);
  const std::vector<uint8_t> lut(4096, 3);
  EXPECT_EQ(d->Luts().LutDataProgram(lut.data(), 4096), -8);
  EXPECT_TRUE(Sent(0xD3).empty());
  EXPECT_TRUE(Sent(0xDD).empty());
  uint16_t count = 1;
  EXPECT_EQ(d->Eeprom().LutInfoReadout(&count), 1);
  EXPECT_EQ(count, 0);
}

// With the LUT on, 16-bit samples become 8 bits through the kept table.
TEST_F(LutTables, TheKeptLutReducesSixteenBitSamples) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  std::vector<uint8_t> lut(4096);
  // Entry i holds 255 minus its low byte, so sample 0 gives 255, 17 gives 238 and 4095 gives 0.
  for (size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<uint8_t>(255 - (i & 0xFF));
  ASSERT_EQ(d->Luts().LutDataDownload(lut.data(), 4096), 1);
  ASSERT_EQ(d->Luts().LutSetEnable(true), 1);
  const uint16_t samples[4] = {0, 17, 4095, 0xFFFF};
  uint8_t out[4] = {};
  // Converts four 16-bit samples to bytes through the kept table because the LUT was enabled;
  // 0xFFFF lies past entry 4095 and takes that last entry's value 0.
  d->Capture().RawData16_To8(samples, out, 4, 1);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 255 - 17);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);  // above 12 bits: the last entry
}

TEST_F(LutTables, SwitchesLiveInTheWorkingModes) {
  CDevice* d = BuildLutCamera();
  ASSERT_NE(d, nullptr);
  // Reads a simulated FPGA register directly from the camera, not from the device's register
  // shadow.
  auto reg = [](int r) {
    uint16_t v = 0;
    EXPECT_EQ(ZVCSim_GetFpgaRegister(0, r, &v), 1);
    return v;
  };
  bool on = false;
  int mode = -1;
  ASSERT_EQ(d->Luts().LutSetEnable(true), 1);
  EXPECT_EQ(reg(0) & 0x0800, 0x0800);
  EXPECT_EQ(d->Luts().LutGetEnable(&on), 1);
  EXPECT_TRUE(on);
  ASSERT_EQ(d->Luts().GammaLutSetEnable(true), 1);
  EXPECT_EQ(reg(33) & 1, 1);
  // Mode 9 is kept as 1 and placed in bits 5 to 7 of register 0 (0x0020), while the LUT bit 0x0800
  // set before stays on.
  ASSERT_EQ(d->Luts().SensitivitySetMode(9), 1);  // its low three bits
  EXPECT_EQ(reg(0) & 0x00E0, 0x0020);
  EXPECT_EQ(reg(0) & 0x0800, 0x0800);
  EXPECT_EQ(d->Luts().SensitivityGetMode(&mode), 1);
  EXPECT_EQ(mode, 1);
  // Setting values already in force sends no write, counted from the journal cleared just here.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Luts().SensitivitySetMode(1), 1);
  EXPECT_EQ(d->Luts().LutSetEnable(true), 1);
  EXPECT_EQ(Writes(), 0);  // unchanged values send nothing

  // With the three capabilities off, each setter answers -3 and writes nothing; LutGetEnable and
  // SensitivityGetMode also answer -3 yet set on to false and mode to 4, while GammaLutGetEnable
  // still reports the gamma LUT enabled.
  for (CapField f : {CapField::bmLutEnable, CapField::bmGammaLutEnable, CapField::bmSensitivityMode}) {
    zvc::DevicePeer::Cap(*d).Set(f, 0);
  }
  EXPECT_EQ(d->Luts().LutSetEnable(false), -3);
  EXPECT_EQ(d->Luts().GammaLutSetEnable(false), -3);
  EXPECT_EQ(d->Luts().SensitivitySetMode(2), -3);
  EXPECT_EQ(Writes(), 0);
  EXPECT_EQ(d->Luts().LutGetEnable(&on), -3);
  EXPECT_FALSE(on);
  EXPECT_EQ(d->Luts().GammaLutGetEnable(&on), 1);  // answers on every camera
  EXPECT_TRUE(on);
  EXPECT_EQ(d->Luts().SensitivityGetMode(&mode), -3);
  EXPECT_EQ(mode, 4);
}

}  // namespace
