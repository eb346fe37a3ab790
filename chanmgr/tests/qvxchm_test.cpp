// QVXCHM loaded as a library: its start with and without ChanAid1, its place in the
// caller's chain, its file exports, the board errors it answers and closing by name.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>

#include "bench/bench.h"
#include "chf_file.h"
#include "chm_api.h"
#include "chm_test_util.h"
#include "qvx_error_text.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

typedef int(WINAPI* PathFn)(const char*);

// QVXCHM finds ChanAid1 beside itself in bin; the tests of its start without ChanAid1 say
// that it is not installed.
class Qvxchm : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    w32::SetAbsentLibrariesForTesting({"ChanAid1"});
  }
  void TearDown() override {
    w32::SetAbsentLibrariesForTesting({});
    qv8_exit();
    qv8_set_error_handling(nullptr);  // the library's callback goes with it
    if (lib_) FreeLibrary(lib_);
    bench::Bench::Install(nullptr);
    unsetenv("KRT32_LIBRARY_PATH");
  }
  void Load() {
    lib_ = LoadLibraryA(w32::HostToWindows(krt::testing::BuildDir() + "/bin/QVXCHM.so").c_str());
    ASSERT_NE(lib_, nullptr) << w32::LastLoadErrorText();
    init_ = reinterpret_cast<PathFn>(GetProcAddress(lib_, "chm_init_config"));
    save_ = reinterpret_cast<PathFn>(GetProcAddress(lib_, "chm_save_config"));
    ASSERT_TRUE(init_ && save_);
  }
  // Reads a configuration whose module names no MDD (the read's result `read`) and saves it
  // again.
  std::string ReadAndSave(int read) {
    const std::string in = w32::HostToWindows(home() + "/in.chf"), out = w32::HostToWindows(home() + "/out.chf");
    krt::testing::WriteHostFile(home() + "/in.chf",
                                "Quorva Channel-Manager\r\n[board info start]\r\n      [id]=10000001\r\n"
                                "      [type]=f0000008\r\n[board info stop]\r\n[module info start]\r\n"
                                "      [id]=20000001\r\n      [type]=27\r\n      [slot number]=2\r\n"
                                "      [board id]=10000001\r\n[module info stop]\r\nQuorva Channel-Manager\r\n");
    EXPECT_EQ(init_(in.c_str()), read);
    EXPECT_EQ(save_(out.c_str()), 0);
    return krt::testing::ReadHostFile(home() + "/out.chf");
  }
  template <class Fn>
  Fn Bind(const char* name) {
    auto fn = reinterpret_cast<Fn>(GetProcAddress(lib_, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  HMODULE lib_ = nullptr;
  PathFn init_ = nullptr, save_ = nullptr;
};

typedef int(WINAPI* CloseFn)(const char*);
typedef int(WINAPI* HandlerFn)(unsigned, const char*);
typedef int(WINAPI* StringFn)(int, char*);

TEST_F(Qvxchm, LinksItselfIntoTheLoadersChainUntilUnloaded) {
  AFX_MODULE_STATE caller{};
  AFX_MANAGE_STATE(&caller);
  krt::testing::BoxResponder boxes;
  Load();
  ASSERT_NE(caller.m_pExtensions, nullptr);
  EXPECT_EQ(caller.m_pExtensions->m_hResource, lib_);
  EXPECT_NE(caller.m_pExtensions->m_pModuleState, nullptr);
  EXPECT_EQ(caller.m_pExtensions->m_pNext, nullptr);
  FreeLibrary(lib_);
  lib_ = nullptr;
  EXPECT_EQ(caller.m_pExtensions, nullptr);
}

TEST_F(Qvxchm, RequestsOfTheBoardsOperatingSystemAreAnsweredOtherErrorsStayPending) {
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8"}]})");
  krt::testing::BoxResponder boxes;
  Load();  // registers its error callback
  auto handler = Bind<HandlerFn>("chm_get_error_handler");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  const size_t atStart = boxes.Count();  // ChanAid1's box
  auto pending = [] {
    BYTE c = 0, k = 0;
    qv8_get_error_class_and_code(&c, &k);
    return static_cast<WORD>(c << 8 | k);
  };
  struct Case {
    WORD code, message;
    bool box, staysPending;
  } cases[] = {{0x0501, 0x1234, true, false}, {0x0503, 0x80CF, false, false}, {0x0226, 0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const size_t before = boxes.Count();
    bench::Fault f;
    f.call = "qv8_read_eeprom_copy";
    f.code = c.code;
    f.detail = c.message;
    bench::Bench::Current()->Inject(f);
    qv8_read_eeprom_copy(0, 0);
    ASSERT_EQ(boxes.Count(), before + (c.box ? 1 : 0));
    if (c.box) {
      const krt::testing::Box box = boxes.Boxes().back();
      EXPECT_EQ(box.text, "Error Request from Operating System Zox.\r\n");
      EXPECT_EQ(box.caption, "Quorva CHM - Error Request Zox");
      EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONSTOP | MB_SYSTEMMODAL));
    }
    EXPECT_EQ(pending(), c.staysPending ? c.code : 0);
    EXPECT_EQ(handler(2, "CHM - Error Handler"), c.staysPending ? c.code : 0);
  }
  EXPECT_EQ(boxes.Count(), atStart + 1);
}

TEST_F(Qvxchm, CloseChannelByNameAndErrorStrings) {
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8"}, {"board": 2, "kind": "QVX-8"}]})");
  krt::testing::BoxResponder boxes;
  Load();
  auto close = Bind<CloseFn>("chm_close_channel");
  auto text = Bind<StringFn>("chm_get_error_string");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  ASSERT_EQ(qv8_start(2, 0, 0, 0, 0, nullptr, 50), 0);

  // A configuration whose first channel is stored as open: without ChanAid1 it stays so,
  // with no handle the board library knows.
  CChmModel m;
  m.m_boards.Add(chmtest::Board(0x10000001, 1));
  m.m_channels.Add(chmtest::Channel(0x30000001, 0x10000001, "open"));
  m.m_channels.Add(chmtest::Channel(0x30000002, 0x10000001, "closed"));
  std::string file = ChfFormat(m, "today");
  const std::string name = "[name]=open\r\n";
  file.insert(file.find(name) + name.size(), "      [status]=102\r\n");
  const std::string other = "[name]=closed\r\n";  // an absent key would keep 102
  file.insert(file.find(other) + other.size(), "      [status]=101\r\n");
  krt::testing::WriteHostFile(home() + "/in.chf", file);
  ASSERT_EQ(init_(w32::HostToWindows(home() + "/in.chf").c_str()), CHM_CONFIG_ERROR);

  EXPECT_EQ(close("nowhere"), 2);
  EXPECT_EQ(close(nullptr), 2);
  EXPECT_EQ(close("closed"), 0);
  EXPECT_EQ(qv8_get_selected_card(), 2);  // not touched
  EXPECT_EQ(close("open"), 9);
  EXPECT_EQ(qv8_get_selected_card(), 2);
  char buffer[1000];
  char expected[kQvxErrorTextSize] = {};
  qvx_error_text(expected, QVX_ERR_HANDLE >> 8, QVX_ERR_HANDLE & 0xFF);
  EXPECT_EQ(text(9, buffer), 0);
  EXPECT_STREQ(buffer, expected);
  EXPECT_EQ(text(9, buffer), 0);
  EXPECT_STREQ(buffer, "No error");
  EXPECT_EQ(close("open"), 0);  // it counts as closed now
  EXPECT_EQ(text(9, buffer), 0);
  EXPECT_STREQ(buffer, "No error");

  const std::pair<int, const char*> table[] = {
      {0, "No error"},           {1, "Unknown error"},   {2, "Channel not defined"},
      {3, "Configuration error"}, {4, "Error at MDD installation"}, {5, "Unknown error"},
      {6, "Board does not react"}, {7, "Error at opening file"}, {8, "Error at initilize board"},
      {10, "Unknown error"},     {-1, "Unknown error"}};
  for (auto [code, want] : table) {
    EXPECT_EQ(text(code, buffer), 0);
    EXPECT_STREQ(buffer, want) << code;
  }
  EXPECT_EQ(boxes.Count(), 1u);  // ChanAid1's only
}

// Without ChanAid1 a file is read (and saved as it was read), but its reading fails: none
// of its channels could be opened.
TEST_F(Qvxchm, WithoutChanAidItShowsTheBoxAndWorksWithAnEmptyRegistry) {
  krt::testing::BoxResponder boxes;
  Load();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Unable to load 'ChanAid1.dll'\r\nGetLastError() = 126");
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_NE(ReadAndSave(CHM_CONFIG_ERROR).find("[mdd name]=leer\r\n"), std::string::npos);
  EXPECT_EQ(init_(""), CHM_OK) << "an empty configuration needs no ChanAid1";
  EXPECT_EQ(boxes.Count(), 1u);
}

// ChanAid1 is found beside QVXCHM (in bin), whatever folder the program lies in (this one
// lies in tests) and with no library path set.
TEST_F(Qvxchm, WithChanAidTheModulesGetTheirMddDefaults) {
  w32::SetAbsentLibrariesForTesting({});
  unsetenv("KRT32_LIBRARY_PATH");
  krt::testing::BoxResponder boxes;
  Load();
  EXPECT_EQ(boxes.Count(), 0u);
  const std::string saved = ReadAndSave(CHM_OK);
  EXPECT_NE(saved.find("[mdd name]=qv8d2700.lib\r\n      [mdd prog number]=42c\r\n      [mdd task number]=2\r\n"
                       "      [mdd irq number]=0\r\n      [mdd data size]=0\r\n      [mdd flags]=800\r\n"),
            std::string::npos)
      << saved;
}

}  // namespace
