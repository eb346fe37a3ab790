// The registry section: every value type, depth first, keys listed twice dumped twice.
#include "helpdesk_fixture.h"
#include "win32/registry.h"

namespace helpdesk_test {
namespace {

class RegistryDumpTest : public HelpdeskTest {
 protected:
  void SetUp() override {
    HelpdeskTest::SetUp();
    UseBench(R"({"boards": []})");
  }
  // Creates the key with any missing parents and stores the bytes as given, so that odd lengths
  // and missing terminators reach the dump unchanged. A failed ASSERT leaves only this helper, not
  // the test that called it.
  static void Set(HKEY root, const char* path, const char* name, DWORD type, const std::string& bytes) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Counts up from zero: Bytes(21) ends in 0x14.
  static std::string Bytes(int count) {
    std::string b;
    for (int i = 0; i < count; ++i) b += char(i);
    return b;
  }
  // The dump's form of the bytes from `from` up to but not including `to`: Hex(20, 21) gives
  // "14,". The buffer just holds two digits, the comma and the terminator, so values must stay
  // below 256.
  static std::string Hex(int from, int to) {
    std::string out;
    char h[4];
    for (int i = from; i < to; ++i) {
      std::snprintf(h, sizeof h, "%.02x,", i);
      out += h;
    }
    return out;
  }
};

TEST_F(RegistryDumpTest, EveryValueTypeDepthFirst) {
  const char* q = "Software\\QUORVA";
  // The explicit length of 13 counts the terminator after twelve characters. The inner quotes come
  // out unescaped in the expected line.
  Set(HKEY_CURRENT_USER, q, "Text", REG_SZ, std::string("C:\\KRT32 \"x\"\0", 13));
  Set(HKEY_CURRENT_USER, q, "Cut", REG_SZ, "abc");  // no terminator
  Set(HKEY_CURRENT_USER, q, "Two", REG_SZ, std::string("one\0two\0", 8));
  Set(HKEY_CURRENT_USER, q, "Expand", REG_EXPAND_SZ, std::string("%TEMP%\0", 7));
  Set(HKEY_CURRENT_USER, q, "Word", REG_DWORD, std::string("\x78\x56\x34\x12", 4));
  Set(HKEY_CURRENT_USER, q, "Short", REG_DWORD, std::string("\x01\x02", 2));
  // Read lowest byte first like a plain double word, so 01 02 03 04 is expected as 04030201.
  Set(HKEY_CURRENT_USER, q, "Big", REG_DWORD_BIG_ENDIAN, std::string("\x01\x02\x03\x04", 4));
  Set(HKEY_CURRENT_USER, q, "Bin3", REG_BINARY, std::string("\x01\x02\x0A", 3));
  Set(HKEY_CURRENT_USER, q, "Bin20", REG_BINARY, Bytes(20));
  Set(HKEY_CURRENT_USER, q, "Bin21", REG_BINARY, Bytes(21));
  Set(HKEY_CURRENT_USER, q, "Empty", REG_BINARY, "");
  Set(HKEY_CURRENT_USER, q, "None", REG_NONE, std::string("\xff", 1));
  Set(HKEY_CURRENT_USER, q, "Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
  Set(HKEY_CURRENT_USER, q, "Qword", REG_QWORD, Bytes(8));
  // This key is created before A but expected after it: the dump follows the order of enumeration,
  // not that of creation.
  Set(HKEY_CURRENT_USER, "Software\\QUORVA\\b", "In", REG_DWORD, std::string(4, '\0'));
  // Creating Deep also creates A, which has no values and so yields a heading alone.
  Set(HKEY_CURRENT_USER, "Software\\QUORVA\\A\\Deep", "Deepest", REG_SZ, std::string("d\0", 2));
  Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUORVA", "Machine", REG_DWORD, std::string("\x05\0\0\0", 4));
  Set(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers", "VDD", REG_SZ,
      std::string("qvxvdd.dll\0", 11));

  Run({"C:\\report.txt", {kRegistry}});
  // The breaks inside a hex value are line ends in the file too, so one such value fills several
  // entries of this list.
  const std::vector<std::string> lines =
      Section(Lines(krt::testing::ReadHostFile(Drives().Root('C') + "/report.txt")), "***** R E G I S T R Y *****");
  const std::string stars(27, '*'), vdd = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers]";
  const std::vector<std::string> expected = {
      stars, "***** R E G I S T R Y *****", stars,
      "[HKEY_CURRENT_USER\\Software\\QUORVA]",
      "\"Text\"=\"C:\\KRT32 \"x\"\"",
      "\"Cut\"=\"abc\"",
      "\"Two\"=\"one\"",
      "\"Expand\"=\"%TEMP%\"",
      "\"Word\"=dword:12345678",
      "\"Short\"=dword:00000201",
      "\"Big\"=dword:04030201",
      "\"Bin3\"=hex:\\", "01,02,0a,",
      "\"Bin20\"=hex:\\", Hex(0, 20),
      "\"Bin21\"=hex:\\", Hex(0, 20) + "\\", Hex(20, 21),
      "\"Empty\"=hex:",
      "\"None\"=hex:\\", "ff,",
      "\"Multi\"=hex:\\", "61,00,62,00,00,",
      "\"Qword\"=",
      "[HKEY_CURRENT_USER\\Software\\QUORVA\\A]",
      "[HKEY_CURRENT_USER\\Software\\QUORVA\\A\\Deep]",
      "\"Deepest\"=\"d\"",
      "[HKEY_CURRENT_USER\\Software\\QUORVA\\b]",
      "\"In\"=dword:00000000",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUORVA]",
      "\"Machine\"=dword:00000005",
      vdd, "\"VDD\"=\"qvxvdd.dll\"",
      vdd, "\"VDD\"=\"qvxvdd.dll\"",  // listed twice, dumped twice
      "", "", std::string(106, '=')};
  // Comparing the whole section also catches extra lines, a changed order and missing blank lines.
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace helpdesk_test
