// The Flash Assistant through a_flash on benches built here: its entry, the Tools menu's
// commands with their boxes and file dialogs, what they leave in the flash and on the
// board, the information dialogs, and how each command fails.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "flash_fixture.h"
#include "flash_ids.h"
#include "krt1.h"
#include "testing/ui_driver.h"

namespace {

using krt::testing::UiDriver;

// Board 1 has 4 KB sectors (small states), board 3 the 512 KB device of 64 KB sectors,
// board 5 no flash, board 6 another maker's device of 16 KB sectors.
const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "qvx": {"flash": {"sectorExp": 12}}},
  {"board": 3, "kind": "QVX-8", "qvx": {"flash": {}}},
  {"board": 5, "kind": "QVX-7"},
  {"board": 6, "kind": "QVX-8", "qvx": {"flash": {"maker": 194, "device": 79, "sectorExp": 14, "organisation": 33}}}]})";

constexpr char kBare[] = "Quorva FLASH Assistent";
constexpr char kTail[] = " - Quorva FLASH Assistent";

class Assistant : public FlashTest {
 protected:
  void SetUp() override {
    FlashTest::SetUp();
    UseBench(kBench);
    Select(1);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  }
  // Selects a board as KRT32 does before it opens the Assistant, with KRT1's error handler.
  static void Select(WORD board) {
    static const w32::LazyProc<decltype(Krt32ErrorHandler)> handler("krt1", "Krt32ErrorHandler");
    ASSERT_EQ(qv8_select_card(board), 0);
    qv8_set_error_handling(handler.get());
  }

  // Runs the Assistant of the selected board; each step acts on it from its own loop, one
  // after the other, then Exit closes it. The entry's result.
  using Step = std::function<void()>;
  DWORD Run(std::vector<Step> steps, WORD type = 8) {
    size_t ran = 0;
    std::function<void()> next = [&] {
      if (ran < steps.size()) {
        steps[ran++]();
        ui_.Later(next);
      } else {
        SendMessageA(dialog_, WM_COMMAND, IDOK, 0);
      }
    };
    ui_.WhenShown("Flash - Assistant", [&](HWND dialog) {
      dialog_ = dialog;
      next();
    });
    const DWORD result = lib.assistant(type, 1, "ROM");
    EXPECT_EQ(ran, steps.size());
    return result;
  }
  void Command(int id) { SendMessageA(dialog_, WM_COMMAND, WPARAM(id), 0); }
  std::string Title() const { return UiDriver::Text(dialog_); }
  std::string Shown(int id) const { return UiDriver::Text(GetDlgItem(dialog_, id)); }
  // Open INS file with this file chosen.
  void Open(const std::string& ins) {
    files_.Answer(ins);
    Command(ID_FLASH_OPEN_INS);
  }
  // Answers the header comment dialog when it shows: with a new text and OK, or Cancel.
  void OnComment(std::function<void(HWND)> act) {
    ui_.WhenShown("FLASH Header Comment", [this, act](HWND d) {
      proposed_ = UiDriver::Text(GetDlgItem(d, IDC_FLASH_COMMENT));
      act(d);
    });
  }
  static void Press(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); }
  // Write flash with the comment as proposed (the dialog cancelled).
  void WriteFlash() {
    OnComment([](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    Command(ID_FLASH_WRITE);
  }
  // Texts of the boxes shown since `from`.
  std::vector<std::string> TextsFrom(size_t from) const {
    std::vector<std::string> all = Texts();
    return std::vector<std::string>(all.begin() + std::min(from, all.size()), all.end());
  }
  static std::string Inf(const std::string& insHost) {
    return krt::testing::ReadHostFile(insHost.substr(0, insHost.rfind('.')) + ".inf");
  }

  UiDriver ui_;
  krt::testing::FileDialogResponder files_;
  HWND dialog_ = nullptr;
  std::string proposed_;
};

// The entry: other types and boards without a flash open nothing; a board locked by another
// process is warned about and opened; an error reading the flash at the start is KRT1's
// box and 0; the folder current before is current again after.
TEST_F(Assistant, Entry) {
  int held = -1;
  const struct {
    const char* name;
    WORD type, board;
    std::function<void()> before;
    DWORD result;
    std::vector<std::string> texts;
  } cases[] = {
      {"type 2", 2, 1, nullptr, 0, {}},
      {"no flash", 7, 5, nullptr, 0, {"There is no flash present."}},
      {"locked elsewhere", 8, 1,
       [&] {
         std::filesystem::create_directories(B().StateDir());
         held = ::open((B().StateDir() + "/board-1.exclusive").c_str(), O_RDWR | O_CREAT, 0644);
         ASSERT_EQ(flock(held, LOCK_EX), 0);
       },
       1,
       {"Warning!\r\nAssistant can't lock board for exclusive usage!\r\nPlease ensure that no other process is "
        "accessing your Quorva board!\r\nFlash programming possibly will not be successful!"}},
      {"flash unreadable", 8, 1,
       [&] {
         bench::Fault fault;
         fault.call = "qv8_get_flash_info";
         fault.code = QVX_ERR_FLASH_IC;
         B().Inject(fault);
       },
       0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(home() + "/drive_c/ins");
    Select(c.board);
    krt::testing::BoxResponder seen;
    if (c.before) c.before();
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\INS"));
    EXPECT_EQ(Run({}, c.type), c.result);
    std::vector<std::string> texts;
    for (const auto& b : seen.Boxes()) texts.push_back(b.text);
    if (c.result == 0 && c.type == 8) {
      ASSERT_EQ(seen.Count(), 1u);
      EXPECT_EQ(seen.Boxes()[0].caption, "Error Handler - Flash Assistant");
    } else {
      ASSERT_GE(texts.size(), c.texts.size());
      texts.resize(c.texts.size());
      EXPECT_EQ(texts, c.texts);
    }
    char current[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_STREQ(current, "C:\\INS");
    B().ClearFaults();
    if (held >= 0) ::close(held);
    held = -1;
  }
}

// Open INS file: the text and the title, loader.lib beside the INS file (an existing one
// kept), and the installation's size against the free flash of a 512 KB device of 64 KB
// sectors (0x70000): one byte more is refused and leaves the bare title.
TEST_F(Assistant, OpenInsFile) {
  Select(3);
  Write("FIT/BIG.LIB", "");
  const std::string head = "M8INST BIG.LIB 600 10 0 0 1000\r\n";
  const std::string ins = Write("FIT/FIT.INS", head);
  Write("OWN/A.LIB", "a");
  Write("OWN/loader.lib", std::string(4000, 'L'));
  const std::string own = Write("OWN/OWN.INS", "M8INST A.LIB 601 11 0 0 1000\r\n");
  uint32_t fixed = 0;
  Run({[&] {
         Open(ins);
         EXPECT_EQ(Title(), std::string(ins) + kTail);
         EXPECT_EQ(Shown(IDC_FLASH_TEXT), head);
         EXPECT_EQ(Read("FIT/loader.lib"), Loader());
         // loader + INF + the empty program's 16 bytes + the header's 0x100
         fixed = static_cast<uint32_t>(Loader().size() + Inf(Host("FIT/FIT.INS")).size()) + 0x100;
         Open(own);
         EXPECT_EQ(Read("OWN/loader.lib"), std::string(4000, 'L'));
         EXPECT_EQ(boxes.Count(), 0u);
       }});
  // A comment line of k characters makes the INF text k + 2 bytes longer.
  const uint32_t room = 0x70000 - fixed;
  const uint32_t comment = (room - 2) % 16 + 16, program = room - comment - 2;  // a multiple of 16
  for (auto [extra, fits] : {std::pair<uint32_t, bool>{0, true}, {1, false}}) {
    SCOPED_TRACE(extra);
    Write("FIT/FIT.INS", "'" + std::string(comment - 1 + extra, 'C') + "\r\n" + head);
    Write("FIT/BIG.LIB", std::string(program - 16, 'b'));
    const size_t before = boxes.Count();
    Run({[&] {
      Open(ins);
      EXPECT_EQ(Title(), fits ? std::string(ins) + kTail : std::string(kBare));
    }});
    EXPECT_EQ(TextsFrom(before), fits ? std::vector<std::string>{}
                                      : std::vector<std::string>{"Error!\r\nNot enough flash memory for this installation file!"});
  }
}

// A file that cannot be opened, one the conversion refuses (its own box) and a missing
// loader.lib leave nothing loaded.
TEST_F(Assistant, OpenInsFileRefused) {
  Write("N/NOPROG.INS", "M8INST NONE.LIB 600 1 0 0 1000\r\n");
  Write("M/A.LIB", "a");
  Write("M/OK.INS", "M8INST A.LIB 601 11 0 0 1000\r\n");  // no loader.lib beside it
  static const w32::LazyProc<decltype(SetKrt32Path)> setBase("krt1", "SetKrt32Path");
  static const w32::LazyProc<decltype(GetKrt32Path)> getBase("krt1", "GetKrt32Path");
  char base[MAX_PATH + 1] = {};
  getBase(base);
  const struct {
    const char* file;
    bool noLoader;
    std::string last;
  } cases[] = {
      {"N\\NONE.INS", false, "File could not be loaded."},
      {"N\\NOPROG.INS", false, "Error!\r\nError at opening file: NONE.LIB\r\nPlease check if file is in selected ins file directory."},
      {"M\\OK.INS", true, "Error!\r\nCan't find 'loader.lib'! Please copy file into installation file directory!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.noLoader) {
      ASSERT_EQ(setBase("C:\\EMPTY"), 0);
    }
    Run({[&] {
      Open(std::string("C:\\INS\\") + c.file);
      EXPECT_EQ(Title(), kBare);
      Command(ID_FLASH_WRITE);
    }});
    setBase(base);
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], c.last);
    EXPECT_EQ(texts.back(), "No valid INS file loaded!");
  }
}

// Test (RAM) installs the INS file's programs and parameters from board RAM and leaves the
// flash as it was; before a file is loaded it refuses.
TEST_F(Assistant, TestInRam) {
  const std::string ins = Tasks("RAM");
  const std::vector<uint8_t> flash = Flash(1);
  Run({[&] {
         Command(ID_FLASH_TEST_RAM);
         Open(ins);
         Command(ID_FLASH_TEST_RAM);
         const std::string inf = Read("RAM/TASKS.inf");
         EXPECT_EQ(Title(), std::string("C:\\INS\\RAM\\TASKS.inf") + kTail);
         EXPECT_EQ(Shown(IDC_FLASH_TEXT), inf);
         EXPECT_NE(inf.find("'Flash 000"), std::string::npos) << inf;  // RAM addresses
       }});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"No valid INS file loaded!", "Installation finished!"}));
  EXPECT_EQ(qv8_get_pgm_installed(0x3FF), 0xFF00);
  EXPECT_EQ(qv8_get_pgm_installed(0x10), 0x600);
  EXPECT_EQ(qv8_get_pgm_installed(0x11), 0x601);
  EXPECT_EQ(qv8_read_par_byte(0x10, 0x20), 0xAA);
  EXPECT_EQ(qv8_read_par_byte(0x10, 0x21), 0xBB);
  EXPECT_TRUE(Flash(1) == flash);
}

// A driver error in a step of Test (RAM) ends it with its failure box and the bare title.
TEST_F(Assistant, TestInRamFailing) {
  const std::string ins = Tasks("RF");
  for (const char* call : {"qv8_transfer_and_install", "qv8_write_ram", "qv8_call_proc"}) {
    SCOPED_TRACE(call);
    ASSERT_EQ(qv8_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
    bench::Fault fault;
    fault.call = call;
    fault.code = QVX_ERR_BOARD_NOT_REACTING;
    B().Inject(fault);
    const size_t before = boxes.Count();
    Run({[&] {
      Open(ins);
      Command(ID_FLASH_TEST_RAM);
      EXPECT_EQ(Title(), kBare);
    }});
    const std::vector<std::string> texts = TextsFrom(before);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(boxes.Boxes()[before].caption, "Flash Error Handler");
    EXPECT_EQ(texts[1], "Error during installation (file not found)");
    B().ClearFaults();
  }
}

// Write flash: the installation byte for byte with the comment the user gave, the loader's
// program number in the status dialog, and a reset then installs the tasks.
TEST_F(Assistant, WriteFlash) {
  const std::string ins = Tasks("W");
  OnComment([](HWND d) {
    SetDlgItemTextA(d, IDC_FLASH_COMMENT, "Serial tasks");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Run({[&] {
    Open(ins);
    Command(ID_FLASH_WRITE);
  }});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The flash memory will be erased. Are You sure ?", "Flash programming successful!"}));
  const std::string loader = Loader(), inf = Read("W/TASKS.inf");
  char used[16];
  const uint32_t infOffset = 0x100 + static_cast<uint32_t>(loader.size());
  const uint32_t p1 = infOffset + static_cast<uint32_t>(inf.size()), end = flash::NextPlacement(flash::NextPlacement(p1, 0x123), 16);
  std::snprintf(used, sizeof used, "%05X", end);
  EXPECT_EQ(proposed_, std::string("Installed File:") + ins + "\r\nUsed Flash memory: 00000h - " + used + "h\r\n");
  const std::string h = FlashBytes(1, 0, 256);
  EXPECT_EQ(U32(h, 0), 0x55AAAA55u);
  EXPECT_EQ(static_cast<uint8_t>(h[4]), 0xFF);
  EXPECT_EQ(U16(h, 8), loader.size());
  EXPECT_EQ(U32(h, 10), infOffset - 0x80000);
  EXPECT_EQ(U32(h, 14), infOffset - 0x80000 + inf.size());
  EXPECT_EQ(U32(h, 18), end - 0x7FFFF);
  EXPECT_EQ(U32(h, 26), 0xFFFF0000u);
  EXPECT_EQ(h.substr(48, 186), std::string("Serial tasks\0", 13) + std::string(173, ' '));
  EXPECT_EQ(U16(h, 238), 0x3FF);
  EXPECT_EQ(FlashBytes(1, 0x100, loader.size()), loader);
  EXPECT_EQ(FlashBytes(1, infOffset, inf.size()), inf);
  EXPECT_EQ(FlashBytes(1, p1, 0x123), Read("W/QV8D0600.LIB"));
  ASSERT_EQ(qv8_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
  EXPECT_EQ(qv8_get_pgm_installed(0x10), 0x600);
  EXPECT_EQ(qv8_read_par_byte(0x10, 0x21), 0xBB);
}

// A cancelled comment dialog writes the proposed text; a long INS path is cut to 185
// characters with a zero byte behind.
TEST_F(Assistant, ProposedCommentCutTo185) {
  const std::string folder = std::string(150, 'D');
  const std::string ins = Tasks(folder);
  Run({[&] {
    Open(ins);
    WriteFlash();
  }});
  ASSERT_GT(proposed_.size(), 185u);
  EXPECT_EQ(FlashBytes(1, 48, 186), proposed_.substr(0, 185) + std::string(1, '\0'));
  EXPECT_EQ(Texts().back(), "Flash programming successful!");
}

// An installation of 0x12345 bytes on 64 KB sectors erases offsets 0 to 0x1FFFF only.
TEST_F(Assistant, WriteErasesOnlyTheInstallationsSectors) {
  Select(3);
  Write("E/BIG.LIB", "");
  const std::string ins = Write("E/E.INS", "M8INST BIG.LIB 600 10 0 0 1000\r\n");
  Run({[&] { Open(ins); }});
  const uint32_t fixed = static_cast<uint32_t>(Loader().size() + Read("E/E.inf").size()) + 0x100;
  ASSERT_LT(fixed + 16, 0x12345u);
  Write("E/BIG.LIB", std::string(0x12345 - fixed - 16, 'b'));  // its placement ends 16 bytes on
  Burn(3, {{0x1FFF0, "erased"}, {0x20000, "kept"}});
  bench::Fault fault;  // the erase is what matters: programming stops at once
  fault.call = "qv8_program_flash";
  fault.code = QVX_ERR_FLASH_PROTECTED;
  B().Inject(fault);
  Run({[&] {
    Open(ins);
    Command(ID_FLASH_WRITE);
  }});
  EXPECT_EQ(Texts().back(), "Error at programming!\r\nPlease try again.");
  EXPECT_EQ(FlashBytes(3, 0x1FFF0, 6), std::string(6, '\xFF'));
  EXPECT_EQ(FlashBytes(3, 0x20000, 4), "kept");
}

// A driver error while the loader, a program, the INF text or the header is programmed is
// that step's failure: no success box, nothing programmed after it, no valid header.
TEST_F(Assistant, DriverErrorWhileWritingFails) {
  const std::string ins = Tasks("F");
  Run({[&] { Open(ins); }});
  const uint32_t infSize = static_cast<uint32_t>(Read("F/TASKS.inf").size());
  const uint32_t infOffset = 0x100 + static_cast<uint32_t>(Loader().size()), programs = infOffset + infSize;
  const uint32_t infBlocks = (infSize + 127) / 128;
  auto erased = [&](uint32_t offset, uint32_t count) { return FlashBytes(1, offset, count) == std::string(count, '\xFF'); };
  // Calls of qv8_program_flash: the loader 1, the first program 3, the second 1, the INF, the header.
  for (int skip : {0, 1, 5, static_cast<int>(5 + infBlocks)}) {
    SCOPED_TRACE(skip);
    bench::Fault fault;
    fault.call = "qv8_program_flash";
    fault.code = QVX_ERR_FLASH_PROTECTED;
    fault.skip = skip;
    B().Inject(fault);
    const size_t before = boxes.Count();
    Run({[&] {
      Open(ins);
      WriteFlash();
      EXPECT_EQ(Title(), kBare);
    }});
    const std::vector<std::string> texts = TextsFrom(before);
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(boxes.Boxes()[before + 1].caption, "Flash Error Handler");
    EXPECT_EQ(texts[2], "Error at programming!\r\nPlease try again.");
    EXPECT_NE(U32(FlashBytes(1, 0, 4), 0), 0x55AAAA55u);
    EXPECT_EQ(erased(programs, 0x123), skip < 1);
    EXPECT_EQ(erased(infOffset, infSize), skip < 5);
    B().ClearFaults();
  }
}

// An INS file chosen under another extension gets the conversion's INF file, not a stale
// one named by its last character.
TEST_F(Assistant, InfOfAFileChosenUnderAnyName) {
  Write("T/QV8D0600.LIB", Bytes(0x123, 3));
  Write("T/A.LIB", Bytes(16, 5));
  const std::string ins = Write("T/setup.txt", kIns);
  Write("T/setup.txf", "M8INST STALE.LIB 600 10 0 0 1000\r\n");
  Run({[&] {
    Open(ins);
    WriteFlash();
  }});
  const std::string inf = Read("T/setup.inf");
  EXPECT_EQ(FlashBytes(1, 0x100 + static_cast<uint32_t>(Loader().size()), inf.size()), inf);
  EXPECT_EQ(flash::FlashHeader{}.identifier, U32(FlashBytes(1, 0, 4), 0));
  const std::string h = FlashBytes(1, 0, 256);
  EXPECT_EQ(U32(h, 14) - U32(h, 10), inf.size());
}

// Save flash to file writes the bench's flash whole; a read failing halfway leaves the old
// backup as it was and nothing beside it.
TEST_F(Assistant, SaveFlashToFile) {
  Burn(1, {{0x1234, "content"}});
  const std::string all = FlashBytes(1, 0, FlashSize(1));
  Write("B/old.bin", "old backup");
  Run({[&] {
    files_.Answer("C:\\INS\\B\\flash.bin");
    Command(ID_FLASH_SAVE);
    bench::Fault fault;
    fault.call = "qv8_read_ram";
    fault.code = QVX_ERR_BOARD_NOT_REACTING;
    fault.skip = 2000;
    B().Inject(fault);
    files_.Answer("C:\\INS\\B\\old.bin");
    Command(ID_FLASH_SAVE);
  }});
  EXPECT_TRUE(Read("B/flash.bin") == all);
  EXPECT_EQ(Read("B/old.bin"), "old backup");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(Host("B"))) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2u);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "Ready");
  EXPECT_EQ(texts[1], "old.bin already exists.\nDo you want to replace it?");
  EXPECT_EQ(boxes.Boxes()[2].caption, "Flash Error Handler");
  EXPECT_EQ(texts[3], "Error during flash access");
}

// Disable installation programs the status byte 0 and then refuses the disabled header;
// Erase flash erases everything below the Zox.
TEST_F(Assistant, DisableAndErase) {
  ASSERT_EQ(lib.program(8, 1, "ROM", Tasks("D").c_str(), "x"), 0);
  Select(1);
  const std::string zox = FlashBytes(1, 0x70000, 0x10000);
  const std::string header = FlashBytes(1, 0, 256);
  std::vector<std::pair<std::string, int>> shownAtBoxes;  // status line and progress while a box is up
  boxes.SetFallback([&](const krt::testing::Box& box) {
    shownAtBoxes.emplace_back(Shown(IDC_FLASH_STATUS_LINE), UiDriver::Position(GetDlgItem(dialog_, IDC_FLASH_PROGRESS)));
    return (box.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  });
  Run({[&] {
    bench::Fault fault;  // a driver error while the status byte is programmed: its box alone
    fault.call = "qv8_program_flash";
    fault.code = QVX_ERR_FLASH_PROTECTED;
    B().Inject(fault);
    Command(ID_FLASH_DISABLE);
    EXPECT_EQ(FlashBytes(1, 0, 256), header);
  }});
  Run({[&] {
    Command(ID_FLASH_DISABLE);
    EXPECT_EQ(static_cast<uint8_t>(FlashBytes(1, 4, 1)[0]), 0);
    EXPECT_EQ(FlashBytes(1, 5, 251), header.substr(5));
    Command(ID_FLASH_DISABLE);
    Command(ID_FLASH_ERASE);
    EXPECT_EQ(Shown(IDC_FLASH_STATUS_LINE), "");
    EXPECT_EQ(UiDriver::Position(GetDlgItem(dialog_, IDC_FLASH_PROGRESS)), 0);
  }});
  EXPECT_EQ(shownAtBoxes, (std::vector<std::pair<std::string, int>>{{"Disable flash installation ...", 10},
                                                                    {"Disable flash installation ...", 100},
                                                                    {"Disable flash installation ...", 10},
                                                                    {"Disable flash installation ...", 100},
                                                                    {"Disable flash installation ...", 10},
                                                                    {"Erasing flash ...", 0},
                                                                    {"Erasing flash ...", 100}}));
  ASSERT_EQ(boxes.Count(), 7u);
  EXPECT_EQ(boxes.Boxes()[1].caption, "Flash Error Handler");
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Disable installation. Are You sure?", boxes.Boxes()[1].text,
                         "Disable installation. Are You sure?", "Disable installation was successful!", "Flash header invalid!",
                         "The flash memory will be erased (Zox will not be erased!). Are You sure?",
                         "Erasing flash was successful."}));
  EXPECT_EQ(FlashBytes(1, 0, 0x70000), std::string(0x70000, '\xFF'));
  EXPECT_EQ(FlashBytes(1, 0x70000, 0x10000), zox);
}

// The ROM-Zox images of the installation, copied under C:\INS\Z.
std::string ZoxImage(const std::string& name) {
  return krt::testing::ReadHostFile(krt::testing::BuildDir() + "/zox/rom/" + name);
}

// New Zox checks the image's name and size, then programs it into the top 64 KB; after a
// reset the board runs it, as the status dialog's Zox button shows.
TEST_F(Assistant, NewZox) {
  const std::string image = ZoxImage("qv8-1b.04e");
  Write("Z/qv8-1b.04e", image);
  Write("Z/qv8-1b.04f", image);
  Write("Z/qv8-1c.04e", std::string(70000, 'z'));
  Write("Z/qvzox.bin", image);
  const std::string zox = FlashBytes(1, 0x70000, 0x10000);
  for (const char* bad : {"qv8-1b.04f", "qv8-1c.04e", "qvzox.bin", "qv8-1d.04e"}) {
    SCOPED_TRACE(bad);
    boxes.Answer(IDYES);
    const size_t before = boxes.Count();
    Run({[&] {
      files_.Answer(std::string("C:\\INS\\Z\\") + bad);
      Command(ID_FLASH_NEW_ZOX);
    }});
    const std::vector<std::string> texts = TextsFrom(before);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], std::string("The seleceted file C:\\INS\\Z\\") + bad + "  is not a correct ROM-Zox file!");
    EXPECT_EQ(boxes.Boxes()[before].type & 0xF00u, static_cast<UINT>(MB_DEFBUTTON2));
  }
  EXPECT_EQ(FlashBytes(1, 0x70000, 0x10000), zox);
  boxes.Answer(IDYES);
  const size_t before = boxes.Count();
  Run({[&] {
    files_.Answer("C:\\INS\\Z\\qv8-1b.04e");
    Command(ID_FLASH_NEW_ZOX);
  }});
  EXPECT_EQ(TextsFrom(before).back(), "Programming was successful!");
  const user::FileDialogRequest asked = files_.Questions().back().request;
  EXPECT_EQ(asked.filters, (std::vector<std::pair<std::string, std::string>>{{"Zox ", "qv?-??.??e"}}));
  EXPECT_EQ(FlashBytes(1, 0x70000, 0x10000), image + std::string(0x10000 - image.size(), '\xFF'));
  ASSERT_EQ(qv8_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
  ui_.WhenShown("FLASH Status Information", [&](HWND d) {
    Press(d, IDC_STATUS_ZOX);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Run({[&] { Command(ID_FLASH_INFORMATIONS); }});
  EXPECT_EQ(Texts().back(), "Zox Version: 1B.04R");
}

// Before the Zox is erased: a protected sector of the top 64 KB (on 16 KB sectors the last
// four) refuses, installed tasks ask first; a failed write says the old Zox is gone.
TEST_F(Assistant, NewZoxRefusals) {
  Write("Z/qv8-1c.04e", ZoxImage("qv8-1c.04e"));
  const std::string written = "Programming was successful!";
  const std::string notReset =
      "Error at writing new Zox!\r\nDO NOT RESET your board now, because your old Zox is already erased from flash!"
      "\r\nCheck selected Zox-file and try again!";
  const struct {
    const char* name;
    int protectedSector;
    bool task, failWrite;
    std::vector<int> answers;
    std::string last;
  } cases[] = {
      {"sector 28 protected", 28, false, false, {IDYES}, "Error!\r\nUnable to write new Zox!\r\nFlash sector is write protected!"},
      {"sector 27 protected", 27, false, false, {IDYES}, written},
      {"a task installed, No", -1, true, false, {IDYES, IDYES, IDNO},
       "Warning!\r\nSome tasks are installed at your Quorva board!\r\nPerhaps this will cause problems!\r\n\r\n"
       "Do you want to continue?"},
      {"a task installed, Yes", -1, true, false, {IDYES, IDYES, IDYES}, written},
      {"the write fails", -1, false, true, {IDYES}, notReset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bench = R"({"boards": [{"board": 6, "kind": "QVX-8", "qvx": {"flash": {"sectorExp": 14)";
    if (c.protectedSector >= 0) bench += R"(, "protected": [)" + std::to_string(c.protectedSector) + "]";
    UseBench(bench + "}}}]}");
    Select(6);
    ASSERT_EQ(qv8_reset(6, 0, 0, 0, 0, nullptr, "ROM", 100), 0);  // no task of an earlier case
    if (c.task) {
      ASSERT_EQ(qv8_transfer_and_install("C:\\INS\\Z\\qv8-1c.04e", 0, 0x30, 0x777, 0, 0, 0), 0);
    }
    if (c.failWrite) {
      bench::Fault fault;
      fault.call = "qv8_program_flash";
      fault.code = QVX_ERR_FLASH_PROTECTED;
      B().Inject(fault);
    }
    const std::string zox = FlashBytes(6, 0x70000, 0x10000);
    for (int a : c.answers) boxes.Answer(a);
    const size_t before = boxes.Count();
    Run({[&] {
      files_.Answer("C:\\INS\\Z\\qv8-1c.04e");
      Command(ID_FLASH_NEW_ZOX);
    }});
    const std::vector<std::string> texts = TextsFrom(before);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.last);
    EXPECT_EQ(FlashBytes(6, 0x70000, 0x10000) == zox, c.last != written && !c.failWrite);
  }
}

// The status dialog of an installation: the device, the header's addresses and the flash
// map; its buttons and the header and auto-installation dialogs.
TEST_F(Assistant, FlashInformations) {
  ASSERT_EQ(lib.program(8, 1, "ROM", Tasks("I").c_str(), "Info"), 0);
  const std::string h = FlashBytes(1, 0, 256), loader = Loader();
  auto hex8 = [](uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08Xh", v);
    return std::string(t);
  };
  std::map<int, std::string> status, header;
  std::string autoText;
  ui_.WhenShown("FLASH Status Information", [&](HWND d) {
    for (int id : {IDC_STATUS_MAKER, IDC_STATUS_DEVICE, IDC_STATUS_SIZE, IDC_STATUS_SECTORS, IDC_STATUS_ORGANISATION,
                   IDC_STATUS_AUTO_START, IDC_STATUS_DEVICE_END, IDC_STATUS_HEADER_ADDRESS, IDC_STATUS_LOADER_ADDRESS,
                   IDC_STATUS_OS_START, IDC_STATUS_USER_START, IDC_STATUS_SOFT_STATE, IDC_STATUS_IDENTIFIER,
                   IDC_STATUS_SECTOR_SIZE, IDC_STATUS_AUTO_END, IDC_STATUS_INSTALLATION})
      status[id] = UiDriver::Text(GetDlgItem(d, id));
    ui_.WhenShown("FLASH Header Information", [&](HWND hd) {
      for (int id : {IDC_HEADER_IDENTIFIER, IDC_HEADER_VERSION, IDC_HEADER_RECORD_OFFSET, IDC_HEADER_LOADER_LENGTH,
                     IDC_HEADER_AUTO_START, IDC_HEADER_AUTO_END, IDC_HEADER_USER_START, IDC_HEADER_USER_END,
                     IDC_HEADER_OS_START, IDC_HEADER_DATE, IDC_HEADER_COMMENT, IDC_HEADER_STATUS})
        header[id] = UiDriver::Text(GetDlgItem(hd, id));
      SendMessageA(hd, WM_COMMAND, IDOK, 0);
    });
    Press(d, IDC_STATUS_HEADER);
    ui_.WhenShown("FLASH Auto Installation", [&](HWND ad) {
      autoText = UiDriver::Text(GetDlgItem(ad, IDC_AUTO_INSTALL_TEXT));
      SendMessageA(ad, WM_COMMAND, IDOK, 0);
    });
    Press(d, IDC_STATUS_AUTO_INSTALL);
    for (int id : {IDC_STATUS_LOADER, IDC_STATUS_USER_AREA, IDC_STATUS_AUTO_FILES}) Press(d, id);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Run({[&] { Command(ID_FLASH_INFORMATIONS); }});
  const std::map<int, std::string> wantStatus = {
      {IDC_STATUS_MAKER, "AMD (=01h)"},        {IDC_STATUS_DEVICE, "29F040 (=A4h)"},
      {IDC_STATUS_SIZE, "0x00080000h"},        {IDC_STATUS_SECTORS, "128"},
      {IDC_STATUS_ORGANISATION, "Bit, no protection"},
      {IDC_STATUS_AUTO_START, hex8(U32(h, 10))}, {IDC_STATUS_DEVICE_END, "0xFFFFFFFFh"},
      {IDC_STATUS_HEADER_ADDRESS, "0xFFF80000h"}, {IDC_STATUS_LOADER_ADDRESS, "0xFFF80100h"},
      {IDC_STATUS_OS_START, "0xFFFF0000h"},    {IDC_STATUS_USER_START, hex8(U32(h, 18))},
      {IDC_STATUS_SOFT_STATE, "0x0000h"},      {IDC_STATUS_IDENTIFIER, "0x55AAAA55h"},
      {IDC_STATUS_SECTOR_SIZE, "0x00001000h"}, {IDC_STATUS_AUTO_END, hex8(U32(h, 14))},
      {IDC_STATUS_INSTALLATION, "Installation File valid"}};
  EXPECT_EQ(status, wantStatus);
  const std::map<int, std::string> wantHeader = {
      {IDC_HEADER_IDENTIFIER, "0x55AAAA55h"},   {IDC_HEADER_VERSION, "0x00000002h"},
      {IDC_HEADER_RECORD_OFFSET, "0x000000EAh"}, {IDC_HEADER_LOADER_LENGTH, hex8(static_cast<uint32_t>(loader.size()))},
      {IDC_HEADER_AUTO_START, hex8(U32(h, 10))}, {IDC_HEADER_AUTO_END, hex8(U32(h, 14))},
      {IDC_HEADER_USER_START, hex8(U32(h, 18))}, {IDC_HEADER_USER_END, "0xFFFEFFFFh"},
      {IDC_HEADER_OS_START, "0xFFFF0000h"},     {IDC_HEADER_DATE, h.substr(30, 10) + ", " + h.substr(40, 8)},
      {IDC_HEADER_COMMENT, "Info"},             {IDC_HEADER_STATUS, "Installation File valid"}};
  EXPECT_EQ(header, wantHeader);
  EXPECT_EQ(autoText, Read("I/TASKS.inf"));
  char loaderText[96];
  std::snprintf(loaderText, sizeof loaderText, "LOADER.LIB: Program number 0x%X, Version %c , Revision %c", U16(loader, 4),
                loader[6], loader[7]);
  EXPECT_EQ(Texts(), (std::vector<std::string>{loaderText, "Free flash memory for user applications!",
                                               "Used flash memory for user applications!"}));
}

// An erased header: its identifier and status texts, and the buttons that need a valid one;
// another maker's device shows its ids; an Auto Installation range 0x10000 long (16 bits:
// 0) shows "No error" and an empty text.
TEST_F(Assistant, ErasedAndOddHeaders) {
  Select(6);
  std::map<int, std::string> status;
  auto look = [&](std::vector<int> buttons) {
    ui_.WhenShown("FLASH Status Information", [&, buttons](HWND d) {
      for (int id : {IDC_STATUS_MAKER, IDC_STATUS_DEVICE, IDC_STATUS_IDENTIFIER, IDC_STATUS_INSTALLATION,
                     IDC_STATUS_ORGANISATION, IDC_STATUS_SECTORS})
        status[id] = UiDriver::Text(GetDlgItem(d, id));
      for (int id : buttons) Press(d, id);
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    Run({[&] { Command(ID_FLASH_INFORMATIONS); }});
  };
  look({IDC_STATUS_LOADER, IDC_STATUS_USER_AREA, IDC_STATUS_AUTO_INSTALL});
  EXPECT_EQ(status, (std::map<int, std::string>{{IDC_STATUS_MAKER, "0x00C2h"},
                                                {IDC_STATUS_DEVICE, "0x004Fh"},
                                                {IDC_STATUS_IDENTIFIER, "0xFFFFFFFFh"},
                                                {IDC_STATUS_INSTALLATION, "Invalid Identifier"},
                                                {IDC_STATUS_ORGANISATION, "Byte, top protected"},
                                                {IDC_STATUS_SECTORS, "32"}}));
  EXPECT_EQ(Texts(), std::vector<std::string>(3, "Flash header invalid!"));
  const std::string start("\x00\x01\xF8\xFF", 4), end("\x00\x01\xF9\xFF", 4);  // 0xFFF80100, 0xFFF90100
  Burn(6, {{0, "\x55\xAA\xAA\x55\x7F"}, {10, start + end}, {0x100, "M8PROC 1 2\r\n"}});
  std::string autoText = "unread";
  ui_.WhenShown("FLASH Auto Installation", [&](HWND ad) {
    autoText = UiDriver::Text(GetDlgItem(ad, IDC_AUTO_INSTALL_TEXT));
    SendMessageA(ad, WM_COMMAND, IDOK, 0);
  });
  look({IDC_STATUS_AUTO_INSTALL});
  EXPECT_EQ(status[IDC_STATUS_INSTALLATION], "Flash Invalid, Code unknown");
  EXPECT_EQ(Texts().back(), "No error") << ::testing::PrintToString(Texts());
  EXPECT_EQ(autoText, "");
}

}  // namespace
