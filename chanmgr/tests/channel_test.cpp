// Closing channels on their boards and the board errors the interface keeps, on a bench
// whose QVX-8 in card 1 runs the V-39 driver at task 1.
#include <gtest/gtest.h>

#include <string>

#include "bench/bench.h"
#include "chm_channel.h"
#include "chm_test_util.h"
#include "mdd_diagnosis_text.h"
#include "qvx_error_text.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/clock.h"

using namespace chmtest;

namespace {

const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39"}]},
  {"board": 2, "kind": "QVX-8"}]})";

constexpr DWORD kBoardId = 0x10000001, kModuleId = 0x20000001;

CChmModel* g_model = nullptr;
void CALLBACK OnBoardError() { ChmOnBoardError(*g_model); }

WORD Pending() {
  BYTE c = 0, k = 0;
  qv8_get_error_class_and_code(&c, &k);
  return static_cast<WORD>(c << 8 | k);
}

std::string ErrorText(WORD error) {
  char text[kQvxErrorTextSize] = {};
  qvx_error_text(text, static_cast<BYTE>(error >> 8), static_cast<BYTE>(error));
  return text;
}

class ChmChannels : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    g_model = &m_;
    qv8_set_error_handling(OnBoardError);
    qv8_clear_error();
    krt::testing::WriteHostFile(home() + "/drive_c/mdd/QV8D2700.LIB", std::string(300, 'x'));
    ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
    ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\qv8d2700.lib", 0, 1, 1068, 0, 0x800, 0), 0);
    ASSERT_EQ(qv8_start(2, 0, 0, 0, 0, nullptr, 50), 0);  // card 2 is the selected one
    ChmCloseOnDelete(m_);
    m_.m_boards.Add(Board(kBoardId, 1));
    m_.m_modules.Add(Module(kModuleId, kBoardId, 1));
    m_.m_channels.Add(Channel(0x30000001, kModuleId, "in"));
  }
  void TearDown() override {
    qv8_exit();
    qv8_set_error_handling(nullptr);
    bench::Bench::Install(nullptr);
    g_model = nullptr;
  }
  // Opens an input of the V-39 for real and marks the channel open with its handle.
  DWORD Open(CHM_CHANNEL_INFO& channel) {
    const WORD selected = qv8_get_selected_card();
    qv8_select_card(1);
    const WORD set[6] = {0x201, 3, 3, 0, 1, 101};
    const DWORD handle = mdd8_open_channel(1, sizeof set, set);
    qv8_select_card(selected);
    EXPECT_NE(handle, 0u);
    channel.status = CHM_STATUS_OPEN;
    channel.handle = handle;
    return handle;
  }
  // Makes the board library fail its next call of that function with code (and detail).
  static void Fail(const char* call, WORD code, WORD detail = 0) {
    bench::Fault f;
    f.call = call;
    f.code = code;
    f.detail = detail;
    bench::Bench::Current()->Inject(f);
  }
  CHM_CHANNEL_INFO& Ch(INT_PTR i) { return m_.m_channels.ElementAt(i); }
  CChmModel m_;
};

TEST_F(ChmChannels, CloseOnTheChannelsBoardRestoresTheSelection) {
  const DWORD handle = Open(Ch(0));
  EXPECT_EQ(ChmCloseChannel(m_, Ch(0)), 0);
  EXPECT_EQ(Ch(0).status, CHM_STATUS_CONFIGURED);
  EXPECT_EQ(Ch(0).handle, 0u);
  EXPECT_EQ(mdd8_check_handle_valid(handle), 0);
  EXPECT_EQ(qv8_get_selected_card(), 2);
  EXPECT_EQ(m_.m_errorPending, 0);

  // A channel that is not open is left alone, whatever handle it holds.
  const DWORD other = Open(Ch(0));
  Ch(0).status = CHM_STATUS_CONFIGURED;
  EXPECT_EQ(ChmCloseChannel(m_, Ch(0)), 0);
  EXPECT_EQ(mdd8_check_handle_valid(other), 1);
  EXPECT_EQ(Ch(0).handle, other);
}

TEST_F(ChmChannels, ARejectedHandleGivesNineAndTheKeptErrorTextOnce) {
  Ch(0).status = CHM_STATUS_OPEN;
  Ch(0).handle = 0x7777;
  EXPECT_EQ(ChmCloseChannel(m_, Ch(0)), 9);
  EXPECT_EQ(Ch(0).status, CHM_STATUS_CONFIGURED);  // counts as closed all the same
  EXPECT_EQ(m_.m_keptBoardError, QVX_ERR_HANDLE);
  EXPECT_EQ(m_.m_errorPending, 0);
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(qv8_get_selected_card(), 2);
  char text[1000];
  ChmErrorString(m_, 9, text);
  EXPECT_EQ(text, ErrorText(QVX_ERR_HANDLE));
  ChmErrorString(m_, 9, text);
  EXPECT_STREQ(text, "No error");

  // Its board is not configured: 3, and the channel stays open.
  Ch(0).status = CHM_STATUS_OPEN;
  m_.m_boards.RemoveAll();
  EXPECT_EQ(ChmCloseChannel(m_, Ch(0)), 3);
  EXPECT_EQ(Ch(0).status, CHM_STATUS_OPEN);
}

TEST_F(ChmChannels, DeletionClosesTheOpenChannelItDeletes) {
  // Two channels of one name: deleting the second closes the second's handle.
  m_.m_channels.Add(Channel(0x30000002, kModuleId, "in"));
  const DWORD first = Open(Ch(0)), second = Open(Ch(1));
  EXPECT_EQ(m_.DeleteChannel(0x30000002), 0);
  EXPECT_EQ(mdd8_check_handle_valid(second), 0);
  EXPECT_EQ(mdd8_check_handle_valid(first), 1);
  // Deleting the board deletes and closes the rest.
  m_.m_channels.Add(Channel(0x30000003, kBoardId, "direct"));
  Ch(1).status = CHM_STATUS_OPEN;
  Ch(1).handle = 0x7777;  // rejected: the deletion goes on
  EXPECT_EQ(m_.DeleteBoard(kBoardId), 0);
  EXPECT_EQ(m_.m_channels.GetSize(), 0);
  EXPECT_EQ(mdd8_check_handle_valid(first), 0);
  EXPECT_EQ(qv8_get_selected_card(), 2);
}

TEST_F(ChmChannels, ErrorHandlerFlagsBoxAndTexts) {
  EXPECT_EQ(ChmErrorHandler(m_, 0, "caption"), 0);  // nothing pending

  krt::testing::BoxResponder boxes;
  qv8_select_card(1);
  struct Case {
    UINT flags;
    bool box, keeps;
  } cases[] = {{2, false, false}, {3, false, true}, {0, true, false}, {1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    qv8_clear_error();
    m_.m_errorPending = 0;
    const size_t shown = boxes.Count();
    EXPECT_EQ(qv8_read_par_byte(77, 0), 0);  // no such task
    ASSERT_EQ(m_.m_errorPending, 1);
    EXPECT_EQ(ChmErrorHandler(m_, c.flags, "caption"), QVX_ERR_PARAM1);
    EXPECT_EQ(m_.m_errorPending, c.keeps ? 1 : 0);
    EXPECT_EQ(Pending(), c.keeps ? QVX_ERR_PARAM1 : 0);
    ASSERT_EQ(boxes.Count(), shown + (c.box ? 1 : 0));
    if (!c.box) continue;
    const krt::testing::Box box = boxes.Boxes().back();
    EXPECT_EQ(box.text, ErrorText(QVX_ERR_PARAM1) + "\nError Class: 2h\nError Code: 26h");
    EXPECT_EQ(box.caption, "caption");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONSTOP | MB_SYSTEMMODAL));
  }

  // A driver's service error shows the text of its diagnosis word.
  qv8_clear_error();
  m_.m_errorPending = 0;
  Fail("qv8_read_eeprom_copy", QVX_ERR_MDD_SERVICE, 0x0104);
  qv8_read_eeprom_copy(0, 0);
  EXPECT_EQ(ChmErrorHandler(m_, 0, "caption"), QVX_ERR_MDD_SERVICE);
  char diagnosis[kMddDiagnosisTextSize] = {};
  mdd_diagnosis_text(diagnosis, 0x0104);
  EXPECT_EQ(boxes.Boxes().back().text, std::string(diagnosis) + "\nError Class: bh\nError Code: 42h");
}

TEST_F(ChmChannels, KeptErrorTexts) {
  const std::pair<int, std::string> cases[] = {
      {0x0501, "Error request from Zox."}, {0x0B42, "MDD error."}, {0x0B43, "MDD error."},
      {0x0B40, ErrorText(0x0B40)},         {0x0226, ErrorText(0x0226)}, {0, "No error"}};
  for (const auto& [kept, text] : cases) {
    m_.m_keptBoardError = kept;
    char buffer[1000];
    ChmErrorString(m_, 9, buffer);
    EXPECT_EQ(buffer, text) << std::hex << kept;
    EXPECT_EQ(m_.m_keptBoardError, 0);
  }
}

}  // namespace
