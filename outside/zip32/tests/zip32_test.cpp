// ZipFile: the archive it writes read back with libzip, its refusals, and an older archive
// kept whole by a failed call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <string>

#include "testing/home.h"
#include "zip32.h"

namespace {

using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

class Zip32Test : public krt::testing::HomeTest {
 protected:
  // Host path of a file on drive C: tmp/r.zip here is what ZipFile is given as C:\tmp\r.zip.
  std::string C(const std::string& rel) const { return home() + "/drive_c/" + rel; }
};

// The archive's entries as (name, bytes, compression method).
struct Entry {
  std::string name, bytes;
  int method;
};
// An archive that cannot be opened gives an empty list, which the size assertions of the test
// catch before any entry is indexed.
std::vector<Entry> Entries(const std::string& hostArchive) {
  std::vector<Entry> out;
  int error = 0;
  zip_t* zip = zip_open(hostArchive.c_str(), ZIP_RDONLY, &error);
  if (!zip) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, zip_uint64_t(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
    if (f) {
      zip_fread(f, bytes.data(), st.size);
      zip_fclose(f);
    }
    // The name belongs to the open archive, so it is copied into the entry before zip_close frees
    // it.
    out.push_back({st.name, bytes, int(st.comp_method)});
  }
  zip_close(zip);
  return out;
}

TEST_F(Zip32Test, TheOneFileUnderItsOwnNameDeflated) {
  std::string report;
  for (int i = 0; i < 500; ++i) report += "Board Number:     " + std::to_string(i) + "\r\n";
  WriteHostFile(C("tmp/r.txt"), report);
  ASSERT_EQ(ZipFile("C:\\tmp\\r.zip", "C:\\tmp\\r.txt", ZIP32_REPLACE_DEFLATED), 0u);
  auto entries = Entries(C("tmp/r.zip"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "r.txt");
  EXPECT_EQ(entries[0].bytes, report);
  EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
  struct stat st;
  ASSERT_EQ(stat(C("tmp/r.zip").c_str(), &st), 0);
  // The 500 lines make 11390 bytes, so the archive must stay below 5695. This shows that the data
  // really shrank, beyond the method the entry records.
  EXPECT_LT(size_t(st.st_size), report.size() / 2);

  // A second call replaces the archive: still one entry, now the other file.
  WriteHostFile(C("tmp/other.txt"), "other");
  ASSERT_EQ(ZipFile("C:\\tmp\\r.zip", "C:\\tmp\\other.txt", 2), 0u);
  entries = Entries(C("tmp/r.zip"));
  // Adding to the old archive instead of replacing it would give two entries here.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "other.txt");
  EXPECT_EQ(entries[0].bytes, "other");
}

TEST_F(Zip32Test, FailuresLeaveTheOlderArchiveAsItWas) {
  WriteHostFile(C("r.txt"), "report");
  // Bytes that are no ZIP at all: a call that rewrote the file would show in the comparison below.
  WriteHostFile(C("old.zip"), "an older archive, not even a ZIP");
  // Serves two cases: as input it exists but is not a regular file, and as archive it is a path
  // that a rename of a file cannot replace.
  mkdir(C("folder.zip").c_str(), 0777);
  struct Case {
    const char* what;
    const char* archive;
    const char* file;
    DWORD flags;
  } cases[] = {
      {"other flags", "C:\\old.zip", "C:\\r.txt", 0},
      {"flags 3", "C:\\old.zip", "C:\\r.txt", 3},
      {"no file", "C:\\old.zip", "C:\\missing.txt", 2},
      {"a folder as the file", "C:\\old.zip", "C:\\folder.zip", 2},
      {"an unmapped drive", "Q:\\r.zip", "C:\\r.txt", 2},
      {"no folder for the archive", "C:\\nowhere\\r.zip", "C:\\r.txt", 2},
      {"a folder in the archive's place", "C:\\folder.zip", "C:\\r.txt", 2},
      {"null archive", nullptr, "C:\\r.txt", 2},
  };
  for (const Case& c : cases) EXPECT_NE(ZipFile(c.archive, c.file, c.flags), 0u) << c.what;
  EXPECT_EQ(ReadHostFile(C("old.zip")), "an older archive, not even a ZIP");
  struct stat st;
  EXPECT_TRUE(stat(C("folder.zip").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  // The failed call must not have created the missing folder either.
  EXPECT_NE(stat(C("nowhere").c_str(), &st), 0);
}

}  // namespace
