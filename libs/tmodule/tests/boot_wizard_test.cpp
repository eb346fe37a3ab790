// The clean-boot and Windows CE update wizards, run through their exports and driven with
// the UI driver on the virtual clock against the bench's boot monitors.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "a_tmodule.h"
#include "bench/boot_monitor.h"
#include "boot_wizard_resource.h"
#include "mfc/propsheet.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/ui_driver.h"
#include "tmodule_fixture.h"
#include "win32/path.h"

namespace {

using krt::testing::UiDriver;

std::string Bench(const std::string& p14 = R"({"com": 1})") {
  return R"({"boards": [{"board": 6, "kind": "ORB-240", "bootMonitor": {"com": 2},
      "modules": [{"slot": 1, "kind": "ORB-P14", "bootMonitor": )" +
         p14 + "}]}]}";
}

// Reads the module's flash straight from the bench instead of over the serial link, so the checks
// do not rely on the code under test. It uses whichever bench is current, which the forked child
// below needs.
std::string Flash(uint32_t address, uint32_t length) {
  std::string out(length, '\0');
  bench::Bench::Current()->View(6, [&](const bench::Board* b) {
    b->ModuleAt(1, 0)->cpu->flash.Read(address, length, reinterpret_cast<uint8_t*>(out.data()));
  });
  return out;
}

// Reads a little-endian 32-bit value; at + 3 must lie within the string. The uint8_t casts matter
// because char may be signed: 0xFC would otherwise widen to 0xFFFFFFFC and spill into the higher
// bytes. The bytes FC FF FF FF give 0xFFFFFFFC.
uint32_t U32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// Runs a wizard export, which blocks until its sheet closes, while queued steps drive the sheet
// from inside its message loop. Shown() records the current page in page_, and the helpers for the
// sheet, its buttons and its texts work from that page.
class BootWizard : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    UseBench(Bench());
    module_ = GetModuleHandleA("a_tmodule");
    ASSERT_NE(module_, nullptr);
  }

  // ready is polled and may be called many times; act runs once, after ready first holds.
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  // Runs the wizard; each step acts once it is ready, in order. Returns how many ran.
  size_t Run(WORD (*wizard)(), std::vector<Step> steps) {
    // Counts the steps that have begun. A result below steps.size() tells a test that the wizard
    // ended before the remaining steps became ready.
    size_t ran = 0;
    // Queues one step at a time: each step registers its successor after acting, which keeps them
    // in order. The lambdas refer to locals of Run, which stay alive because wizard() does not
    // return before the sheet closes.
    std::function<void()> next = [&] {
      if (ran >= steps.size()) return;
      Step& s = steps[ran];
      ui_.When(s.ready, [&] {
        // Counted before acting, because the last act usually closes the wizard, and that step has
        // to count as well.
        ++ran;
        s.act();
        next();
      });
    };
    next();
    // The first step is already queued at this point; it has to be, since this call blocks for the
    // whole run.
    EXPECT_EQ(wizard(), 0);
    return ran;
  }
  // A page of the wizard on this thread, by a control that only that page has.
  static HWND Page(int id) {
    // Any id not named here falls through to the update page's start button.
    const int control = id == IDD_CLEANBOOT_START ? IDC_CLEANBOOT_PORT
                        : id == IDD_CLEANBOOT_RESET ? IDC_CLEANBOOT_START
                        : id == IDD_WINCE_START     ? IDC_WINCE_PORT
                        : id == IDD_WINCE_RESET     ? IDC_WINCE_RESET_START
                                                    : IDC_WINCE_UPDATE_START;
    // A lambda without captures is needed to convert to the Windows callback type, so the control
    // id and the result travel through the LPARAM.
    struct Search {
      int control;
      HWND found;
    } search = {control, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND top, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          // The control's parent is the page itself, not the sheet around it. Returning FALSE on
          // the next line ends the enumeration at the first match.
          if (HWND c = UiDriver::Control(top, s->control)) s->found = ::GetParent(c);
          return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // Depends on page_, so a Shown() call must have succeeded before the sheet or one of its buttons
  // is used.
  HWND Sheet() const { return ::GetParent(page_); }
  HWND Button(int id) const { return ::GetDlgItem(Sheet(), id); }
  // Not a pure test: on success it makes this page the current one. While the page is missing or
  // hidden, page_ keeps its earlier value, so each new page needs a step that waits on Shown().
  bool Shown(int id) {
    HWND p = Page(id);
    if (!p || !UiDriver::Visible(p)) return false;
    page_ = p;
    return true;
  }
  std::string Text(int id) const { return UiDriver::Text(UiDriver::Control(page_, id)); }
  bool Enabled(int buttonId) const { return UiDriver::Enabled(Button(buttonId)); }
  // Share mode 0 asks for exclusive use, so the open fails while the wizard holds the port. The
  // probe closes its handle at once and so does not occupy the port itself.
  static bool PortFree(const char* name) {
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_.Boxes()) out.push_back(b.text);
    return out;
  }
  // Page 1 of the update wizard: the port, the image (or erase only), Next.
  std::vector<Step> UpdateStart(const std::string& image, bool eraseOnly = false, bool start = true,
                                bool switchOn = true) {
    // The steps outlive this call, so the lambdas copy the arguments and capture no local by
    // reference.
    return {
        {[this] { return Shown(IDD_WINCE_START); },
         [this, image, eraseOnly] {
           // Next stays disabled until both the image (or erase only) and the port are given; the
           // following step waits for it to become enabled.
           EXPECT_FALSE(Enabled(ID_WIZNEXT));
           if (eraseOnly) ui_.Click(UiDriver::Control(page_, IDC_WINCE_ERASE_FS));
           else ui_.TypeInto(UiDriver::Control(page_, IDC_WINCE_IMAGE), image);
           ui_.ChooseInCombo(UiDriver::Control(page_, IDC_WINCE_PORT), "COM1");
         }},
        {[this] { return Enabled(ID_WIZNEXT); }, [this] { ui_.ClickButton(Sheet(), ID_WIZNEXT); }},
        {[this] { return Shown(IDD_WINCE_RESET); },
         [this] {
           EXPECT_FALSE(Enabled(ID_WIZNEXT));
           ui_.Click(UiDriver::Control(page_, IDC_WINCE_RESET_START));
         }},
        {[this] { return Text(IDC_WINCE_RESET_STATUS) == "Trying to connect ORB-P14 ..."; },
         [switchOn] {
           // Switched on only after the page reports that it is trying, so the attempt begins
           // without an answer. With switchOn false the bench has to bring the monitor up by
           // itself.
           if (switchOn) bench::SwitchBootMonitor(1, true);
         }},
        {[this] { return Text(IDC_WINCE_RESET_STATUS) == "Connection established successfully." && Enabled(ID_WIZNEXT); },
         [this] {
           EXPECT_FALSE(UiDriver::Visible(UiDriver::Control(page_, IDC_WINCE_RESET_START)));
           ui_.ClickButton(Sheet(), ID_WIZNEXT);
         }},
        {[this] { return Shown(IDD_WINCE_UPDATE); },
         [this, start] {
           // With start false the button is left alone, for tests in which the page reports an
           // error as soon as it appears.
           if (start) ui_.Click(UiDriver::Control(page_, IDC_WINCE_UPDATE_START));
         }},
    };
  }
  // Steps that cancel the wizard once `ready` holds, after `check`.
  Step CancelWhen(std::function<bool()> ready, std::function<void()> check = [] {}) {
    // check runs before the click, while the sheet and its controls still exist.
    return {ready, [this, check] {
              check();
              ui_.ClickButton(Sheet(), IDCANCEL);
            }};
  }
  std::string ImagePath(const char* name) const {
    // The wizard's image field takes a Windows path, whereas the build directory is a host path.
    return w32::HostToWindows(krt::testing::BuildDir() + "/wince/" + name);
  }

  krt::testing::VirtualClock clock_;
  krt::testing::BoxResponder boxes_;
  UiDriver ui_;
  HMODULE module_ = nullptr;
  // Set by Shown() and null until the first page has been seen.
  HWND page_ = nullptr;
};

TEST_F(BootWizard, CleanBootReachesTheCarriersMonitor) {
  size_t ran = Run(a_clean_boot,
                   {{[this] { return Shown(IDD_CLEANBOOT_START); },
                     [this] {
                       EXPECT_FALSE(Enabled(ID_WIZNEXT));
                       EXPECT_FALSE(Enabled(ID_WIZBACK));
                       ui_.ChooseInCombo(UiDriver::Control(page_, IDC_CLEANBOOT_PORT), "COM2");
                     }},
                    {[this] { return Enabled(ID_WIZNEXT); },
                     [this] {
                       EXPECT_FALSE(Enabled(ID_WIZBACK));
                       ui_.ClickButton(Sheet(), ID_WIZNEXT);
                     }},
                    {[this] { return Shown(IDD_CLEANBOOT_RESET); },
                     [this] {
                       EXPECT_EQ(Text(IDC_CLEANBOOT_STATUS), "Press start and switch on ORB-16");
                       // The port is already held when this page appears, before Start is pressed.
                       EXPECT_FALSE(PortFree("COM2"));
                       ui_.Click(UiDriver::Control(page_, IDC_CLEANBOOT_START));
                     }},
                    {[this] { return Text(IDC_CLEANBOOT_STATUS) == "Trying to connect..."; },
                     [this] {
                       EXPECT_FALSE(UiDriver::Enabled(UiDriver::Control(page_, IDC_CLEANBOOT_START)));
                       // The monitor comes on only after the page has begun trying, so the
                       // handshake happens inside the retry loop.
                       bench::SwitchBootMonitor(2, true);
                     }},
                    {[this] { return Text(IDC_CLEANBOOT_STATUS) == "Clean Boot successful." && Enabled(ID_WIZFINISH); },
                     [this] {
                       EXPECT_FALSE(Enabled(ID_WIZBACK));
                       EXPECT_TRUE(PortFree("COM2"));  // closed after the handshake
                       ui_.ClickButton(Sheet(), ID_WIZFINISH);
                     }}});
  EXPECT_EQ(ran, 5u);
  EXPECT_EQ(B().View(6, [](const bench::Board* b) { return b->cleanBoots; }), 1u);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(BootWizard, CancelWhileTryingClosesThePort) {
  // Set by the fourth step and read by the fifth step's condition; both run while Run blocks, so
  // capturing it by reference is sound.
  int64_t started = 0;
  size_t ran = Run(a_clean_boot,
                   {{[this] { return Shown(IDD_CLEANBOOT_START); },
                     [this] { ui_.ChooseInCombo(UiDriver::Control(page_, IDC_CLEANBOOT_PORT), "COM2"); }},
                    {[this] { return Enabled(ID_WIZNEXT); }, [this] { ui_.ClickButton(Sheet(), ID_WIZNEXT); }},
                    {[this] { return Shown(IDD_CLEANBOOT_RESET); },
                     [this] { ui_.Click(UiDriver::Control(page_, IDC_CLEANBOOT_START)); }},
                    {[this] { return Text(IDC_CLEANBOOT_STATUS) == "Trying to connect..."; },
                     [&] { started = clock_.Now(); }},
                    {[&] { return clock_.Now() > started + 100; },  // tokens offered, no answer
                     [this] {
                       // The port is held while the page tries; the same probe after the run shows
                       // that Cancel released it.
                       EXPECT_FALSE(PortFree("COM2"));
                       ui_.ClickButton(Sheet(), IDCANCEL);
                     }}});
  EXPECT_EQ(ran, 5u);
  EXPECT_TRUE(PortFree("COM2"));
  // The monitor was not switched on in this test, so the board must not count a clean boot.
  EXPECT_EQ(B().View(6, [](const bench::Board* b) { return b->cleanBoots; }), 0u);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(BootWizard, UpdateWritesTheImageAndItsHeader) {
  // Taken before the update, so the bytes that must stay untouched can be compared afterwards.
  const std::string before = Flash(0x20000, 96);
  auto steps = UpdateStart(ImagePath("orbp14_ce.bin"));
  steps.push_back({[this] { return Text(IDC_WINCE_UPDATE_STATUS) == "Updating Windows CE finished" && Enabled(ID_WIZFINISH); },
                   [this] { ui_.ClickButton(Sheet(), ID_WIZFINISH); }});
  // Run takes the steps by value, so steps.size() is still the full count here.
  EXPECT_EQ(Run(a_update_wince, steps), steps.size());
  EXPECT_TRUE(Texts().empty());
  const std::string image = krt::testing::ReadHostFile(krt::testing::BuildDir() + "/wince/orbp14_ce.bin");
  // Pins the file's size, since the flash reads and the header's length field below use 25000 as a
  // constant.
  ASSERT_EQ(image.size(), 25000u);
  EXPECT_EQ(Flash(0x40000, 25000), image);
  const std::string after = Flash(0x20000, 96);
  // Two header fields change: the word at 64 and the image length at 76.
  EXPECT_EQ(U32(after, 64), 0xFFFFFFFCu);
  EXPECT_EQ(U32(after, 76), 25000u);
  // Skips bytes 64 to 67 and 76 to 79, the two rewritten words, and requires the other 88 bytes to
  // be as before.
  for (size_t i = 0; i < 96; ++i)
    if ((i < 64 || i >= 68) && (i < 76 || i >= 80)) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  EXPECT_TRUE(PortFree("COM1"));  // the context closed it

  // Another process on the same machine finds the image in the flash.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child inherits the parent's bench in memory. Dropping it and building one from the same
    // JSON forces the flash contents to come from shared storage instead of that copy.
    bench::Bench::Install(nullptr);
    bench::UseBenchJson(Bench());
    // _exit ends the child without running the test framework's remaining code or the parent's
    // exit handlers a second time. The comparison reaches the parent as the exit status.
    _exit(Flash(0x40000, 25000) == image ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WIFEXITED comes first because the exit status means nothing if a signal ended the child.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(BootWizard, EraseOnlyErasesTheFileSystem) {
  // Writes zeros at both ends of the file system area, so that 0xFF afterwards proves an erase and
  // not flash that was blank all along. The last word ends at 0x1FC0000.
  bench::Bench::Current()->Change(6, [](bench::Board& b) -> bench::Code {
    const uint8_t zero[4] = {};
    b.ModuleAt(1, 0)->cpu->flash.Write(0x1000000, 4, zero);
    b.ModuleAt(1, 0)->cpu->flash.Write(0x1FBFFFC, 4, zero);
    return 0;
  });
  auto steps = UpdateStart("", true);
  steps.push_back({[this] { return Text(IDC_WINCE_UPDATE_STATUS) == "Erasing Flash FS finished" && Enabled(ID_WIZFINISH); },
                   [this] {
                     // The area from 0x1000000 to 0x1FC0000 is 0xFC0000 bytes, which is 63 times
                     // 0x40000 and agrees with the final position.
                     EXPECT_EQ(UiDriver::Position(UiDriver::Control(page_, IDC_WINCE_UPDATE_PROGRESS)), 63);
                     ui_.ClickButton(Sheet(), ID_WIZFINISH);
                   }});
  EXPECT_EQ(Run(a_update_wince, steps), steps.size());
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Flash(0x1000000, 4), std::string(4, '\xFF'));
  EXPECT_EQ(Flash(0x1FBFFFC, 4), std::string(4, '\xFF'));
}

TEST_F(BootWizard, ACompressedImageIsMarkedInTheHeader) {
  auto steps = UpdateStart(ImagePath("orbp14_ce_compressed.bin"));
  // Does nothing but wait: the run gets past it only if this status was on display before the
  // finished one.
  steps.push_back({[this] { return Text(IDC_WINCE_UPDATE_STATUS) == "Writing compressed image ..."; }, [] {}});
  steps.push_back({[this] { return Text(IDC_WINCE_UPDATE_STATUS) == "Updating Windows CE finished" && Enabled(ID_WIZFINISH); },
                   [this] { ui_.ClickButton(Sheet(), ID_WIZFINISH); }});
  EXPECT_EQ(Run(a_update_wince, steps), steps.size());
  const std::string header = Flash(0x20000, 96);
  // Differs from the uncompressed image's 0xFFFFFFFC in one bit: 0xC is 1100 and 0x8 is 1000, so
  // bit 2 is cleared as well.
  EXPECT_EQ(U32(header, 64), 0xFFFFFFF8u);
  EXPECT_EQ(U32(header, 76), 18432u);
  EXPECT_EQ(Flash(0x40000, 4), "SCOZ");
}

TEST_F(BootWizard, AChangedReadBackStopsTheJobAtItsAddress) {
  // The header read passes; the first block reads back changed at its 7th byte.
  B().Inject({.call = "bootMonitorRead", .code = 6, .skip = 1, .detail = 2});
  auto steps = UpdateStart(ImagePath("orbp14_ce.bin"));
  steps.push_back(CancelWhen([this] { return boxes_.Count() == 1; },
                             [this] {
                               EXPECT_FALSE(Enabled(ID_WIZFINISH));
                               EXPECT_FALSE(Enabled(ID_WIZNEXT));
                             }));
  EXPECT_EQ(Run(a_update_wince, steps), steps.size());
  // The 7th byte is at offset 6, so the message names 0x40000 + 6 = 40006 in hex.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Flash error at addr. 40006h"});
  // The length field still holds 0, so a stopped job leaves no header that describes a partial
  // image.
  EXPECT_EQ(U32(Flash(0x20000, 96), 76), 0u);  // the header was not rewritten
}

TEST_F(BootWizard, TheHeaderAndTheImageMustBeReadable) {
  struct Case {
    const char* name;
    const char* monitor;
    std::string image;
    const char* message;
  };
  const Case cases[] = {
      {"a header of an unknown version", R"({"com": 1, "headerVersion": 3})", ImagePath("orbp14_ce.bin"),
       "Error.\r\nWrong 'info-header' version, please update KRT32."},
      {"an image that cannot be read", R"({"com": 1})", ImagePath("missing.bin"),
       "Error.\r\nUnable to read the Windows CE image file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own bench, so the header snapshot below has to be taken after this call.
    UseBench(Bench(c.monitor));
    const std::string before = Flash(0x20000, 96);
    // The responder keeps the boxes of earlier cases, so each case counts from here.
    const size_t boxesBefore = boxes_.Count();
    // Start is not pressed: the error box has to come from the update page's own checks when it
    // opens.
    auto steps = UpdateStart(c.image, false, false);
    steps.push_back(CancelWhen([&] { return boxes_.Count() == boxesBefore + 1; },
                               [this] {
                                 EXPECT_FALSE(UiDriver::Enabled(UiDriver::Control(page_, IDC_WINCE_UPDATE_START)));
                                 EXPECT_FALSE(Enabled(ID_WIZFINISH));
                               }));
    EXPECT_EQ(Run(a_update_wince, steps), steps.size());
    ASSERT_EQ(boxes_.Count(), boxesBefore + 1);
    EXPECT_EQ(boxes_.Boxes().back().text, c.message);
    EXPECT_EQ(Flash(0x20000, 96), before);  // nothing erased
  }
}

TEST_F(BootWizard, AnAnswerSKeepsTheResetPageTrying) {
  // Only the carrier has a monitor here, and it sits on COM1, where the wizard expects the P14.
  UseBench(R"({"boards": [{"board": 6, "kind": "ORB-240", "bootMonitor": {"com": 1}}]})");
  int64_t answered = 0;
  size_t ran = Run(a_update_wince,
                   {{[this] { return Shown(IDD_WINCE_START); },
                     [this] {
                       // Any name will do, because the run is cancelled on the reset page before
                       // the update page opens.
                       ui_.TypeInto(UiDriver::Control(page_, IDC_WINCE_IMAGE), "x.bin");
                       ui_.ChooseInCombo(UiDriver::Control(page_, IDC_WINCE_PORT), "COM1");
                     }},
                    {[this] { return Enabled(ID_WIZNEXT); }, [this] { ui_.ClickButton(Sheet(), ID_WIZNEXT); }},
                    {[this] { return Shown(IDD_WINCE_RESET); },
                     [this] { ui_.Click(UiDriver::Control(page_, IDC_WINCE_RESET_START)); }},
                    {[this] { return Text(IDC_WINCE_RESET_STATUS) == "Trying to connect ORB-P14 ..."; },
                     [] { bench::SwitchBootMonitor(1, true); }},
                    {[] { return !bench::BootMonitorOn(1); },  // it answered 'S' and booted
                     [&] { answered = clock_.Now(); }},
                    CancelWhen([&] { return clock_.Now() > answered + 100; },
                               [this] {
                                 // Still trying more than 100 virtual ms after the carrier
                                 // answered, so its 'S' was not taken for the P14's answer.
                                 EXPECT_EQ(Text(IDC_WINCE_RESET_STATUS), "Trying to connect ORB-P14 ...");
                                 EXPECT_FALSE(Enabled(ID_WIZNEXT));
                               })});
  EXPECT_EQ(ran, 6u);
  // The carrier did boot once, although the wizard went on waiting for the other module.
  EXPECT_EQ(B().View(6, [](const bench::Board* b) { return b->cleanBoots; }), 1u);
  EXPECT_TRUE(Texts().empty());
}

// The default bench's monitors come up by themselves after a while of tokens.
TEST_F(BootWizard, OnTheDefaultBench) {
  UseBench(krt::testing::ReadHostFile(krt::testing::BuildDir() + "/bench/default.json"));
  // The last argument keeps the steps from switching the monitor on, leaving that to the bench.
  auto steps = UpdateStart(ImagePath("orbp14_ce.bin"), false, true, false);
  steps.push_back({[this] { return Text(IDC_WINCE_UPDATE_STATUS) == "Updating Windows CE finished" && Enabled(ID_WIZFINISH); },
                   [this] { ui_.ClickButton(Sheet(), ID_WIZFINISH); }});
  EXPECT_EQ(Run(a_update_wince, steps), steps.size());
  EXPECT_EQ(Flash(0x40000, 25000), krt::testing::ReadHostFile(krt::testing::BuildDir() + "/wince/orbp14_ce.bin"));

  // Runs on the same bench right after the update. There is no step that switches the carrier's
  // monitor on, so four steps are enough where the earlier clean-boot test has five.
  size_t ran = Run(a_clean_boot,
                   {{[this] { return Shown(IDD_CLEANBOOT_START); },
                     [this] { ui_.ChooseInCombo(UiDriver::Control(page_, IDC_CLEANBOOT_PORT), "COM2"); }},
                    {[this] { return Enabled(ID_WIZNEXT); }, [this] { ui_.ClickButton(Sheet(), ID_WIZNEXT); }},
                    {[this] { return Shown(IDD_CLEANBOOT_RESET); },
                     [this] { ui_.Click(UiDriver::Control(page_, IDC_CLEANBOOT_START)); }},
                    {[this] { return Text(IDC_CLEANBOOT_STATUS) == "Clean Boot successful." && Enabled(ID_WIZFINISH); },
                     [this] { ui_.ClickButton(Sheet(), ID_WIZFINISH); }}});
  EXPECT_EQ(ran, 4u);
  EXPECT_EQ(B().View(6, [](const bench::Board* b) { return b->cleanBoots; }), 1u);
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
