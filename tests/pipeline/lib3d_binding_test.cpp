// Binding the 3D computation library by name: its answers when the library
// is there, absent or incomplete, and that a bound library stays bound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "pipeline/scan3d/lib3d_binding.h"
#include "pipeline/scan3d/lib3d_linked.h"

namespace zvc {
namespace {

std::string Variant(const char* folder) { return std::string(ZVC3D_BIND_DIR) + "/" + folder + "/libZVC3DApi.so"; }

TEST(Lib3DBinding, ACompleteLibraryIsBoundOnceAndItsEntryPointsWork) {
  Lib3DBinding binding(Variant("complete"));
  ASSERT_EQ(binding.Bind(), kBind3DDone);
  EXPECT_EQ(binding.Lookups(), 7);
  EXPECT_EQ(binding.Bind(), kBind3DDone);
  EXPECT_EQ(binding.Lookups(), 7) << "a bound library is not looked up again";

  const Lib3DEntryPoints& e = binding.EntryPoints();
  EXPECT_EQ(e.GetParamLength(), 64);
  ZVC3DParamBlock block{};
  block.magic = 'Z';
  block.width = 4;
  block.height = 2;
  ZVC3DHANDLE handle = nullptr;
  ASSERT_EQ(e.InitRunParam(reinterpret_cast<unsigned char*>(&block), &handle), 1);
  unsigned char frame[8] = {0, 0, 0, 0, 9, 9, 9, 9};
  float z[4], x[4];
  EXPECT_EQ(e.ImageToPointCloud(frame, handle, 0, z, x), 4);
  EXPECT_EQ(z[0], 0.0f);  // the bottom row of a unit-scale window
  EXPECT_EQ(e.UninitRunParam(handle), 1);
}

TEST(Lib3DBinding, AnAbsentLibraryAnswersMinus8AndAnIncompleteOne0AndTheNextBindTriesAgain) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zvc3d-bind-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  Lib3DBinding absent((folder / "libZVC3DApi.so").string());
  EXPECT_EQ(absent.Bind(), kBind3DNoLibrary);
  EXPECT_FALSE(absent.LoadError().empty());
  // What the camera log says of it names the file, not its folder.
  const std::string said = BoundLib3D(absent).Describe();
  EXPECT_EQ(said.find(folder.string()), std::string::npos) << said;
  EXPECT_EQ(said.rfind("libZVC3DApi.so (", 0), 0u) << said;
  std::filesystem::copy_file(Variant("complete"), folder / "libZVC3DApi.so");
  EXPECT_EQ(absent.Bind(), kBind3DDone) << "the library put in place later is bound";
  std::filesystem::remove_all(folder);

  // The version entry point is never called, yet a library without it is refused.
  Lib3DBinding incomplete(Variant("no-version"));
  EXPECT_EQ(incomplete.Bind(), kBind3DMissingEntry);
  EXPECT_EQ(incomplete.EntryPoints().GetVersion, nullptr);
  EXPECT_NE(incomplete.EntryPoints().GetParamLength, nullptr);
  EXPECT_EQ(incomplete.Bind(), kBind3DMissingEntry);
  EXPECT_EQ(incomplete.Lookups(), 14) << "a failed bind is tried afresh";
}

TEST(Lib3DBinding, OnlyAnAbsolutePathIsLoaded) {
  Lib3DBinding relative("libZVC3DApi.so");
  EXPECT_EQ(relative.Bind(), kBind3DNoLibrary);
  // The process's binding looks beside the library's own objects, here the
  // test program, where no libZVC3DApi.so lies.
  EXPECT_EQ(CZVC3DWrapping::Binding().File().front(), '/');
  EXPECT_EQ(CZVC3DWrapping::Bind(), kBind3DNoLibrary);
}

}  // namespace
}  // namespace zvc
