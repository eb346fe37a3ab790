/*
 * Checks how dialogs and strings are found by id when the program and two loaded libraries carry
 * resources, some under the same ids. The fixture makes the program's module state current, loads
 * both libraries and links them into its chain, then undoes this in reverse. Lookups with an
 * explicit module stay in that module, while lookups through the module state take the first match
 * along the chain. The module state, the chain and the string loader are shared, so tests put back
 * what they change.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures/resource_ids.h"
#include "testing/home.h"
#include "user/resource.h"

namespace {

const user::StringEntry kProgramStrings[] = {{IDS_PROGRAM, "Program string of the program"}};
const user::ResourceTable kProgramResources = {.strings = kProgramStrings};
KRT_RESOURCES(kProgramResources);

typedef void (*LinkFn)(AFX_MODULE_STATE*);

std::string Text(const CString& s) { return std::string(s.GetString(), size_t(s.GetLength())); }

std::string Caption(HINSTANCE h, UINT id) {
  HRSRC r = FindResourceA(h, MAKEINTRESOURCE(id), RT_DIALOG);
  if (!r) return "<none>";
  return static_cast<const user::DialogTemplate*>(LockResource(LoadResource(h, r)))->caption;
}

// The test program's module state is current, with the two fixture libraries loaded and
// linked into its chain: A first, then B.
class ResourceChain : public ::testing::Test {
 protected:
  // The search path has to be set before the libraries are loaded. The second name differs in case
  // and carries an extension, so the loader must accept both spellings.
  void SetUp() override {
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/mfc_fixtures").c_str(), 1);
    previous_ = AfxSetModuleState(AfxGetStaticModuleState());
    for (int i = 0; i < 2; ++i) {
      lib_[i] = LoadLibraryA(i == 0 ? "resource_fixture_a" : "RESOURCE_FIXTURE_B.DLL");
      ASSERT_NE(lib_[i], nullptr) << w32::LastLoadErrorText();
      Link(i, "fixture_link");
    }
  }
  // A library is unlinked before it is freed, so the chain does not keep a module that is gone.
  // Null entries and unlinked libraries are skipped, which lets a test do either step itself.
  void TearDown() override {
    for (int i = 1; i >= 0; --i) {
      if (!lib_[i]) continue;
      if (linked_[i]) Link(i, "fixture_unlink");
      FreeLibrary(lib_[i]);
    }
    AfxSetModuleState(previous_);
    unsetenv("KRT32_LIBRARY_PATH");
  }
  // Calls the named export on the program's state and records the outcome. If the export is
  // missing, linked_ keeps its old value.
  void Link(int i, const char* fn) {
    auto f = reinterpret_cast<LinkFn>(GetProcAddress(lib_[i], fn));
    ASSERT_NE(f, nullptr);
    f(AfxGetStaticModuleState());
    linked_[i] = std::string(fn) == "fixture_link";
  }

  AFX_MODULE_STATE* previous_ = nullptr;
  HMODULE lib_[2] = {};
  bool linked_[2] = {};
};

TEST_F(ResourceChain, SameIdsStayWithTheirLibrary) {
  EXPECT_EQ(Caption(lib_[0], IDD_SHARED), "Dialog of A");
  EXPECT_EQ(Caption(lib_[1], IDD_SHARED), "Dialog of B");
  EXPECT_EQ(Caption(nullptr, IDD_SHARED), "<none>");
  char buf[64];
  // The result is the length without the terminating NUL: "String of B" has 11 characters.
  EXPECT_EQ(LoadStringA(lib_[1], IDS_SHARED, buf, sizeof buf), 11);
  EXPECT_STREQ(buf, "String of B");
  EXPECT_EQ(LoadStringA(lib_[0], IDS_ONLY_B, buf, sizeof buf), 0);

  // Each library's DLGINIT data names its own combo strings.
  HRSRC init = FindResourceA(lib_[1], MAKEINTRESOURCE(IDD_SHARED), RT_DLGINIT);
  ASSERT_NE(init, nullptr);
  EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(lib_[1], init))) + 8, "COM1 of B");
}

TEST_F(ResourceChain, LookupsWalkTheChainInOrder) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HINSTANCE chain[8];
  ASSERT_EQ(AfxGetModuleState()->GetResourceChain(chain, 8), 3);
  EXPECT_EQ(chain[0], self);
  EXPECT_EQ(chain[1], lib_[0]);
  EXPECT_EQ(chain[2], lib_[1]);
  EXPECT_EQ(AfxGetResourceHandle(), self);
  EXPECT_EQ(AfxGetInstanceHandle(), self);

  // The first module of the chain that has the resource.
  HINSTANCE h = AfxFindResourceHandle(MAKEINTRESOURCE(IDD_SHARED), RT_DIALOG);
  EXPECT_EQ(h, lib_[0]);
  EXPECT_EQ(Caption(h, IDD_SHARED), "Dialog of A");
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(999), RT_DIALOG), self);  // none: the resource handle

  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {IDS_PROGRAM, "Program string of the program"},  // the program before its extensions
      {IDS_SHARED, "String of A"},
      {IDS_ONLY_A, "Only in A"},
      {IDS_ONLY_B, "Only in B"},  // A's block of the same sixteen ids does not hide it
      {999, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The old text shows that a failed load empties the string instead of leaving it alone.
    CString s("old");
    EXPECT_EQ(s.LoadString(c.id), *c.text ? TRUE : FALSE);
    EXPECT_EQ(Text(s), c.text);
    char buf[64];
    EXPECT_EQ(AfxLoadString(c.id, buf, sizeof buf), int(std::string(c.text).size()));
    EXPECT_STREQ(buf, c.text);
  }
  CString formatted;
  AfxFormatString1(formatted, IDS_FORMAT, "x.ins");
  EXPECT_EQ(Text(formatted), "File x.ins of A");

  // Without A in the chain, B's take its place.
  Link(0, "fixture_unlink");
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDD_SHARED), RT_DIALOG), lib_[1]);
  EXPECT_EQ(Text(CString(MAKEINTRESOURCE(IDS_SHARED))), "String of B");
  EXPECT_FALSE(CString().LoadString(IDS_ONLY_A));

  // Another module state (a library's, under AFX_MANAGE_STATE) sees only its own chain.
  AFX_MODULE_STATE other{};
  AFX_MODULE_STATE* mine = AfxSetModuleState(&other);
  EXPECT_FALSE(CString().LoadString(IDS_SHARED));
  // The resource handle alone is enough for a lookup: this state has had no library linked into
  // it.
  other.m_hCurrentResourceHandle = lib_[0];
  EXPECT_EQ(Text(CString(MAKEINTRESOURCE(IDS_SHARED))), "String of A");
  // The local state must not stay current once it goes out of scope.
  AfxSetModuleState(mine);
}

TEST_F(ResourceChain, UnloadedLibraryTakesItsResources) {
  Link(1, "fixture_unlink");
  HMODULE b = lib_[1];
  ASSERT_TRUE(FreeLibrary(b));
  // Cleared so that TearDown does not free the library a second time.
  lib_[1] = nullptr;
  EXPECT_EQ(FindResourceA(b, MAKEINTRESOURCE(IDD_SHARED), RT_DIALOG), nullptr);
  EXPECT_FALSE(CString().LoadString(IDS_ONLY_B));
  EXPECT_TRUE(CString().LoadString(IDS_ONLY_A));
}

TEST(ResourceStringLoader, InstalledWhenTheLibraryLoads) {
  AFX_MODULE_STATE* previous = AfxSetModuleState(AfxGetStaticModuleState());
  EXPECT_EQ(Text(CString(MAKEINTRESOURCE(IDS_PROGRAM))), "Program string of the program");
  // With no loader set, even the program's own string is not found. The test then installs the
  // loader again, so later tests can load strings.
  mfc::SetStringLoader(nullptr);
  EXPECT_FALSE(CString().LoadString(IDS_PROGRAM));
  mfc::InstallResourceStringLoader();
  EXPECT_TRUE(CString().LoadString(IDS_PROGRAM));
  AfxSetModuleState(previous);
}

}  // namespace
