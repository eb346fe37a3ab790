/*
 * Checks w32::ReplaceWholeFile, which returns 0 on success and an error text otherwise, for saves
 * that succeed and saves that cannot. The tests work in a folder under the fixture's home and list
 * it afterwards, so that a leftover temporary file would show up.
 */
#include "win32/atomic_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/home.h"

namespace {

using krt::testing::HomeTest;
using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

class SaveFile : public HomeTest {
 protected:
  // Sorted, because directory_iterator gives no fixed order.
  std::vector<std::string> Folder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SaveFile, ReplacesTheFileWholeKeepingItsPermissionsAndLeavesNothingBeside) {
  const std::string folder = home() + "/values";
  const std::string file = folder + "/module.val";
  std::string error;
  // A missing folder is an error; it is not created on the way.
  EXPECT_NE(0, w32::ReplaceWholeFile(folder + "/x", "no folder yet", &error));
  std::filesystem::create_directories(folder);
  ASSERT_EQ(0, w32::ReplaceWholeFile(file, "first", &error)) << error;
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(0, w32::ReplaceWholeFile(file, "second, longer", &error)) << error;
  EXPECT_EQ(ReadHostFile(file), "second, longer");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Folder(folder), std::vector<std::string>{"module.val"});
}

TEST_F(SaveFile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  const std::string folder = home() + "/values";
  WriteHostFile(folder + "/kept.val", "old contents");
  std::filesystem::create_directories(folder + "/a folder.val");
  std::string error;
  // A folder cannot be replaced by a file.
  EXPECT_NE(0, w32::ReplaceWholeFile(folder + "/a folder.val", "new", &error));
  // The message has to name the file that could not be saved.
  EXPECT_NE(error.find("a folder.val"), std::string::npos) << error;
  EXPECT_EQ(ReadHostFile(folder + "/kept.val"), "old contents");
  EXPECT_EQ(Folder(folder), (std::vector<std::string>{"a folder.val", "kept.val"}));
}

}  // namespace
