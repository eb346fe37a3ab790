// The Tarbus error-code viewer as KRT32 opens it: loaded by name, its entry called in the
// module form; a code typed in hexadecimal shows ORBW32's text, the list holds every code
// that has one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

namespace {

using krt::testing::UiDriver;
using ModuleEntry = HWND(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD);
using ErrorMessage = DWORD(WINAPI*)(WORD, void*, char*);

// These repeat IDC_CODE, IDC_TEXT and IDC_LIST of a_ttools.cpp, which keeps them private, so both
// places must change together.
constexpr int kCodeField = 1000, kTextField = 1001, kList = 1002;

class ErrorCodeViewer : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})");
    // The viewer looks up orb_get_error_message once and keeps the result, even a null one, so
    // this comes before the first call of entry_.
    StartOrbw32();
    HMODULE tools = LoadLibraryA("a_ttools");
    ASSERT_NE(tools, nullptr) << w32::LastLoadErrorText();
    entry_ = reinterpret_cast<ModuleEntry>(GetProcAddress(tools, "a_errormsg"));
    ASSERT_NE(entry_, nullptr);
    EXPECT_NE(GetProcAddress(tools, "a_ttools_filter_msg"), nullptr);
    orbText_ = reinterpret_cast<ErrorMessage>(GetProcAddress(LoadLibraryA("orbw32"), "orb_get_error_message"));
    ASSERT_NE(orbText_, nullptr);
  }
  void TearDown() override {
    // A test that ran to its end has already closed the window, and one that failed early may have
    // left window_ null; IsWindow skips both.
    if (IsWindow(window_)) DestroyWindow(window_);
    BenchTest::TearDown();
  }
  std::string OrbText(WORD code) {
    char text[1001] = {};
    // Goes in as the room for text, one less than the buffer so that a terminator remains, and
    // comes back as the text's length; 0 means the code has no text.
    WORD length = 1000;
    orbText_(code, &length, text);
    return length ? text : "";
  }
  ModuleEntry entry_ = nullptr;
  ErrorMessage orbText_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(ErrorCodeViewer, ListsEveryCodeWithATextAndShowsTheTypedCodesText) {
  UiDriver ui;
  window_ = entry_(0, 238, 0, 0, 0, 0);
  ASSERT_TRUE(IsWindow(window_));
  EXPECT_EQ(UiDriver::Text(window_), "Tarbus error codes");
  EXPECT_EQ(entry_(0, 238, 0, 0, 0, 0), window_) << "one window";

  std::vector<std::string> expected;
  // Walks the codes in the viewer's own order and line format, since the lists are compared item
  // by item, order included.
  for (DWORD code = 1; code <= 0xFFFF; ++code) {
    const std::string text = OrbText(WORD(code));
    if (text.empty()) continue;
    char line[1100];
    std::snprintf(line, sizeof line, "0x%04X  %s", unsigned(code), text.c_str());
    expected.push_back(line);
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(UiDriver::Items(UiDriver::Control(window_, kList)), expected);
  EXPECT_EQ(UiDriver::Text(UiDriver::Control(window_, kTextField)), "---");

  // The prefix of "0x0c02" is dropped before parsing; "12G" stops at the G, and "10000" is 65536,
  // one above the largest 16-bit code, so both give the hint.
  struct Case {
    std::string typed, shown;
  } cases[] = {
      {"502", OrbText(0x502)},
      {"0x0c02", OrbText(0xC02)},
      {"7", OrbText(7).empty() ? "---" : OrbText(7)},
      {"FFFF", OrbText(0xFFFF).empty() ? "---" : OrbText(0xFFFF)},
      {"12G", "Please enter a hexadecimal error code (0 to FFFF)."},
      {"10000", "Please enter a hexadecimal error code (0 to FFFF)."},
  };
  for (const Case& c : cases) {
    ui.TypeInto(UiDriver::Control(window_, kCodeField), c.typed);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(UiDriver::Text(UiDriver::Control(window_, kTextField)), c.shown) << c.typed;
  }
  EXPECT_NE(OrbText(0x502), "");

  // A click on a listed code puts it into the field.
  ui.ClickItem(UiDriver::Control(window_, kList), 0);
  UiDriver::RunUntilIdle();
  // Skips "0x" and takes the four digits, so a line starting "0x0502" would leave "0502" in the
  // field.
  EXPECT_EQ(UiDriver::Text(UiDriver::Control(window_, kCodeField)), expected[0].substr(2, 4));
  // Setting the field raises its change notification, which refreshes the text; code and text
  // together must rebuild the list line.
  EXPECT_EQ("0x" + UiDriver::Text(UiDriver::Control(window_, kCodeField)) + "  " +
                UiDriver::Text(UiDriver::Control(window_, kTextField)),
            expected[0]);

  ui.ClickButton(window_, IDCANCEL);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(IsWindow(window_));
}

}  // namespace
