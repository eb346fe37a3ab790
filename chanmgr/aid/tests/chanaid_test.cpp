// ChanAid1's exports, loaded by name from the installation's bin folder as QVXCHM's model
// loads it: the registered types, the driver defaults and device checks, and the channels
// it configures from a file or for a new record.
#include <gtest/gtest.h>

#include <afx.h>

#include <cstring>
#include <string>
#include <vector>

#include "chf_file.h"
#include "chm_model.h"
#include "chm_test_util.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "win32/path.h"

using namespace chmtest;

namespace {

// The tables below keep type ids as int, where a board id such as f0000008 is negative;
// comparisons with the model's DWORD fields cast back.
constexpr int kQvx2 = static_cast<int>(kChmBoardType2), kQvx7 = static_cast<int>(kChmBoardType7),
              kQvx8 = static_cast<int>(kChmBoardType8);

// Loads the library through the model first and then takes the same library's exports by name, so
// a test can go through the model or call an export directly.
class ChanAid : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // The variable has to be set before the load below, which names the library without a folder.
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/bin").c_str(), 1);
    ASSERT_TRUE(model_.LoadTypeRegistry("ChanAid1.dll"));
    // Finds the library only because the model has already loaded it, and adds no reference, so
    // there is nothing to free here. The function pointers are good only while it stays loaded.
    HMODULE lib = GetModuleHandleA("ChanAid1.dll");
    ASSERT_NE(lib, nullptr);
    registerModule_ = reinterpret_cast<ChmRegisterModuleFn>(GetProcAddress(lib, "RegisterModule"));
    configChannel_ = reinterpret_cast<ChmConfigChannelFn>(GetProcAddress(lib, "ConfigChannel"));
    configMdd_ = reinterpret_cast<ChmConfigMddFn>(GetProcAddress(lib, "ConfigMDD"));
    checkDevice_ = reinterpret_cast<ChmMddCheckDeviceFn>(GetProcAddress(lib, "MDDCheckDevice"));
    ASSERT_TRUE(registerModule_ && configChannel_ && configMdd_ && checkDevice_);
  }
  // The environment belongs to the whole process, so the path is removed before other tests run.
  void TearDown() override { unsetenv("KRT32_LIBRARY_PATH"); }

  // A channel record without a parameter set on the parent, configured silently.
  int ConfigureNew(DWORD parentId, DWORD device, const char* text, CHM_CHANNEL_INFO** out) {
    CHM_CHANNEL_INFO c;
    CChmModel::InitChannelRecord(&c);
    c.id = model_.NewChannelId();
    // ConfigureChannel below finds the record by name, so the new id is worked into the name to
    // keep it unique.
    ChmCopyText(c.name, ("new " + std::to_string(c.id)).c_str());
    c.parentId = parentId;
    c.type = device;
    // A size that ChanAidCpsSize gives for no type; if it is still 5 afterwards, the call left the
    // record alone.
    c.cpsSize = 5;
    ChmCopyText(c.cpsText, text);
    // The array stores a copy, so the result has to be read from the element and not from c. The
    // pointer handed out is good only until the array grows again.
    const INT_PTR i = model_.m_channels.Add(c);
    const int result = model_.ConfigureChannel(TRUE, c.name);
    *out = &model_.m_channels.ElementAt(i);
    return result;
  }

  CChmModel model_;
  ChmRegisterModuleFn registerModule_ = nullptr;
  ChmConfigChannelFn configChannel_ = nullptr;
  ChmConfigMddFn configMdd_ = nullptr;
  ChmMddCheckDeviceFn checkDevice_ = nullptr;
};

// One expected registration. Boards are kind 1 with carrier 0; modules are kind 2 and name the
// board type that carries them.
struct Registered {
  int typeId, variant;
  const char* name;
  int kind, carrier, slot;
};
// The order is part of the test: rows are matched by position. Six board rows, the extender and
// eleven modules on two carriers each make 6 + 1 + 22 = 29.
const Registered kRegistered[] = {
    {kQvx2, 1, "QVX-2", 1, 0, -1},     {kQvx2, 4, "QVX-2", 1, 0, -1},     {kQvx2, 8, "QVX-2", 1, 0, -1},
    {kQvx2, 9, "QVX-2", 1, 0, -1},     {kQvx8, 0, "QVX-8", 1, 0, -1},     {kQvx7, 0, "QVX-7", 1, 0, -1},
    {41, 0, "Extender", 2, kQvx8, 1},  {39, 0, "V-39", 2, kQvx8, -1},     {39, 0, "V-39", 2, kQvx7, -1},
    {43, 0, "V-43", 2, kQvx8, -1},     {43, 0, "V-43", 2, kQvx7, -1},     {24, 0, "V-24", 2, kQvx8, -1},
    {24, 0, "V-24", 2, kQvx7, -1},     {8, 0, "V-08", 2, kQvx8, -1},      {8, 0, "V-08", 2, kQvx7, -1},
    {9, 0, "V-09", 2, kQvx8, -1},      {9, 0, "V-09", 2, kQvx7, -1},      {29, 0, "V-29", 2, kQvx8, -1},
    {29, 0, "V-29", 2, kQvx7, -1},     {6, 0, "V-06/A", 2, kQvx8, -1},    {6, 0, "V-06/A", 2, kQvx7, -1},
    {7, 0, "V-07/B", 2, kQvx8, -1},    {7, 0, "V-07/B", 2, kQvx7, -1},    {13, 0, "V-13", 2, kQvx8, -1},
    {13, 0, "V-13", 2, kQvx7, -1},     {3, 0, "V-03", 2, kQvx8, -1},      {3, 0, "V-03", 2, kQvx7, -1},
    {49, 0, "V-49", 2, kQvx8, -1},     {49, 0, "V-49", 2, kQvx7, -1},
};

// Compares field by field because the record is filled with 0x55 beforehand, and bytes after the
// name's end or between fields may still hold it.
bool Same(const CHM_REGISTER_INFO& r, const Registered& e) {
  return r.typeId == e.typeId && r.variant == e.variant && std::strcmp(r.name, e.name) == 0 && r.kind == e.kind &&
         r.carrierType == e.carrier && r.slot == e.slot;
}

TEST_F(ChanAid, RegistersItsTwentyNineTypesInOrder) {
  // Stops the test on a wrong count, since the loop indexes both arrays up to 29.
  ASSERT_EQ(model_.m_moduleTypes.GetSize(), 29);
  for (int i = 0; i < 29; ++i) {
    SCOPED_TRACE(i);
    const CHM_MODULE_TYPE& t = model_.m_moduleTypes[i];
    const Registered& e = kRegistered[i];
    EXPECT_EQ(t.typeId, static_cast<DWORD>(e.typeId));
    EXPECT_EQ(t.variant, e.variant);
    EXPECT_STREQ(t.name, e.name);
    EXPECT_EQ(t.kind, e.kind);
    EXPECT_EQ(t.carrierType, static_cast<DWORD>(e.carrier));
    EXPECT_EQ(t.fixedSlot, e.slot);
    EXPECT_TRUE(t.configChannel && t.configMdd && t.mddCheckDevice);
  }

  // Past the last entry the record stays as it was; 768 starts again at the first.
  EXPECT_EQ(registerModule_(kChmRegisterCount, nullptr), 29);
  CHM_REGISTER_INFO record;
  // The library keeps the position between calls, so this loop depends on the count request above
  // having set it back to the start.
  for (const Registered& e : kRegistered) {
    // The filler makes a field the library failed to write show up as a mismatch.
    std::memset(&record, 0x55, sizeof record);
    EXPECT_EQ(registerModule_(kChmRegisterNext, &record), 0);
    EXPECT_TRUE(Same(record, e)) << e.name;
  }
  std::memset(&record, 0x55, sizeof record);
  const CHM_REGISTER_INFO untouched = record;
  // The result is 0 here too, as for a real entry, so a caller cannot tell the end by it and needs
  // the count.
  EXPECT_EQ(registerModule_(kChmRegisterNext, &record), 0);
  EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
  EXPECT_EQ(registerModule_(1, &record), 0);
  EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
  EXPECT_EQ(registerModule_(kChmRegisterCount, nullptr), 29);
  EXPECT_EQ(registerModule_(kChmRegisterNext, &record), 0);
  EXPECT_TRUE(Same(record, kRegistered[0]));
}

// A file's module without a driver name gets its type's defaults; each channel gets the
// block its text describes, of its parent type's size, and counts as configured.
TEST_F(ChanAid, AFileReadConfiguresItsModulesAndChannels) {
  // Numbers in the file are hexadecimal: type 27 is 39, size c is 12 and RANGE 64 is 100. The
  // second channel states 12 bytes, yet its TIMEOUT takes bytes 12 to 15, so the block must get
  // its size from the parent type.
  const std::string file =
      "Quorva Channel-Manager\r\n"
      "[board info start]\r\n      [id]=10000001\r\n      [type]=f0000008\r\n[board info stop]\r\n"
      "[module info start]\r\n      [id]=20000001\r\n      [type]=27\r\n      [slot number]=2\r\n"
      "      [board id]=10000001\r\n[module info stop]\r\n"
      "[channel info start]\r\n      [name]=in\r\n      [id]=30000001\r\n      [type]=201\r\n"
      "      [parent id]=20000001\r\n      [cps size]=0\r\n"
      "      [cps]=(0,2)DEVICE:201;(2,2)INDEXFIRST:3;(4,2)INDEXLAST:7;(a,2)RANGE:64\r\n[channel info stop]\r\n"
      "[channel info start]\r\n      [name]=led\r\n      [id]=30000002\r\n      [type]=402\r\n"
      "      [parent id]=10000001\r\n      [cps size]=c\r\n"
      "      [cps]=(0,2)DEVICE:402;(8,2)READMODE:1;(a,2)WRITEMODE:1;(c,4)TIMEOUT:12345\r\n[channel info stop]\r\n"
      "Quorva Channel-Manager\r\n";
  krt::testing::WriteHostFile(home() + "/in.chf", file);
  // Has to exist before the read so that a message box raised by it is counted.
  krt::testing::BoxResponder boxes;
  ASSERT_EQ(ChmReadConfig(model_, w32::HostToWindows(home() + "/in.chf").c_str()), 0);
  EXPECT_EQ(boxes.Count(), 0u);

  ASSERT_EQ(model_.m_modules.GetSize(), 1);
  const CHM_MODULE_INFO& v39 = model_.m_modules[0];
  EXPECT_STREQ(v39.mddName, "qv8d2700.lib");
  EXPECT_EQ(v39.mddProgNumber, 0x42Cu);
  // The file gives the module slot 2, and the task number follows the slot.
  EXPECT_EQ(v39.mddTaskNumber, 2u);
  EXPECT_EQ(v39.mddIrqNumber, 0u);
  EXPECT_EQ(v39.mddDataSize, 0u);
  EXPECT_EQ(v39.mddFlags, 0x800u);

  // DEVICE 201 is stored as 01 02, and TIMEOUT 12345 as 45 23 01 00 from byte 12. Parameters the
  // text does not name, such as FLAGS at byte 6, stay 0.
  struct Expected {
    DWORD cpsSize;
    std::vector<BYTE> block;
  } expected[] = {
      {12, {0x01, 0x02, 3, 0, 7, 0, 0, 0, 0, 0, 0x64, 0}},
      {18, {0x02, 0x04, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0x45, 0x23, 0x01, 0, 0, 0}},
  };
  ASSERT_EQ(model_.m_channels.GetSize(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const CHM_CHANNEL_INFO& c = model_.m_channels[i];
    EXPECT_EQ(c.status, CHM_STATUS_CONFIGURED);
    EXPECT_EQ(c.cpsSize, expected[i].cpsSize);
    const BYTE* cps = static_cast<const BYTE*>(c.cps);
    EXPECT_EQ(std::vector<BYTE>(cps, cps + c.cpsSize), expected[i].block);
  }
}

TEST_F(ChanAid, NewChannelsGetABlockOfTheirParentTypesSize) {
  model_.m_boards.Add(Board(0x10000001, 1));
  CHM_BOARD_INFO qvx7 = Board(0x10000002, 2);
  qvx7.type = kChmBoardType7;
  model_.m_boards.Add(qvx7);
  model_.m_modules.Add(Module(0x20000001, 0x10000001, 1, 41));  // the extender
  model_.m_modules.Add(Module(0x20000002, 0x10000001, 2, 39));
  model_.m_modules.Add(Module(0x20000003, 0x10000001, 3, 49));

  // The two failing cases carry a readable text, so the refusal comes from the parent's type and
  // not from the text. With an empty text the call succeeds and leaves the block all zeros,
  // without the type's defaults.
  struct Case {
    DWORD parent, device;
    const char* text;
    int result;
    DWORD cpsSize;  // 0: nothing allocated
  } cases[] = {
      {0x20000002, 0x201, "", 0, 12},
      {0x20000003, 0xD01, "(8,4)CANID:1234567", 0, 14},
      {0x10000001, 0x402, "", 0, 18},
      {0x20000001, 0x201, "(0,2)DEVICE:201", 1, 0},  // a type without channels
      {0x10000002, 0x402, "(0,2)DEVICE:402", 1, 0},  // a type without a descriptor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    CHM_CHANNEL_INFO* channel = nullptr;
    EXPECT_EQ(ConfigureNew(c.parent, c.device, c.text, &channel), c.result);
    if (c.cpsSize == 0) {
      EXPECT_EQ(channel->cps, nullptr);
      // Still the 5 that ConfigureNew put in.
      EXPECT_EQ(channel->cpsSize, 5u);
      EXPECT_EQ(channel->status, CHM_STATUS_NEW);
      continue;
    }
    ASSERT_NE(channel->cps, nullptr);
    EXPECT_EQ(channel->cpsSize, c.cpsSize);
    EXPECT_EQ(channel->status, CHM_STATUS_CONFIGURED);
    const BYTE* cps = static_cast<const BYTE*>(channel->cps);
    // CANID 1234567 at offset 8 is expected as 67 45 23 01 in bytes 8 to 11; the memcpy below
    // gives that order on a little-endian host.
    const DWORD canId = c.device == 0xD01 ? 0x1234567 : 0;
    BYTE expected[kChmLargestCpsSize] = {};
    if (canId) std::memcpy(expected + 8, &canId, 4);
    EXPECT_EQ(std::memcmp(cps, expected, kChmLargestCpsSize), 0);  // a zeroed block as large as any set
  }
}

TEST_F(ChanAid, ParentTypesWithoutADescriptor) {
  krt::testing::BoxResponder boxes;
  // Runs with and without the silent flag: the refusal must come before a sheet or box is shown.
  for (int silent : {1, 0}) {
    // Type 7 has a size in ChanAidCpsSize and the other two have none, yet all three must be
    // refused alike.
    for (int type : {41, kQvx7, 0x1234}) {
      SCOPED_TRACE(std::to_string(silent) + " " + std::to_string(type));
      // Size 3 and the new status are marks that show whether the call wrote through the pointers.
      int size = 3, status = static_cast<int>(CHM_STATUS_NEW);
      char text[kChmTextSize] = "(0,2)DEVICE:201";
      CHM_CHANNEL_CONFIG config = {};
      config.cpsText = text;
      config.cpsSize = &size;
      config.status = &status;
      config.parentType = type;
      config.deviceType = 0x201;
      EXPECT_EQ(configChannel_(silent, &config), 1);
      EXPECT_EQ(config.cps, nullptr);
      EXPECT_EQ(size, 3);
      EXPECT_EQ(status, static_cast<int>(CHM_STATUS_NEW));
    }
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ChanAid, DriverDefaultsAndDeviceChecks) {
  // The result tells whether the type has a descriptor, and supported whether that descriptor
  // lists the device. Type 39 with 0x203 gives 0 and 0; type 41, without a descriptor, gives 1 and
  // 0.
  struct Case {
    int typeId, device;
    int result, supported;
  } checks[] = {
      {39, 0x201, 0, 1}, {39, 0x203, 0, 0},    {kQvx8, 0x402, 0, 1},
      {kQvx7, 0x201, 1, 0}, {41, 0x201, 1, 0}, {47, 0x601, 0, 1}, {47, 0x201, 0, 0},
  };
  for (const Case& c : checks) {
    SCOPED_TRACE(std::to_string(c.typeId) + " " + std::to_string(c.device));
    CHM_MDD_CONFIG config = {};
    config.typeId = c.typeId;
    // Starting at -1 proves that the call writes the answer even when it returns 1.
    int supported = -1;
    EXPECT_EQ(checkDevice_(c.device, &config, &supported), c.result);
    EXPECT_EQ(supported, c.supported);
  }

  // Through the model, as its pages ask: the registry's first entry answers for every type.
  CHM_MODULE_INFO module = Module(0x20000001, 0x10000001, 4, 43);
  // The config points into module, so the defaults written through mdd are read from module below.
  CHM_MDD_CONFIG mdd = CChmModel::MddConfigOf(module);
  int supported = -1;
  model_.CallMDDCheckDevice(0x202, &mdd, &supported);
  EXPECT_EQ(supported, 1);
  model_.CallConfigMDD(0, &mdd);
  EXPECT_STREQ(module.mddName, "qv8d2b00.lib");
  EXPECT_EQ(module.mddTaskNumber, 4u);
  // Here 1 means the defaults were written and 0 that the type has no descriptor, the reverse of
  // the device check's result.
  EXPECT_EQ(configMdd_(0, &mdd), 1);

  // No descriptor: the record stays as it was.
  CHM_MODULE_INFO extender = Module(0x20000002, 0x10000001, 1, 41);
  const CHM_MODULE_INFO before = extender;
  CHM_MDD_CONFIG extenderMdd = CChmModel::MddConfigOf(extender);
  EXPECT_EQ(configMdd_(0, &extenderMdd), 0);
  EXPECT_EQ(std::memcmp(&extender, &before, sizeof extender), 0);
}

}  // namespace
