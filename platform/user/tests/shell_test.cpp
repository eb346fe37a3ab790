// The shell's allocator and the desktop folder's parse of a folder browser's root.
#include <filesystem>

#include "fixture.h"
#include "shlobj.h"

namespace usertest {
namespace {

TEST_F(UserTest, DesktopFolderParsesAPathIntoAnItemList) {
  // The folder must exist on disk for the first case to parse; the third names one that is not
  // created here.
  std::filesystem::create_directories(std::filesystem::path(std::getenv("KRT32_HOME")) / "drive_c" / "drivers");
  IMalloc* malloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  static const struct {
    const wchar_t* path;
    HRESULT result;
    ULONG attributes;
  } cases[] = {
      {L"C:\\drivers", S_OK, SFGAO_FOLDER | SFGAO_FILESYSTEM},
      {L"C:\\", S_OK, SFGAO_FOLDER | SFGAO_FILESYSTEM},
      {L"C:\\missing", HRESULT(0x80070002), 0},
      {L"", E_INVALIDARG, 0},
  };
  for (auto c : cases) {
    // ParseDisplayName takes a writable string, so the constant is copied first.
    wchar_t path[MAX_PATH];
    wcscpy(path, c.path);
    PIDLIST_RELATIVE pidl = nullptr;
    // `attributes` works both ways: it goes in as the flags asked about and comes back as those
    // the item has.
    ULONG eaten = 0, attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, path, &eaten, &pidl, &attributes), c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(pidl, nullptr);
      continue;
    }
    // Turning the item list back into a path checks its contents. Widening char by char is enough
    // because the paths are ASCII.
    char back[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListA(pidl, back));
    EXPECT_EQ(std::wstring(c.path), std::wstring(back, back + strlen(back)));
    EXPECT_EQ(eaten, wcslen(c.path));
    EXPECT_EQ(attributes, c.attributes);
    // The caller owns the returned list and frees it with the shell's allocator.
    malloc->Free(pidl);
  }
  desktop->Release();
  malloc->Release();
}

}  // namespace
}  // namespace usertest
