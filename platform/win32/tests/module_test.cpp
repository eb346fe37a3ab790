/*
 * Loads small fixture libraries through the Win32 module calls and checks names, exports,
 * reference counts, hooks and errors. The start and end hooks of the fixtures leave a record in
 * KRT_FIXTURE_EVENTS, which Events() reads, while Mapped() asks the dynamic linker itself, so the
 * layer's own bookkeeping is checked from outside. Loaded libraries belong to the process, not to
 * a test: a load left without its FreeLibrary would keep a later test from seeing the hooks run.
 */
#include <windows.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/home.h"

namespace {

std::string FixtureDir() { return krt::testing::BuildDir() + "/tests/fixtures"; }

// A start hook adds its name with "+;", an end hook with "-;", so "dep+;a+;" means dep started
// before a. Empty if no hook has run since SetUp.
std::string Events() {
  const char* e = std::getenv("KRT_FIXTURE_EVENTS");
  return e ? e : "";
}

// A library is loaded exactly when the dynamic linker still has it mapped.
bool Mapped(const char* file) {
  // RTLD_NOLOAD gives a handle only for a library already loaded, but takes a reference with it.
  // Without the dlclose the check itself would keep the library mapped.
  void* h = dlopen((FixtureDir() + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// Copies the bits of a function pointer into a data pointer. `Fn` must be a plain function
// pointer, of the same size as `p`.
template <class Fn>
const void* CodeAddress(Fn f) {
  const void* p;
  std::memcpy(&p, &f, sizeof p);
  return p;
}

class ModuleTest : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // The first folder doesn't exist, so the tests here also show that the search goes on past a
    // bad entry.
    setenv("KRT32_LIBRARY_PATH", ("/nonexistent:" + FixtureDir()).c_str(), 1);
    unsetenv("KRT_FIXTURE_EVENTS");
  }
  void TearDown() override { unsetenv("KRT32_LIBRARY_PATH"); }
};

TEST_F(ModuleTest, WindowsNamesInAnyCaseFindTheLibrary) {
  // Drive Z is the host's root, so /a/b becomes Z:\a\b.
  std::string winDir = "Z:" + FixtureDir();
  for (char& c : winDir)
    if (c == '/') c = '\\';
  for (const std::string& name : {std::string("FIXTURE_A.DLL"), std::string("fixture_a"),
                                  std::string("Fixture_A.so"), winDir + "\\FIXTURE_A.dll",
                                  FixtureDir() + "/FIXTURE_A"}) {
    SCOPED_TRACE(name);
    HMODULE h = LoadLibraryA(name.c_str());
    ASSERT_NE(h, nullptr) << w32::LastLoadErrorText();
    // GetModuleHandleA takes no reference, so the single FreeLibrary below is enough to unmap the
    // library.
    EXPECT_EQ(h, GetModuleHandleA("fixture_a.DLL"));
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_FALSE(Mapped("fixture_a.so"));
}

TEST_F(ModuleTest, MissingLibraryIsModNotFound) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("NO_SUCH_LIB.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  // The text names the file looked for: .DLL gives way to .so and the caller's case stays.
  EXPECT_NE(std::string(w32::LastLoadErrorText()).find("NO_SUCH_LIB.so"), std::string::npos)
      << w32::LastLoadErrorText();
  EXPECT_EQ(GetModuleHandleA("NO_SUCH_LIB"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, FileThatIsNoLibraryIsBadFormat) {
  const std::string dir = home() + "/libs";
  krt::testing::WriteHostFile(dir + "/broken.so", "this is not an ELF file\n");
  // Replaces the path from SetUp, so the broken file is found; that makes it a bad format, not a
  // missing module.
  setenv("KRT32_LIBRARY_PATH", dir.c_str(), 1);
  EXPECT_EQ(LoadLibraryA("BROKEN.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
  EXPECT_STRNE(w32::LastLoadErrorText(), "");
}

TEST_F(ModuleTest, ExportsAreTheModulesOwnUnderPlainOrDecoratedNames) {
  HMODULE a = LoadLibraryA("fixture_a");
  ASSERT_NE(a, nullptr) << w32::LastLoadErrorText();
  using AddFn = int (*)(int, int);
  auto add = reinterpret_cast<AddFn>(GetProcAddress(a, "Add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // The leading underscore and the @8, the argument bytes of two ints, are stripped, so all three
  // spellings give one address.
  EXPECT_EQ(reinterpret_cast<AddFn>(GetProcAddress(a, "_Add@8")), add);
  EXPECT_EQ(reinterpret_cast<AddFn>(GetProcAddress(a, "Add@8")), add);

  // The dependency's export is not the library's own...
  SetLastError(0);
  // dlsym on a library's handle also searches its dependencies and would find DepValue there;
  // GetProcAddress must not.
  EXPECT_EQ(GetProcAddress(a, "DepValue"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  // ...but the load-time dependency is in the process, by its Windows name.
  HMODULE dep = GetModuleHandleA("FIXTURE_DEP.DLL");
  ASSERT_NE(dep, nullptr);
  EXPECT_NE(dep, a);
  ASSERT_NE(GetProcAddress(dep, "DepValue"), nullptr);
  EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(dep, "DepValue"))(), 42);

  // Ordinals and unknown names.
  EXPECT_EQ(GetProcAddress(a, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(a, "_Nothing@4"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(a));
}

TEST_F(ModuleTest, ModuleHandleIsTheLoadBaseKnownFromInside) {
  HMODULE a = LoadLibraryA("fixture_a");
  ASSERT_NE(a, nullptr) << w32::LastLoadErrorText();
  auto self = reinterpret_cast<HMODULE (*)()>(GetProcAddress(a, "AModule"));
  auto hookInst = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(a, "AHookInstance"));
  ASSERT_TRUE(self && hookInst);
  EXPECT_EQ(self(), a);
  EXPECT_EQ(hookInst(), a);
  EXPECT_EQ(w32::ModuleFromAddress(CodeAddress(self)), a);
  Dl_info info;
  // dladdr gives the load base independently of the layer, which shows that the HMODULE is that
  // address.
  ASSERT_TRUE(dladdr(CodeAddress(self), &info));
  EXPECT_EQ(info.dli_fbase, static_cast<void*>(a));

  // The program's handle is its own base; an address in the test program maps to it.
  static int here;
  EXPECT_EQ(GetModuleHandleA(nullptr), w32::ModuleFromAddress(&here));
  HMODULE viaAddress = nullptr;
  EXPECT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCSTR>(CodeAddress(self)), &viaAddress));
  // UNCHANGED_REFCOUNT means no reference was taken, so one FreeLibrary still balances the one
  // load.
  EXPECT_EQ(viaAddress, a);
  EXPECT_TRUE(FreeLibrary(a));
}

// Follows the counts: two loads of fixture_a need two frees, and its end hook runs at the second.
// fixture_dep outlives it because fixture_b, loaded in between, needs it too, and ends when b
// goes.
TEST_F(ModuleTest, ReferenceCountsAndDetachOrder) {
  HMODULE first = LoadLibraryA("fixture_a");
  ASSERT_NE(first, nullptr) << w32::LastLoadErrorText();
  EXPECT_EQ(Events(), "dep+;a+;");  // dependency first, each hook once
  HMODULE second = LoadLibraryA("FIXTURE_A");
  EXPECT_EQ(second, first);
  EXPECT_EQ(Events(), "dep+;a+;");

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Events(), "dep+;a+;");
  EXPECT_TRUE(Mapped("fixture_a.so"));

  // A second library on the same dependency holds it too; its hook is not taken for b's.
  HMODULE b = LoadLibraryA("fixture_b");
  ASSERT_NE(b, nullptr) << w32::LastLoadErrorText();
  EXPECT_EQ(Events(), "dep+;a+;");

  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Events(), "dep+;a+;a-;");
  EXPECT_FALSE(Mapped("fixture_a.so"));
  EXPECT_TRUE(Mapped("fixture_dep.so"));

  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(Events(), "dep+;a+;a-;dep-;");
  EXPECT_FALSE(Mapped("fixture_b.so"));
  EXPECT_FALSE(Mapped("fixture_dep.so"));
  EXPECT_EQ(GetModuleHandleA("fixture_a"), nullptr);
}

TEST_F(ModuleTest, LibraryWithoutHookRunsOnlyItsDependencysHook) {
  HMODULE b = LoadLibraryA("fixture_b");
  ASSERT_NE(b, nullptr) << w32::LastLoadErrorText();
  EXPECT_EQ(Events(), "dep+;");
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(Events(), "dep+;dep-;");
}

TEST_F(ModuleTest, StartHookRefusingFailsTheLoadAndUnloads) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("FIXTURE_REFUSE.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
  // The end hook runs even though the start hook refused, and the library is then unmapped.
  EXPECT_EQ(Events(), "refuse+;refuse-;");
  EXPECT_EQ(GetModuleHandleA("fixture_refuse"), nullptr);
  EXPECT_FALSE(Mapped("fixture_refuse.so"));
  EXPECT_NE(std::string(w32::LastLoadErrorText()).find("fixture_refuse"), std::string::npos);
}

TEST_F(ModuleTest, LibraryLoadedByAStartHookThatLinksItBackFindsItStarted) {
  HMODULE lib = LoadLibraryA("fixture_cycle_lib");
  ASSERT_NE(lib, nullptr) << w32::LastLoadErrorText();
  EXPECT_EQ(Events(), "cycle+;user+;");  // each hook once
  // The test never loaded this library itself; the start hook of fixture_cycle_lib did.
  HMODULE user = GetModuleHandleA("fixture_cycle_user");
  ASSERT_NE(user, nullptr);
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(user, "CycleUserValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 8);
  // The two hold each other, as on Windows; the process's end takes both down without
  // unmapping the library whose end hook is running.
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_EQ(Events(), "cycle+;user+;");
}

TEST_F(ModuleTest, ModuleFileNameIsTheWindowsFormOfTheRealPath) {
  HMODULE a = LoadLibraryA("FIXTURE_A.DLL");
  ASSERT_NE(a, nullptr) << w32::LastLoadErrorText();
  char real[PATH_MAX];
  // The module name has symbolic links resolved, so the expected path must be resolved too or a
  // linked build folder would fail the test.
  ASSERT_TRUE(realpath((FixtureDir() + "/fixture_a.so").c_str(), real));
  std::string expected = std::string("Z:") + real;
  for (char& c : expected)
    if (c == '/') c = '\\';
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(a, buf, sizeof buf);
  EXPECT_EQ(std::string(buf), expected);
  EXPECT_EQ(n, expected.size());

  // Too small: truncated, terminated, the buffer size returned.
  char small[8];
  // Eight bytes hold seven characters and the terminator, hence substr(0, 7) below.
  EXPECT_EQ(GetModuleFileNameA(a, small, sizeof small), 8u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), expected.substr(0, 7));

  ASSERT_GT(GetModuleFileNameA(nullptr, buf, sizeof buf), 0u);
  EXPECT_EQ(std::string(buf).substr(0, 3), "Z:\\");
  // The name of the test program; renaming the binary means changing it here.
  EXPECT_NE(std::string(buf).find("plat_win32_tests"), std::string::npos);
  EXPECT_TRUE(FreeLibrary(a));
}

TEST_F(ModuleTest, LazyProcBindsAtFirstUse) {
  static w32::LazyProc<int(int, int)> add("FIXTURE_A", "_Add@8");
  static w32::LazyProc<int(int)> missingLib("NO_SUCH_OPTIONAL", "init");
  static w32::LazyProc<int(int)> missingProc("fixture_a", "NoSuchExport");
  // Testing the object binds it: the library is loaded and the export looked up under its
  // decorated name.
  ASSERT_TRUE(add);
  EXPECT_EQ(add(20, 22), 42);
  EXPECT_FALSE(missingLib);
  EXPECT_FALSE(missingProc);
  // Calling an unbound function ends the process with a message naming library and function.
  // EXPECT_DEATH runs the call in a child process, so the test itself goes on.
  EXPECT_DEATH(missingLib(1), "NO_SUCH_OPTIONAL: init is not available");
  // The bound library stays loaded: drop the reference the binding took, for later tests.
  EXPECT_TRUE(FreeLibrary(GetModuleHandleA("fixture_a")));
}

}  // namespace
