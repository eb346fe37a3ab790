// A_V49 for the CAN link J-F03 of a QVX-6, opened from KRT32's J-Port node: the driver task
// and the interrupt manager, the version the link needs, the link's 64-word EEPROM of which
// words 0 to 62 are read and written, and the LED in place of the outputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "v49_test_fixture.h"

namespace {

using namespace v49test;
using namespace v49;

const std::string kLinkNode = "Channel A: J-F03 (Rev. B)";

class V49Link : public V49Test {
 protected:
  HWND OpenLink() { return DoubleClickSlot(kLinkNode, kLinkAssistant); }
  std::vector<WORD> LinkWords(int link = 0) {
    return B().View(0, [&](const bench::Board* b) {
      auto it = b->qvx.areas.find(uint16_t(32 + link));
      return it == b->qvx.areas.end() ? std::vector<WORD>() : std::vector<WORD>(it->second.begin(), it->second.end());
    });
  }
};

TEST_F(V49Link, TheLinkOpensWithItsDriverTaskAndInterruptManager) {
  StartOn(LinkBench());
  HWND main = OpenLink();
  ExpectMainDialog(main, kLinkAssistant, IDC_MODEL, "J-F03", IDC_DESCRIPTION, kDescription, IDC_PICTURE);
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(Program(1), 1040);    // link A's task
  EXPECT_EQ(Program(769), 1280);  // the interrupt manager of links A and B
  EXPECT_EQ(TaskIrq(769), 126);
  HWND test = OpenTest(main, kLinkTest);
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(Item(test, IDC_OUTPUT_GROUP), "LED");
  EXPECT_EQ(Item(test, IDC_OUTPUT0_LABEL), "LED:");
  EXPECT_FALSE(UiDriver::Visible(UiDriver::Control(test, IDC_OUTPUT1)));
  EXPECT_FALSE(UiDriver::Visible(UiDriver::Control(test, IDC_OUTPUT1_LABEL)));
  Click(test, IDC_OUTPUT0);
  EXPECT_EQ(Item(test, IDC_OUTPUT0), "1");
  EXPECT_TRUE(B().View(0, [](const bench::Board* b) { return bench::QvxLinkLed(*b, 0); }));
  // Frames of the bus reach the link's test dialog too.
  ASSERT_TRUE(NewObject(test, {.name = "in", .id = "00000155", .direction = "Receive", .activity = "Active"}));
  const std::string peer = Peer();
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x155, {7})), bench::WireResult::kOk);
  ASSERT_TRUE(LogReaches(test, 1));
  EXPECT_EQ(LogRows(test), std::vector<std::string>{"OK|155|1|07 "});
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V49Link, TheLinksDriverVersionsAndLinksWithoutAnInterruptManager) {
  struct Case {
    const char* name;
    char version, revision;
    std::string box;
  } cases[] = {
      {"version 49 revision B", '1', 'B', ""},
      {"version 50 revision A", '2', 'A', ""},
      {"version 49 revision A", '1', 'A', "Old version of driver task!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBoard0(LinkBench());
    WriteDrivers(home() + "/drivers", '2', 'E', c.version, c.revision);
    Frame().driverFolder = w32::HostToWindows(home() + "/drivers").c_str();
    HWND main = OpenLink();
    if (c.box.empty()) {
      EXPECT_NE(main, nullptr);
      EXPECT_TRUE(NewBoxes().empty());
    } else {
      EXPECT_EQ(main, nullptr);
      EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{c.box});
    }
    NextCase();
  }
  // Links above F (5) have no interrupt manager: the installation fails with string 11.
  StartOn(LinkBench());
  ASSERT_NE(OpenLink(), nullptr);
  StartProc start = Entry();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start(6, 6, DriverArgument().c_str(), 0, 0), nullptr);
  const std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kNotInstalled);
  EXPECT_EQ(shown[0].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONSTOP | MB_TASKMODAL));
  EXPECT_EQ(Program(7), 0);
}

// Kind 2's EEPROM: words 0 to 62 read and written (word 63 never), only words 13 to 19
// encoded, the quartz clock as two BCD digits.
TEST_F(V49Link, TheLinksEepromWordsZeroToSixtyTwo) {
  Words words = LinkWords500({{12, 0x0016}, {15, 125}, {16, 13}, {17, 2}, {63, 0x6363}, {40, 0x4040}, {13, 0x00F0}});
  StartOn(LinkBench(words));
  krt::testing::FileDialogResponder files;
  HWND main = OpenLink();
  ASSERT_NE(main, nullptr);
  HWND config = OpenConfig(main, kLinkConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_QUARTZ), "16");
  EXPECT_EQ(Item(config, IDC_TYPE), "64");
  EXPECT_EQ(Item(config, IDC_REVISION), "B");
  EXPECT_EQ(Item(config, IDC_TQ), "125");
  EXPECT_EQ(Item(config, IDC_BIT_RATE), "500.00");
  for (int id : {IDC_INIT_AFTER_RESET, IDC_OUTPUT_GROUP, IDC_OUTPUT0_LABEL, IDC_OUTPUT1_LABEL, IDC_OUTPUT0, IDC_OUTPUT1})
    EXPECT_FALSE(UiDriver::Visible(UiDriver::Control(config, id))) << id;
  // The standard timings of a link.
  Choose(config, IDC_STANDARD_RATES, "125 kBit/s");
  EXPECT_EQ(Item(config, IDC_TQ), "400");
  EXPECT_EQ(Item(config, IDC_BIT_RATE), "131.58");
  Choose(config, IDC_STANDARD_RATES, "500 kBit/s");
  Choose(config, IDC_ID_FORMAT, "29");
  Click(config, IDC_TERMINATION);
  const std::vector<WORD> before = LinkWords();
  ASSERT_EQ(before.size(), 64u);
  // A value file of the link carries 64 words under its key; word 63, never read, as 0.
  files.Answer(w32::HostToWindows(home() + "/link.krt"));
  Click(config, IDC_CFG_SAVE);
  const std::string saved = krt::testing::ReadHostFile(home() + "/link.krt");
  EXPECT_NE(saved.find("[004C]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Count=64"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W40=4040"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W63=0000"), std::string::npos) << saved;
  Accept(config);
  EXPECT_FALSE(::IsWindow(config));
  std::vector<WORD> expected = before;
  expected[13] = 0x00F8;  // termination switched on, the other bits kept
  expected[14] = 1;
  expected[15] = 100;
  expected[16] = 16;
  expected[17] = 3;
  expected[18] = 1;
  expected[19] = 1;
  EXPECT_EQ(LinkWords(), expected);
  EXPECT_EQ(LinkWords()[63], 0x6363) << "word 63 is neither read nor written";
}

}  // namespace
