// The frame around every test procedure that works with the test adapter T-X01: its
// tolerance file, the adapter's and the module's drivers, the adapter self-test and
// calibration, the adapter's relay, DAC and ADC channels, connection measurements through
// the relay matrix, the operator's abort request, the counting of failed checks and the
// end text and result.
//
// A procedure describes its set-up with a FrameSetup, keeps its own channels and values in
// a ProcedureState (or a struct derived from it) and runs its sections inside
// RunProcedure:
//
//   DigState s(p);
//   return chk::RunProcedure(s, kSetup, [&] { InputTest(s); OutputTest(s); });
//
// CheckAbortRequest leaves the sections (by an exception the frame catches) when the host
// asked for an abort; the frame then closes the channels and returns the running result.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "chk/contract.h"
#include "chk/matrix.h"
#include "chk/report.h"

namespace chk {

// One key of a tolerance file with the scale the procedure applies (value = raw x scale).
struct TstKey {
  const char* key;
  double scale = 1.0;
};

struct ProcedureState;

// The parameters of the frame's set-up for one procedure.
struct FrameSetup {
  const char* tstFile;              // opened by its plain name; nullptr: no tolerance file
  const TstKey* keys = nullptr;     // read in this order into ProcedureState::tstRaw/tst
  size_t keyCount = 0;
  WORD moduleMdd = 0;               // driver of the module under test (0: none)
  const char* moduleVersionLine = nullptr;  // "T-D11 MDD: version %s; built %s\n"
  bool readPortBase = false;        // PortBase from the module's port 66
  bool setTimeout = false;          // orb_set_timeout(board, 50); a failure gives result 2
  int selftestAttempts = 2;         // 1: a failed self-test ends the procedure at once; 0: none run
  bool adapterVersionLine = true;   // "T-X01 MDD: version %s; built %s\n"
  // Where the module's driver is loaded when it is not the module above the adapter (a
  // carrier's own controller), with the message of a failed load (slot and layer, then the
  // driver's text).
  WORD moduleSlot = 0xFFFF, moduleLayer = 0xFFFF;
  const char* moduleLoadMessage = nullptr;
  bool groundResistance2 = false;   // take the DAC2 sense resistor from the calibration too
  bool statisticsBuffer = false;    // AdcCodeCounts for the input statistics
  bool readAdcOffset = false;       // ReadAdcOffset after the adapter channels are open
  // Departures of a procedure's set-up: the abort check after the module's driver load made
  // after both version lines; an abort found right after the adapter watchdog's opening
  // ending the procedure with 0; no empty relay list at the relays' opening; no DACs set to
  // 0 at the set-up's end.
  bool abortAfterVersionLines = false;
  bool abortAfterWatchdog = false;
  bool clearRelays = true;
  bool zeroDacs = true;
  // Runs right after the tolerance file was read, before any driver is loaded.
  std::function<void(ProcedureState&)> afterTstRead;
  // Judges the limits read, before any driver is loaded: false ends the procedure with
  // result 1 (the check prints why).
  std::function<bool(ProcedureState&)> acceptTst;
};

// One connection of a measurement: two node names ("A7", "DAC1", "RGND", "INA", "R2" ...)
// joined through the relay matrix in the given routing mode.
struct Connection {
  std::string a, b;
  int mode = kRouteDirect;
};
using ConnectionSet = std::initializer_list<Connection>;

// "A<n>" for connector pin n.
std::string PinName(int pin);

// Thrown by CheckAbortRequest; caught by RunProcedure.
struct ProcedureAborted {};
// Thrown by a section that must end the procedure at once with `result`; RunProcedure
// closes the channels and returns it without the end text.
struct ProcedureEnded {
  DWORD result;
};

struct ProcedureState {
  explicit ProcedureState(TestParams* p);
  virtual ~ProcedureState();
  ProcedureState(const ProcedureState&) = delete;
  ProcedureState& operator=(const ProcedureState&) = delete;

  TestParams* params;
  WORD board, adapterSlot, adapterLayer;
  DWORD boardHandle;
  DWORD adapterDevice = 0, moduleDevice = 0;
  DWORD calibrationChannel = 0, watchdogChannel = 0, hCHcpsa = 0, hCHdac = 0, hCHadc = 0;
  std::vector<WORD> RelayList;      // relay numbers of the current connection set
  std::vector<WORD> AdcCodeCounts;  // one counter per 16-bit ADC code (when asked for)
  std::vector<INT32> tstRaw;        // the tolerance file's integers, by key
  std::vector<double> tst;          // ... scaled
  double GroundResistance = 10.0, GroundResistance2 = 10.0;
  INT32 AdcOffset = 0;
  DWORD PortBase = 0;
  INT32 ErrorCount = 0;
  bool TestFailed = false;
  DWORD RunningResult = kResultPassed;
  INT32 lastAdc = 0;                // the last ADC value read (kept over a failed read)
  size_t errorTextRoom = 80;        // the buffer the driver's error texts are fetched into
  MatrixCoord lastIna = {-1, -1, -1};  // where the last route to INA ended

  WORD ModuleLayer() const { return static_cast<WORD>(adapterLayer + 1); }

  // The module's channels, closed after the adapter's by the frame's end and abort.
  void AddModuleChannel(DWORD* handle) { moduleChannels_.push_back(handle); }
  // Further adapter ADC channels of the procedure, closed right after hCHadc.
  void AddAdcChannel(DWORD* handle) { adcChannels_.push_back(handle); }

  // ---- Reports ----------------------------------------------------------------------
  template <class... A>
  int Print(const char* format, A... args) {
    return chk::Print(params, format, args...);
  }
  // A failed driver call: `format` ends with the "%s" of the driver's text, after `args`.
  // Sets the running result to 6 (unless setResult is false) and clears the error.
  template <class... A>
  void ReportDriverError(DWORD code, const char* format, A... args) {
    std::string text = DriverErrorText(code, errorTextRoom);
    Print(format, args..., text.c_str());
    ClearError();
    RunningResult = kResultDriverCall;
  }
  // A test section: heading (no line end), checks, "OK\n" or the failures, separator.
  void BeginSection(const char* heading);
  template <class... A>
  void Fail(const char* format, A... args) {
    if (!TestFailed) Print("FAILED\n");
    Print(format, args...);
    CountError();
  }
  void CountError() {  // one failed check without a text of its own
    TestFailed = true;
    ++ErrorCount;
  }
  void EndSection();

  // ---- The operator's abort request -------------------------------------------------
  // Throws ProcedureAborted when the host asked for an abort.
  void CheckAbortRequest();
  DWORD AbortProcedure();
  DWORD FinishProcedure();
  void EndProcedure();  // closes the channels (an early end)

  // ---- Adapter channels ---------------------------------------------------------------
  void SetAdapterDacs(INT32 dac1, INT32 dac2);
  // The same, the driver's code given back unreported.
  DWORD WriteAdapterDacs(INT32 dac1, INT32 dac2);
  bool OpenAdapterAdc(WORD selector, WORD conversion);
  // One ADC conversion in microvolts; a failure reports and gives the previous value.
  INT32 ReadAdc();
  void CloseAdc(bool report = false);
  void ReadAdcOffset();
  // The relays of a set of connections, the matrix reset first. WriteRelays with a null
  // format leaves a failure unreported.
  std::vector<WORD> RouteSet(ConnectionSet set);
  // Both give false when the write failed.
  bool WriteRelays(const std::vector<WORD>& relays, const char* format = "orb_write_channel_block(hCHcpsa): %s\n");
  // The same through a relay-list buffer of the procedure's own (512 entries) instead of RelayList.
  bool WriteRelaysFrom(std::vector<WORD>& buffer, const std::vector<WORD>& relays,
                       const char* format = "orb_write_channel_block(hCHcpsa): %s\n");
  // Switches a set and reads the ADC at once.
  INT32 MeasureConnection(ConnectionSet set);
  // Side of the INA line the last route to INA ended on (0 or 1).
  int RoutedInaSide() const { return lastIna.side; }
  // The ADC selector of that INA line: 12 (INA1) or 14 (INA2).
  WORD InaSelector() const { return RoutedInaSide() == 0 ? 12 : 14; }
  // DAC1 current in milliamperes of a reading of selector 9 (or 10 with the second).
  double Milliamps(INT32 reading, bool subtractOffset, bool second = false) const;
  // The size of the current through DAC2's sense resistor in milliamperes: hCHadc, open on
  // selector 9, reopened on selector 10 for one reading and then on selector 9 again.
  double SecondDacMilliamps();

  // The frame's ground-pin check: each pin alone with DAC1 at 5 V; a pin fails when its
  // current is below 10 x leakMilliamps.
  void GroundPinCheck(const char* heading, std::initializer_list<int> pins, double leakMilliamps,
                      WORD conversion, bool subtractOffset);

  // Opens a channel of `device` with a descriptor of `count` u16 words (little-endian, no
  // callback); the handle is 0 after a failure. Returns the driver's code.
  static DWORD OpenWords(DWORD device, const WORD* words, size_t count, DWORD* handle);

  static void CloseQuietly(DWORD* handle);
  static void ClearError();

  // Set-up (steps up to the adapter channels); returns true when the procedure ends
  // with *result.
  bool SetUp(const FrameSetup& setup, DWORD* result);

 private:
  bool OpenAdapterChannel(const WORD* words, DWORD* handle);
  void CloseAll();
  void ReadAdapterCalibration(bool second);
  std::vector<DWORD*> moduleChannels_;
  std::vector<DWORD*> adcChannels_;
  DWORD lastCode_ = 0;
};

// Runs the set-up, then `tests`, then the frame's end (or its abort). Returns the
// procedure's result.
DWORD RunProcedure(ProcedureState& state, const FrameSetup& setup, const std::function<void()>& tests);

// The entry's side of procedures that change the item's EEPROM identity words: a
// procedure notes that it changed them; the frame notes when a run reached its tests.
enum class IdentityProgress { Untouched, Changed, Tested };
void ResetIdentityProgress();
void NoteIdentityChanged();
void NoteTestsReached();
IdentityProgress GetIdentityProgress();

}  // namespace chk
