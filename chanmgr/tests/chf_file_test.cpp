// The channel-configuration file: exact text, round trips, the reader's mended faults and
// damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chf_file.h"
#include "chm_test_util.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "win32/path.h"

using namespace chmtest;

namespace {

// The tests check the written text through ChfFormat, and saving and reading through
// ChmWriteConfig and ChmReadConfig on files in the test's home folder. Fill supplies a
// configuration of awkward values, and Text turns a configuration into a string, so that two of
// them can be compared as a whole. The failure tests depend on this: they take the text before a
// read and expect the same text after it. Reading is tried both with and without ChanAid1, because
// the status of channels and the driver defaults of modules depend on it.
const std::string kDash(70, '-');

class ChfFile : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // path_ is the Windows form of the file that Host() names by default, so a test can write it
    // from the host side and read it through the library.
    path_ = w32::HostToWindows(home() + "/config.chf");
  }
  // Clears the variable so that a value set during one test does not reach the next one in the
  // same process.
  void TearDown() override { unsetenv("KRT32_LIBRARY_PATH"); }
  std::string Host(const std::string& name = "config.chf") { return home() + "/" + name; }
  // Reads text as a file into m.
  int Read(CChmModel& m, const std::string& text) {
    krt::testing::WriteHostFile(Host(), text);
    return ChmReadConfig(m, path_.c_str());
  }
  // The date is fixed so that texts differ only where the configurations do. The configuration's
  // name is not part of the text, so tests that care about it compare it separately.
  static std::string Text(const CChmModel& m) { return ChfFormat(m, "2026-12-17, 00:00"); }

  // A configuration with every kind of record: empty texts, values holding "=", the
  // longest texts, several boards and many channels.
  static void Fill(CChmModel& m, DWORD channels = 40) {
    m.m_user = "Jo = Tester";
    m.m_description = "";
    const std::string longName(999, 'n');
    for (DWORD b = 0; b < 3; ++b) m.m_boards.Add(Board(0x10000001 + b, b, b == 1 ? "" : "a=b"));
    ChmCopyText(m.m_boards[2].name, longName.c_str());
    // All 32 bits set makes the longest number the file can hold for a DWORD, eight hex digits.
    m.m_boards[0].mddFlags = 0xFFFFFFFF;
    for (DWORD s = 1; s <= 4; ++s) m.m_modules.Add(Module(0x20000000 + s, 0x10000001, s));
    ChmCopyText(m.m_modules[0].description, "[name]=x");
    // The tab, the control bytes and the marker must survive a round trip. Ctrl-Z is the
    // exception: it would end the file for the reader, so it is written as a blank.
    ChmCopyText(m.m_boards[0].description, "tab\there, control \x01\x1b, Ctrl-Z \x1a, [board info stop]");
    for (DWORD c = 0; c < channels; ++c) {
      const std::string name = c == 0 ? longName : "ch" + std::to_string(c);
      // Odd channels hang on modules and even ones directly on boards. Channel 1 goes to module
      // 20000002, channel 3 to module 20000004, channel 2 to board 10000003 and channel 4 to board
      // 10000002.
      CHM_CHANNEL_INFO ch = Channel(0x30000000 + c, c % 2 ? 0x20000000 + 1 + c % 4 : 0x10000001 + c % 3, name.c_str());
      if (c == 3) ChmCopyText(ch.cpsText, "");
      m.AddChannel(ch, 12);
    }
  }
  std::string path_;
};

TEST_F(ChfFile, AnEmptyConfigurationIsWrittenLineByLine) {
  CChmModel m;
  m.m_user = "user";
  m.m_description = "a\r\ndescription";  // a line break would end the line: a blank instead
  // Four dashed rules follow the counts: one before the boards, and one after each of the board,
  // module and channel sections. With no records they stand directly behind one another. CR and LF
  // each become a blank, which is why "a  description" has two.
  const std::string expected = "Quorva Channel-Manager\r\n\r\n" + kDash + "\r\n\r\n[chm version]=1\r\n[user]=user\r\n"
      "[date]=2026-12-17, 00:00\r\n[description]=a  description\r\n\r\n" + kDash + "\r\n\r\n"
      "[board]=0\r\n[module]=0\r\n[channel]=0\r\n"
      "\r\n" + kDash + "\r\n\r\n" "\r\n" + kDash + "\r\n\r\n" "\r\n" + kDash + "\r\n\r\n" "\r\n" + kDash + "\r\n\r\n"
      "Quorva Channel-Manager\r\n";
  EXPECT_EQ(Text(m), expected);
}

TEST_F(ChfFile, SectionsAreWrittenKeyByKeyWithLineBreaksAsBlanks) {
  CChmModel m;
  m.m_boards.Add(Board(0x10000001, 2, "B\r\n1"));
  m.m_modules.Add(Module(0x20000001, 0x10000001, 1));
  m.AddChannel(Channel(0x30000001, 0x20000001, "c1"), 12);
  const std::string text = Text(m);
  // Numbers are written in hexadecimal without a prefix, so the channel's parameter-set size of 12
  // appears below as "c".
  const std::string board = "[board info start]\r\n      [name]=B  1\r\n      [description]=\r\n      [id]=10000001\r\n"
      "      [type]=f0000008\r\n      [version]=0\r\n      [number]=2\r\n      [mdd name]=QVX8.MDD\r\n"
      "      [mdd prog number]=0\r\n      [mdd task number]=22\r\n      [mdd irq number]=0\r\n"
      "      [mdd data size]=0\r\n      [mdd flags]=0\r\n[board info stop]\r\n";
  const std::string module = "[module info start]\r\n      [name]=module 1\r\n      [description]=\r\n"
      "      [id]=20000001\r\n      [type]=27\r\n      [version]=0\r\n      [slot number]=1\r\n"
      "      [board id]=10000001\r\n      [mdd name]=V39.MDD\r\n";
  // Channel() is given only the parent's ID. The board number 2 is found by going from module
  // 20000001 to its board 10000001, and the parent type 27 is the module's own type.
  const std::string channel = "[channel info start]\r\n      [name]=c1\r\n      [description]=\r\n"
      "      [id]=30000001\r\n      [type]=201\r\n      [parent id]=20000001\r\n      [parent type]=27\r\n"
      "      [cps size]=c\r\n      [cps]=(0,2)DEVICE:201;(2,2)INDEXFIRST:0\r\n      [mdd task number]=11\r\n"
      "      [board number]=2\r\n[channel info stop]\r\n";
  EXPECT_NE(text.find("[board]=1\r\n[module]=1\r\n[channel]=1\r\n\r\n" + kDash + "\r\n\r\n" + board + "\r\n" + kDash),
            std::string::npos);
  EXPECT_NE(text.find(module), std::string::npos);
  EXPECT_NE(text.find(channel + "\r\n" + kDash + "\r\n\r\nQuorva Channel-Manager\r\n"), std::string::npos);
}

TEST_F(ChfFile, SavedConfigurationsReadBackEqualAndAreWrittenAgainByteForByte) {
  // The first pass runs without ChanAid1 and the second with it. The written bytes must come out
  // the same in both.
  for (bool standIn : {false, true}) {
    SCOPED_TRACE(standIn);
    if (standIn) UseStandIn();
    CChmModel saved;
    Fill(saved);
    ASSERT_EQ(ChmWriteConfig(saved, path_.c_str()), 0);
    EXPECT_EQ(saved.m_modified, 0);
    const std::string file = krt::testing::ReadHostFile(Host());

    CChmModel read;
    if (standIn) {
      ASSERT_TRUE(read.LoadTypeRegistry("ChanAid1.dll"));
    }
    // Set beforehand so that the zero expected below proves that reading clears the flag.
    read.m_modified = 1;
    ASSERT_EQ(ChmReadConfig(read, path_.c_str()), 0);
    EXPECT_EQ(read.m_configName, CString(path_.c_str()));
    EXPECT_EQ(read.m_date, saved.m_date);
    EXPECT_EQ(read.m_user, CString("Jo = Tester"));
    EXPECT_EQ(read.m_modified, 0);
    ASSERT_EQ(read.m_channels.GetSize(), 40);
    EXPECT_EQ(std::string(read.m_channels[0].name), std::string(999, 'n'));
    EXPECT_STREQ(read.m_boards[0].name, "a=b");
    EXPECT_STREQ(read.m_modules[0].description, "[name]=x");
    EXPECT_STREQ(read.m_boards[0].description, "tab\there, control \x01\x1b, Ctrl-Z  , [board info stop]");
    // The file has no status line for a channel, so the status is worked out on reading:
    // configured when ChanAid1 is there to do it, otherwise new.
    EXPECT_EQ(read.m_channels[1].status, standIn ? CHM_STATUS_CONFIGURED : CHM_STATUS_NEW);
    // Formatting with the date that was read back must give the saved bytes again, which covers
    // every field the file holds.
    EXPECT_EQ(ChfFormat(read, read.m_date), file);
  }
}

TEST_F(ChfFile, MendedReaderFaults) {
  // The lines end in a bare LF, and the version, the counts and the dashed rules are left out. The
  // reader accepts all that as long as the title line opens and closes the file.
  const std::string head = "Quorva Channel-Manager\n[description]=my [user] notes\n";
  const std::string tail = "Quorva Channel-Manager\n";
  const std::string text = head +
      // a key counts only at its own place; a value holding "=" is kept whole
      "[board info start]\n  [name]=b1\n  [description]=has [name] and [id]=5\n  [id]=10000001\n  [type]=f0000008\n"
      "  [mdd name]==x=y\n  [mdd task number] = 20\n[board info stop]\n"
      // "[key]=" is empty; an absent key keeps the previous section's value
      "[board info start]\n  [name]=b2\n  [description]=\n  [id]=10000002\n[board info stop]\n"
      // a marker counts anywhere in a line but in a key line's value; control bytes are text
      "[board info start] rack A\n  [name]=b3\x01\x1b\x7f\n  [description]=ends at [board info stop]\n"
      "  [id]=10000003\n[board info stop] of rack A\n"
      // a module without an MDD name: "leer" without ChanAid1
      "[module info start]\n  [name]=m\n  [id]=20000001\n  [board id]=10000001\n  [type]=27\n[module info stop]\n"
      // a second channel of the same name is renamed; a huge parameter-set size is capped
      "[channel info start]\n  [name]=ch\n  [id]=30000001\n  [parent id]=10000001\n  [cps size]=ffffffff\n"
      "  [status]=102\n[channel info stop]\n"
      "[channel info start]\n  [name]=ch\n  [id]=30000002\n[channel info stop]\n"
      "[channel info start] second channel\n  [name]=ch\n  [id]=30000003\n[channel info stop]\n" + tail;
  CChmModel m;
  ASSERT_EQ(Read(m, text), 0);
  EXPECT_EQ(m.m_description, CString("my [user] notes"));
  EXPECT_EQ(m.m_user, CString(""));
  ASSERT_EQ(m.m_boards.GetSize(), 3);
  EXPECT_STREQ(m.m_boards[0].description, "has [name] and [id]=5");
  // The value begins after the first "=", so "[mdd name]==x=y" gives "=x=y".
  EXPECT_STREQ(m.m_boards[0].mddName, "=x=y");
  // The blanks around "=" are skipped and the digits are read as hexadecimal, so "20" means 32.
  EXPECT_EQ(m.m_boards[0].mddTaskNumber, 0x20u);
  EXPECT_STREQ(m.m_boards[1].description, "");
  EXPECT_STREQ(m.m_boards[1].mddName, "=x=y");
  EXPECT_EQ(m.m_boards[1].mddTaskNumber, 0x20u);
  EXPECT_EQ(m.m_boards[1].status, CHM_STATUS_CONFIGURED);
  EXPECT_STREQ(m.m_boards[2].name, "b3\x01\x1b\x7f");
  EXPECT_STREQ(m.m_boards[2].description, "ends at [board info stop]");
  EXPECT_EQ(m.m_boards[2].id, 0x10000003u);
  EXPECT_STREQ(m.m_modules[0].mddName, "leer");
  ASSERT_EQ(m.m_channels.GetSize(), 3);
  EXPECT_STREQ(m.m_channels[0].name, "ch");
  EXPECT_STREQ(m.m_channels[1].name, "ch_2");
  // "ch_2" is already taken by the second channel, so the third gets the next number.
  EXPECT_STREQ(m.m_channels[2].name, "ch_3");
  EXPECT_EQ(m.m_channels[2].id, 0x30000003u);
  EXPECT_EQ(m.m_channels[0].cpsSize, kChmLargestCpsSize);
  EXPECT_EQ(m.m_channels[2].cpsSize, kChmLargestCpsSize);  // kept from the previous section
  EXPECT_EQ(m.m_channels[0].status, 0x102u);               // no ChanAid1 to configure it

  // With ChanAid1 the module gets its type's MDD defaults and the channels are configured.
  UseStandIn();
  CChmModel withAid;
  ASSERT_TRUE(withAid.LoadTypeRegistry("ChanAid1.dll"));
  ASSERT_EQ(Read(withAid, text), 0);
  EXPECT_STREQ(withAid.m_modules[0].mddName, "V39.MDD");
  EXPECT_EQ(withAid.m_channels[0].status, CHM_STATUS_CONFIGURED);
  EXPECT_EQ(withAid.IsChannelNameUnique(0x30000002), 1);
}

TEST_F(ChfFile, DamagedFilesGiveSevenAndLeaveTheConfigurationAsItWas) {
  CChmModel good;
  Fill(good, 3);  // channels ch1 and ch2
  ASSERT_EQ(ChmWriteConfig(good, path_.c_str()), 0);
  const std::string file = krt::testing::ReadHostFile(Host());
  // The binary text is given with its length because it contains a zero byte, at which the plain
  // constructor would stop. The cuts below leave out the one after the last line end, since that
  // would be the whole, valid file.
  std::vector<std::string> bad = {
      "", "not a configuration\r\n", std::string("Quorva Channel-Manager\r\n\0\1\2binary\r\n", 36),
      file.substr(0, file.size() / 2) + std::string(1, '\x1a') + file.substr(file.size() / 2),  // Ctrl-Z ends it
  };
  // Every cut at a line end.
  for (size_t at = file.find('\n'); at + 1 < file.size(); at = file.find('\n', at + 1)) bad.push_back(file.substr(0, at + 1));
  // Hand edits.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string s = file;
    // Replaces the first match only. If the text is not found, replace throws, so a change of the
    // file format cannot turn these cases into unedited files unnoticed.
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // "board two" starts with the valid hex digit "b", so this also checks that the whole value must
  // be a number.
  bad.push_back(edit("[id]=10000002", "[id]=board two"));
  // Nine hex digits do not fit into 32 bits; such a value is refused, not cut short.
  bad.push_back(edit("[version]=0", "[version]=123456789"));
  // An empty value is allowed for a text but not for a number.
  bad.push_back(edit("[cps size]=c", "[cps size]="));
  bad.push_back(edit("[name]=ch2", "[name] ch2"));
  bad.push_back(edit("[module info stop]", "[module info end]"));
  bad.push_back(edit("[channel info stop]", ""));

  CChmModel m;
  // Forty channels against the file's three: a partly loaded file would show up in the compared
  // text.
  Fill(m);
  m.m_configName = "before.chf";
  const std::string before = Text(m);
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    // A new responder for each case starts its count at zero, so exactly one box per failed read
    // can be checked.
    krt::testing::BoxResponder boxes;
    EXPECT_EQ(Read(m, bad[i]), 7);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Couldn't read source file: ", 0), 0u) << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Text(m), before);
    EXPECT_EQ(m.m_configName, CString("before.chf"));
  }
}

TEST_F(ChfFile, FilesThatCannotBeOpened) {
  CChmModel m;
  // A file that cannot be opened, and one whose read fails: an empty configuration
  // carrying the path.
  for (const std::string& path : {w32::HostToWindows(home() + "/missing.chf"), std::string(krt::testing::kUnreadableFile)}) {
    SCOPED_TRACE(path);
    // Filled again on each pass, because the failed read of the pass before has emptied the
    // configuration. A damaged file, by contrast, leaves it untouched, although both return 7.
    Fill(m);
    krt::testing::BoxResponder boxes;
    EXPECT_EQ(ChmReadConfig(m, path.c_str()), 7);
    EXPECT_EQ(m.m_channels.GetSize(), 0);
    EXPECT_EQ(m.m_configName, CString(path.c_str()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Couldn't open source file: ", 0), 0u);
  }
  krt::testing::BoxResponder boxes;
  const std::string noFolder = w32::HostToWindows(home() + "/no/such/folder.chf");
  Fill(m);
  EXPECT_EQ(ChmWriteConfig(m, noFolder.c_str()), 7);
  // A failed save must not cost the user the configuration in memory.
  EXPECT_EQ(m.m_channels.GetSize(), 40);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("Couldn't open file: ", 0), 0u);
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK));
  // An empty path: an empty, unnamed configuration.
  EXPECT_EQ(ChmReadConfig(m, ""), 0);
  EXPECT_EQ(m.m_channels.GetSize(), 0);
  EXPECT_EQ(m.m_configName, CString(""));
}

// A save replaces the file whole and leaves nothing beside it; a save that fails in
// mid-write (a full disk) leaves the previous file, or none, as it was.
TEST_F(ChfFile, SavesReplaceTheFileWhole) {
  const std::string dir = home() + "/configs";
  std::filesystem::create_directories(dir);
  const std::string saved = w32::HostToWindows(dir + "/saved.chf"), fresh = w32::HostToWindows(dir + "/new.chf");
  CChmModel m;
  Fill(m, 3);
  ASSERT_EQ(ChmWriteConfig(m, saved.c_str()), 0);
  const std::string before = krt::testing::ReadHostFile(dir + "/saved.chf");
  Fill(m, 400);  // larger than the limit below
  // One path replaces an existing file and the other creates a new one. The size limit equals the
  // first save's length, so the larger text fails while it is being written, not when the file is
  // opened.
  for (const std::string& path : {saved, fresh})
    EXPECT_EQ(krt::testing::WithFileSizeLimit(before.size(), [&] { return ChmWriteConfig(m, path.c_str()); }), 7) << path;
  EXPECT_EQ(krt::testing::ReadHostFile(dir + "/saved.chf"), before);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Neither new.chf nor any temporary file may remain after the failed saves.
  EXPECT_EQ(names, std::vector<std::string>{"saved.chf"});
}

TEST_F(ChfFile, AChannelWithoutAConfiguredBoardIsWrittenWithBoardNumberZeroAndABox) {
  CChmModel m;
  m.AddChannel(Channel(0x30000001, 0x20000005, "orphan"), 12);
  // The responder has to exist before Text() is called, because the box already appears while the
  // text is being formatted.
  krt::testing::BoxResponder boxes;
  const std::string text = Text(m);
  EXPECT_NE(text.find("[parent type]=0\r\n"), std::string::npos);
  // Module 20000005 does not exist, so no board can be found through it. The channel is still
  // written, with task number ffff and board number 0.
  EXPECT_NE(text.find("[mdd task number]=ffff\r\n      [board number]=0\r\n"), std::string::npos);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Configuration Error");
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONSTOP));
}

}  // namespace
