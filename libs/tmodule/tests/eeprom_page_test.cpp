// The EEPROM page: the decoded header, the word rows by user mode and EEPROM size, the value
// editor, image files saved and restored, and failed writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pages_fixture.h"

namespace {

// Slot 1: a 16 KB EEPROM whose header gives 4 KB (Word organization, size 2), byte 15 =
// 90, word 40 = 0x1234. Slot 2: a DWord EEPROM of size 0. Slot 3: 1 KB, byte-organized. Slot 4: a
// 16 KB EEPROM whose header gives 4 KB, with identifier 3.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 1, "kind": "T-A07", "variant": 1, "version": "B2", "mddId": 90,
   "eeprom": {"size": 16384, "words": {"1": 2, "40": "0x1234", "5": "0x0007"}}},
  {"slot": 2, "kind": "T-A07", "eeprom": {"size": 16384, "words": {"0": "0x2002", "1": 0}}},
  {"slot": 3, "kind": "T-A07", "eeprom": {"size": 1024, "words": {"0": "0x2000", "1": 1, "3": "0xA55A"}}},
  {"slot": 4, "kind": "T-A07", "eeprom": {"size": 16384, "words": {"0": "0x3001", "1": 2}}}
]}]})";

// The low byte of a word comes first in the image: word 40 = 0x1234 is byte 80 = 0x34 and byte 81
// = 0x12. The index is not checked, so `i` must stay below half the image size.
uint16_t WordOf(const std::vector<uint8_t>& image, int i) { return uint16_t(image[2 * i] | image[2 * i + 1] << 8); }

// Each test starts on kBench, and those that need another module call UseBench again before they
// open the page. Rows 0 to 8 are the header fields, so word n is row 9 + n.
class EepromPage : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    UseBench(kBench);
  }
  // Runs the editor on row `row`: `step` acts in the editor's window, then OK.
  void Edit(int row, std::function<void(HWND)> step) {
    // The handler is registered before the double click because that click is what brings up the
    // editor. `step` is captured by value, so the stored handler does not depend on the parameter
    // of Edit.
    ui.WhenShown("EEPROM editor", [this, step](HWND dialog) {
      step(dialog);
      ui.ClickButton(dialog, IDOK);
    });
    DoubleClickRow(row);
  }
  void EditText(int row, const std::string& text) {
    Edit(row, [this, text](HWND dialog) { ui.TypeInto(UiDriver::Control(dialog, IDC_EDIT_EEPROM_VALUE), text); });
  }
  // The word rows as the page lists them, from row 9 on.
  size_t WordRows() const { return Rows().size() - 9; }
};

TEST_F(EepromPage, HeaderRowsThenEveryWordOfTheImage) {
  HWND sheet = Open(1, "E");
  const std::vector<std::string> rows = Rows();
  // 4 KB is 4096 bytes or 2048 words, although the chip holds 16 KB: the size in the header sets
  // the length of the list. The assertion must stop the test here, since the lines below index and
  // slice the rows.
  ASSERT_EQ(rows.size(), 9u + 2048u);
  const std::vector<std::string> header(rows.begin(), rows.begin() + 9);
  EXPECT_EQ(header, (std::vector<std::string>{
                        "EEPROM organization=Word", "EEPROM definition=0", "EEPROM identifier=valid",
                        "EEPROM size [KB]=4", "Module type=20", "Module variant=1", "Module revision=66",
                        "Module category=7", "MDD identifier=90"}));
  EXPECT_EQ(rows[9], "EEPROM Word 0=2001h");
  EXPECT_EQ(rows[10], "EEPROM Word 1=0002h");
  EXPECT_EQ(rows[9 + 40], "EEPROM Word 40=1234h");
  for (int id : {IDC_BUTTON_SAVE_EEPROM, IDC_BUTTON_RESTORE_EEPROM, IDC_PROGRESS_EEPROM})
    EXPECT_TRUE(UiDriver::Visible(Item(id))) << id;
  EXPECT_TRUE(NewBoxes().empty());

  // Size 0 of a DWord EEPROM stands for 4: 16 KB, listed up to 10000 bytes.
  ::DestroyWindow(sheet);
  Open(2, "E");
  EXPECT_EQ(Rows()[0], "EEPROM organization=DWord");
  EXPECT_EQ(Rows()[3], "EEPROM size [KB]=16");
  // 16 KB would be 8192 words, but the limit of 10000 bytes leaves 5000.
  EXPECT_EQ(WordRows(), 5000u);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(EepromPage, AnOrdinaryUserSeesTheHeaderOnly) {
  // The mode is set before the page opens, so the page is built for this user from the start.
  UserMode(0);
  Open(1, "E");
  EXPECT_EQ(Rows().size(), 9u);
  for (int id : {IDC_BUTTON_SAVE_EEPROM, IDC_BUTTON_RESTORE_EEPROM, IDC_PROGRESS_EEPROM})
    EXPECT_FALSE(UiDriver::Visible(Item(id))) << id;
  bool edited = false;
  // This handler must not run. If an editor did open, it would be cancelled and recorded, so the
  // test fails on the flag and leaves the module as it was.
  ui.WhenShown("EEPROM editor", [&](HWND dialog) {
    edited = true;
    ui.ClickButton(dialog, IDCANCEL);
  });
  DoubleClickRow(5);
  EXPECT_FALSE(edited);
}

TEST_F(EepromPage, EditsWriteTheirWordIntoTheModule) {
  struct Case {
    int row;
    const char* why;
    // The driver is passed in because the table's lambdas capture only their text, not the
    // fixture.
    std::function<void(PagesTest::UiDriver&, HWND)> act;
    int word;
    uint16_t expected;
  };
  auto type = [](const char* text) {
    return [text](UiDriver& ui, HWND d) { ui.TypeInto(UiDriver::Control(d, IDC_EDIT_EEPROM_VALUE), text); };
  };
  auto choose = [](const char* text) {
    // A failed ASSERT_TRUE leaves only this lambda. Edit then still clicks OK, and the comparison
    // of the word goes on as well.
    return [text](UiDriver& ui, HWND d) { ASSERT_TRUE(ui.ChooseInCombo(UiDriver::Control(d, IDC_COMBO_EEPROM_VALUE), text)); };
  };
  // The cases share one module and build on each other, so their order matters. Word 0 starts as
  // 0x2001, becomes 0x2002 with DWord, and then 0x0002 once the identifier is invalid. In word 7,
  // typing 18 changes the high byte to 0x12 and keeps the low byte 0x01. Header values are typed
  // in decimal, words in hex.
  const Case cases[] = {
      {3, "size 8 KB with Word organization: 4 units", type("8"), 1, 0x0004},
      {8, "MDD identifier: byte 15 only", type("18"), 7, 0x1201},
      {7, "category: the whole word 5", type("4660"), 5, 4660},
      {0, "organization DWord", choose("DWord"), 0, 0x2002},
      {2, "identifier invalid", choose("invalid"), 0, 0x0002},
      {9 + 40, "word 40 in hex", type("beef"), 40, 0xBEEF},
  };
  Open(1, "E");
  // Each edit is checked in the module's image, not just in the list, and no message box may
  // appear.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Edit(c.row, [&](HWND d) { c.act(ui, d); });
    EXPECT_EQ(WordOf(Image(1), c.word), c.expected);
    EXPECT_TRUE(NewBoxes().empty());
  }
  // The header rows come from the module again.
  EXPECT_EQ(Rows()[0], "EEPROM organization=DWord");
  EXPECT_EQ(Rows()[2], "EEPROM identifier=invalid");
  EXPECT_EQ(Rows()[9 + 40], "EEPROM Word 40=beefh");
}

TEST_F(EepromPage, TheEditorOffersAnEntryOrAChoiceByTheValue) {
  Open(4, "E");
  std::string text;
  bool editEnabled = true, comboEnabled = true;
  std::vector<std::string> choices;
  int choice = -1;
  // The state is copied into locals because the dialog is closed by the time the expectations run.
  // Cancelling keeps the module unchanged for the next look.
  auto look = [&](HWND d) {
    HWND edit = UiDriver::Control(d, IDC_EDIT_EEPROM_VALUE), combo = UiDriver::Control(d, IDC_COMBO_EEPROM_VALUE);
    text = UiDriver::Text(edit);
    editEnabled = UiDriver::Enabled(edit);
    comboEnabled = UiDriver::Enabled(combo);
    choices = UiDriver::Items(combo);
    choice = UiDriver::CurrentItem(combo);
    ui.ClickButton(d, IDCANCEL);
  };
  ui.WhenShown("EEPROM editor", look);
  DoubleClickRow(9 + 1);  // word 1 = 2
  EXPECT_EQ(text, "0002");
  EXPECT_TRUE(editEnabled);
  EXPECT_FALSE(comboEnabled);

  ui.WhenShown("EEPROM editor", look);
  DoubleClickRow(2);  // the identifier 3 is no valid one
  EXPECT_FALSE(editEnabled);
  EXPECT_TRUE(comboEnabled);
  EXPECT_EQ(choices, (std::vector<std::string>{"valid", "invalid"}));
  // Index 1 is "invalid": word 0 is 0x3001 here, while the valid modules have 2 as its leading hex
  // digit.
  EXPECT_EQ(choice, 1);

  ui.WhenShown("EEPROM editor", look);
  DoubleClickRow(4);  // module type, decimal with four digits
  EXPECT_EQ(text, "0020");
  EXPECT_TRUE(editEnabled);
  EXPECT_EQ(WordOf(Image(4), 0), 0x3001);  // the editor was cancelled each time
}

TEST_F(EepromPage, SavesTheImageByteForByte) {
  Open(3, "E");
  const std::string path = HostFile("byte.tpe");
  files.Answer(WindowsPath(path));
  Click(IDC_BUTTON_SAVE_EEPROM);
  // The next line takes the first question, so the test has to end here if there was none.
  ASSERT_EQ(files.Count(), 1u);
  const user::FileDialogQuestion q = files.Questions()[0];
  EXPECT_EQ(q.defaultExtension, "tpe");
  EXPECT_TRUE(q.flags & OFN_OVERWRITEPROMPT);
  const std::vector<uint8_t> image = Image(3);
  // ImageFile without words gives just the header, for kind 0 and 512 words. The 1024 raw bytes of
  // the module must follow it unchanged.
  const std::string expected = ImageFile(0, 512, {}) + std::string(image.begin(), image.end());
  EXPECT_EQ(krt::testing::ReadHostFile(path), expected);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(EepromPage, RestoreWritesAMatchingImageAndRefusesEveryOtherFile) {
  // The 1 KB module alone, so that each word written keeps a small machine on disk.
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 3, "kind": "T-A07", "eeprom": {"size": 1024, "words": {"0": "0x2000", "1": 1, "3": "0xA55A"}}}]}]})");
  Open(3, "E");
  const std::vector<uint8_t> before = Image(3);
  std::vector<uint16_t> words(512);
  for (int i = 0; i < 512; ++i) words[i] = WordOf(before, i);
  struct Case {
    const char* why;
    std::string file;
    std::string box;
  };
  std::vector<uint16_t> fewer(words.begin(), words.begin() + 100);
  // Each file is wrong in one respect, so the box shows which check refused it. The first
  // announces 513 words but carries 512, and must be refused for its count, not as incomplete. The
  // third is consistent in itself, with 100 words announced and present. The last announces 512
  // and stops after 100.
  const Case cases[] = {
      {"more words than the image", ImageFile(0, 513, words), "File content is too large"},
      {"a user area", ImageFile(11, 512, words), "File content is not a EEPROM image"},
      {"another size", ImageFile(0, 100, fewer), "File content size does not match EEPROM size"},
      {"ends in its header", ImageFile(0, 512, {}).substr(0, 6), "File content is incomplete"},
      {"ends in its words", ImageFile(0, 512, fewer), "File content is incomplete"},
  };
  // The page's copy differs from the module, so that a refusal shows the module again.
  B().Change(0, [](bench::Board& b) {
    // Byte 6 is the low byte of word 3, so 0xA55A becomes 0xA577. The page is already open and
    // `words` already filled, so both still hold the old value.
    b.ModuleAt(3, 0)->eeprom.image[6] = 0x77;
    return bench::Code(0);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    krt::testing::WriteHostFile(HostFile("in.tpe"), c.file);
    files.Answer(WindowsPath(HostFile("in.tpe")));
    Click(IDC_BUTTON_RESTORE_EEPROM);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{c.box});
    // A refused file must not write anything: a word taken from it would put 0x5A back here.
    EXPECT_EQ(Image(3)[6], 0x77);
    EXPECT_EQ(Rows()[9 + 3], "EEPROM Word 3=a577h");
  }

  // A value found neither in the module nor in the page's earlier list shows that the word came
  // from the file.
  words[3] = 0x0BAD;
  krt::testing::WriteHostFile(HostFile("in.tpe"), ImageFile(0, 512, words));
  files.Answer(WindowsPath(HostFile("in.tpe")));
  Click(IDC_BUTTON_RESTORE_EEPROM);
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(WordOf(Image(3), 3), 0x0BAD);
  EXPECT_EQ(Rows()[9 + 3], "EEPROM Word 3=0badh");
  EXPECT_EQ(files.Questions().back().flags & OFN_FILEMUSTEXIST, DWORD(OFN_FILEMUSTEXIST));
}

TEST_F(EepromPage, ASizeEditedLargerGrowsTheListWithinItsBuffer) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-A07", "eeprom": {"size": 16384, "words": {"1": 2, "4000": "0x4321"}}}]}]})");
  Open(1, "E");
  // Word 4000 lies at byte 8000, past the 4096 bytes listed at first, so its row can only appear
  // once the size has grown.
  EXPECT_EQ(WordRows(), 2048u);
  EditText(3, "16");  // 16 KB: 8 units of 2 KB
  EXPECT_EQ(WordOf(Image(1), 1), 8);
  EXPECT_EQ(Rows()[3], "EEPROM size [KB]=16");
  // 16 KB would be 8192 words, so the list stops at its limit of 5000. Row 4009 is read next and
  // must exist.
  ASSERT_EQ(WordRows(), 5000u);
  EXPECT_EQ(Rows()[9 + 4000], "EEPROM Word 4000=4321h");  // read from the module, not made up
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(EepromPage, AFailedWriteIsShownAndTheListShowsTheModule) {
  Open(1, "E");
  // Only one write fails, so the later restore starts without a leftover fault.
  B().Inject({.call = "orb_write_eeprom", .code = 0x1C03, .count = 1});
  EditText(9 + 40, "beef");
  std::vector<std::string> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // The first 16 characters are the code and the line break; the text after them is not compared.
  EXPECT_EQ(shown[0].substr(0, 16), "ERROR (0x1c03):\n");
  EXPECT_EQ(WordOf(Image(1), 40), 0x1234);
  // The row must fall back to the module's value and not keep the beef that was typed.
  EXPECT_EQ(Rows()[9 + 40], "EEPROM Word 40=1234h");

  // A restore stops at its first failing word and lists what the module holds.
  const std::vector<uint8_t> before = Image(1);
  std::vector<uint16_t> words(2048, 0x5555);
  krt::testing::WriteHostFile(HostFile("in.tpe"), ImageFile(0, 2048, words));
  files.Answer(WindowsPath(HostFile("in.tpe")));
  // Five writes pass, words 0 to 4, and the sixth, word 5, fails. This relies on the restore
  // writing one word per call in ascending order.
  B().Inject({.call = "orb_write_eeprom", .code = 0x1C03, .count = 1, .skip = 5});
  Click(IDC_BUTTON_RESTORE_EEPROM);
  shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 16), "ERROR (0x1c03):\n");
  const std::vector<uint8_t> after = Image(1);
  EXPECT_EQ(WordOf(after, 4), 0x5555);
  EXPECT_EQ(WordOf(after, 5), WordOf(before, 5));
  // With a count of 1, a restore that carried on after the error would succeed in writing word 6,
  // so the unchanged word shows that it stopped.
  EXPECT_EQ(WordOf(after, 6), WordOf(before, 6));
  char expected[32];
  // The expected row is built from the image read before the restore, padded to four lowercase hex
  // digits as the page prints them: 7 gives 0007h.
  std::snprintf(expected, sizeof expected, "EEPROM Word 5=%.4xh", unsigned(WordOf(before, 5)));
  EXPECT_EQ(Rows()[9 + 5], expected);
  EXPECT_EQ(Rows()[9 + 4], "EEPROM Word 4=5555h");
}

}  // namespace
