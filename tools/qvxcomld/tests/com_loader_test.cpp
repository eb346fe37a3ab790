// LoadInterface on a bench: the names it passes to the task loader and its two results.
#include "com_loader.h"

#include <gtest/gtest.h>

#include <map>

#include "bench/bench_test.h"
#include "loader_fixture.h"
#include "qvxw32.h"
#include "testing/clock.h"
#include "win32/dos_devices.h"

namespace {

using qvxcomld::testing::DeviceSpec;

// Each test writes devices into the registry with Hive, calls LoadInterface in this process and
// judges the run by its result and by the task numbers then found on the board.
class ComLoaderMethod : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {"os": "ram"}}]})");
  }
  void TearDown() override {
    qv8_exit();
    BenchTest::TearDown();
  }
  static HRESULT Call(const char16_t* name) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(name);
    HRESULT hr = qvxcomld::LoadInterface(v);
    // Frees the string allocated above; the result is already saved.
    VariantClear(&v);
    return hr;
  }
  static std::map<uint16_t, uint16_t> Tasks() { return qvxcomld::testing::BoardTasks(); }
  krt::testing::VirtualClock clock;
};

TEST_F(ComLoaderMethod, NamesAndResults) {
  DeviceSpec com5, com6;
  com5.autoload = 0;
  // COM6 gets its own task number, 0x21 against COM5's 0x20, so the board's tasks show which
  // device was loaded.
  com6.key = "Device1", com6.com = "COM6", com6.interfaceIndex = 1, com6.serloop = 0x21, com6.autoload = 1;
  struct Case {
    const char16_t* name;
    HRESULT result;
    bool com5, com6;
  } cases[] = {
      {u"COM5", S_OK, true, false},         {u"selected", S_OK, false, true},
      {u"ALL", S_OK, true, true},           {u"COM7", S_OK, false, false},
      {u"COM5 and more text", S_OK, false, false},  // passed whole: it names no device
      {u"", S_OK, false, false},
  };
  for (const auto& c : cases) {
    // Home, bench and registry are set up anew for each row, so tasks loaded by an earlier row
    // cannot count for this one.
    krt::testing::FreshHome();
    UseBench(R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {"os": "ram"}}]})");
    qvxcomld::testing::Hive({com5, com6});
    EXPECT_EQ(Call(c.name), c.result);
    auto tasks = Tasks();
    EXPECT_EQ(tasks.count(0x20) == 1, c.com5);
    EXPECT_EQ(tasks.count(0x21) == 1, c.com6);
  }
  // A run that stops is E_FAIL.
  com5.drop = {"QvxCardNumber"};
  // The card number is read before the selection is compared, so its absence ends the run with a
  // message.
  qvxcomld::testing::Hive({com5});
  EXPECT_EQ(Call(u"COM5"), E_FAIL);
}

// A variant without a string runs nothing.
TEST_F(ComLoaderMethod, NoStringNoRun) {
  DeviceSpec com5;
  qvxcomld::testing::Hive({com5});
  for (VARTYPE vt : {VT_EMPTY, VT_I4, VT_NULL}) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    // The value shares its storage with the string pointer, so only the type can tell that there
    // is no string.
    v.lVal = 5;
    EXPECT_EQ(qvxcomld::LoadInterface(v), E_FAIL) << vt;
  }
  EXPECT_TRUE(Tasks().empty());
  // A run maps a device's DOS name even when the device is not selected, so a missing mapping
  // shows more than an empty board does.
  char target[64];
  EXPECT_EQ(QueryDosDeviceA("COM5", target, sizeof target), 0u);  // no run: no mapping either
}

}  // namespace
