// V049_LIB and JP64_LIB against benches built in the test: V-49s on a QVX-8 and J-F03
// links on a QVX-6, their nodes on CAN buses with a test node, their driver tasks loaded
// as the CAN plug-in loads them; frames travel on the virtual clock (one test on the real
// clock).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/can_units.h"
#include "bench/wires.h"
#include "jp64_lib.h"
#include "qvxw32.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "testing/wait.h"
#include "v049_lib.h"

namespace {

using bench::CanFrame;
using bench::WireResult;

// Board 1 (QVX-8): V-49s in slot 4 (500 kBit/s on "plant"), 5 (250 kBit/s on "plant"), 6
// (29-bit identifiers, alone on "lone") and 7; a V-03 in slot 3. Board 3 (QVX-6): J-F03
// links A and B on "plant", C (on "plant", its SCC's interrupt manager not loaded), a serial
// link D. `slot4` and `linkA` replace those units' EEPROM words.
std::string BenchText(const std::string& slot4 = R"("2": 125, "3": 13, "4": 2, "5": 1, "6": 1, "7": 1)",
                      const std::string& linkA = R"("12": "0x0020", "15": 100, "16": 16, "17": 3, "18": 1, "19": 1)") {
  return R"({"boards": [
  {"board": 1, "kind": "QVX-8", "modules": [
    {"slot": 3, "kind": "V-03"},
    {"slot": 4, "kind": "V-49", "can": {"CAN0": "plant"}, "eeprom": {"words": {)" + slot4 + R"(}}},
    {"slot": 5, "kind": "V-49", "can": {"CAN0": "plant"},
     "eeprom": {"words": {"2": 250, "3": 13, "4": 2, "5": 1, "6": 1}}},
    {"slot": 6, "kind": "V-49", "can": {"CAN0": "lone"},
     "eeprom": {"words": {"2": 125, "3": 13, "4": 2, "5": 1, "6": 1, "9": 1}}},
    {"slot": 7, "kind": "V-49"}]},
  {"board": 3, "kind": "QVX-6", "links": {
    "A": {"kind": "J-F03", "can": {"CAN0": "plant"}, "eeprom": {"words": {)" + linkA + R"(}}},
    "B": {"kind": "J-F03", "can": {"CAN0": "plant"},
          "eeprom": {"words": {"12": "0x0008", "15": 125, "16": 13, "17": 2, "18": 1, "19": 1}}},
    "C": {"kind": "J-F03"},
    "D": {"kind": "J-S04"}}}]})";
}

// What a service request found in the driver task's parameter area.
struct Request {
  DWORD word;
  BYTE state;
  DWORD handle;
  bool operator==(const Request&) const = default;
};

std::mutex g_mutex;
std::vector<Request> g_requests;

void CALLBACK OnRequest(DWORD word) {
  const WORD task = static_cast<WORD>((word >> 8) + (qv8_get_selected_card() == 3 ? 1 : 0));
  Request r{word, qv8_read_par_byte(task, 6), 0};
  qv8_read_par_dword(task, 2, &r.handle);
  std::lock_guard lock(g_mutex);
  g_requests.push_back(r);
}

std::vector<Request> Requests() {
  std::lock_guard lock(g_mutex);
  return g_requests;
}

// A 10-byte descriptor of either library.
std::array<BYTE, 10> Descriptor(bool link, DWORD id, WORD flags) {
  std::array<BYTE, 10> d{};
  std::memcpy(d.data(), &id, 4);
  if (link) {
    d[4] = static_cast<BYTE>(flags);
    d[5] = static_cast<BYTE>(flags >> 8);
  } else {
    d[4] = static_cast<BYTE>(flags);
  }
  return d;
}

constexpr WORD kRecv = 0, kSend = CAN_OBJ_SEND, kActive = CAN_OBJ_ACTIVE;

class CanLib : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    std::lock_guard lock(g_mutex);
    g_requests.clear();
  }
  void TearDown() override {
    ClearUnits();
    bench::LeaveTestPort("peer");
    qv8_exit();
    bench::Bench::Install(nullptr);
  }
  // The units of the selected board off their buses, so that none is looked at after the test.
  static void ClearUnits() {
    if (qv8_get_selected_card() == 1)
      for (WORD slot : {4, 5, 6}) v049_clear_configuration(slot);
    if (qv8_get_selected_card() == 3)
      for (WORD link : {0, 1}) jp064_clear_configuration(link);
  }
  static std::string Driver(const char* file) { return krt::testing::BuildDir() + "/driver/" + file; }
  // Board 1 started with the V-49 driver task at slots 4, 5 and 6.
  void StartBoard1(const std::string& text = BenchText()) {
    ClearUnits();
    bench::UseBenchJson(text);
    ASSERT_EQ(qv8_bib_startup(512), 0);
    ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
    for (WORD slot : {4, 5, 6})
      ASSERT_EQ(qv8_transfer_and_install(Driver("v049task.exe").c_str(), 0, slot, 1040, 0, 3976, 0), 0);
    Listen();
  }
  // Board 3 started with the link driver task at links A, B, C and D and the interrupt
  // manager of links A and B.
  void StartBoard3(const std::string& text = BenchText()) {
    ClearUnits();
    bench::UseBenchJson(text);
    ASSERT_EQ(qv8_bib_startup(512), 0);
    ASSERT_EQ(qv6_start(3, 0, 0, 0, 0, nullptr, 50), 0);
    for (WORD link : {0, 1, 2, 3})
      ASSERT_EQ(qv8_transfer_and_install(Driver("jp64task.exe").c_str(), 0, link + 1, 1040, 0, 3976, 0), 0);
    ASSERT_EQ(qv8_transfer_and_install(Driver("QV6P0500.LIB").c_str(), 0, 769, 1280, 126, 2057, 0), 0);
    Listen();
  }
  static void Listen() {
    ASSERT_EQ(qv8_set_service(OnRequest), 0);
    ASSERT_EQ(qv8_allow_requests(), 0);
  }
  static void ConfigureAndStart(WORD slot) {
    const WORD params[3] = {0, slot, 14};
    ASSERT_EQ(v049_init_internal(), 0);
    ASSERT_EQ(v049_config_module(slot, params), 0);
    ASSERT_EQ(v049_start_com(slot), 0);
  }
  // A test node on bus "plant" at `rate`.
  static std::string Peer(uint32_t rate = 500000, const char* bus = "plant") {
    EXPECT_EQ(bench::JoinTestPort("peer", bench::PortKind::Can, bus), WireResult::kOk);
    const std::string port = bench::TestPort("peer");
    EXPECT_EQ(bench::CanInit(port, rate), WireResult::kOk);
    return port;
  }
  static CanFrame Frame(uint32_t id, std::vector<uint8_t> data, bool extended = false) {
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.length = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), f.data.begin());
    return f;
  }
  bool RequestsReach(size_t n) {
    return clock_.AdvanceUntil([&] { return Requests().size() >= n; }, 100, 1);
  }
  // What the test node has received within a few ms.
  std::optional<CanFrame> PeerReceives(const std::string& port) {
    std::optional<CanFrame> f;
    clock_.AdvanceUntil([&] { return (f = bench::CanReceive(port)).has_value(); }, 20, 1);
    return f;
  }
};

// Every call answers for the unit it finds: no board selected, a unit number out of range,
// no unit or no driver task there (0x42 with diagnosis 0x22), a link without its SCC's
// interrupt manager (0x32), and a bench fault's own code.
TEST_F(CanLib, CallsFindTheirUnitAndItsDriverTasks) {
  bench::UseBenchJson(BenchText());
  ASSERT_EQ(qv8_bib_startup(512), 0);
  EXPECT_EQ(v049_start_com(4), CAN_ERR_NO_BOARD);
  EXPECT_EQ(v049_init_internal(), CAN_ERR_NO_BOARD);
  struct Case {
    const char* what;
    bool link;
    WORD unit, result, diagnosis;
  } cases[] = {
      {"a V-49 with its driver task", false, 4, 0, 0},
      {"slot 11", false, 11, CAN_ERR_UNIT, 0},
      {"an empty slot", false, 2, CAN_ERR_DIAGNOSIS, CAN_DIAG_NO_REACTION},
      {"a V-03", false, 3, CAN_ERR_DIAGNOSIS, CAN_DIAG_NO_REACTION},
      {"a V-49 without its driver task", false, 7, CAN_ERR_DIAGNOSIS, CAN_DIAG_NO_REACTION},
      {"a J-F03 with its tasks", true, 1, 0, 0},
      {"link G", true, 6, CAN_ERR_UNIT, 0},
      {"a J-F03 without its SCC's interrupt manager", true, 2, CAN_ERR_DIAGNOSIS, CAN_DIAG_INTERRUPT_MANAGER},
      {"a serial link", true, 3, CAN_ERR_DIAGNOSIS, CAN_DIAG_NO_REACTION},
      {"a link not fitted", true, 4, CAN_ERR_DIAGNOSIS, CAN_DIAG_NO_REACTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.link) StartBoard3();
    else StartBoard1();
    EXPECT_EQ(c.link ? jp064_stop_com(c.unit) : v049_stop_com(c.unit), c.result);
    if (c.result != CAN_ERR_UNIT) {
      EXPECT_EQ(c.link ? jp064_get_diagnosis(c.unit) : v049_get_diagnosis(c.unit), c.diagnosis);
    }
  }
  // A bench fault answers its code.
  StartBoard1();
  bench::Bench::Current()->Inject({"v049_send_data", 0x0345, 1, 0, 1, 4});
  EXPECT_EQ(v049_send_data(4, 1), 0x0345);
}

// config_module takes the timing from the unit's EEPROM: the node's rate, or 0x24 for a
// timing outside the limits, and a link's word 12 that is no BCD clock 0x31.
TEST_F(CanLib, ConfigModuleTakesTheEepromTiming) {
  struct Case {
    const char* what;
    bool link;
    std::string words;
    WORD diagnosis;
    uint32_t rate;
  } cases[] = {
      {"500 kBit/s at 8 MHz", false, R"("2": 125, "3": 13, "4": 2, "5": 1, "6": 1)", 0, 500000},
      {"1 MBit/s, 3 samples", false, R"("2": 125, "3": 5, "4": 2, "5": 1, "6": 3)", 0, 1000000},
      {"10 kBit/s", false, R"("2": 5000, "3": 13, "4": 6, "5": 4, "6": 1)", 0, 10000},
      {"tQ no multiple of 1 / 8 MHz", false, R"("2": 130, "3": 13, "4": 2, "5": 1, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"tQ above 8000", false, R"("2": 9000, "3": 13, "4": 2, "5": 1, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"tQ 0", false, R"("2": 0, "3": 13, "4": 2, "5": 1, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"tSEG1 2", false, R"("2": 125, "3": 2, "4": 6, "5": 1, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"tSEG2 9", false, R"("2": 125, "3": 13, "4": 9, "5": 1, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"tSJW 0", false, R"("2": 125, "3": 13, "4": 2, "5": 0, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"2 samples", false, R"("2": 125, "3": 13, "4": 2, "5": 1, "6": 2)", CAN_DIAG_EEPROM_RANGE, 0},
      {"tSEG1 + tSEG2 below 7", false, R"("2": 125, "3": 4, "4": 2, "5": 1, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"tSEG2 below tSJW", false, R"("2": 125, "3": 13, "4": 2, "5": 3, "6": 1)", CAN_DIAG_EEPROM_RANGE, 0},
      {"3 samples, tSEG1 below tSJW + 2", false, R"("2": 125, "3": 5, "4": 4, "5": 4, "6": 3)", CAN_DIAG_EEPROM_RANGE, 0},
      {"a link at 20 MHz", true, R"("12": "0x0020", "15": 100, "16": 16, "17": 3, "18": 1, "19": 1)", 0, 500000},
      {"a link at 16 MHz", true, R"("12": "0x0016", "15": 125, "16": 13, "17": 2, "18": 1, "19": 1)", 0, 500000},
      {"a link's tQ no multiple of 1 / 16 MHz", true, R"("12": "0x0016", "15": 100, "16": 16, "17": 3, "18": 1, "19": 1)",
       CAN_DIAG_EEPROM_RANGE, 0},
      {"a link's word 12 no BCD", true, R"("12": "0x001A", "15": 100, "16": 16, "17": 3, "18": 1, "19": 1)",
       CAN_DIAG_EEPROM_WORD12, 0},
      {"a link's word 12 zero", true, R"("15": 100, "16": 16, "17": 3, "18": 1, "19": 1)", CAN_DIAG_EEPROM_WORD12, 0},
  };
  const WORD params[3] = {0, 4, 14};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WORD r = 0;
    if (c.link) {
      StartBoard3(BenchText(R"("2": 125)", c.words));
      r = jp064_config_module(0, 1, 14);
      EXPECT_EQ(jp064_get_diagnosis(0), c.diagnosis);
    } else {
      StartBoard1(BenchText(c.words));
      r = v049_config_module(4, params);
      EXPECT_EQ(v049_get_diagnosis(4), c.diagnosis);
    }
    EXPECT_EQ(r, c.diagnosis ? CAN_ERR_DIAGNOSIS : 0);
    const bench::CanStatus s = bench::GetCanStatus(c.link ? "3/A/CAN0" : "1/4/CAN0");
    EXPECT_EQ(s.bitRate, c.rate);
    EXPECT_FALSE(s.started);  // until start_com
  }
  // The EEPROM's termination switches the V-49's terminator; a null parameter block is refused.
  StartBoard1();
  EXPECT_EQ(v049_config_module(4, nullptr), CAN_ERR_PARAMETER);
  ASSERT_EQ(v049_config_module(4, params), 0);
  bench::Bench::Current()->View(1, [](const bench::Board* bd) {
    EXPECT_EQ(bd->ModuleAt(4, 0)->terminators, (std::set<std::string>{"CAN0"}));
    return 0;
  });
}

// Message objects need a started unit (0x2D) and are refused as the driver task refuses
// them: a 14th exclusive object, an identifier in use, a passive receive object, an
// identifier wider than the unit's format, an unknown handle.
TEST_F(CanLib, MessageObjectsAndTheirRefusals) {
  StartBoard1();
  const WORD params[3] = {0, 4, 14};
  DWORD h = 0;
  auto config = [&](WORD slot, DWORD id, WORD flags) {
    auto d = Descriptor(false, id, flags);
    return v049_config_msg_object(slot, &h, d.data());
  };
  auto diagnosed = [](WORD result, WORD slot) { return result == CAN_ERR_DIAGNOSIS ? v049_get_diagnosis(slot) : result; };
  EXPECT_EQ(v049_start_com(4), CAN_ERR_DIAGNOSIS);  // before config_module
  EXPECT_EQ(v049_get_diagnosis(4), CAN_DIAG_SEQUENCE);
  ASSERT_EQ(v049_config_module(4, params), 0);
  EXPECT_EQ(diagnosed(config(4, 0x10, kRecv), 4), CAN_DIAG_SEQUENCE);  // not started
  ASSERT_EQ(v049_start_com(4), 0);
  for (DWORD id = 1; id <= 13; ++id) ASSERT_EQ(config(4, id, CAN_OBJ_EXCLUSIVE | kRecv), 0) << id;
  EXPECT_NE(h, 0u);
  struct Case {
    const char* what;
    DWORD id;
    WORD flags;
    WORD diagnosis;
  } cases[] = {
      {"a 14th exclusive object", 0x20, CAN_OBJ_EXCLUSIVE | kSend, CAN_DIAG_EXCLUSIVE_FULL},
      {"an identifier in use", 5, kSend, CAN_DIAG_ID_IN_USE},
      {"a passive receive object", 0x21, CAN_OBJ_PASSIVE, CAN_DIAG_READ_ONLY},
      {"a 12-bit identifier on an 11-bit unit", 0x800, kRecv, CAN_DIAG_PARAMETER},
      {"a passive send object", 0x21, CAN_OBJ_PASSIVE | kSend, 0},
      {"a 14th object, not exclusive", 0x7FF, kRecv, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(diagnosed(config(4, c.id, c.flags), 4), c.diagnosis);
  }
  const BYTE data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  DWORD id = 0;
  BYTE n = 8;
  BYTE buffer[8] = {};
  EXPECT_EQ(diagnosed(v049_set_data(4, 999, data, 2), 4), CAN_DIAG_HANDLE);
  EXPECT_EQ(diagnosed(v049_send_data(4, 999), 4), CAN_DIAG_HANDLE);
  EXPECT_EQ(diagnosed(v049_get_id(4, 999, &id), 4), CAN_DIAG_HANDLE);
  EXPECT_EQ(diagnosed(v049_get_data(4, 999, buffer, &n), 4), CAN_DIAG_HANDLE);
  EXPECT_EQ(v049_get_id(4, h, nullptr), CAN_ERR_PARAMETER);
  // Nine data bytes: eight are taken, with the warning 1.
  EXPECT_EQ(diagnosed(v049_set_data(4, h, data, 9), 4), CAN_DIAG_DATA_COUNT);
  EXPECT_EQ(v049_get_data(4, h, buffer, &n), 0);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(v049_get_diagnosis(4), 0);  // a call that succeeds clears it
  ASSERT_EQ(v049_get_id(4, h, &id), 0);
  EXPECT_EQ(id, 0x7FFu);
  // A receive object sends no data frame, a send object no request.
  EXPECT_EQ(diagnosed(v049_send_data(4, h), 4), CAN_DIAG_PARAMETER);
  // Cleared, the unit takes no objects until it is started again; the handles are gone.
  ASSERT_EQ(v049_clear_configuration(4), 0);
  EXPECT_EQ(diagnosed(v049_get_id(4, h, &id), 4), CAN_DIAG_HANDLE);
  EXPECT_EQ(diagnosed(config(4, 1, kRecv), 4), CAN_DIAG_SEQUENCE);
  ASSERT_EQ(v049_start_com(4), 0);
  EXPECT_EQ(config(4, 1, CAN_OBJ_EXCLUSIVE), 0);
  // A 29-bit unit takes 29-bit identifiers and refuses a mask of mode 0; mode 1 opens the
  // receive-all object.
  ConfigureAndStart(6);
  EXPECT_EQ(config(6, 0x1FFFFFFF, kRecv), 0);
  EXPECT_EQ(diagnosed(config(6, 0x20000000, kRecv), 6), CAN_DIAG_PARAMETER);
  const DWORD mask = 0;
  EXPECT_EQ(diagnosed(v049_set_acceptance_mask(6, &mask, 0, 6, 14), 6), CAN_DIAG_PARAMETER);
  EXPECT_EQ(v049_set_acceptance_mask(6, &mask, 1, 6, 14), 0);
  EXPECT_EQ(v049_set_acceptance_mask(6, nullptr, 1, 6, 14), CAN_ERR_PARAMETER);
}

// Frames between a V-49 and a test node on "plant": a frame its receive object takes
// raises slot << 8 | 1 with the handle in dword 2; others only with the receive-all object
// of a mask; send objects send and answer remote frames; a receive object asks for data.
TEST_F(CanLib, AV49SendsAndReceivesFrames) {
  StartBoard1();
  ConfigureAndStart(4);
  const std::string peer = Peer();
  DWORD rx = 0, tx = 0, ask = 0;
  auto d = Descriptor(false, 0x100, kRecv);
  ASSERT_EQ(v049_config_msg_object(4, &rx, d.data()), 0);
  d = Descriptor(false, 0x200, kSend | kActive);
  ASSERT_EQ(v049_config_msg_object(4, &tx, d.data()), 0);
  d = Descriptor(false, 0x300, kRecv | kActive);
  ASSERT_EQ(v049_config_msg_object(4, &ask, d.data()), 0);

  ASSERT_EQ(bench::CanSend(peer, Frame(0x100, {0xAB, 0xCD, 0xEF})), WireResult::kOk);
  ASSERT_EQ(bench::CanSend(peer, Frame(0x101, {1})), WireResult::kOk);  // no object takes it
  ASSERT_TRUE(RequestsReach(1));
  clock_.Advance(5);
  EXPECT_EQ(Requests(), (std::vector<Request>{{0x0401, 0, rx}}));
  DWORD id = 0;
  BYTE data[8] = {}, n = 8;
  ASSERT_EQ(v049_get_id(4, rx, &id), 0);
  ASSERT_EQ(v049_get_data(4, rx, data, &n), 0);
  EXPECT_EQ(id, 0x100u);
  EXPECT_EQ(std::vector<BYTE>(data, data + n), (std::vector<BYTE>{0xAB, 0xCD, 0xEF}));

  // Mask 0: the receive-all object takes what no receive object takes.
  const DWORD mask = 0;
  ASSERT_EQ(v049_set_acceptance_mask(4, &mask, 0, 4, 14), 0);
  ASSERT_EQ(bench::CanSend(peer, Frame(0x155, {7, 8})), WireResult::kOk);
  ASSERT_TRUE(RequestsReach(2));
  const DWORD all = Requests()[1].handle;
  EXPECT_NE(all, rx);
  ASSERT_EQ(v049_get_id(4, all, &id), 0);
  EXPECT_EQ(id, 0x155u);

  // The send object's data frame, and its answer to a remote frame of its identifier.
  const BYTE out[2] = {0x11, 0x22};
  ASSERT_EQ(v049_set_data(4, tx, out, 2), 0);
  ASSERT_EQ(v049_send_data(4, tx), 0);
  std::optional<CanFrame> f = PeerReceives(peer);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, 0x200u);
  EXPECT_FALSE(f->remote);
  EXPECT_EQ(f->length, 2);
  EXPECT_EQ(f->data[1], 0x22);
  CanFrame remote = Frame(0x200, {});
  remote.remote = true;
  ASSERT_EQ(bench::CanSend(peer, remote), WireResult::kOk);
  f = PeerReceives(peer);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, 0x200u);
  EXPECT_EQ(f->data[0], 0x11);

  // The receive object's request, answered by the test node's transmit object.
  ASSERT_EQ(bench::CanSetTransmitObject(peer, Frame(0x300, {0x5A})), WireResult::kOk);
  ASSERT_EQ(v049_send_data_request(4, ask), 0);
  EXPECT_EQ(v049_send_data_request(4, tx), CAN_ERR_DIAGNOSIS);  // a send object asks for nothing
  ASSERT_TRUE(RequestsReach(3));
  EXPECT_EQ(Requests()[2], (Request{0x0401, 0, ask}));
  n = 8;
  ASSERT_EQ(v049_get_data(4, ask, data, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(data[0], 0x5A);
}

// A link's descriptor starts at its own layout, its request is link << 8 | 1, and two
// links of one board at one rate hear each other.
TEST_F(CanLib, LinksSendToEachOther) {
  StartBoard3();
  for (WORD link : {0, 1}) {
    ASSERT_EQ(jp064_init_internal(), 0);
    ASSERT_EQ(jp064_config_module(link, link + 1, 14), 0);
    ASSERT_EQ(jp064_start_com(link), 0);
  }
  DWORD tx = 0, rx = 0;
  auto d = Descriptor(true, 0x1AB, kSend | kActive);
  ASSERT_EQ(jp064_config_msg_object(0, &tx, d.data()), 0);
  d = Descriptor(true, 0x1AB, kRecv);
  ASSERT_EQ(jp064_config_msg_object(1, &rx, d.data()), 0);
  const BYTE data[3] = {9, 8, 7};
  ASSERT_EQ(jp064_set_data(0, tx, data, 3), 0);
  ASSERT_EQ(jp064_send_data(0, tx), 0);
  ASSERT_TRUE(RequestsReach(1));
  EXPECT_EQ(Requests()[0], (Request{0x0101, 0, rx}));
  BYTE got[8] = {}, n = 8;
  ASSERT_EQ(jp064_get_data(1, rx, got, &n), 0);
  EXPECT_EQ(std::vector<BYTE>(got, got + n), (std::vector<BYTE>{9, 8, 7}));
  // The 16-bit flags word: a passive receive object is refused there too.
  d = Descriptor(true, 0x1AC, CAN_OBJ_PASSIVE);
  EXPECT_EQ(jp064_config_msg_object(1, &rx, d.data()), CAN_ERR_DIAGNOSIS);
  EXPECT_EQ(jp064_get_diagnosis(1), CAN_DIAG_READ_ONLY);
}

// Bus states raise the request with the state in byte 6 and no handle: a V-49 at another
// rate goes error passive from the stuff errors of what it hears; one alone on its bus goes
// passive, then bus off from its unacknowledged frames, and then sends nothing (0x42, 6).
TEST_F(CanLib, BusStatesRaiseTheRequest) {
  StartBoard1();
  ConfigureAndStart(4);  // acknowledges the test node's frames
  ConfigureAndStart(5);
  const std::string peer = Peer();
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(bench::CanSend(peer, Frame(0x10, {1})), WireResult::kOk);
    clock_.Advance(1);
  }
  ASSERT_TRUE(RequestsReach(1));
  EXPECT_EQ(Requests(), (std::vector<Request>{{0x0501, 1, 0}}));

  ConfigureAndStart(6);
  DWORD tx = 0;
  auto d = Descriptor(false, 0x1234567, kSend | kActive);
  ASSERT_EQ(v049_config_msg_object(6, &tx, d.data()), 0);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(v049_send_data(6, tx), 0) << i;
  ASSERT_TRUE(RequestsReach(2));
  EXPECT_EQ(Requests()[1], (Request{0x0601, 1, 0}));
  for (int i = 16; i < 32; ++i) ASSERT_EQ(v049_send_data(6, tx), 0) << i;
  ASSERT_TRUE(RequestsReach(3));
  EXPECT_EQ(Requests()[2], (Request{0x0601, 2, 0}));
  EXPECT_EQ(v049_send_data(6, tx), CAN_ERR_DIAGNOSIS);
  EXPECT_EQ(v049_get_diagnosis(6), CAN_DIAG_NOT_SENT);
  // Started again, the node is error active.
  ASSERT_EQ(v049_start_com(6), 0);
  EXPECT_EQ(bench::GetCanStatus("1/6/CAN0").state, bench::CanState::Active);
}

// DOUT-0/1 and the link's LED are the bench's registers and read back.
TEST_F(CanLib, OutputsReadBack) {
  StartBoard1();
  ASSERT_EQ(v049_set_dout(4, 1, 1), 0);
  EXPECT_EQ(v049_get_dout(4, 0), 0);
  EXPECT_EQ(v049_get_dout(4, 1), 1);
  EXPECT_EQ(v049_set_dout(4, 2, 1), CAN_ERR_DIAGNOSIS);
  EXPECT_EQ(v049_get_diagnosis(4), CAN_DIAG_PARAMETER);
  EXPECT_EQ(v049_get_dout(4, 2), CAN_ERR_DIAGNOSIS << 8);
  EXPECT_EQ(v049_get_dout(7, 0), CAN_ERR_DIAGNOSIS << 8);  // no driver task
  bench::Bench::Current()->View(1, [](const bench::Board* bd) {
    EXPECT_FALSE(bench::V49Output(*bd->ModuleAt(4, 0), 0));
    EXPECT_TRUE(bench::V49Output(*bd->ModuleAt(4, 0), 1));
    return 0;
  });
  StartBoard3();
  ASSERT_EQ(jp064_set_led(1, 1), 0);
  EXPECT_EQ(jp064_get_led(1), 1);
  EXPECT_EQ(jp064_get_led(0), 0);
  ASSERT_EQ(jp064_set_led(1, 0), 0);
  EXPECT_EQ(jp064_get_led(1), 0);
}

// Under the real clock a frame reaches the receive object and raises the request too.
class CanLibRealClock : public krt::testing::HomeTest {};

TEST_F(CanLibRealClock, AFrameRaisesTheRequest) {
  {
    std::lock_guard lock(g_mutex);
    g_requests.clear();
  }
  bench::UseBenchJson(BenchText());
  ASSERT_EQ(qv8_bib_startup(512), 0);
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  const std::string driver = krt::testing::BuildDir() + "/driver/v049task.exe";
  ASSERT_EQ(qv8_transfer_and_install(driver.c_str(), 0, 4, 1040, 0, 3976, 0), 0);
  ASSERT_EQ(qv8_set_service(OnRequest), 0);
  ASSERT_EQ(qv8_allow_requests(), 0);
  const WORD params[3] = {0, 4, 14};
  ASSERT_EQ(v049_config_module(4, params), 0);
  ASSERT_EQ(v049_start_com(4), 0);
  DWORD rx = 0;
  auto d = Descriptor(false, 0x42, kRecv);
  ASSERT_EQ(v049_config_msg_object(4, &rx, d.data()), 0);
  ASSERT_EQ(bench::JoinTestPort("peer", bench::PortKind::Can, "plant"), WireResult::kOk);
  ASSERT_EQ(bench::CanInit(bench::TestPort("peer"), 500000), WireResult::kOk);
  CanFrame f;
  f.id = 0x42;
  f.length = 1;
  ASSERT_EQ(bench::CanSend(bench::TestPort("peer"), f), WireResult::kOk);
  EXPECT_TRUE(krt::testing::WaitUntil([] { return !Requests().empty(); }));
  EXPECT_EQ(Requests(), (std::vector<Request>{{0x0401, 0, rx}}));
  bench::LeaveTestPort("peer");
  v049_clear_configuration(4);
  qv8_exit();
  bench::Bench::Install(nullptr);
}

}  // namespace
