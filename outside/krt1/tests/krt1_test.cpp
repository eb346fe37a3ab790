// KRT1 against a bench built in the tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/ui_driver.h"

#include "bench/bench.h"
#include "krt1.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/opener.h"
#include "win32/opener.h"
#include "win32/path.h"

namespace {

// SetUp hands this text to the bench before each test, so every test sees the same hardware: one
// board with one module in slot 1.
const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39"}]}]})";

// OnSrq is a plain callback with no user pointer, so its calls are recorded in a global. SetUp
// empties it, or calls from an earlier test would count in the next one.
std::vector<std::pair<DWORD, DWORD>> g_srq;
void CALLBACK OnSrq(DWORD request, DWORD handle) { g_srq.emplace_back(request, handle); }

class Krt1 : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    g_srq.clear();
    // The bench goes in before qv8_start, so the library starts against these boards.
    bench::UseBenchJson(kBench);
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, Krt32ErrorHandler, 50), 0);
    // Drops whatever the start left pending, because the error box tests count on beginning
    // without an error.
    qv8_clear_error();
  }
  void TearDown() override {
    // Undoes SetUp backwards: the library ends while its bench is still there, then both callbacks
    // are removed so that none carries over to the next test, and the bench goes last.
    qv8_exit();
    qv8_set_error_handling(nullptr);
    qv8_set_service(nullptr);
    bench::Bench::Install(nullptr);
  }
  // The path the next file dialog is answered with.
  void Choose(const std::string& windowsPath) { files.Answer(windowsPath); }

  // Stands in for the user at the file dialogs. Without a preceding Choose the dialog counts as
  // cancelled.
  krt::testing::FileDialogResponder files;
};

TEST_F(Krt1, AddressConverterBox) {
  krt::testing::BoxResponder boxes;
  // The linear address is the segment times 16 plus the offset: 0x12340 + 0x0010 = 0x12350.
  DWORD seg = 0x1234, off = 0x0010, linear = 0;
  EXPECT_EQ(SegmentOffset(&seg, &off, &linear, 0), IDOK);
  EXPECT_EQ(linear, 0x12350u);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Address Converter");
  EXPECT_EQ(boxes.Boxes()[0].text, "Segment:Offset 1234:0010\r\nLinear address 00012350");
}

TEST_F(Krt1, ErrorBoxShowsAndClearsThePendingError) {
  krt::testing::BoxResponder boxes;
  // The result tells whether a box was shown. The count of 1 further down also proves that this
  // call showed none.
  EXPECT_EQ(GetErrorHandler("Error Handler - (KRT32.EXE)", 0, 0), 0);  // nothing pending
  qv8_read_par_byte(77, 0);                                             // no such task
  EXPECT_EQ(GetErrorHandler("Error Handler - (KRT32.EXE)", 0, 0), 1);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Error Handler - (KRT32.EXE)");
  EXPECT_EQ(boxes.Boxes()[0].text, "Error class 2, code 38: Parameter #1 is wrong");
  // Both functions look at the same pending error. The box above took it, so this access ends with
  // 0 and adds no box.
  EXPECT_EQ(Qv8EndAccess(1, "V-39"), 0);  // cleared by the box
  EXPECT_EQ(boxes.Count(), 1u);

  bench::Fault f;
  f.call = "mdd8_open_channel";
  // The high byte is the class and the low byte the code: 0x0B42 appears in the box as class 11,
  // code 66. The detail is shown in hex as the diagnosis.
  f.code = 0x0B42;
  f.detail = 0x0104;
  bench::Bench::Current()->Inject(f);
  WORD set[6] = {0x201, 0, 0, 0, 1, 101};
  EXPECT_EQ(mdd8_open_channel(1, 12, set), 0u);
  EXPECT_EQ(Qv8EndAccess(1, "Error - V-39"), 1);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].caption, "Error - V-39");
  EXPECT_EQ(boxes.Boxes()[1].text, "Error class 11, code 66: Error in MDD Service (diagnosis 0104h)");

  f.call = "qv8_read_eeprom_copy";
  // Class 5 gets a text of its own: no class and code line, only the detail as a message number.
  f.code = 0x0501;
  f.detail = 0x1234;
  bench::Bench::Current()->Inject(f);
  qv8_read_eeprom_copy(0, 0);
  EXPECT_EQ(GetErrorHandler("Error - QVX-2", 0, 0), 1);
  EXPECT_EQ(boxes.Boxes()[2].text, "Request from the board's operating system: message 1234h");
  char text[300];
  // Takes class and code as separate numbers and fills the caller's buffer without needing a
  // pending error or showing a box.
  GetErrorMessage(text, 1, 3);
  EXPECT_STREQ(text, "RAM operating system file not found");
}

// The texts of the driver's results, as the driver's own error texts give them.
TEST_F(Krt1, ErrorMessagesOfTheDriversResults) {
  // Only class and code go in here, no detail, so the service errors read "(Diagnosis possible)"
  // where the box of the previous test prints the actual number.
  struct Case {
    WORD result;
    const char* text;
  } cases[] = {
      {0x0000, "No error"},
      {QVX_ERR_RESET_TIMEOUT, "Reset error: TBF stayed high after a hard-reset"},
      {QVX_ERR_BOARD_NOT_REACTING, "Board does not react"},
      {QVX_ERR_MINI_ONLY, "MINI operating system is not active"},
      {QVX_ERR_RAM_OS_NOT_FOUND, "RAM operating system file not found"},
      {QVX_STATUS_ROM_OS, "RAM operating system could not be activated"},
      {QVX_ERR_PROGRAM_NOT_FOUND, "Program file not found"},
      {QVX_ERR_NO_BOARD_MEMORY, "Not enough memory on the board"},
      {QVX_ERR_CARD_INVALID, "Card number is invalid"},
      {QVX_ERR_INTERRUPT, "Interrupt channel is invalid"},
      {QVX_ERR_NOT_STARTED, "The library has not been initialized"},
      {QVX_ERR_EEPROM_PARAMETER, "Parameter number for EEPROM is invalid"},
      {QVX_ERR_QVXM_CALL_ON_QV2, "Call of a QVX-M function for a QVX-2 board"},
      {QVX_ERR_QV2_CALL_ON_QVXM, "Call of a QVX-2 function for a QVX-M board"},
      {QVX_ERR_PARAM1, "Parameter #1 is wrong"},
      {QVX_ERR_PARAM2, "Parameter #2 is wrong"},
      {QVX_ERR_PARAM3, "Parameter #3 is wrong"},
      {QVX_ERR_NOT_SUPPORTED, "No support by selected card"},
      {QVX_ERR_SEND_LENGTH, "Data length has been exceeded (send)"},
      {QVX_ERR_RECEIVE_LENGTH, "Data length has been exceeded (receive)"},
      {QVX_ERR_UNKNOWN_MACRO, "Macro command is unknown"},
      {QVX_ERR_NO_FUNCTION, "'qvx_call_func': function of a task does not exist"},
      {QVX_ERR_PAR_RW, "Wrong parameter when reading/writing"},
      {QVX_ERR_PAR_READ, "Wrong parameter when reading"},
      {QVX_ERR_PAR_WRITE, "Wrong parameter when writing"},
      {QVX_ERR_EXCLUSIVE, "Exclusive access denied"},
      {QVX_ERR_HANDLE, "Handle invalid"},
      {QVX_ERR_DATA_TYPE, "Used Data Type is wrong"},
      {QVX_ERR_MDD_SERVICE, "Error in MDD Service (Diagnosis possible)"},
      {QVX_ERR_CHANNEL_SERVICE, "Error in Channel Service (Diagnosis possible)"},
      {QVX_ERR_MDD_NOT_INSTALLED, "MDD not installed"},
      {QVX_ERR_FLASH_SOFT_STATE, "Soft-State wrong or another Command is not finished yet"},
      {QVX_ERR_FLASH_SERVICE, "Service is wrong"},
      {QVX_ERR_FLASH_NONE, "No Flash-Eprom (cause EEPROM)"},
      {QVX_ERR_FLASH_IC, "Slot or IC Number is wrong"},
      {QVX_ERR_FLASH_ADDRESS, "Address is wrong"},
      {QVX_ERR_FLASH_NOT_ERASED, "Flash-Eprom is not erased"},
      {QVX_ERR_FLASH_PROTECTED, "Flash-Eprom is not programmable/eraseable (Timeout)"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so a call that wrote nothing would fail instead of passing on the text
    // of the row before.
    char text[300] = {};
    // Splits the result the way the box does: 0x0B42 would give class 11 and code 66.
    GetErrorMessage(text, HIBYTE(c.result), LOBYTE(c.result));
    EXPECT_STREQ(text, c.text) << std::hex << c.result;
  }
}

TEST_F(Krt1, EepromValueFilesRoundTripAndRefuseForeignFiles) {
  WORD words[64], back[64];
  // Every word differs from the others, up to 0x1000 + 7 * 63 = 0x11B9 at the end, so a shifted or
  // repeated word shows in the comparison.
  for (int i = 0; i < 64; ++i) words[i] = static_cast<WORD>(0x1000 + 7 * i);
  char name[200] = {};
  EXPECT_EQ(SaveEepromValues(32, words, "[0027]", "", name), 1);  // the dialog cancelled
  Choose("C:\\values\\v39.krt");
  EXPECT_EQ(SaveEepromValues(32, words, "[0027]", "", name), 2);  // the folder is missing
  // This has two uses: it brings the values folder into being, so the next save succeeds, and it
  // leaves a file with a fitting key and count that loading must still refuse.
  krt::testing::WriteHostFile(home() + "/drive_c/values/other.txt", "[0027]\r\nCount=32\r\n");
  Choose("C:\\values\\v39.krt");
  ASSERT_EQ(SaveEepromValues(32, words, "[0027]", "", name), 0);
  EXPECT_STREQ(name, "C:\\values\\v39.krt");
  // Results of loading: 0 loaded, 2 the file cannot be opened, 3 not a value file, 4 a value file
  // whose key or count differs from the one asked for. The second row shows that the case of a
  // file name does not matter.
  struct Case {
    const char* file;
    WORD count;
    const char* key;
    WORD result;
  } cases[] = {
      {"C:\\values\\v39.krt", 32, "[0027]", 0}, {"C:\\values\\V39.KRT", 32, "[0027]", 0},
      {"C:\\values\\v39.krt", 32, "[0009]", 4}, {"C:\\values\\v39.krt", 64, "[0027]", 4},
      {"C:\\values\\other.txt", 32, "[0027]", 3}, {"C:\\values\\none.krt", 32, "[0027]", 2},
      {krt::testing::kUnreadableFile, 32, "[0027]", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.key);
    // Zeroed for each row, so a match can only come from this load and not from an earlier one.
    std::memset(back, 0, sizeof back);
    Choose(c.file);
    EXPECT_EQ(LoadEepromValues(c.count, back, c.key, "", name), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::memcmp(back, words, 32 * sizeof(WORD)), 0);
    }
  }
  Choose("C:\\values\\v4c.krt");
  ASSERT_EQ(SaveEepromValues(64, words, "[004C]", "", name), 0);
  Choose("C:\\values\\v4c.krt");
  EXPECT_EQ(LoadEepromValues(64, back, "[004C]", "", name), 0);
  // The last word proves that all 64 were read, not just the 32 of the smaller files.
  EXPECT_EQ(back[63], words[63]);

  // A save that fails in mid-write (a full disk) keeps the previous file.
  const std::string saved = krt::testing::ReadHostFile(home() + "/drive_c/values/v4c.krt");
  // All zeros, unlike the saved words, so even a partly replaced file would differ from the copy
  // read before.
  WORD other[64] = {};
  Choose("C:\\values\\v4c.krt");
  // The limit of 100 bytes is reached before 64 values are written. The caller gets 2, the same
  // result as for a missing folder.
  EXPECT_EQ(krt::testing::WithFileSizeLimit(100, [&] { return SaveEepromValues(64, other, "[004C]", "", name); }), 2);
  EXPECT_EQ(krt::testing::ReadHostFile(home() + "/drive_c/values/v4c.krt"), saved);
}

TEST_F(Krt1, BitFields) {
  // Both bit numbers belong to the field and may come in either order: bits 8 to 11 of 0x0A27 are
  // 0xA, and so are bits 11 to 8.
  struct Case {
    DWORD value;
    WORD first, last;
    DWORD field;
  } cases[] = {{0x0A27, 0, 7, 0x27}, {0x0A27, 8, 11, 0xA}, {0x0A27, 11, 8, 0xA}, {0xFFFF, 15, 15, 1},
               {0x12345678, 16, 31, 0x1234}, {0x12345678, 8, 15, 0x56}, {0x8000, 0, 15, 0x8000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ulBITxy(c.value, c.first, c.last), c.field);
    // BITxy and usBITxy take 16-bit values, so the wider rows go through ulBITxy alone.
    if (c.value <= 0xFFFF) {
      EXPECT_EQ(BITxy(static_cast<WORD>(c.value), c.first, c.last), c.field);
      EXPECT_EQ(usBITxy(static_cast<WORD>(c.value), c.first, c.last), c.field);
    }
  }
  WORD w = 0xFFFF;
  // 0x13 needs five bits but the field has four, so 0x3 is stored and bit 12 stays as it was.
  usxyBIT(&w, 8, 11, 0x13);  // only the field's bits of the value
  EXPECT_EQ(w, 0xF3FF);
  DWORD d = 0;
  // 13 is 0x0D and 45 is 0x2D. The second write must leave the byte set by the first alone.
  ulxyBIT(&d, 24, 31, 13);
  ulxyBIT(&d, 16, 23, 45);
  EXPECT_EQ(d, 0x0D2D0000u);
  BYTE b = 0x81;
  // 7 shifted to bit 1 is 0x0E, which joins 0x81 to make 0x8F.
  ucxyBIT(&b, 1, 3, 7);
  EXPECT_EQ(b, 0x8F);
}

TEST_F(Krt1, ValueTexts) {
  // Format 0 is decimal, 1 hex cut to the given 12 bits, 2 the physical value with its unit. The
  // range sets the scale: 1024 in range 101 is 1024 * 5 / 2048 = 2.5 V, while 2048 in range 37 is
  // 2048 * 5 / 4096 = 2.5 V. An unknown range gives dashes even in decimal.
  struct Case {
    int value;
    WORD format, range;
    const char* text;
  } cases[] = {
      {2047, 0, 101, "2047"},     {-2048, 1, 101, "800"},      {-1, 1, 102, "FFF"},        {1024, 2, 101, "2.500 V"},
      {-2048, 2, 102, "-10.000 V"}, {4095, 2, 129, "19.995 mA"}, {2048, 2, 37, "2.500 V"},  {-4096, 2, 70, "-10.000 V"},
      {100, 2, 34, "0.015 V"},    {5, 0, 200, "---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char text[64];
    ADValueToString(text, c.value, c.format, c.range, 12);
    EXPECT_STREQ(text, c.text);
  }
  // The way back: hex is sign-extended from 12 bits, so 800 becomes -2048, and a comma serves as
  // the decimal point. Values outside the range stop at its end, as 12 V does at 2047 in range
  // 101, and an unknown range gives 0.
  struct Back {
    const char* text;
    WORD format, range;
    int code;
  } backs[] = {
      {"2047", 0, 101, 2047}, {"800", 1, 101, -2048}, {"7FF", 1, 101, 2047}, {"2.5", 2, 101, 1024},
      {"2,5", 2, 38, 1024},   {"12", 2, 101, 2047},   {"-1", 2, 37, 0},      {"10", 2, 129, 2048},
      {"5000", 0, 37, 4095},  {"-3", 2, 68, -4095},   {"1", 0, 200, 0},
      {"1e30", 2, 101, 2047}, {"-1e30", 2, 101, -2048},  // beyond 64 bits: limited, not wrapped
  };
  for (const auto& c : backs) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToDAValue(c.text, c.format, c.range, 12), c.code);
  }
  char text[32];
  // Units step by 1024: 1572864 / 1048576 = 1.50 MB. Plain bytes get no decimals.
  GetDataSizeUnit(512, text);
  EXPECT_STREQ(text, "512 Bytes");
  GetDataSizeUnit(65536, text);
  EXPECT_STREQ(text, "64.00 KB");
  GetDataSizeUnit(1572864, text);
  EXPECT_STREQ(text, "1.50 MB");
}

TEST_F(Krt1, FoldersRegistryAndUserLevel) {
  char path[300];
  ASSERT_EQ(GetKrt32Path(path), 0);
  // Kept because the test moves the installation path further down and has to put it back.
  std::string base = path;
  ASSERT_FALSE(base.empty());
  EXPECT_NE(base.back(), '\\');
  GetMddPath(path);
  EXPECT_EQ(std::string(path), base + "\\driver");
  GetInsPath(path);
  EXPECT_EQ(std::string(path), base + "\\ins");
  // The trailing backslash is dropped when the path is stored, so callers can append "\\name" to
  // any of these folders.
  ASSERT_EQ(SetInsPath("C:\\ins\\"), 0);
  GetInsPath(path);
  EXPECT_STREQ(path, "C:\\ins");
  HKEY key = nullptr;
  // The registry helpers return 1 for success and 0 for failure, the reverse of the path functions
  // above. Reading ins_file_path here shows where SetInsPath keeps its value.
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32\\SETTINGS", &key), 1);
  EXPECT_EQ(ReadRegString(key, "ins_file_path", path), 1);
  EXPECT_STREQ(path, "C:\\ins");
  EXPECT_EQ(WriteRegDword(key, "mode", 2), 1);
  DWORD v = 0;
  EXPECT_EQ(ReadRegDword(key, "mode", &v), 1);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(ReadRegDword(key, "missing", &v), 0);
  RegCloseKey(key);
  SetKrt32Path("C:\\krt32\\");
  GetKrt32Path(path);
  EXPECT_STREQ(path, "C:\\krt32");
  SetKrt32Path(base.c_str());
  SetUserMode(1);
  EXPECT_EQ(GetUserMode(), 1);
  SetUserMode(0);
  EXPECT_EQ(GetTarbusTimeout(), 30);
  // Help: a missing page, and a topic that names another folder, open nothing.
  EXPECT_EQ(ShowHelpFile("krt32.chm", "krt32_help_none.htm", 0), 1);
  EXPECT_EQ(ShowHelpFile("krt32.chm", "..\\..\\etc\\passwd", 0), 1);
}

// Help pages lie in the installation's help folder: a topic, or the file's default page.
TEST_F(Krt1, HelpOpensThePageInTheDesktopsBrowser) {
  // Moves the installation into the test's own folder, so the help pages written next are the ones
  // found.
  SetKrt32Path(w32::HostToWindows(home()).c_str());
  krt::testing::WriteHostFile(home() + "/help/krt32.htm", "<html>KRT32</html>");
  krt::testing::WriteHostFile(home() + "/help/krt32_help_v39.htm", "<html>V-39</html>");
  krt::testing::DesktopOpener opener;
  // An empty topic opens the page named after the help file, krt32.chm giving krt32.htm. The last
  // topic leads to a page that exists, so it is refused for its folder part and not for being
  // missing.
  struct Case {
    const char* topic;
    WORD result;
    const char* page;
  } const cases[] = {{"krt32_help_v39.htm", 0, "krt32_help_v39.htm"}, {"", 0, "krt32.htm"},
                     {"krt32_help_v43.htm", 1, nullptr}, {"..\\help\\krt32.htm", 1, nullptr}};
  size_t opened = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(ShowHelpFile("krt32.chm", c.topic, 0), c.result) << c.topic;
    if (!c.page) continue;
    // Waits for the opener's record to reach the expected count before looking at the last entry.
    ASSERT_TRUE(opener.WaitForOpened(++opened));
    EXPECT_EQ(opener.Opened().back(), home() + "/help/" + c.page);
  }
  // The refused rows must not have added a page.
  EXPECT_EQ(opener.Opened().size(), opened);
}

// Where the desktop's opener is missing or refuses the page, a box tells where the page is.
TEST_F(Krt1, HelpThatNoProgramShowsTellsThePagesPlaceInABox) {
  SetKrt32Path(w32::HostToWindows(home()).c_str());
  krt::testing::WriteHostFile(home() + "/help/krt32_help_v39.htm", "<html>V-39</html>");
  void* previousContext = nullptr;
  const w32::DocumentOpener previous =
      w32::SetDocumentOpener([](const std::string&, void*) { return false; }, nullptr, &previousContext);
  krt::testing::BoxResponder boxes;
  EXPECT_EQ(ShowHelpFile("krt32.chm", "krt32_help_v39.htm", 0), 1);
  // Put back before the assertions, since a failing ASSERT_EQ leaves the test at once and later
  // tests would keep the refusing opener.
  w32::SetDocumentOpener(previous, previousContext);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "No program was found to show the help page. The page is at:\r\n" +
                                       w32::HostToWindows(home()) + "\\help\\krt32_help_v39.htm");
  // The type also holds the button bits, so only the icon part is compared.
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
}

// Without a display the page's place is told on standard error; a missing page is told in
// a box; a topic that names another folder stays refused without one.
TEST_F(Krt1, HelpWithoutADisplayTellsThePageAndAMissingPageInABox) {
  SetKrt32Path(w32::HostToWindows(home()).c_str());
  krt::testing::WriteHostFile(home() + "/help/krt32.htm", "<html>KRT32</html>");
  // The environment belongs to the whole process, which is why the variable is removed at the end.
  setenv("KRT32_HEADLESS", "1", 1);
  krt::testing::BoxResponder boxes;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowHelpFile("krt32.chm", "", 0), 0);
  // Standard error names the host path, while the boxes name the Windows path.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "HtmlHelp: help page " + home() + "/help/krt32.htm\n");
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(ShowHelpFile("krt32.chm", "krt32_help_v43.htm", 0), 1);
  ASSERT_EQ(boxes.Count(), 1u);
  const std::string page = w32::HostToWindows(home()) + "\\help\\krt32_help_v43.htm";
  EXPECT_EQ(boxes.Boxes()[0].text, "Help topic not found:\r\n" + page);
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONEXCLAMATION);
  EXPECT_EQ(ShowHelpFile("krt32.chm", "..\\help\\krt32.htm", 0), 1);
  EXPECT_EQ(ShowHelpFile("krt32.chm", "..", 0), 1);
  // Still the one box of the missing page: the two refused topics returned 1 silently.
  EXPECT_EQ(boxes.Count(), 1u);
  unsetenv("KRT32_HEADLESS");
}

TEST_F(Krt1, ServiceRequestsReachRegisteredFunctions) {
  // Requests travel from the library to Krt32SrqHandler and from there to the registered
  // functions, so the handler is set before requests are allowed and OnSrq is registered.
  qv8_set_service(Krt32SrqHandler);
  ASSERT_EQ(qv8_allow_requests(), 0);
  DWORD h = SetKrtSrqFunction(OnSrq, 128);
  ASSERT_NE(h, 0u);
  bench::Bench::Current()->RaiseServiceRequest(1, 0x0305);  // a driver task of slot 3
  qv8_out8_port(0x55, 0);
  qv8_out8_port(0x54, 0);
  ASSERT_EQ(g_srq.size(), 2u);
  // The callback gets the request number and the handle its registration returned, which lets one
  // function serve several registrations.
  EXPECT_EQ(g_srq[0], std::make_pair(DWORD{0x0305}, h));
  EXPECT_EQ(ClearKrtSrqFunction(h), 0);
  // After the handle is cleared, the same request must leave the recorded count at two.
  bench::Bench::Current()->RaiseServiceRequest(1, 0x0305);
  EXPECT_EQ(g_srq.size(), 2u);
}

}  // namespace
