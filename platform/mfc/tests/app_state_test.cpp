// Libraries with application objects of their own: started by the loader, their strings,
// templates and classes found under their own module state and not mixed up.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/app_ids.h"
#include "testing/home.h"

namespace {

typedef const char* (*TextFn)();
typedef const char* (*StringFn)(UINT, BOOL);
typedef const char* (*CreateFn)(const char*);
typedef int (*CountFn)();
typedef void (*SetHookFn)(void (*)(const char*));

std::vector<std::string> g_exits;
void RecordExit(const char* name) { g_exits.push_back(name ? name : "<null>"); }

class AppLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/mfc_fixtures").c_str(), 1);
    g_exits.clear();
  }
  void TearDown() override {
    for (HMODULE& h : lib_)
      if (h) FreeLibrary(h), h = nullptr;
    unsetenv("KRT32_LIBRARY_PATH");
    unsetenv("KRT32_FIXTURE_REFUSE");
  }
  void Load() {
    for (int i = 0; i < 2; ++i) {
      lib_[i] = LoadLibraryA(i == 0 ? "app_fixture_a" : "app_fixture_b");
      ASSERT_NE(lib_[i], nullptr) << w32::LastLoadErrorText();
      Fn<SetHookFn>(i, "fixture_set_exit_hook")(&RecordExit);
    }
  }
  template <class F>
  F Fn(int i, const char* name) {
    auto f = reinterpret_cast<F>(GetProcAddress(lib_[i], name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  HMODULE lib_[2] = {};
};

TEST_F(AppLibraries, EachLibraryFindsItsOwnApplicationResourcesAndClasses) {
  Load();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    std::string n = i == 0 ? "A" : "B";
    EXPECT_EQ(Fn<CountFn>(i, "fixture_init_count")(), 1);  // InitInstance ran once, at load
    // The application's name is its AFX_IDS_APP_TITLE string.
    EXPECT_EQ(std::string(Fn<TextFn>(i, "fixture_app_name")()), "Application " + n);
    EXPECT_EQ(std::string(Fn<StringFn>(i, "fixture_string")(IDS_APP, TRUE)), "String of " + n);
    EXPECT_EQ(std::string(Fn<TextFn>(i, "fixture_dialog_text")()), "Dialog of " + n + "/Name of " + n);
    EXPECT_EQ(std::string(Fn<CreateFn>(i, "fixture_create")("CPluginPage")), n);
    // Without switching, the library's code sees the caller's state: not its resources.
    EXPECT_EQ(std::string(Fn<StringFn>(i, "fixture_string")(IDS_APP, FALSE)), "");
    EXPECT_EQ(std::string(Fn<CreateFn>(i, "fixture_create")("CNoSuchClass")), "<no class>");
  }
  // The program's own state has none of the libraries' classes or applications.
  EXPECT_EQ(CRuntimeClass::FromName("CPluginPage"), nullptr);

  FreeLibrary(lib_[1]);
  lib_[1] = nullptr;
  ASSERT_EQ(g_exits.size(), 1u);
  EXPECT_EQ(g_exits[0], "Application B");  // ExitInstance at unload
}

TEST_F(AppLibraries, RefusingInitInstanceFailsTheLoad) {
  setenv("KRT32_FIXTURE_REFUSE", "B", 1);
  lib_[0] = LoadLibraryA("app_fixture_a");
  ASSERT_NE(lib_[0], nullptr) << w32::LastLoadErrorText();
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("app_fixture_b"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(GetModuleHandleA("app_fixture_b"), nullptr);
}

}  // namespace
