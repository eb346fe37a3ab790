// Version records read from files' sections: the build's own libraries, and small ELF files
// with sound and damaged records.
#include <windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "elf_image.h"
#include "testing/home.h"

namespace {

using krt::testing::WriteHostFile;

class VersionTest : public krt::testing::HomeTest {};

// The fixed part of a file's record through the three calls, as a caller asks: the size,
// the record, the block "\"; false when any step finds none.
bool FixedInfo(const std::string& winPath, VS_FIXEDFILEINFO* out) {
  // Starts at a value other than 0, so the check below proves that the call wrote it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeA(winPath.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return false;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(winPath.c_str(), 0, size, data.data())) return false;
  // Will point into `data`, which is freed on return, so the structure is copied out and the
  // pointer is not passed on.
  void* block = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", &block, &length)) return false;
  EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  *out = *static_cast<VS_FIXEDFILEINFO*>(block);
  return true;
}

TEST_F(VersionTest, TheSuitesFilesCarryTheSuitesVersion) {
  const std::string build = krt::testing::BuildDir();
  ASSERT_FALSE(build.empty());
  struct Case {
    const char* file;
    DWORD type;
  } cases[] = {{"/bin/plat_win32.so", VFT_DLL}, {"/bin/krt32", VFT_APP}};
  for (const Case& c : cases) {
    struct stat st;
    // Only files that were built are checked; one that is absent is passed over without failing.
    if (stat((build + c.file).c_str(), &st) != 0) continue;  // a partial build
    VS_FIXEDFILEINFO fixed{};
    ASSERT_TRUE(FixedInfo(w32::HostToWindows(build + c.file), &fixed)) << c.file;
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    // The high word is the major and the low word the minor number: 3.81 is 0x00030051, and the 5
    // follows in the LS half.
    EXPECT_EQ(fixed.dwFileVersionMS, (3u << 16) | 81u) << c.file;
    EXPECT_EQ(fixed.dwFileVersionLS, 5u) << c.file;
    EXPECT_EQ(fixed.dwFileType, c.type) << c.file;
  }
  // The test program is no deliverable and carries none.
  EXPECT_EQ(GetFileVersionInfoSizeA(w32::HostToWindows("/proc/self/exe").c_str(), nullptr), 0u);
}

TEST_F(VersionTest, SoundAndDamagedRecords) {
  const std::string sound = elf_image::Record(0x00030051, 0x00000005);
  std::string longRecord = sound;  // its length says more than the section holds
  // Put writes a value of a given width at an offset; here 200 as two bytes at offset 0, the
  // record's own length.
  elf_image::Put(longRecord, 0, 200, 2);
  std::string badKey = sound;
  // The key is UTF-16 and starts at offset 6, after three 16-bit fields, so this changes its
  // second character.
  badKey[8] = 'X';
  std::string badValueLength = sound;
  // Offset 2 holds the length of the value, which must be the 52 bytes of VS_FIXEDFILEINFO.
  elf_image::Put(badValueLength, 2, 40, 2);
  const std::string file = elf_image::File(sound);
  std::string sectionPastFile = file;  // the version section's offset beyond the end
  // The version section's header is the last 64 bytes of the file, and a 64-bit ELF section header
  // keeps its offset at 0x18.
  elf_image::Put(sectionPastFile, file.size() - 64 + 0x18, file.size() + 16, 8);
  std::string headersPastFile = file;
  // 0x28 in the ELF header is the offset of the section headers. Only 100 bytes remain after the
  // new place, room for one 64-byte header and not for two.
  elf_image::Put(headersPastFile, 0x28, file.size() - 100, 8);
  // One sound file, then variants that each break a different step of finding the record. All must
  // end in "no record", none in a crash.
  struct Case {
    const char* name;
    std::string bytes;
    bool has;
  } cases[] = {
      {"sound", file, true},
      {"not ELF", "MZ" + file.substr(2), false},
      {"empty", "", false},
      {"cut short", file.substr(0, file.size() - 70), false},
      {"cut in the header", file.substr(0, 40), false},
      {"no version section", elf_image::File(sound, ".data"), false},
      {"record longer than its section", elf_image::File(longRecord), false},
      {"section shorter than a record", elf_image::File(sound.substr(0, 60)), false},
      {"wrong signature", elf_image::File(elf_image::Record(0x00030051, 5, 0xFEEF04BC)), false},
      {"wrong key", elf_image::File(badKey), false},
      {"wrong value length", elf_image::File(badValueLength), false},
      {"section past the file", sectionPastFile, false},
      {"headers past the file", headersPastFile, false},
  };
  for (const Case& c : cases) {
    // The same path is rewritten for each case, so the answer has to come from the file as it is
    // now.
    WriteHostFile(home() + "/drive_c/v.dll", c.bytes);
    VS_FIXEDFILEINFO fixed{};
    EXPECT_EQ(FixedInfo("C:\\v.dll", &fixed), c.has) << c.name;
    if (c.has) {
      EXPECT_EQ(fixed.dwFileVersionMS, 0x00030051u);
      EXPECT_EQ(fixed.dwFileVersionLS, 5u);
    }
  }
}

TEST_F(VersionTest, NoRecordWithoutARegularFile) {
  mkdir((home() + "/drive_c").c_str(), 0777);
  mkdir((home() + "/drive_c/dir.dll").c_str(), 0777);
  // Opening a FIFO for reading normally waits for a writer, so the kind of file has to be handled
  // before that can happen.
  ASSERT_EQ(mkfifo((home() + "/drive_c/krt32.exe").c_str(), 0666), 0);
  for (const char* name : {"C:\\dir.dll", "C:\\krt32.exe", "C:\\missing.dll"})
    EXPECT_EQ(GetFileVersionInfoSizeA(name, nullptr), 0u) << name;  // the FIFO does not block
  char data[200];
  EXPECT_FALSE(GetFileVersionInfoA("C:\\missing.dll", 0, sizeof data, data));
}

TEST_F(VersionTest, ACutCopyIsNeverReadPastItsEnd) {
  WriteHostFile(home() + "/drive_c/v.dll", elf_image::File(elf_image::Record(0x00030051, 5)));
  // The size of the whole record: 6 bytes of fields, 32 of key, 2 of padding and 52 of fixed
  // information. The alignment suits the DWORDs inside it.
  alignas(4) char data[92];
  // Copying into a smaller buffer succeeds, but 60 bytes end inside the fixed block, which runs
  // from 40 to 92. The query must notice that from the copy alone.
  ASSERT_TRUE(GetFileVersionInfoA("C:\\v.dll", 0, 60, data));
  void* block = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueA(data, "\\", &block, &length));
  ASSERT_TRUE(GetFileVersionInfoA("C:\\v.dll", 0, sizeof data, data));
  EXPECT_TRUE(VerQueryValueA(data, "\\", &block, &length));
  // The record has only its fixed part, so a query for a string finds nothing.
  EXPECT_FALSE(VerQueryValueA(data, "\\StringFileInfo\\040904b0\\FileVersion", &block, &length));
}

}  // namespace
