// QVXCHM loaded as a library: its start with and without ChanAid1, and its file exports.
#include <gtest/gtest.h>

#include <string>

#include "chm_test_util.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

typedef int(WINAPI* PathFn)(const char*);

class Qvxchm : public krt::testing::HomeTest {
 protected:
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
    unsetenv("KRT32_LIBRARY_PATH");
  }
  void Load() {
    lib_ = LoadLibraryA(w32::HostToWindows(krt::testing::BuildDir() + "/bin/QVXCHM.so").c_str());
    ASSERT_NE(lib_, nullptr) << w32::LastLoadErrorText();
    init_ = reinterpret_cast<PathFn>(GetProcAddress(lib_, "chm_init_config"));
    save_ = reinterpret_cast<PathFn>(GetProcAddress(lib_, "chm_save_config"));
    ASSERT_TRUE(init_ && save_);
  }
  // Reads a configuration whose module names no MDD and saves it again.
  std::string ReadAndSave() {
    const std::string in = w32::HostToWindows(home() + "/in.chf"), out = w32::HostToWindows(home() + "/out.chf");
    krt::testing::WriteHostFile(home() + "/in.chf",
                                "Quorva Channel-Manager\r\n[board info start]\r\n      [id]=10000001\r\n"
                                "      [type]=f0000008\r\n[board info stop]\r\n[module info start]\r\n"
                                "      [id]=20000001\r\n      [type]=27\r\n      [slot number]=2\r\n"
                                "      [board id]=10000001\r\n[module info stop]\r\nQuorva Channel-Manager\r\n");
    EXPECT_EQ(init_(in.c_str()), 0);
    EXPECT_EQ(save_(out.c_str()), 0);
    return krt::testing::ReadHostFile(home() + "/out.chf");
  }
  HMODULE lib_ = nullptr;
  PathFn init_ = nullptr, save_ = nullptr;
};

TEST_F(Qvxchm, WithoutChanAidItShowsTheBoxAndWorksWithAnEmptyRegistry) {
  krt::testing::BoxResponder boxes;
  Load();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Unable to load 'ChanAid1.dll'\r\nGetLastError() = 126");
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_NE(ReadAndSave().find("[mdd name]=leer\r\n"), std::string::npos);
  EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(Qvxchm, WithChanAidTheModulesGetTheirMddDefaults) {
  chmtest::UseStandIn();
  krt::testing::BoxResponder boxes;
  Load();
  EXPECT_EQ(boxes.Count(), 0u);
  const std::string saved = ReadAndSave();
  EXPECT_NE(saved.find("[mdd name]=V39.MDD\r\n      [mdd prog number]=39\r\n      [mdd task number]=12\r\n"),
            std::string::npos)
      << saved;
}

}  // namespace
