// The General page: identity, picture, chip design and the power group by module, and how
// identification and chip-version errors end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages_fixture.h"

namespace {

// The table in ShowsTheModuleByItsIdentification has one row per slot here. The chip part that the
// page shows is the high byte of chipVersion: 793 is 0x0319 and gives 3, 25 is 0x0019 and gives 0,
// 6937 is 0x1B19 and gives 27. Part 3 appears as the letter C, parts 0 and 27 as a dash.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 1, "kind": "T-A06/R", "variant": 2, "version": "C2", "chipVersion": 793,
   "production": {"version": 4, "serial": 77, "date": "2021-02-11", "state": "Passed"}},
  {"slot": 2, "kind": "T-A07", "chipVersion": 25, "production": {"serial": 5, "date": "2020-01-02", "state": ""}},
  {"slot": 3, "kind": "T-A07", "chipVersion": 6937, "production": false},
  {"slot": 4, "kind": "ORB-P11"},
  {"slot": 5, "kind": "T-A07", "type": 0},
  {"slot": 6, "kind": "T-A07", "type": 74},
  {"slot": 7, "kind": "T-A07", "type": 98}
]}]})";

// The bitmap's size and bits, to compare pictures.
std::string Picture(HBITMAP bitmap) {
  BITMAP bm{};
  // A null handle, or one that GetObject rejects, becomes a text that no picture can equal, since
  // those begin with digits.
  if (!bitmap || !::GetObjectA(bitmap, sizeof bm, &bm)) return "<none>";
  // The cast makes the whole product a size_t; bmWidthBytes already includes the padding of a row.
  std::string bits(size_t(bm.bmWidthBytes) * bm.bmHeight, '\0');
  ::GetBitmapBits(bitmap, int32_t(bits.size()), bits.data());
  // The size goes in front so that bitmaps with equal bytes but different shapes still differ.
  return std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight) + ":" + bits;
}

// Loads its own copy and deletes it after reading, so pictures are compared by content and not by
// handle.
std::string LibraryPicture(int id) {
  HBITMAP bitmap = ::LoadBitmapA(GetModuleHandleA("a_tmodule"), MAKEINTRESOURCE(id));
  std::string picture = Picture(bitmap);
  ::DeleteObject(bitmap);
  return picture;
}

class GeneralPage : public PagesTest {
 protected:
  // A test can replace this bench by calling UseBench again before Open.
  void SetUp() override {
    PagesTest::SetUp();
    UseBench(kBench);
  }
  // The handle stays with the picture control, so unlike LibraryPicture this must not delete it.
  std::string ShownPicture() const {
    return Picture(HBITMAP(::SendMessageA(Item(IDC_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0)));
  }
  bool PowerGroupVisible() const { return UiDriver::Visible(Item(IDC_GROUP_POWER)); }
};

TEST_F(GeneralPage, ShowsTheModuleByItsIdentification) {
  struct Case {
    int slot;
    const char* why;
    int picture;
    // Same order as ids below. The loop runs over ids, so a row with fewer than eight strings
    // would be read past its end.
    std::vector<std::string> fields;  // type, board, slot/layer, serial, version, state, date, chip
    bool power;
  };
  const Case cases[] = {
      {1, "T-A06/R", IDB_MODULE_T_A06, {"T-A06/R", "0", "1 / 0", "77", "C.2", "Passed", "2021-02-11", "C (3)"}, false},
      {2, "chip part 0, no state text", IDB_MODULE_T_A07, {"T-A07/S", "0", "2 / 0", "5", "A.1", "", "2020-01-02", "- (0)"},
       false},
      {3, "chip part 27, no record", IDB_MODULE_T_A07, {"T-A07/S", "0", "3 / 0", "0", "A.1", "", "", "- (27)"}, false},
      {4, "CPU module whose chip macro fails: part -1", IDB_MODULE_P11,
       {"ORB-P11", "0", "4 / 0", "", "A.1", "OK", "2020-01-01", ""}, false},
      {5, "type 0", IDB_MODULE_NONE, {"Unknown Hardware", "", "", "", "", "", "", ""}, true},
      {6, "type 74: a picture, no name", IDB_MODULE_TYPE74, {"Unknown Hardware", "0", "6 / 0", "", "A.1", "OK", "2020-01-01", "C (3)"},
       false},
      {7, "type 98", IDB_MODULE_TYPE98, {"Unknown Hardware", "0", "7 / 0", "", "A.1", "OK", "2020-01-01", "C (3)"}, false},
  };
  // Limited to slot 4. The failure costs that row its chip text alone: the other fields are still
  // filled and no message box appears.
  B().Inject({.call = "orb_send_macro", .code = 0xA0E0, .count = -1, .slot = 4});
  const int ids[] = {IDC_EDIT_TYPE,    IDC_EDIT_BOARD_ID, IDC_EDIT_SLOT_LAYER, IDC_EDIT_SERIAL,
                     IDC_EDIT_VERSION, IDC_EDIT_STATE,    IDC_EDIT_DATE,       IDC_EDIT_CHIP_DESIGN};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HWND sheet = Open(c.slot, "G");
    ASSERT_NE(sheet, nullptr);
    for (size_t i = 0; i < std::size(ids); ++i) {
      // Serial numbers come from the bench's positions where no record gives one.
      if (ids[i] == IDC_EDIT_SERIAL && c.fields[i].empty() && c.slot != 5) continue;
      EXPECT_EQ(Text(ids[i]), c.fields[i]) << ids[i];
    }
    EXPECT_EQ(ShownPicture(), LibraryPicture(c.picture));
    EXPECT_EQ(PowerGroupVisible(), c.power);
    EXPECT_EQ(UiDriver::Visible(Item(IDC_EDIT_POWER_3V3)), c.power);
    EXPECT_TRUE(NewBoxes().empty());
    ::DestroyWindow(sheet);
  }
  // The T-A06/R's two-line description.
  Open(1, "G");
  EXPECT_EQ(Text(IDC_EDIT_DESCRIPTION),
            "\x95 4 individually isolated analog differential inputs for direct connection of sensors\r\n"
            "\x95 20 bit sigma-delta converter per channel");
}

TEST_F(GeneralPage, PicturesOfOneFamilyShareADrawingAndTheNamelessOneIsSmall) {
  // The first pair must match bit for bit; the second shows that the ids do not simply all give
  // one drawing.
  EXPECT_EQ(LibraryPicture(IDB_MODULE_T_A06), LibraryPicture(IDB_MODULE_T_A01));
  EXPECT_NE(LibraryPicture(IDB_MODULE_T_A06), LibraryPicture(IDB_MODULE_T_O01));
  // The colon closes the height, so 155 cannot match the start of 1550.
  EXPECT_EQ(LibraryPicture(IDB_MODULE_P11).substr(0, 8), "210x155:");
  EXPECT_EQ(LibraryPicture(IDB_MODULE_NONE).substr(0, 6), "48x36:");
}

TEST_F(GeneralPage, ABoardInformationErrorShowsTwiceAndLeavesTheFields) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-1536"}]})");
  // 1800 is 0x708, the number the box text must begin with.
  B().Inject({.call = "orb_get_board_info", .code = 1800, .count = -1});
  Open(0, "G");
  const std::vector<std::string> shown = NewBoxes();
  // ASSERT leaves the test on any other count, before shown[0] and shown[1] are read.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(shown[0].substr(0, 15), "ERROR (0x708):\n");
  for (int id : {IDC_EDIT_TYPE, IDC_EDIT_BOARD_ID, IDC_EDIT_SERIAL, IDC_EDIT_CHIP_DESIGN}) EXPECT_EQ(Text(id), "");
  EXPECT_TRUE(UiDriver::Visible(Item(IDC_GROUP_POWER)));
}

TEST_F(GeneralPage, AChipVersionErrorShowsOnceBeforeAnyFieldIsWritten) {
  // The box gives 0x0A40 as 0xa40, in lower case and without the leading zero.
  B().Inject({.call = "orb_read_port", .code = 0x0A40, .count = -1, .slot = 1});
  Open(1, "G");
  const std::vector<std::string> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 16), "ERROR (0xa40):\nI");
  // Slot 1 has a production record with serial 77, so empty fields mean that the page stopped
  // early, not that the bench lacks data.
  for (int id : {IDC_EDIT_TYPE, IDC_EDIT_VERSION, IDC_EDIT_SERIAL, IDC_EDIT_DESCRIPTION}) EXPECT_EQ(Text(id), "");
  // The picture came from the first identification.
  EXPECT_EQ(ShownPicture(), LibraryPicture(IDB_MODULE_T_A06));
}

}  // namespace
