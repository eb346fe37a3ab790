// a_tmodule as an extension library: callers find its templates through their own module
// state's chain once they have called Inita_tmodule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "a_tmodule.h"
#include "general_template.h"
#include "testing/home.h"

namespace {

class Frame : public ::testing::Test {
 protected:
  void TearDown() override {
    if (plugin_) FreeLibrary(plugin_);
    unsetenv("KRT32_LIBRARY_PATH");
  }
  HMODULE plugin_ = nullptr;
};

TEST_F(Frame, EachCallerFindsTheTemplatesThroughItsOwnChain) {
  ASSERT_TRUE(w32::RunStartHooks());  // as a program's start does
  HMODULE library = GetModuleHandleA("a_tmodule");
  ASSERT_NE(library, nullptr);

  // The program before and after it links the library (as KRT32 does at start).
  EXPECT_EQ(FindGeneralTemplate().module, nullptr);
  Inita_tmodule();
  FoundTemplate own = FindGeneralTemplate();
  EXPECT_EQ(own.module, library);
  EXPECT_EQ(own.caption, "Info");
  EXPECT_EQ(own.firstLabel, "Type:");

  // A plug-in links it from its InitInstance, into its own state.
  setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/tmodule_fixtures").c_str(), 1);
  plugin_ = LoadLibraryA("plugin_fixture");
  ASSERT_NE(plugin_, nullptr) << w32::LastLoadErrorText();
  auto caption = reinterpret_cast<const char* (*)(HINSTANCE*)>(GetProcAddress(plugin_, "plugin_general_caption"));
  ASSERT_NE(caption, nullptr);
  HINSTANCE holder = nullptr;
  EXPECT_EQ(std::string(caption(&holder)), "Info/Type:");
  EXPECT_EQ(holder, library);
  auto create = reinterpret_cast<const char* (*)()>(GetProcAddress(plugin_, "plugin_create_general_page"));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(std::string(create()), "Info/7002");
}

}  // namespace
