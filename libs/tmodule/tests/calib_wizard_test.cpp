// The calibration wizards, built by a test plug-in as the analog plug-ins build them and
// driven through window messages and the UI driver on benches built in the test. The test
// plays the calibrator: it applies each reference to the input before pressing Next, and
// reads what an output drives as a meter does. What the channels read afterwards follows
// from the bench's converter.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "calib_sheets.h"
#include "mfc/propsheet.h"
#include "orbw32.h"
#include "testing/boxes.h"
#include "testing/ui_driver.h"
#include "tmodule_fixture.h"
#include "tmodule_resource.h"
#include "win32/module.h"

namespace {

using krt::testing::UiDriver;
namespace orb = bench::orb;

#define ORB(name) const w32::LazyProc<decltype(::name)> name##_("orbw32.dll", #name)
ORB(orb_connect_cpu);
ORB(orb_load_mdd);
ORB(orb_open_channel);
ORB(orb_close_channel);
ORB(orb_read_channel_long);
ORB(orb_write_channel_long);
ORB(orb_channel_info);
ORB(orb_clear_error);
#undef ORB

constexpr WORD kInputKind = 0x0202, kOutputKind = 0x0203, kUncorrected = 4;
constexpr char kRefusedBox[] = "ERROR (0x1402):\nValue refused by the channel.";
constexpr char kOutOfRange1[] = "Reference signal is out of range";
constexpr char kOutOfRange2[] = "Reference signal is  out of range";

// A carrier with a CPU module at slot 3 and the given modules (JSON objects).
std::string BenchWith(const std::string& modules) {
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "ORB-P11"}, )" + modules +
         "]}]}";
}

// One converter step of a module: its span over 2^bits (millionths of the unit).
double StepOf(int bits, double span = 20000000.0) { return span / std::pow(2.0, bits); }

class CalibWizard : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    const std::string bin = krt::testing::BuildDir() + "/bin";
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/tmodule_fixtures:" + bin).c_str(), 1);
    HMODULE plugin = LoadLibraryA("calib_fixture");
    ASSERT_NE(plugin, nullptr) << w32::LastLoadErrorText();
    input_ = reinterpret_cast<WizardFn>(GetProcAddress(plugin, "calib_fixture_input"));
    output_ = reinterpret_cast<WizardFn>(GetProcAddress(plugin, "calib_fixture_output"));
    ASSERT_TRUE(input_ && output_);
  }
  void TearDown() override {
    UiDriver::RunUntilIdle();
    ModuleBenchTest::TearDown();
  }

  // The driver of the module at slot (type as its driver's program number).
  DWORD Driver(WORD slot, WORD type) {
    DWORD cpu = 0, drv = 0;
    EXPECT_EQ(orb_connect_cpu_(0, 3, 0, nullptr, &cpu), 0u);
    EXPECT_EQ(orb_load_mdd_(cpu, slot, 0, 0, WORD(0x8000 + type), nullptr, &drv), 0u);
    return drv;
  }
  static DWORD Open(DWORD drv, WORD kind, WORD index, WORD flags, WORD range = 102, DWORD* code = nullptr) {
    WORD desc[7] = {kind, index, index, flags, 1, 0, range};
    DWORD ch = 0;
    DWORD c = orb_open_channel_(drv, sizeof desc, desc, nullptr, nullptr, &ch);
    if (code) *code = c;
    else EXPECT_EQ(c, 0u);
    return ch;
  }
  static INT32 Read(DWORD ch) {
    INT32 v = 0;
    EXPECT_EQ(orb_read_channel_long_(ch, &v), 0u);
    return v;
  }
  // Channel item 135: reference 1, actual 1, reference 2, actual 2.
  static std::vector<INT32> Stored(DWORD ch) {
    uint8_t b[18] = {};
    DWORD size = sizeof b;
    EXPECT_EQ(orb_channel_info_(ch, 135, &size, b), 0u);
    std::vector<INT32> v;
    for (int off : {2, 6, 10, 14}) v.push_back(INT32(b[off] | b[off + 1] << 8 | b[off + 2] << 16 | uint32_t(b[off + 3]) << 24));
    return v;
  }
  void Apply(WORD slot, WORD index, INT32 value) {
    B().Change(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(slot, 0)->signals[index] = value;
      return 0;
    });
  }
  // What an output drives, as a meter reads it.
  INT32 Meter(WORD slot, WORD index) {
    return B().View(0, [&](const bench::Board* b) {
      const auto& out = b->ModuleAt(slot, 0)->outputs;
      auto it = out.find(index);
      return it == out.end() ? INT32(0) : it->second;
    });
  }
  std::string StateFile() {
    std::ifstream in(B().StateDir() + "/board-0.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts;
    const auto all = boxes.Boxes();
    for (size_t i = seen_; i < all.size(); ++i) texts.push_back(all[i].text);
    seen_ = all.size();
    return texts;
  }
  UINT LastBoxType() const { return boxes.Boxes().empty() ? ~0u : boxes.Boxes().back().type; }

  // A step of a wizard run: done once the sheet shows the page titled `caption`.
  using Act = std::function<void(HWND sheet, HWND page)>;
  struct Step {
    std::string caption;
    Act act;
  };
  // The steps run one after the other once the wizard is up; a page that does not come
  // fails the test and cancels the wizard.
  INT_PTR Run(bool output, DWORD drv, WORD index, WORD range, const std::vector<Step>& steps) {
    const std::string first = steps.empty() ? std::string() : steps.front().caption;
    ui.When([this, first] {
      HWND s = ui.FindByCaption(first);
      return s && ::IsWindowVisible(s);
    },
            [this, steps] {
              HWND last = nullptr;
              for (const Step& st : steps) {
                HWND s = ui.FindByCaption(st.caption);
                if (!s || !::IsWindowVisible(s)) {
                  ADD_FAILURE() << "the wizard did not come to " << st.caption;
                  if (last) Press(last, IDCANCEL);
                  return;
                }
                last = s;
                UiDriver::Foreground(s);
                st.act(s, HWND(::SendMessageA(s, PSM_GETCURRENTPAGEHWND, 0, 0)));
                UiDriver::RunUntilIdle();
              }
            });
    return (output ? output_ : input_)(drv, output ? kOutputKind : kInputKind, index, kUncorrected, range);
  }
  // The sheet's buttons, pressed as a click does (BM_CLICK).
  static void Press(HWND sheet, int id) {
    ::SendMessageA(::GetDlgItem(sheet, id), BM_CLICK, 0, 0);
    UiDriver::RunUntilIdle();
  }
  // Puts an entry into a field (as typed: the page reads it back at Next).
  void Type(HWND page, int edit, const std::string& text) { ::SetWindowTextA(::GetDlgItem(page, edit), text.c_str()); }
  // Steps: Next; an entry and Next; Cancel; Finish.
  Step Next(const std::string& caption) {
    return {caption, [this](HWND s, HWND) { Press(s, ID_WIZNEXT); }};
  }
  Step Enter(const std::string& caption, int edit, const std::string& text, std::function<void()> before = {}) {
    return {caption, [this, edit, text, before](HWND s, HWND page) {
              if (before) before();
              Type(page, edit, text);
              UiDriver::RunUntilIdle();  // the keys reach the entry first
              Press(s, ID_WIZNEXT);
            }};
  }
  Step Press(const std::string& caption, int button) {
    return {caption, [this, button](HWND s, HWND) { Press(s, button); }};
  }
  static std::string Volts(double microvolts) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", microvolts / 1e6);
    return text;
  }
  static std::string In(int n) { return "Step " + std::to_string(n) + " of 5"; }
  static std::string Out(int n) { return "Step " + std::to_string(n) + " of 7"; }

  // The whole input wizard: references r1, r2 (millionths) applied and entered.
  // The first entry as typed, when given.
  INT_PTR CalibrateInput(DWORD drv, WORD slot, WORD index, INT32 r1, INT32 r2, WORD range = 102,
                         const std::string& entry1 = {}) {
    return Run(false, drv, index, range,
               {Next(In(1)), Next(In(2)),
                Enter(In(3), IDC_AINCALIB_VALUE1, entry1.empty() ? Volts(r1) : entry1, [=, this] { Apply(slot, index, r1); }),
                Enter(In(4), IDC_AINCALIB_VALUE2, Volts(r2), [=, this] { Apply(slot, index, r2); }),
                Press(In(5), ID_WIZFINISH)});
  }
  // The whole output wizard: references r1, r2, each measured at the output and entered.
  INT_PTR CalibrateOutput(DWORD drv, WORD slot, WORD index, INT32 r1, INT32 r2, WORD range = 102) {
    auto measured = [this, slot, index](const std::string& caption, int edit) {
      return Step{caption, [this, slot, index, edit](HWND s, HWND page) {
                    Type(page, edit, Volts(Meter(slot, index)));
                    UiDriver::RunUntilIdle();
                    Press(s, ID_WIZNEXT);
                  }};
    };
    return Run(true, drv, index, range,
               {Next(Out(1)), Next(Out(2)), Enter(Out(3), IDC_AOUTCALIB_REF1_VALUE, Volts(r1)),
                measured(Out(4), IDC_AOUTCALIB_ACT1_VALUE), Enter(Out(5), IDC_AOUTCALIB_REF2_VALUE, Volts(r2)),
                measured(Out(6), IDC_AOUTCALIB_ACT2_VALUE), Press(Out(7), ID_WIZFINISH)});
  }

  krt::testing::BoxResponder boxes;
  UiDriver ui;

 private:
  using WizardFn = INT_PTR (*)(DWORD, WORD, WORD, WORD, WORD);
  WizardFn input_ = nullptr;
  WizardFn output_ = nullptr;
  size_t seen_ = 0;
};

// ---------------------------------------------------------------- the sheets

TEST(CalibSheets, SetRangeOverBothSheets) {
  struct Case {
    bool output;
    DWORD code;
    WORD result;
    const char* text;
    double min, max;
  };
  const Case cases[] = {
      {false, 37, 0, "0 ... +5 V", 0.0, 5.0},         {false, 177, 0, "0 ... +5 V", 0.0, 5.0},
      {false, 176, 0, "0 ... 400 Ohm", 0.0, 12500.0}, {false, 102, 0, "-10 ... +10 V", -10.0, 10.0},
      {true, 129, 0, "0 ... +20 mA", 0.0, 20.0},      {true, 106, 0, "-0.25 ... +0.25 V", -0.25, 0.25},
      {true, 176, 1, "", 0.0, 0.0},                   {true, 177, 1, "", 0.0, 0.0},
      {false, 108, 1, "", 0.0, 0.0},                  {true, 0, 1, "", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.output ? "output " : "input ") << c.code);
    CPropsheetAinCalib in;
    CPropsheetAoutCalib out;
    EXPECT_EQ(in.channelHandle, 0u);
    EXPECT_EQ(in.rangeMin, 0.0);  // unset ranges refuse every entry but 0
    WORD r = c.output ? out.SetRange(c.code) : in.SetRange(c.code);
    EXPECT_EQ(r, c.result);
    const CString& text = c.output ? out.rangeText : in.rangeText;
    EXPECT_STREQ(text.GetString(), c.text);
    EXPECT_EQ(c.output ? out.rangeMin : in.rangeMin, c.min);
    EXPECT_EQ(c.output ? out.rangeMax : in.rangeMax, c.max);
    EXPECT_EQ(c.output ? out.rangeCode : in.rangeCode, c.code);  // kept, also when unknown
  }
  // An unknown code leaves what a known one set.
  CPropsheetAoutCalib out;
  out.SetRange(37);
  EXPECT_EQ(out.SetRange(176), 1);
  EXPECT_STREQ(out.rangeText.GetString(), "0 ... +5 V");
  EXPECT_EQ(out.rangeMax, 5.0);
  EXPECT_EQ(out.rangeCode, 176u);
}

// The output sheet closes its channel and clears the driver's error; without a channel it
// makes no driver call (a pending error stays).
TEST_F(CalibWizard, OutputSheetClosesItsChannel) {
  UseBench(BenchWith(R"({"slot": 1, "kind": "T-M02"})"));
  DWORD ch = Open(Driver(1, 44), kOutputKind, 0, kUncorrected);
  B().SetPending(bench::Family::Orb, 0x1234);
  delete new CPropsheetAoutCalib;
  EXPECT_EQ(B().Pending(bench::Family::Orb), 0x1234);
  auto* sheet = new CPropsheetAoutCalib;
  sheet->channelHandle = ch;
  delete sheet;
  EXPECT_EQ(B().Pending(bench::Family::Orb), 0);
  INT32 v = 0;
  EXPECT_EQ(orb_read_channel_long_(ch, &v) & 0xFFFF, orb::kInvalidHandle);
  orb_clear_error_();
  // The input sheet leaves its channel to its creator.
  DWORD in = Open(Driver(1, 44), kOutputKind, 1, kUncorrected);
  auto* input = new CPropsheetAinCalib;
  input->channelHandle = in;
  delete input;
  EXPECT_EQ(orb_read_channel_long_(in, &v), 0u);
}

// ---------------------------------------------------------------- the input wizard

TEST_F(CalibWizard, InputWizardPagesChecksAndRefusals) {
  UseBench(BenchWith(R"({"slot": 1, "kind": "T-A06", "uncalibrated": true, "averaging": 16,
                          "analogError": {"gain": 0.01, "offset": 2000}, "refusedValues": [3000000]})"));
  DWORD drv = Driver(1, 21);
  auto check = [this](std::vector<std::string> texts, UINT type) {
    EXPECT_EQ(NewBoxes(), texts);
    EXPECT_EQ(LastBoxType() & 0xF0u, type);
    EXPECT_EQ(B().Pending(bench::Family::Orb), 0);  // the driver's error is cleared
  };
  std::vector<Step> steps = {
      {In(1),
       [this](HWND s, HWND page) {
         EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(s, ID_WIZBACK)));
         EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(s, ID_WIZNEXT)));
         EXPECT_FALSE(UiDriver::Visible(::GetDlgItem(s, ID_WIZFINISH)));
         HWND edit = ::GetDlgItem(page, IDC_AINCALIB_INSTRUCTION);
         EXPECT_EQ(UiDriver::Text(edit).substr(0, 34), "To calibrate an input channel plea");
         EXPECT_TRUE(UiDriver::ReadOnly(edit));
         // Focus with the whole text selected (as the dialog manager gives it): deselected.
         ::SendMessageA(edit, EM_SETSEL, 0, -1);
         ::SetFocus(edit);
         auto sel = UiDriver::Selection(edit);
         EXPECT_EQ(sel.first, sel.second);
         Press(s, ID_WIZNEXT);
       }},
      Next(In(2)),
      {In(3),
       [this](HWND, HWND page) {
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_SIGNAL1)), "First reference signal:");
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_RANGE1)), "-10 ... +10 V");
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_COUNT1)), "16");
         EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_AINCALIB_COUNT1)));
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_AVERAGE1)), "average over:");
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_VALUES1)), "values");
       }},
      Enter(In(3), IDC_AINCALIB_VALUE1, "10.0001"),
      {In(3), [&](HWND, HWND) { check({kOutOfRange1}, 0); }},
      Enter(In(3), IDC_AINCALIB_VALUE1, "3", [this] { Apply(1, 0, 3000000); }),
      {In(3), [&](HWND, HWND) { check({kRefusedBox}, 0); }},
      Enter(In(3), IDC_AINCALIB_VALUE1, "1", [this] { Apply(1, 0, 1000000); }),
      {In(4),
       [&](HWND s, HWND page) {
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_SIGNAL2)), "Second reference signal:");
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_RANGE2)), "-10 ... +10 V");
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_COUNT2)), "16");
         EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_AINCALIB_COUNT2)));
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_AVERAGE2)), "average over:");
         EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AINCALIB_VALUES2)), "values");
         EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(s, ID_WIZBACK)));  // as the page before left them
       }},
      Enter(In(4), IDC_AINCALIB_VALUE2, "-10.0001"),
      {In(4), [&](HWND, HWND) { check({kOutOfRange2}, 0); }},
      Enter(In(4), IDC_AINCALIB_VALUE2, "3", [this] { Apply(1, 0, 3000000); }),
      {In(4),
       [&](HWND, HWND) {
         check({std::string(kRefusedBox) + "\n\nPlease check connection and reference values and try again."},
               MB_ICONSTOP);
       }},
      Enter(In(4), IDC_AINCALIB_VALUE2, "9", [this] { Apply(1, 0, 9000000); }),
      {In(5),
       [this](HWND s, HWND) {
         EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(s, ID_WIZBACK)));
         EXPECT_FALSE(UiDriver::Visible(::GetDlgItem(s, ID_WIZNEXT)));
         EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(s, ID_WIZFINISH)));
         Press(s, ID_WIZFINISH);
       }},
  };
  EXPECT_EQ(Run(false, drv, 0, 102, steps), ID_WIZFINISH);
  DWORD ch = Open(drv, kInputKind, 0, 0);  // corrected: it opens now
  EXPECT_EQ(Stored(ch)[0], 1000000);
  EXPECT_EQ(Stored(ch)[2], 9000000);
}

// What the first reference page makes of entries: sent as millionths, truncated, or
// refused without a command (a fault waiting for the next command shows that none went).
TEST_F(CalibWizard, ReferenceEntries) {
  struct Case {
    WORD range;
    const char* entry;
    INT32 sent;        // the stored first reference, when accepted
    const char* box;   // the refusal, else nullptr; "" the framework's prompt
  };
  const Case cases[] = {
      {102, "10", 10000000, nullptr},     {102, "-10", -10000000, nullptr},  {102, "1.9999999", 1999999, nullptr},
      {102, "10.0001", 0, kOutOfRange1},  {102, "abc", 0, ""},                {176, "2147.5", 0, kOutOfRange1},
      {176, "2147.48", 2147480000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // A span wide enough that the resistance range's references read apart.
    UseBench(BenchWith(R"({"slot": 1, "kind": "T-A06", "span": 4294967295, "analogError": {"gain": 0.01, "offset": 2000}})"));
    DWORD drv = Driver(1, 21);
    NewBoxes();
    const INT32 second = c.range == 176 || c.sent < 0 ? 5000000 : -5000000;
    if (c.box) {
      // A code the driver has no text for.
      B().Inject({"orb_channel_control", 0xA9E0, 1, 0, 0, 1, 0});
      INT_PTR r = Run(false, drv, 0, c.range,
                      {Next(In(1)), Next(In(2)), Enter(In(3), IDC_AINCALIB_VALUE1, c.entry),
                       {In(3), [&](HWND, HWND) {
                          auto texts = NewBoxes();
                          ASSERT_EQ(texts.size(), 1u);
                          if (*c.box) {
                            EXPECT_EQ(texts[0], c.box);
                          }
                        }},
                       Enter(In(3), IDC_AINCALIB_VALUE1, "0.25"),
                       {In(3), [&](HWND s, HWND) {
                          EXPECT_EQ(NewBoxes(), std::vector<std::string>{"ERROR (0xa9e0):\n---"});
                          Press(s, IDCANCEL);
                        }}});
      EXPECT_EQ(r, IDCANCEL);
    } else {
      EXPECT_EQ(CalibrateInput(drv, 1, 0, c.sent, second, c.range, c.entry), ID_WIZFINISH);
        DWORD ch = Open(drv, kInputKind, 0, kUncorrected);
      EXPECT_EQ(Stored(ch)[0], c.sent);
      EXPECT_EQ(Stored(ch)[2], second);
    }
    UiDriver::RunUntilIdle();
    bench::Bench::Install(nullptr);
  }
}

// After the wizard the corrected channel reads both references and a value between them
// within one step of the module's converter; before, the input misread its reference.
TEST_F(CalibWizard, InputCalibrationCorrectsTheConverter) {
  struct Case {
    const char* kind;
    WORD type, variant;
    int bits;
  };
  const Case cases[] = {{"T-A07", 20, 0, 24}, {"T-A06", 21, 0, 20}, {"T-A05", 32, 0, 16},
                        {"T-A01/F", 36, 1, 14}, {"T-A01", 36, 7, 12}, {"T-M02", 44, 0, 16}};
  const INT32 r1 = -7500000, r2 = 8250000, between = 1234567;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    UseBench(BenchWith(std::string(R"({"slot": 1, "kind": ")") + c.kind + R"(", "variant": )" +
                       std::to_string(c.variant) +
                       R"(, "uncalibrated": true, "analogError": {"gain": 0.004, "offset": -3000}})"));
    const double step = StepOf(c.bits), tolerance = step + 1;  // readings are whole millionths
    DWORD drv = Driver(1, c.type);
    DWORD raw = Open(drv, kInputKind, 2, kUncorrected);
    Apply(1, 2, r1);
    EXPECT_GT(std::abs(Read(raw) - r1), step);
    EXPECT_EQ(CalibrateInput(drv, 1, 2, r1, r2), ID_WIZFINISH);
    DWORD ch = Open(drv, kInputKind, 2, 0);
    for (INT32 v : {r1, r2, between}) {
      Apply(1, 2, v);
      EXPECT_NEAR(Read(ch), v, tolerance) << v;
    }
    bench::Bench::Install(nullptr);
  }
}

// The default bench's T-A06/R (board 0, slot 1), whose bench file sets a converter error
// (taken here without the module's noise, which readings to the step cannot follow).
TEST_F(CalibWizard, DefaultBenchInput) {
  std::ifstream in(krt::testing::BuildDir() + "/bench/default.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string bench = text.str();
  const std::string noise = R"("noise": 30000)";
  ASSERT_NE(bench.find(noise), std::string::npos);
  bench.replace(bench.find(noise), noise.size(), R"("noise": 0)");
  UseBench(bench);
  DWORD drv = Driver(1, 21);
  DWORD raw = Open(drv, kInputKind, 0, kUncorrected);
  const double step = StepOf(20);
  Apply(1, 0, 9000000);
  EXPECT_GT(std::abs(Read(raw) - 9000000), step);
  EXPECT_EQ(CalibrateInput(drv, 1, 0, -9000000, 9000000), ID_WIZFINISH);
  DWORD ch = Open(drv, kInputKind, 0, 0);
  EXPECT_EQ(Stored(ch)[0], -9000000);
  EXPECT_EQ(Stored(ch)[2], 9000000);
  for (INT32 v : {-9000000, 9000000, 2500000}) {
    Apply(1, 0, v);
    EXPECT_NEAR(Read(ch), v, step + 1) << v;
  }
}

// ---------------------------------------------------------------- the output wizard

TEST_F(CalibWizard, OutputWizardPagesAndMessages) {
  UseBench(BenchWith(R"({"slot": 1, "kind": "T-O05", "outputLimit": 20000000, "span": 40000000,
                          "refusedValues": [3000000]})"));
  DWORD drv = Driver(1, 50);
  struct Page {
    int step, signal, range, edit;
    const char* caption;
    const char* rangeMessage;
    const char* refused;
    UINT icon;
  };
  const Page pages[] = {
      {3, IDC_AOUTCALIB_REF1_SIGNAL, IDC_AOUTCALIB_REF1_RANGE, IDC_AOUTCALIB_REF1_VALUE, "First reference signal:",
       kOutOfRange1, "Error by Reference Value 1", 0},
      {4, IDC_AOUTCALIB_ACT1_SIGNAL, IDC_AOUTCALIB_ACT1_RANGE, IDC_AOUTCALIB_ACT1_VALUE, "First actual signal:",
       kOutOfRange1, "Error", 0},
      {5, IDC_AOUTCALIB_REF2_SIGNAL, IDC_AOUTCALIB_REF2_RANGE, IDC_AOUTCALIB_REF2_VALUE, "Second reference signal:",
       kOutOfRange2, "Error", 0},
      {6, IDC_AOUTCALIB_ACT2_SIGNAL, IDC_AOUTCALIB_ACT2_RANGE, IDC_AOUTCALIB_ACT2_VALUE, "Second actual signal:",
       kOutOfRange2, "Error at calibration.\r\nPlease check connection and reference values and try again.",
       MB_ICONSTOP},
  };
  std::vector<Step> steps = {{Out(1),
                              [this](HWND s, HWND page) {
                                EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(s, ID_WIZBACK)));
                                EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_AOUTCALIB_INSTRUCTION)).substr(0, 30),
                                          "To calibrate an output channel");
                                Press(s, ID_WIZNEXT);
                              }},
                             Next(Out(2))};
  const char* accepted[] = {"20", "19.5", "2", "18"};  // milliamperes
  for (const Page& p : pages) {
    steps.push_back({Out(p.step), [this, p](HWND, HWND page) {
                       EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, p.signal)), p.caption);
                       EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, p.range)), "0 ... +20 mA");
                     }});
    steps.push_back(Enter(Out(p.step), p.edit, "-0.001"));
    steps.push_back(Enter(Out(p.step), p.edit, "3"));
    steps.push_back({Out(p.step), [this, p](HWND, HWND) {
                       EXPECT_EQ(NewBoxes(), (std::vector<std::string>{p.rangeMessage, p.refused}));
                       EXPECT_EQ(LastBoxType() & 0xF0u, p.icon);
                       EXPECT_EQ(B().Pending(bench::Family::Orb), 0);
                     }});
    steps.push_back(Enter(Out(p.step), p.edit, accepted[p.step - 3]));
    if (p.step == 3)
      steps.push_back({Out(4), [this](HWND, HWND) {
                         // The output drives the reference told: 20 mA as 20000000.
                         EXPECT_EQ(B().View(0, [](const bench::Board* b) { return b->ModuleAt(1, 0)->held.at(0); }),
                                   20000000);
                       }});
  }
  steps.push_back(Press(Out(7), ID_WIZFINISH));
  EXPECT_EQ(Run(true, drv, 0, 129, steps), ID_WIZFINISH);
  DWORD ch = Open(drv, kOutputKind, 0, kUncorrected, 129);  // the calibration of that range
  EXPECT_EQ(Stored(ch), (std::vector<INT32>{20000000, 19500000, 2000000, 18000000}));
}

// After the wizard each value written is driven within one step; before, the output
// missed it by more.
TEST_F(CalibWizard, OutputCalibrationCorrectsTheConverter) {
  struct Case {
    const char* kind;
    WORD type, variant;
    int bits;
  };
  const Case cases[] = {{"T-O05", 50, 0, 16}, {"T-O05", 50, 2, 14}, {"T-M01", 112, 0, 16}, {"T-M02", 44, 0, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.variant);
    UseBench(BenchWith(std::string(R"({"slot": 1, "kind": ")") + c.kind + R"(", "variant": )" +
                       std::to_string(c.variant) +
                       R"(, "uncalibrated": true, "analogError": {"gain": -0.006, "offset": -4000}})"));
    const double step = StepOf(c.bits);
    DWORD drv = Driver(1, c.type);
    DWORD raw = Open(drv, kOutputKind, 1, kUncorrected);
    ASSERT_EQ(orb_write_channel_long_(raw, 7000000), 0u);
    EXPECT_GT(std::abs(Meter(1, 1) - 7000000), step);
    ASSERT_EQ(orb_close_channel_(&raw), 0u);
    EXPECT_EQ(CalibrateOutput(drv, 1, 1, 1000000, 8000000), ID_WIZFINISH);
    DWORD ch = Open(drv, kOutputKind, 1, 0);
    for (INT32 v : {-5000000, 2500000, 7000000}) {
      ASSERT_EQ(orb_write_channel_long_(ch, v), 0u);
      EXPECT_NEAR(Meter(1, 1), v, step) << v;
    }
    bench::Bench::Install(nullptr);
  }
}

// ---------------------------------------------------------------- Cancel

// Cancel on any page after the first reference was sent leaves the module's calibration,
// its readings, its outputs and the board's state file as they were: the earlier
// calibration still corrects.
TEST_F(CalibWizard, CancelAfterTheFirstReferenceChangesNothing) {
  UseBench(BenchWith(R"({"slot": 1, "kind": "T-M02", "uncalibrated": true,
                          "analogError": {"gain": 0.008, "offset": 2500}})"));
  DWORD drv = Driver(1, 44);
  ASSERT_EQ(CalibrateInput(drv, 1, 0, -6000000, 6000000), ID_WIZFINISH);
  ASSERT_EQ(CalibrateOutput(drv, 1, 0, -6000000, 6000000), ID_WIZFINISH);
  DWORD in = Open(drv, kInputKind, 0, 0);
  DWORD out = Open(drv, kOutputKind, 0, 0);
  ASSERT_EQ(orb_write_channel_long_(out, 4000000), 0u);
  Apply(1, 0, 3000000);
  const INT32 reading = Read(in), driven = Meter(1, 0), held = Read(out);
  const std::vector<INT32> inputCal = Stored(in), outputCal = Stored(out);
  const std::string state = StateFile();
  auto unchanged = [&](const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(Stored(in), inputCal);
    EXPECT_EQ(Stored(out), outputCal);
    EXPECT_EQ(Read(in), reading);
    EXPECT_NEAR(reading, 3000000, StepOf(16) + 1);  // the earlier calibration corrects
    EXPECT_EQ(Meter(1, 0), driven);
    EXPECT_EQ(Read(out), held);
    EXPECT_EQ(StateFile(), state);
  };
  // The input wizard, cancelled on its second reference page.
  EXPECT_EQ(Run(false, drv, 0, 102,
                {Next(In(1)), Next(In(2)), Enter(In(3), IDC_AINCALIB_VALUE1, "-2", [this] { Apply(1, 0, -2000000); }),
                 Press(In(4), IDCANCEL)}),
            IDCANCEL);
  Apply(1, 0, 3000000);
  unchanged("input, page 4");
  // The output wizard, cancelled on each page after its first reference.
  for (int cancelOn : {4, 5, 6}) {
    std::vector<Step> steps = {Next(Out(1)), Next(Out(2)), Enter(Out(3), IDC_AOUTCALIB_REF1_VALUE, "-2")};
    if (cancelOn > 4) steps.push_back(Enter(Out(4), IDC_AOUTCALIB_ACT1_VALUE, "-2.01"));
    if (cancelOn > 5) steps.push_back(Enter(Out(5), IDC_AOUTCALIB_REF2_VALUE, "2"));
    steps.push_back(Press(Out(cancelOn), IDCANCEL));
    EXPECT_EQ(Run(true, drv, 0, 102, steps), IDCANCEL);
    unchanged("output, page " + std::to_string(cancelOn));
  }
}

}  // namespace
