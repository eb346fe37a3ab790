// The Flash page in a sheet of a fixture plug-in, driven through the UI driver on a CPU
// module of a bench built here: its information fields and header dump, each erase mode,
// Write INS at both levels, the new ROM Zox, the INS viewer and Stop.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "flash_installer.h"
#include "flash_resource.h"
#include "flash_status.h"
#include "krt1.h"
#include "orbw32.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/ui_driver.h"
#include "tmodule_fixture.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

using krt::testing::UiDriver;

constexpr char kOrb[] = "orbw32.dll";
// Declares a constant such as orb_read_flash_, typed by the function's own header declaration and
// bound by name to the export of orbw32.dll. The name serves as code and as text, so a driver
// function renamed in the header fails here at compile time.
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_connect_cpu);
ORB_PROC(orb_read_flash);
ORB_PROC(orb_write_flash);
#undef ORB_PROC
const w32::LazyProc<decltype(::SetUserMode)> SetUserMode_("krt1.dll", "SetUserMode");

// The sector size of each flash built here: sector s begins at s * S, so sector 15 begins at
// 983,040. The "sectorSize" in Bench repeats the number and must change with it.
constexpr DWORD S = 65536;

// Describes one board with a module in slot 3 whose flash has `size` bytes. The default maker 137
// is 89 hex, which the page shows as Intel. The loader text enters the JSON unescaped, so it must
// hold no quotes or backslashes; the page reports an empty one as "loader not installed".
std::string Bench(DWORD size, const char* loader, int manufacturer = 137) {
  return std::string(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true, "loader": ")") +
         loader + R"(", "flash": {"manufacturer": )" + std::to_string(manufacturer) + R"(, "size": )" + std::to_string(size) +
         R"(, "sectorSize": 65536}}}]}]})";
}

// Sees each window that the test's thread creates before its first message; `refuse`
// returning true fails that creation, as a CBT hook does.
class CreationWatch {
 public:
  using Refuse = std::function<bool(HWND, const CREATESTRUCTA&)>;
  explicit CreationWatch(Refuse refuse) : refuse_(std::move(refuse)) {
    // The hook procedure is static and has no object, so it finds the watch through current_. That
    // allows one watch at a time. The pointer is set before the hook goes in, so that no creation
    // meets a null one.
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Proc, nullptr, GetCurrentThreadId());
  }
  ~CreationWatch() {
    // The hook goes first, so that no call can arrive for a watch that is being destroyed.
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    // For HCBT_CREATEWND, wParam is the new window and lParam its creation data. Returning 1 makes
    // Windows give the window up, and its creator gets a null handle. Other codes and accepted
    // windows go on to the next hook.
    if (code == HCBT_CREATEWND && current_) {
      const auto* cbt = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
      if (current_->refuse_(reinterpret_cast<HWND>(wParam), *cbt->lpcs)) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline CreationWatch* current_ = nullptr;
  Refuse refuse_;
  HHOOK hook_ = nullptr;
};

// The status dialog's text field, watched: the status text that begins with `stopAt` presses
// Stop at once, on the dialog's thread, while the worker waits for the text to be taken.
struct StopAtStatus {
  static inline std::string stopAt;
  // The field's own procedure. Like stopAt it is static, because a window procedure receives no
  // object, so one field can be watched at a time.
  static inline WNDPROC previous = nullptr;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // rfind with position 0 is a prefix test, and lParam is checked first because a text may be
    // set with a null pointer. The command is sent, not posted: Stop has been handled before the
    // text reaches the field and before the worker's own call returns.
    if (msg == WM_SETTEXT && lParam && std::string(reinterpret_cast<const char*>(lParam)).rfind(stopAt, 0) == 0)
      ::SendMessageA(::GetParent(hwnd), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return ::CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  }
  static void Watch(HWND field) {
    previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
};

bool IsStatusText(const CREATESTRUCTA& cs) {
  // For a child window the hMenu member carries the control's id, which picks out the status field
  // before it has received any text.
  return cs.hMenu == reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FLASH_STATUS_TEXT));
}

// The flag that Stop sets is read by another thread than the one that writes it.
static_assert(std::is_same_v<decltype(CDialogFlashStatus::stopRequested), std::atomic<DWORD>>,
              "Stop's flag is atomic");

// Each test works on the flash behind cpu_: the helpers read and write it through the driver,
// while the sheet opened by Open acts on it as a user would. Comparing the two sides shows what
// the page really did.
class FlashPage : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    // Set before UseFlash makes the first driver call and before Open loads the plug-in by its
    // bare name: the two folders are where those libraries are looked for.
    setenv("KRT32_LIBRARY_PATH",
           (krt::testing::BuildDir() + "/bin:" + krt::testing::BuildDir() + "/tests/tmodule_fixtures").c_str(), 1);
    // The default is 16 sectors without a loader. A test that needs another flash calls UseFlash
    // again, which replaces the bench.
    UseFlash(16 * S, "");
    // File and Ins build their paths from folder_, so it must be set before the files are written.
    folder_ = home() + "/ins";
    File("tloader.bin", "KRTLOADR2C");
    File("data.bin", "flash data");
    File("test.ins", "ORBFLASHFILE FILE=\"data.bin\"\r\n");
    // Level 0 is the user's and 1 the supervisor's, as the tests below use them. Tests that raise
    // it leave the resetting to TearDown.
    ASSERT_EQ(SetUserMode_(0), 0);
  }
  void TearDown() override {
    // The sheet goes while its bench still exists. A loop that destroys its own sheet sets sheet_
    // to null, so that it is not destroyed here a second time.
    if (sheet_) DestroyWindow(sheet_);
    SetUserMode_(0);
    ModuleBenchTest::TearDown();
  }
  void UseFlash(DWORD size, const char* loader, int manufacturer = 137) {
    UseBench(Bench(size, loader, manufacturer));
    // The new connection overwrites cpu_, so Read, Write, Install and Open then speak to the new
    // flash. A failed ASSERT leaves this helper and not the test, which runs on with the failure
    // recorded.
    ASSERT_EQ(orb_connect_cpu_(0, 3, 0, nullptr, &cpu_), 0u);
  }
  void File(const std::string& name, const std::string& bytes) { krt::testing::WriteHostFile(folder_ + "/" + name, bytes); }
  std::string Ins() const { return w32::HostToWindows(folder_ + "/test.ins"); }
  // Flag 2 writes a system installation and flag 1 a user one. With both wanted, the system goes
  // first: the user installation then lies behind it, in sector 1, and otherwise in sector 0.
  void Install(DWORD flags) { ASSERT_EQ(a_instoflash(Ins().c_str(), cpu_, 0, 3, 0, 3, flags, nullptr), 0); }

  HWND Open() {
    HMODULE fixture = LoadLibraryA("flash_fixture");
    EXPECT_NE(fixture, nullptr) << w32::LastLoadErrorText();
    // The cast is not checked by the compiler: the parameters must match those of the plug-in's
    // export. EXPECT is used in this method because ASSERT cannot leave a function that returns a
    // value.
    auto open = reinterpret_cast<HWND (*)(DWORD, DWORD, DWORD, DWORD, DWORD)>(GetProcAddress(fixture, "flash_fixture_open"));
    sheet_ = open(cpu_, 0, 3, 0, 11);
    EXPECT_NE(sheet_, nullptr);
    // The platform's tab control takes the clicks over its whole area, where Windows' lets
    // those outside its tabs through to the page above which it lies; until it does, the
    // page is raised above it.
    ::SetWindowPos(::GetParent(Item(IDC_FLASH_ERASE)), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UiDriver::RunUntilIdle();
    return sheet_;
  }
  HWND Item(int id) const { return UiDriver::Control(sheet_, id); }
  std::string Text(int id) const { return UiDriver::Text(Item(id)); }
  // Clicks a button of the page and runs what it opens.
  void Press(int id) {
    ui.Click(Item(id));
    UiDriver::RunUntilIdle();
  }
  std::string Read(DWORD address, DWORD length) {
    // Filled with zeros, so a read that fails does not look like erased flash, which reads as FF
    // hex.
    std::string s(length, '\0');
    EXPECT_EQ(orb_read_flash_(cpu_, 3, 0, 3, address, length, s.data()), 0u);
    return s;
  }
  void Write(DWORD address, const std::string& bytes) {
    ASSERT_EQ(orb_write_flash_(cpu_, 3, 0, 3, address, DWORD(bytes.size()), bytes.data()), 0u);
  }
  // A version-3 header of the given INS type and User start, present.
  void PutHeader(DWORD address, DWORD insType, DWORD userStart) {
    FlashHeader h;
    h.identifier = FlashHeader::kIdentifier;
    h.flashVersion = 3;
    // Start and end are equal, which makes the INF range empty: the erase tests need the header's
    // type and User start and no INS text.
    h.infStart = h.infEnd = address + FlashHeader::kSize;
    h.userStart = userStart;
    h.insType = insType;
    BYTE raw[FlashHeader::kSize];
    h.ToBytes(raw);
    Write(address, std::string(reinterpret_cast<char*>(raw), sizeof raw));
  }
  // Marks every sector, to tell the erased ones.
  void MarkSectors(DWORD size) {
    // One byte at offset 1000 of each sector, so 16 writes for 16 sectors, at 1000, 66,536 and so
    // on. Headers must be put in beforehand at the sectors' starts, clear of the mark.
    for (DWORD s = 0; s < size / S; ++s) Write(s * S + 1000, "X");
  }
  std::vector<DWORD> ErasedSectors(DWORD size) {
    std::vector<DWORD> erased;
    // A sector counts as erased when its mark reads FF hex, so MarkSectors must have run: a sector
    // that was never marked would count too. The list is ascending and can be compared with a
    // literal one.
    for (DWORD s = 0; s < size / S; ++s)
      if (Read(s * S + 1000, 1) == "\xFF") erased.push_back(s);
    return erased;
  }
  // Erases in the mode of the radio button from the erase dialog, answering its question.
  void Erase(int radio) {
    // The title is matched as the dialog spells it, so the spelling must stay. The answer is
    // registered before the press, because Press runs the dialog. A caller needs a BoxResponder of
    // its own for the message boxes.
    ui.WhenShown("Erase Falsh", [&, radio](HWND d) {
      ui.Click(UiDriver::Control(d, radio));
      ui.ClickButton(d, IDOK);
    });
    Press(IDC_FLASH_ERASE);
  }
  static std::vector<std::string> Texts(const krt::testing::BoxResponder& boxes) {
    std::vector<std::string> texts;
    for (const auto& b : boxes.Boxes()) texts.push_back(b.text);
    return texts;
  }

  UiDriver ui;  // before any window, so that the windows get their surfaces
  DWORD cpu_ = 0;
  HWND sheet_ = nullptr;
  std::string folder_;
};

TEST_F(FlashPage, InformationFieldsAndHeaderDump) {
  UseFlash(16 * S, "2B");
  {
    Open();
    EXPECT_EQ(Text(IDC_FLASH_MANUFACTURER), " 89h  (Intel)");
    EXPECT_EQ(Text(IDC_FLASH_SIZE), "1.00 MB");
    EXPECT_EQ(Text(IDC_FLASH_SECTOR_SIZE), "64.00 KB");
    EXPECT_EQ(Text(IDC_FLASH_SECTORS), "16");
    EXPECT_EQ(Text(IDC_FLASH_HEADER), "invalid (no auto installation activated)");
    EXPECT_EQ(Text(IDC_FLASH_LOADER), "2.B");
    EXPECT_TRUE(UiDriver::Visible(Item(IDC_FLASH_WRITE_INS)));
    EXPECT_TRUE(UiDriver::Visible(Item(IDC_FLASH_SHOW_INS)));
    EXPECT_FALSE(UiDriver::Enabled(Item(IDC_FLASH_SHOW_INS)));
    EXPECT_FALSE(UiDriver::Visible(Item(IDC_FLASH_HEADER_LIST)));  // user level
    DestroyWindow(sheet_);
  }
  UseFlash(16 * S, "");
  Install(2);
  Install(1);
  ASSERT_EQ(SetUserMode_(1), 0);
  Open();
  EXPECT_EQ(Text(IDC_FLASH_HEADER), "System INS installed; User INS installed; ");
  EXPECT_EQ(Text(IDC_FLASH_LOADER), "loader not installed");
  EXPECT_TRUE(UiDriver::Enabled(Item(IDC_FLASH_SHOW_INS)));
  ASSERT_TRUE(UiDriver::Visible(Item(IDC_FLASH_HEADER_LIST)));
  std::vector<std::string> lines = UiDriver::Items(Item(IDC_FLASH_HEADER_LIST));
  ASSERT_EQ(lines.size(), 2 * 25 + 1u);
  EXPECT_EQ(lines[0], "Identifier:\t55AAAA55 hex");
  EXPECT_EQ(lines[2], "Flash-Version:\t3 hex");
  // 10000 hex is 65,536, the start of sector 1: the system installation keeps sector 0 and the
  // user's begins behind it.
  EXPECT_EQ(lines[6], "User start:\t10000 hex");
  EXPECT_EQ(lines[11], "Comment:\tgenerated by KRT32  ");
  EXPECT_EQ(lines[15], "    TDT Size\t24 hex");
  EXPECT_EQ(lines[24], "INS Type:\t1 hex");
  EXPECT_EQ(lines[25], "-----------------------------------");
  EXPECT_EQ(lines[26 + 24], "INS Type:\t0 hex");
}

TEST_F(FlashPage, Manufacturers) {
  const std::pair<int, const char*> cases[] = {
      {0x20, " 20h  (ST Microelectronics)"},
      {0x2C, " 2Ch  (Micron Technology)"},
      {0x89, " 89h  (Intel)"},
      {0x01, " Unknown manufacturer"},
  };
  for (const auto& [id, text] : cases) {
    UseFlash(16 * S, "", id);
    Open();
    EXPECT_EQ(Text(IDC_FLASH_MANUFACTURER), text);
    DestroyWindow(sheet_);
    // Cleared because the window is gone: after the last case TearDown would otherwise destroy it
    // again.
    sheet_ = nullptr;
  }
}

TEST_F(FlashPage, EraseModes) {
  struct Case {
    const char* name;
    DWORD size;
    DWORD install;  // 0 none, 1 user, 3 system then user
    int radio;
    std::vector<std::string> boxes;
    // Samples, not full lists: in a complete erase 0, 7 and 13 stand for the sectors below the
    // Zox's two, 14 and 15, which must keep their marks.
    std::vector<DWORD> erased, kept;  // sectors
  };
  const std::string done = "Process was finished successfully!";
  const Case cases[] = {
      {"complete flash",
       16 * S,
       0,
       IDC_FLASH_ERASE_COMPLETE,
       {"This command will erase your flash. The Zox sectors won't be erased!\r\n\r\nErasing flash (exclusive Zox) "
        "will take about 8 seconds.",
        done},
       {0, 7, 13},
       {14, 15}},
      {"complete flash of two sectors", 2 * S, 0, IDC_FLASH_ERASE_COMPLETE,
       {"Unable to erase flash!\r\nZox is using full flash size."}, {}, {0, 1}},
      {"system and user INS", 16 * S, 3, IDC_FLASH_ERASE_ALL_INS, {done}, {0, 1}, {2}},
      {"user INS in sector 0", 16 * S, 1, IDC_FLASH_ERASE_USER_INS, {done}, {0}, {1}},
      {"user INS behind the system INS", 16 * S, 3, IDC_FLASH_ERASE_USER_INS, {done}, {1}, {0, 2}},
      {"no user INS", 16 * S, 0, IDC_FLASH_ERASE_USER_INS, {"No User INS file installed."}, {}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFlash(c.size, "");
    // Bit 2 is handled before bit 1, so the value 3 puts the system in sector 0 and the user
    // installation in sector 1. That is why erasing the user INS is expected to clear sector 1
    // there, and sector 0 with the value 1.
    if (c.install & 2) Install(2);
    if (c.install & 1) Install(1);
    // The marks follow the installations, so a mark that is gone can be put down to the erase
    // alone.
    for (DWORD s = 0; s < c.size / S; ++s) Write(s * S + 1000, "X");
    Open();
    krt::testing::BoxResponder boxes;
    ui.WhenShown("Erase Falsh", [&](HWND d) {
      ui.Click(UiDriver::Control(d, c.radio));
      ui.ClickButton(d, IDOK);
    });
    Press(IDC_FLASH_ERASE);
    // The whole sequence is compared: a refused erase must show its one message and no closing
    // box.
    EXPECT_EQ(Texts(boxes), c.boxes);
    for (DWORD s : c.erased) EXPECT_EQ(Read(s * S + 1000, 1), "\xFF") << "sector " << s;
    for (DWORD s : c.kept) EXPECT_EQ(Read(s * S + 1000, 1), "X") << "sector " << s;
    DestroyWindow(sheet_);
    sheet_ = nullptr;
  }
}

TEST_F(FlashPage, StopDuringAnEraseEndsItBehindTheSectorBeingErased) {
  MarkSectors(16 * S);
  Open();
  krt::testing::BoxResponder boxes;
  StopAtStatus::stopAt = "Erasing flash sector number 3 ";
  // Returning false lets each window be created; the watch serves here to swap the status field's
  // procedure before the dialog can write to it.
  CreationWatch watch([](HWND hwnd, const CREATESTRUCTA& cs) {
    if (IsStatusText(cs)) StopAtStatus::Watch(hwnd);
    return false;
  });
  Erase(IDC_FLASH_ERASE_COMPLETE);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "Process was not finished correctly!");
  // Stop comes with the text for sector 3, before its erase. The worker still finishes that sector
  // and then ends, so 4 to 13, which a complete erase would also clear, keep their marks.
  EXPECT_EQ(ErasedSectors(16 * S), (std::vector<DWORD>{0, 1, 2, 3}));
}

TEST_F(FlashPage, InsErasesStayOutOfTheZoxSectors) {
  // A system header whose User start lies in the Zox's sector, with a user header there.
  PutHeader(0, 1, 15 * S);
  PutHeader(15 * S, 0, 16 * S);
  MarkSectors(16 * S);
  Open();
  krt::testing::BoxResponder boxes;
  Erase(IDC_FLASH_ERASE_ALL_INS);
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Process was finished successfully!"});
  std::vector<DWORD> belowZox;
  // Sector 14 is expected to go as well: an INS erase stops at the Zox's own sector, 15, while the
  // complete erase above spares 14 too.
  for (DWORD s = 0; s < 15; ++s) belowZox.push_back(s);
  EXPECT_EQ(ErasedSectors(16 * S), belowZox);
}

TEST_F(FlashPage, AWorkerWhoseStatusDialogFailsTouchesNoFlash) {
  MarkSectors(16 * S);
  Open();
  krt::testing::BoxResponder boxes;
  // Refuses the window titled "Status". The title pointer is tested first, since a window may be
  // created without one and a std::string cannot be made from null.
  CreationWatch watch([](HWND, const CREATESTRUCTA& cs) { return cs.lpszName && std::string(cs.lpszName) == "Status"; });
  Erase(IDC_FLASH_ERASE_COMPLETE);
  ASSERT_EQ(boxes.Count(), 1u);  // the question only
  EXPECT_EQ(ErasedSectors(16 * S), std::vector<DWORD>{});
}

TEST_F(FlashPage, WriteInsAtBothLevels) {
  krt::testing::BoxResponder boxes;
  krt::testing::FileDialogResponder files;
  // The user level offers the open-file dialog and writes a user installation.
  Open();
  files.Answer(Ins());
  Press(IDC_FLASH_WRITE_INS);
  ASSERT_EQ(files.Count(), 1u);
  EXPECT_EQ(files.Questions()[0].request.initialName, "*.ins");
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Process was finished successfully!"});
  EXPECT_EQ(Text(IDC_FLASH_HEADER), "User INS installed; ");

  // A supervisor chooses the system installation in the INS-type dialog.
  DestroyWindow(sheet_);
  ASSERT_EQ(SetUserMode_(1), 0);
  Open();
  ui.WhenShown("Select INS Type", [&](HWND d) {
    ui.Click(UiDriver::Control(d, IDC_FLASH_INS_SYSTEM));
    ui.TypeInto(UiDriver::Control(d, IDC_FLASH_INS_FILE), Ins());
    ui.ClickButton(d, IDOK);
  });
  Press(IDC_FLASH_WRITE_INS);
  // Both responders span the two halves. The file dialog's count stays at 1 because the
  // supervisor's path is typed into the INS-type dialog, while the boxes go from 1 to 2.
  EXPECT_EQ(files.Count(), 1u);
  EXPECT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(Text(IDC_FLASH_HEADER), "System INS installed; ");
  EXPECT_EQ(UiDriver::Items(Item(IDC_FLASH_HEADER_LIST)).at(24), "INS Type:\t1 hex");
}

TEST_F(FlashPage, StopDuringAnInsWriteOnlyChangesTheTitle) {
  krt::testing::FileDialogResponder files;
  files.Answer(Ins());
  bench::Fault f;
  f.call = "orb_write_flash";
  f.code = 0x0D03;
  f.skip = 4;  // the header's body: behind the word at 0, the data file, the loader and the INF
  f.sector = 0;
  B().Inject(f);
  std::string titleAtBox;
  krt::testing::BoxResponder boxes([&](const krt::testing::Box& box) {
    if (box.text.find("Writing Flash header:") != std::string::npos) {
      HWND status = FindWindowA(nullptr, "Write INS File");
      // Without the status window titleAtBox stays empty, and the comparison after Press reports
      // it.
      if (!status) return IDOK;
      ui.ClickButton(status, IDOK);
      // The box is held open until the click has taken effect. Returning earlier would let the
      // worker go on and perhaps close the window before its title is read.
      krt::testing::WaitUntil([&] { return UiDriver::Text(status) == "Please wait ..."; });
      titleAtBox = UiDriver::Text(status);
    }
    return IDOK;
  });
  Open();
  Press(IDC_FLASH_WRITE_INS);
  EXPECT_EQ(titleAtBox, "Please wait ...");
  std::vector<std::string> texts = Texts(boxes);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Process was not finished correctly!");
}

TEST_F(FlashPage, NewRomZox) {
  krt::testing::VirtualClock clock;
  // 65,523 bytes is the accepted length: the jump at 65,520, opcode E9 hex and a 16-bit distance,
  // fills the last three bytes.
  std::string image(65523, '\x5A');
  image[0] = '\xE9';
  image[65520] = '\xE9';
  struct Case {
    const char* name;
    std::string file;
    // Up to three failures are made good by another try; the fourth ends in the error.
    int failedWrites;
    const char* last;
    bool badSector = false;  // the Zox's sector takes no program: the read-back differs
  };
  std::string longer = image + "x";
  std::string noMark = image;
  noMark[65520] = 0;
  const Case cases[] = {
      {"an image of 65,524 bytes", longer, 0, "Error!\r\nFile is no Zox file"},
      {"no jump at 65,520", noMark, 0, "Error!\r\nFile is no Zox file"},
      {"four failed writes", image, 4, "Error at programming new ROM Zox!\r\nPlease contact Quorva."},
      {"three failed writes, then success", image, 3, "Process was finished successfully!"},
      {"a bad sector", image, 0, "Error at programming new ROM Zox!\r\nPlease contact Quorva.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFlash(16 * S, "");
    // Built by length, because the literal "\0" would turn into an empty string. The Writes also
    // come before the bad sector and the faults are arranged, which would hit them in sector 15 as
    // well.
    Write(15 * S + 7, std::string(1, '\0'));  // the old Zox
    Write(14 * S + 9, "K");                    // below the Zox's 65,536 bytes: never erased
    File("ORBP11-A.ROE", c.file);
    if (c.badSector)
      B().Change(0, [](bench::Board& b) -> bench::Code {
        b.ModuleAt(3, 0)->cpu->flash.badSectors.insert(15);
        return 0;
      });
    if (c.failedWrites) {
      bench::Fault f;
      f.call = "orb_write_flash";
      f.code = 0x0D03;
      f.count = c.failedWrites;
      f.sector = 15;
      B().Inject(f);
    }
    Open();
    krt::testing::BoxResponder boxes;
    boxes.Answer(IDYES);
    krt::testing::FileDialogResponder files;
    files.Answer(w32::HostToWindows(folder_ + "/ORBP11-A.ROE"));
    Press(IDC_FLASH_NEW_ZOX);
    std::vector<std::string> texts = Texts(boxes);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().substr(0, 10), "Warning!\r\n");
    EXPECT_EQ(texts.back(), c.last);
    // The warning and the closing message make two, so three failed writes give 5 boxes and four
    // give 6. The bad sector gives 2: its writes report no error, and the read-back finds the
    // difference.
    EXPECT_EQ(texts.size(), 2u + c.failedWrites);  // each failed write shows the driver's box
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(files.Questions()[0].request.title, "Select Quorva Zox file ...");
    const bool written = std::string(c.last) == "Process was finished successfully!";
    EXPECT_EQ(Read(15 * S, 65523) == image, written);
    // Byte 7 tells three outcomes apart: 5A hex is the new image, FF hex a sector erased but not
    // programmed, and 0 the old Zox, untouched because the file was refused before any erase.
    EXPECT_EQ(Read(15 * S + 7, 1), written                       ? "\x5A"
                                   : c.failedWrites || c.badSector ? "\xFF"
                                                                   : std::string(1, '\0'));
    EXPECT_EQ(Read(14 * S + 9, 1), "K");
    // Faults left over must not meet the next case's own writes.
    B().ClearFaults();
    DestroyWindow(sheet_);
    sheet_ = nullptr;
  }
}

TEST_F(FlashPage, ShowInsTurnsEveryLineEndIntoOne) {
  // A user installation at 0 whose INF range holds mixed line ends.
  const std::string inf = "A\nB\r\nC\n\rD\rE";
  FlashHeader h;
  h.identifier = FlashHeader::kIdentifier;
  h.flashVersion = 3;
  h.infStart = 200;
  // The end is exclusive: 11 characters from 200 give 211. The header at 0 must end by 200, or the
  // text would overwrite it.
  h.infEnd = 200 + DWORD(inf.size());
  h.userStart = S;
  h.insType = 0;
  BYTE raw[FlashHeader::kSize];
  h.ToBytes(raw);
  Write(0, std::string(reinterpret_cast<char*>(raw), sizeof raw));
  Write(200, inf);
  Open();
  std::string shown;
  ui.WhenShown("Flash INS-files", [&](HWND d) {
    // Read before OK is clicked, while the control still exists.
    shown = UiDriver::Text(UiDriver::Control(d, IDC_FLASH_INS_TEXT));
    ui.ClickButton(d, IDOK);
  });
  Press(IDC_FLASH_SHOW_INS);
  // LF, CR LF, LF CR and CR each become one CR LF. A pair counts once in either order, so no empty
  // line appears between C and D.
  EXPECT_EQ(shown, "User INS:\r\n\r\nA\r\nB\r\nC\r\nD\r\nE");
}

}  // namespace
