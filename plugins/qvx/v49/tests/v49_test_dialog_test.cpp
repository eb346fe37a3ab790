// A_V49's test dialog on a V-49 on bus "plant" with a test node beside it: message objects
// created, refused, sent and edited, frames received through the driver task's service
// request, the bus states, the outputs, and the .ccf files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "v49_test_fixture.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

using namespace v49test;
using namespace v49;

class V49TestDialog : public V49Test {
 protected:
  // KRT32 on the V-49's bench (`extra` more modules), its test dialog open.
  HWND Open(const std::string& json = Bench()) {
    StartOn(json);
    main_ = OpenModule();
    HWND test = main_ ? OpenTest(main_) : nullptr;
    MarkBoxes();
    return test;
  }
  HWND main_ = nullptr;
};

TEST_F(V49TestDialog, ObjectsAreConfiguredSentAndARefusedOneIsNotKept) {
  HWND test = Open();
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(Item(test, IDC_OUTPUT0), "0");
  EXPECT_EQ(Item(test, IDC_OUTPUT_GROUP), "DOUT");
  const std::string peer = Peer();

  ASSERT_TRUE(NewObject(test, {.name = "tx", .id = "00000123", .count = "3", .data = "123400"}));
  ASSERT_TRUE(NewObject(test, {.name = "rq", .id = "00000200", .direction = "Receive", .activity = "Active"}));
  ASSERT_TRUE(NewObject(test, {.name = "pas", .id = "00000300", .activity = "Passive", .count = "1", .data = "5A"}));
  EXPECT_EQ(Rows(test, IDC_OBJECTS),
            (std::vector<std::string>{"tx|123|SND-ACT-PAS|3|12 34 00 ", "rq|200|REC-ACT|0|", "pas|300|SND-PAS|1|5A "}));
  EXPECT_TRUE(NewBoxes().empty());

  // The same identifier again: the unit refuses it, the box tells why, nothing is kept.
  EXPECT_FALSE(NewObject(test, {.name = "again", .id = "00000123"}));
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Error (28 hex): ID is already in use."});
  EXPECT_EQ(Rows(test, IDC_OBJECTS).size(), 3u);

  // Send: a data frame, a remote request, and a passive-only object that says so.
  Select(test, 0);
  Click(test, IDC_SEND);
  std::optional<bench::CanFrame> f = PeerReceives(peer);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->id, 0x123u);
  EXPECT_FALSE(f->remote);
  ASSERT_EQ(f->length, 3);
  EXPECT_EQ(f->data[0], 0x12);
  EXPECT_EQ(f->data[1], 0x34);
  Select(test, 1);
  Click(test, IDC_SEND);
  f = PeerReceives(peer);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->id, 0x200u);
  EXPECT_TRUE(f->remote);
  Select(test, 2);
  Click(test, IDC_SEND);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"This is no active message object!"});
  EXPECT_FALSE(PeerReceives(peer).has_value());
  // The passive object answers a remote frame of its identifier.
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x300, {}, true)), bench::WireResult::kOk);
  f = PeerReceives(peer);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->id, 0x300u);
  EXPECT_EQ(f->data[0], 0x5A);
  EXPECT_TRUE(Rows(test, IDC_LOG).empty());
}

TEST_F(V49TestDialog, FramesOfOtherNodesAreLoggedAndReceiveAllIdsOpensTheRest) {
  HWND test = Open();
  ASSERT_NE(test, nullptr);
  const std::string peer = Peer();
  ASSERT_TRUE(NewObject(test, {.name = "in", .id = "00000155", .direction = "Receive", .activity = "Active"}));
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x155, {7, 8})), bench::WireResult::kOk);
  ASSERT_TRUE(LogReaches(test, 1));
  EXPECT_EQ(LogRows(test), std::vector<std::string>{"OK|155|2|07 08 "});
  // Another identifier reaches no object until Receive all IDs is checked.
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x3FF, {1})), bench::WireResult::kOk);
  EXPECT_FALSE(LogReaches(test, 2, 20));
  Click(test, IDC_RECEIVE_ALL);
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x3FE, {9})), bench::WireResult::kOk);
  ASSERT_TRUE(LogReaches(test, 2));
  EXPECT_EQ(LogRows(test)[0], "OK|3FE|1|09 ");
  // Unchecked, the unit is configured again with its objects only.
  Click(test, IDC_RECEIVE_ALL);
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x3FD, {9})), bench::WireResult::kOk);
  EXPECT_FALSE(LogReaches(test, 3, 20));
  EXPECT_EQ(Rows(test, IDC_OBJECTS).size(), 1u);
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x155, {1})), bench::WireResult::kOk);
  ASSERT_TRUE(LogReaches(test, 3));
  Click(test, IDC_DELETE_MESSAGES);
  EXPECT_TRUE(Rows(test, IDC_LOG).empty());
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V49TestDialog, SetDataAndDeleteConfigureTheUnitAgain) {
  HWND test = Open();
  ASSERT_NE(test, nullptr);
  const std::string peer = Peer();
  ASSERT_TRUE(NewObject(test, {.name = "a", .id = "00000010", .direction = "Receive", .activity = "Active"}));
  ASSERT_TRUE(NewObject(test, {.name = "b", .id = "00000020", .count = "1", .data = "01"}));
  Click(test, IDC_RECEIVE_ALL);
  // Set data: the object replaced, the list shown again, Receive all IDs cleared.
  Select(test, 1);
  ASSERT_TRUE(RunObjectDialog(test, IDC_SET_DATA, {.count = "2", .data = "BEEF"}));
  EXPECT_EQ(Rows(test, IDC_OBJECTS), (std::vector<std::string>{"a|10|REC-ACT|0|", "b|20|SND-ACT-PAS|2|BE EF "}));
  EXPECT_FALSE(Checked(test, IDC_RECEIVE_ALL));
  Select(test, 1);
  Click(test, IDC_SEND);
  std::optional<bench::CanFrame> f = PeerReceives(peer);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->length, 2);
  EXPECT_EQ(f->data[1], 0xEF);
  // Delete: the receive object goes, and with it what it took.
  Select(test, 0);
  Click(test, IDC_DELETE);
  EXPECT_EQ(Rows(test, IDC_OBJECTS), std::vector<std::string>{"b|20|SND-ACT-PAS|2|BE EF "});
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x10, {1})), bench::WireResult::kOk);
  EXPECT_FALSE(LogReaches(test, 1, 20));
  // Delete all: nothing left to send, a new object configures on the started unit.
  Click(test, IDC_DELETE_ALL);
  EXPECT_TRUE(Rows(test, IDC_OBJECTS).empty());
  ASSERT_TRUE(NewObject(test, {.name = "c", .id = "00000020"}));
  EXPECT_TRUE(NewBoxes().empty());
}

// The node's bus state comes with the driver task's request: at another rate than the bus
// the unit is damaged, left alone it goes bus off.
TEST_F(V49TestDialog, BusDamagedThenBusOff) {
  HWND test = Open();
  ASSERT_NE(test, nullptr);
  const std::string peer = Peer(250000);
  ASSERT_TRUE(NewObject(test, {.name = "tx", .id = "00000001", .count = "1", .data = "01"}));
  // The node at the other rate goes bus off itself now and then: it starts again.
  for (int i = 0; i < 400 && LogRows(test).empty(); ++i) {
    if (bench::CanSend(peer, CanFrameOf(0x7, {1})) == bench::WireResult::kBusOff) bench::CanInit(peer, 250000);
    LogReaches(test, 1, 2);
  }
  ASSERT_FALSE(LogRows(test).empty());
  EXPECT_EQ(LogRows(test)[0], "Error: Bus damaged|||");
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].text, "Error: Bus damaged");
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
  bench::LeaveTestPort("peer");
  Select(test, 0);
  for (int i = 0; i < 400 && LogRows(test)[0] != "Error: Bus off|||"; ++i) {
    Click(test, IDC_SEND);
    LogReaches(test, Rows(test, IDC_LOG).size() + 1, 5);
  }
  EXPECT_EQ(LogRows(test)[0], "Error: Bus off|||");
}

// A request reaches only the test dialog of its slot that registered it: two V-49s, each
// with its test dialog; a slot byte above 10 reaches none.
TEST_F(V49TestDialog, ARequestReachesOnlyItsSlotsRegistration) {
  const std::string json = R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [
    {"slot": 4, "kind": "V-49", "version": 2, "eeprom": {"words": )" + WordsJson(ModuleWords500()) + R"(}},
    {"slot": 5, "kind": "V-49", "version": 2, "eeprom": {"words": )" + WordsJson(ModuleWords500({{10, 124}})) + "}}]}]}";
  HWND test4 = Open(json);
  ASSERT_NE(test4, nullptr);
  HWND main5 = Entry()(8, 5, DriverArgument().c_str(), 0, 0);
  ASSERT_NE(main5, nullptr);
  // Opened by the entry itself, KRT32 does not list it: it is closed here.
  struct Closer {
    HWND w;
    ~Closer() {
      if (::IsWindow(w)) ::SendMessageA(w, WM_CLOSE, 0, 0);
      UiDriver::RunUntilIdle();
    }
  } closer{main5};
  HWND test5 = OpenTest(main5, "Tile-Bay 5: V-49 Test");
  ASSERT_NE(test5, nullptr);
  // No object took a frame: the request gives an empty received line, in slot 4's dialog only.
  Krt32SrqHandler(0x0401);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(LogRows(test4), std::vector<std::string>{"|||"});
  EXPECT_TRUE(Rows(test5, IDC_LOG).empty());
  Krt32SrqHandler(0x0B01);
  Krt32SrqHandler(0xFF01);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Rows(test4, IDC_LOG).size(), 1u);
  EXPECT_TRUE(Rows(test5, IDC_LOG).empty());
  // A closed dialog's registration is gone.
  ::SendMessageA(test5, WM_CLOSE, 0, 0);
  UiDriver::RunUntilIdle();
  Krt32SrqHandler(0x0501);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Rows(test4, IDC_LOG).size(), 1u);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V49TestDialog, TheOutputsAreTheModulesRegisters) {
  StartOn(Bench());
  B().Change(0, [](bench::Board& b) {
    bench::SetV49Output(*b.ModuleAt(kSlot, 0), 1, true);
    return bench::Code(0);
  });
  HWND main = OpenModule();
  ASSERT_NE(main, nullptr);
  HWND test = OpenTest(main);
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(Item(test, IDC_OUTPUT0), "0");
  EXPECT_EQ(Item(test, IDC_OUTPUT1), "1");
  EXPECT_TRUE(Checked(test, IDC_OUTPUT1));
  Click(test, IDC_OUTPUT0);
  EXPECT_EQ(Item(test, IDC_OUTPUT0), "1");
  EXPECT_TRUE(bench::V49Output(ModuleAt(0, kSlot), 0));
  Click(test, IDC_OUTPUT1);
  EXPECT_EQ(Item(test, IDC_OUTPUT1), "0");
  EXPECT_FALSE(bench::V49Output(ModuleAt(0, kSlot), 1));
  // Closing the test dialog leaves the outputs; the configuration dialog shows them.
  ::SendMessageA(test, WM_CLOSE, 0, 0);
  UiDriver::RunUntilIdle();
  HWND config = OpenConfig(main);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_OUTPUT0), "1");
  EXPECT_EQ(Item(config, IDC_OUTPUT1), "0");
}

// ---------------------------------------------------------------- .ccf files

class V49Ccf : public V49TestDialog {
 protected:
  void SaveAs(HWND test, const std::string& windowsPath) {
    files.Answer(windowsPath);
    Click(test, IDC_SAVE);
  }
  void LoadFrom(HWND test, const std::string& windowsPath) {
    files.Answer(windowsPath);
    Click(test, IDC_LOAD);
  }
  std::string Drive(const std::string& name) { return home() + "/drive_c/" + name; }
  static std::string Record(uint32_t id, uint8_t flags, const std::string& name, std::vector<uint8_t> data,
                            uint16_t length = 0xFFFF) {
    std::string r(136, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) r[at + size_t(i)] = char(v >> (8 * i));
    };
    put(0, id, 4);
    put(4, flags, 1);
    put(5, 4, 2);
    put(7, 14, 2);
    put(10, id, 4);
    put(14, flags, 2);
    put(16, 4, 2);
    put(18, 14, 2);
    std::memcpy(&r[20], name.data(), std::min<size_t>(name.size(), 100));
    put(120, length == 0xFFFF ? uint32_t(data.size()) : length, 2);
    std::memcpy(&r[122], data.data(), data.size());
    return r;
  }
  krt::testing::FileDialogResponder files;
};

TEST_F(V49Ccf, SaveWritesEveryFieldAtItsOffsetUnderTheCutName) {
  HWND test = Open();
  ASSERT_NE(test, nullptr);
  ASSERT_TRUE(NewObject(test, {.name = "tx", .id = "00000123", .count = "3", .data = "123400"}));
  ASSERT_TRUE(
      NewObject(test, {.name = "rx", .id = "00000200", .direction = "Receive", .activity = "Active", .toggleExclusive = true}));
  std::filesystem::create_directories(Drive("my.cfg"));
  struct Case {
    const char *chosen, *written;
  } cases[] = {{"C:\\setup.old", "setup.ccf"}, {"C:\\setup", "setup.ccf"}, {"C:\\my.cfg\\setup", "my.cfg/setup.ccf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    std::filesystem::remove(Drive(c.written));
    SaveAs(test, c.chosen);
    const std::string bytes = krt::testing::ReadHostFile(Drive(c.written));
    ASSERT_EQ(bytes.size(), 272u);
    const std::string tx = bytes.substr(0, 136), rx = bytes.substr(136);
    EXPECT_EQ(tx.substr(0, 9), std::string("\x23\x01\0\0\x1A\x04\0\x0E\0", 9));
    EXPECT_EQ(tx.substr(10, 10), std::string("\x23\x01\0\0\x1A\0\x04\0\x0E\0", 10));
    EXPECT_EQ(tx.substr(20, 3), std::string("tx\0", 3));
    EXPECT_EQ(tx.substr(120, 5), std::string("\x03\0\x12\x34\0", 5));
    EXPECT_NE(tx.substr(132, 4), std::string(4, '\0')) << "the handle the library gave";
    EXPECT_EQ(uint8_t(rx[4]), 0x09);
    EXPECT_EQ(uint8_t(rx[14]), 0x09);
  }
  EXPECT_FALSE(std::filesystem::exists(Drive("my.ccf"))) << "the folder's dot cuts nothing";
  // The name field takes 99 characters, the record keeps its terminating zero.
  ASSERT_TRUE(NewObject(test, {.name = std::string(120, 'x'), .id = "00000300"}));
  SaveAs(test, "C:\\long");
  const std::string bytes = krt::testing::ReadHostFile(Drive("long.ccf"));
  ASSERT_EQ(bytes.size(), 408u);
  EXPECT_EQ(bytes.substr(272 + 20, 100), std::string(99, 'x') + std::string(1, '\0'));
  EXPECT_EQ(files.Questions().back().request.initialName, "*.ccf");
  EXPECT_TRUE(files.Questions().back().request.save);
}

TEST_F(V49Ccf, LoadReadsWholeRecordsBoundedAndARefusedFileChangesNothing) {
  HWND test = Open();
  ASSERT_NE(test, nullptr);
  const std::string peer = Peer();
  ASSERT_TRUE(NewObject(test, {.name = "kept", .id = "00000042", .direction = "Receive", .activity = "Active"}));
  // A file that does not open: the objects and the unit's configuration stay.
  LoadFrom(test, "C:\\missing.ccf");
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"File could not be opened!"});
  EXPECT_EQ(Rows(test, IDC_OBJECTS), std::vector<std::string>{"kept|42|REC-ACT|0|"});
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x42, {1})), bench::WireResult::kOk);
  ASSERT_TRUE(LogReaches(test, 1));

  // 300 bytes: two records, the last 28 bytes ignored; a name without its zero ends at
  // byte 99 and a length above 8 counts as 8.
  krt::testing::WriteHostFile(Drive("two.ccf"), Record(0x100, 0x1A, "first", {1, 2}) +
                                                    Record(0x101, 0x1A, std::string(100, 'n'), {1, 2, 3, 4, 5, 6, 7, 8}, 300) +
                                                    std::string(28, '\x7F'));
  LoadFrom(test, "C:\\two.ccf");
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(Rows(test, IDC_OBJECTS),
            (std::vector<std::string>{"first|100|SND-ACT-PAS|2|01 02 ",
                                      std::string(99, 'n') + "|101|SND-ACT-PAS|8|01 02 03 04 05 06 07 08 "}));
  Select(test, 1);
  Click(test, IDC_SEND);
  std::optional<bench::CanFrame> f = PeerReceives(peer);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->id, 0x101u);
  EXPECT_EQ(f->length, 8);
  // The old object is gone from the unit.
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x42, {1})), bench::WireResult::kOk);
  EXPECT_FALSE(LogReaches(test, 2, 20));

  // Saved and loaded again, every field comes back.
  SaveAs(test, "C:\\round");
  const std::string first = krt::testing::ReadHostFile(Drive("round.ccf"));
  LoadFrom(test, "C:\\round.ccf");
  SaveAs(test, "C:\\again");
  const std::string again = krt::testing::ReadHostFile(Drive("again.ccf"));
  ASSERT_EQ(first.size(), 272u);
  ASSERT_EQ(again.size(), 272u);
  for (size_t r = 0; r < 2; ++r)
    EXPECT_EQ(again.substr(r * 136, 132), first.substr(r * 136, 132)) << "record " << r;

  // An empty file: an empty, configured unit.
  krt::testing::WriteHostFile(Drive("empty.ccf"), "");
  LoadFrom(test, "C:\\empty.ccf");
  EXPECT_TRUE(Rows(test, IDC_OBJECTS).empty());
  ASSERT_TRUE(NewObject(test, {.name = "new", .id = "00000101"}));
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
