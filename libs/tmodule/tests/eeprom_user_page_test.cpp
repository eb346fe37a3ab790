// The EEPROM-user page: the user area's state, creating, deleting and editing it, image files
// of the area, failed driver calls, and areas larger than the page's copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages_fixture.h"

namespace {

// Drives the page through simulated clicks and typing, then compares three views of the area: the
// page's list and texts, the message boxes, and the bytes the bench's module holds. A test first
// builds a bench with Module, opens the page, and then calls Create or Restore. Answers for boxes
// and file dialogs are queued before the click that needs them, because the click runs the whole
// dialog. NewBoxes hands over the boxes collected since its previous call, so an unread box turns
// up in a later comparison.
class EepromUserPage : public PagesTest {
 protected:
  // A module at slot 1 with the EEPROM block given (no user area unless it says so).
  // Each bench is a machine of its own (a serial number of its own), with fresh state.
  void Module(const std::string& eeprom) {
    // The eeprom text is pasted in as raw JSON, so it must be a complete object, with "{}" for one
    // without settings. The serial number is raised before use, which gives a second Module call
    // in the same test another machine.
    UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "T-A07", "serial": )" +
             std::to_string(++benches_) + R"(, "eeprom": )" + eeprom + "}]}]}");
  }
  void Create(const std::string& words) {
    ui.TypeInto(Item(IDC_EDIT_AREA_SIZE), words);
    Click(IDC_BUTTON_CREATE_AREA);
  }
  void Restore(const std::string& file) {
    // The file and the dialog's answer must both be in place before the click. Each call
    // overwrites the same in.tpe, so the page reads the file given last.
    krt::testing::WriteHostFile(HostFile("in.tpe"), file);
    files.Answer(WindowsPath(HostFile("in.tpe")));
    Click(IDC_BUTTON_RESTORE_AREA);
  }
  bool Shown(int id) const { return UiDriver::Visible(Item(id)); }
  bool Enabled(int id) const { return UiDriver::Enabled(Item(id)); }
  // The area's bytes as words.
  std::vector<int> AreaWords() {
    std::vector<int> bytes = UserArea(1), words;
    // The single value -1 stands for "no area". It is passed on unchanged, so a test can tell a
    // missing area from an empty one.
    if (bytes == std::vector<int>{-1}) return bytes;
    // The low byte comes first: bytes 0xCD, 0xAB become 0xABCD. A last byte without a partner is
    // dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(bytes[i] | bytes[i + 1] << 8);
    return words;
  }
  std::string Error(int code) const {
    char text[32];
    // Code 0x1C03 gives "ERROR (0x1c03):\n", with hex digits in lower case. With a four-digit code
    // that is 16 characters, the length the failed-restore test cuts from the box text.
    std::snprintf(text, sizeof text, "ERROR (0x%x):\n", code);
    return text;
  }
  static std::vector<int> CountingInts(int n) {
    std::vector<int> w;
    for (uint16_t v : Counting(n)) w.push_back(v);
    return w;
  }
  static std::vector<uint16_t> Counting(int n) {
    std::vector<uint16_t> w;
    // Word i is 0x100 + i, so 16 words run from 0x100 to 0x10F. Neighbours differ, which shows a
    // shifted or missing word, and except for 0x101 swapped bytes show too.
    for (int i = 0; i < n; ++i) w.push_back(uint16_t(0x100 + i));
    return w;
  }

 private:
  // Each test gets a fixture object of its own, so the serial numbers start again at 1 in every
  // test.
  int benches_ = 0;
};

TEST_F(EepromUserPage, WithoutAnAreaItOffersTheLargestPossible) {
  struct Case {
    int areaSpace;
    const char* maximum;
  };
  // The production record takes 22 bytes of the space.
  for (const Case& c : {Case{3022, "(maximum possible: 1000 WORDS)"}, Case{323, "(maximum possible: 150 WORDS)"}}) {
    // The two spaces reach different limits. 3022 - 22 leaves 3000 bytes, which would be 1500
    // words, but the page offers no more than 1000. 323 - 22 leaves 301 bytes, and the odd byte is
    // lost in 150 words.
    SCOPED_TRACE(c.areaSpace);
    Module(R"({"areaSpace": )" + std::to_string(c.areaSpace) + "}");
    HWND sheet = Open(1, "U");
    EXPECT_EQ(Text(IDC_TEXT_AREA_INFO), "No EEPROM user area is defined yet.");
    EXPECT_EQ(Rows(), std::vector<std::string>{"No EEPROM user area is defined yet."});
    EXPECT_EQ(Text(IDC_TEXT_AREA_MAX), c.maximum);
    for (int id : {IDC_LABEL_AREA_SIZE, IDC_EDIT_AREA_SIZE, IDC_TEXT_AREA_MAX}) EXPECT_TRUE(Shown(id)) << id;
    EXPECT_TRUE(Enabled(IDC_BUTTON_CREATE_AREA));
    EXPECT_FALSE(Enabled(IDC_BUTTON_DELETE_AREA));
    EXPECT_FALSE(Enabled(IDC_BUTTON_SAVE_AREA));
    EXPECT_TRUE(Enabled(IDC_BUTTON_RESTORE_AREA));
    ::DestroyWindow(sheet);
  }
}

TEST_F(EepromUserPage, CreateEditSaveAndDeleteAnArea) {
  Module("{}");
  Open(1, "U");
  Click(IDC_BUTTON_CREATE_AREA);
  // Clicking with no size typed asks for one and creates nothing, so the next Create starts from
  // the same state.
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Please insert the desired size of the EEPROM user area !"});
  Create("8");
  // A newly created area is filled with zeros, unlike the areas the bench sets up itself, whose
  // words read 0xFFFF in the restore tests.
  EXPECT_EQ(AreaWords(), std::vector<int>(8, 0));
  EXPECT_EQ(Text(IDC_TEXT_AREA_INFO), "Current EEPROM user area size: 8 WORDS");
  ASSERT_EQ(Rows().size(), 8u);
  EXPECT_EQ(Rows()[7], "EEPROM User Area WORD 7=0000h");
  for (int id : {IDC_LABEL_AREA_SIZE, IDC_EDIT_AREA_SIZE, IDC_TEXT_AREA_MAX}) EXPECT_FALSE(Shown(id)) << id;
  EXPECT_FALSE(Enabled(IDC_BUTTON_CREATE_AREA));
  EXPECT_TRUE(Enabled(IDC_BUTTON_SAVE_AREA));

  // The editor is opened by the double click below, so its handler has to be registered first. The
  // typed "abcd" is hexadecimal and comes back in upper case in the list.
  ui.WhenShown("EEPROM editor", [this](HWND d) {
    ui.TypeInto(UiDriver::Control(d, IDC_EDIT_EEPROM_VALUE), "abcd");
    ui.ClickButton(d, IDOK);
  });
  DoubleClickRow(3);
  EXPECT_EQ(AreaWords()[3], 0xABCD);
  EXPECT_EQ(Rows()[3], "EEPROM User Area WORD 3=ABCDh");

  files.Answer(WindowsPath(HostFile("area.tpe")));
  Click(IDC_BUTTON_SAVE_AREA);
  EXPECT_EQ(files.Questions().back().request.title, "Save EEPROM user area");
  // The image carries the area number 11, the count of 8 words and the words themselves, with the
  // edited one at index 3.
  EXPECT_EQ(krt::testing::ReadHostFile(HostFile("area.tpe")), ImageFile(11, 8, {0, 0, 0, 0xABCD, 0, 0, 0, 0}));

  boxes.Answer(IDNO);
  Click(IDC_BUTTON_DELETE_AREA);
  EXPECT_EQ(AreaWords().size(), 8u);
  boxes.Answer(IDYES);
  Click(IDC_BUTTON_DELETE_AREA);
  EXPECT_EQ(AreaWords(), std::vector<int>{-1});
  EXPECT_EQ(Rows(), std::vector<std::string>{"No EEPROM user area is defined yet."});
  // Two questions are expected, one for No and one for Yes. As the boxes were last read after the
  // empty size, this also shows that creating, editing and saving raised none.
  const auto shown = NewBoxes();
  EXPECT_EQ(shown, std::vector<std::string>(2, "Delete current EEPROM user area?"));
}

TEST_F(EepromUserPage, ASizeAboveTheMaximumAsksForTheMaximum) {
  for (int answer : {IDYES, IDNO, IDCANCEL}) {
    SCOPED_TRACE(answer);
    // 42 bytes less the 22 of the production record leave 20, which is 10 words, the size the box
    // offers instead of 2000.
    Module(R"({"areaSpace": 42})");  // 20 bytes free
    HWND sheet = Open(1, "U");
    boxes.Answer(answer);
    Create("2000");
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{"The size you have entered (2000 WORDS) is too large !\n"
                                                   "Do you want to use the maximum possible size instead (10 WORDS)?"});
    // Only Yes creates the area, at the offered size. No and Cancel both leave the module without
    // one.
    if (answer == IDYES) {
      EXPECT_EQ(AreaWords(), std::vector<int>(10, 0));
      EXPECT_EQ(Rows().size(), 10u);
    } else {
      EXPECT_EQ(AreaWords(), std::vector<int>{-1});
    }
    ::DestroyWindow(sheet);
  }
}

TEST_F(EepromUserPage, RestoresAdjustTheAreaOnRequest) {
  // 16 words onto 8: Yes replaces the area, No leaves it.
  Module(R"({"areas": {"11": 16}})");
  Open(1, "U");
  EXPECT_EQ(Text(IDC_TEXT_AREA_INFO), "Current EEPROM user area size: 8 WORDS");
  boxes.Answer(IDNO);
  Restore(ImageFile(11, 16, Counting(16)));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"File content size does not match current area\nAdjust area size?"});
  // The area of 16 bytes holds 8 words still at 0xFFFF, so a single word written in spite of the
  // No would show.
  EXPECT_EQ(AreaWords(), std::vector<int>(8, 0xFFFF));
  EXPECT_EQ(Rows().size(), 8u);
  boxes.Answer(IDYES);
  Restore(ImageFile(11, 16, Counting(16)));
  // Drops the question that was answered with Yes, so that the check for no boxes further down
  // sees only what the next restore shows.
  NewBoxes();
  EXPECT_EQ(AreaWords(), CountingInts(16));
  EXPECT_EQ(Rows()[15], "EEPROM User Area WORD 15=010Fh");
  EXPECT_EQ(files.Questions().back().request.title, "Restore EEPROM user area");

  // Onto a module without an area: created without a question.
  Module("{}");
  Open(1, "U");
  Restore(ImageFile(11, 4, Counting(4)));
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(AreaWords(), (std::vector<int>{0x100, 0x101, 0x102, 0x103}));
}

TEST_F(EepromUserPage, FilesThatAreNoUserAreaAreRefused) {
  Module(R"({"areas": {"11": 16}})");
  Open(1, "U");
  struct Case {
    const char* why;
    std::string file;
    const char* box;
  };
  const Case cases[] = {
      {"a whole EEPROM of 512 words", ImageFile(0, 512, std::vector<uint16_t>(512, 1)), "File content is not a user area"},
      {"a whole EEPROM of 2048 words", ImageFile(0, 2048, std::vector<uint16_t>(2048, 1)), "File content is too large"},
      {"a count that wraps when doubled", ImageFile(11, 0x80000001u, Counting(8)), "File content is too large"},
      {"ends in its header", ImageFile(11, 8, {}).substr(0, 7), "File content is incomplete"},
      {"ends in its words", ImageFile(11, 8, Counting(5)), "File content is incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Restore(c.file);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(AreaWords(), std::vector<int>(8, 0xFFFF));
    EXPECT_EQ(Rows().size(), 8u);
  }
}

TEST_F(EepromUserPage, FailedWritesAreShownAndTheListShowsTheModule) {
  Module("{}");
  Open(1, "U");
  // The zero fill stops at the first word that fails.
  B().Inject({.call = "orb_write_eeprom_area", .code = 0x1C03, .count = 1, .skip = 2});
  // Skip 2 lets words 0 and 1 through and word 2 fails. The fault strikes once, so a fill that
  // carried on would have zeroed word 3; its 0xFFFF shows that the fill stopped.
  Create("6");
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Error(0x1C03) + "EEPROM access failed."});
  std::vector<int> area = AreaWords();
  ASSERT_EQ(area.size(), 6u);
  EXPECT_EQ(area[1], 0);
  EXPECT_EQ(area[3], 0xFFFF);
  EXPECT_EQ(Rows()[3], "EEPROM User Area WORD 3=FFFFh");

  // An edit that fails lists the module's word.
  B().Inject({.call = "orb_write_eeprom_area", .code = 0x1C03, .count = 1});
  ui.WhenShown("EEPROM editor", [this](HWND d) {
    ui.TypeInto(UiDriver::Control(d, IDC_EDIT_EEPROM_VALUE), "1234");
    ui.ClickButton(d, IDOK);
  });
  DoubleClickRow(0);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(AreaWords()[0], 0);
  EXPECT_EQ(Rows()[0], "EEPROM User Area WORD 0=0000h");

  // A restore stops at its first failing word.
  B().Inject({.call = "orb_write_eeprom_area", .code = 0x1C03, .count = 1, .skip = 1});
  // The file has the area's 6 words, so no question about the size comes up and the only box is
  // the error. Word 0 becomes 0x100, while word 1 keeps its zero from the creation instead of
  // 0x101.
  Restore(ImageFile(11, 6, Counting(6)));
  EXPECT_EQ(NewBoxes().size(), 1u);
  area = AreaWords();
  EXPECT_EQ(area[0], 0x100);
  EXPECT_EQ(area[1], 0);
  EXPECT_EQ(Rows()[0], "EEPROM User Area WORD 0=0100h");
  EXPECT_EQ(Rows()[1], "EEPROM User Area WORD 1=0000h");
}

TEST_F(EepromUserPage, AFailedDeleteOrCreateEndsTheRestoreWithItsBox) {
  Module(R"({"areas": {"11": 16}})");
  Open(1, "U");
  B().Inject({.call = "orb_delete_eeprom_area", .code = 0x1C03, .count = 1});
  boxes.Answer(IDYES);
  Restore(ImageFile(11, 4, Counting(4)));
  std::vector<std::string> shown = NewBoxes();
  // The first box is the question about the size, the second the driver's error. The assertion
  // ends the test before shown[1] could be read from a shorter list.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].substr(0, 16), Error(0x1C03));
  EXPECT_EQ(AreaWords().size(), 8u);
  EXPECT_EQ(Text(IDC_TEXT_AREA_INFO), "Current EEPROM user area size: 8 WORDS");
  EXPECT_EQ(Rows().size(), 8u);

  B().Inject({.call = "orb_create_eeprom_area", .code = 0xB1E0, .count = 1});
  boxes.Answer(IDYES);
  Restore(ImageFile(11, 4, Counting(4)));
  shown = NewBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].substr(0, 16), Error(0xB1E0));
  // The old area was already deleted when the creation failed, so the module ends without one and
  // the page has to say so.
  EXPECT_EQ(AreaWords(), std::vector<int>{-1});
  EXPECT_EQ(Rows(), std::vector<std::string>{"No EEPROM user area is defined yet."});
}

TEST_F(EepromUserPage, AnAreaLargerThanTheCopyIsShownByItsSizeOnly) {
  Module(R"({"areas": {"11": 2400}})");
  Open(1, "U");
  // 2400 bytes are 1200 words, above the 1000 the page offers at most. The size is still shown and
  // the area can be deleted, but it can be neither listed nor saved.
  EXPECT_EQ(Text(IDC_TEXT_AREA_INFO), "Current EEPROM user area size: 1200 WORDS");
  EXPECT_EQ(Rows(), std::vector<std::string>{"The EEPROM user area is too large to be listed."});
  EXPECT_FALSE(Enabled(IDC_BUTTON_SAVE_AREA));
  EXPECT_TRUE(Enabled(IDC_BUTTON_DELETE_AREA));
  bool edited = false;
  // The handler is there to catch an editor that should not open: it notes the fact and cancels
  // the dialog, so the test can go on to its check.
  ui.WhenShown("EEPROM editor", [&](HWND d) {
    edited = true;
    ui.ClickButton(d, IDCANCEL);
  });
  DoubleClickRow(0);
  EXPECT_FALSE(edited);
  EXPECT_TRUE(NewBoxes().empty());

  // A file replaces it.
  boxes.Answer(IDYES);
  Restore(ImageFile(11, 4, Counting(4)));
  EXPECT_EQ(AreaWords(), (std::vector<int>{0x100, 0x101, 0x102, 0x103}));
  EXPECT_EQ(Rows().size(), 4u);
}

}  // namespace
