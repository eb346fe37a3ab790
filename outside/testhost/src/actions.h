// Operator actions in the answers: a line "!WORD ARG ..." does what the operator does at the
// station between two answers (wiring on the module under test's pins, plugging a cable),
// through the bench. One table holds the action words; each checks its arguments before
// the run starts and applies itself when its turn comes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/adapter.h"
#include "options.h"

namespace testhost {

// The station of the run and what the run's actions changed there.
class Station {
 public:
  Station(WORD board, Position adapter) : board_(board), adapter_(adapter) {}
  WORD board() const { return board_; }
  ~Station();  // a walk still going ends: its STOP would find no station
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  bool AddWiring(const bench::PinLoad& load, std::string* error);
  // The process calibrator's terminal pair (mA+ mA-, or V COM) wired to two pins.
  bool PlaceCalibrator(bool milliamps, int pinA, int pinB, std::string* error);
  bool RemoveWiring(const std::string& a, const std::string& b, std::string* error);
  bool ClearWiring(std::string* error);
  // At the run's end: removes what the run wired and is still there (cables stay as the
  // run left them).
  bool RemoveRunWiring(std::string* error);

  // The host's STOP once `seconds` of the platform's clock have passed since the answer
  // before the action was given (the session does it).
  using StopHandler = std::function<bool(double seconds, std::string* error)>;
  void OnStop(StopHandler handler) { stop_ = std::move(handler); }
  bool ScheduleStop(double seconds, std::string* error);

  // The operator's hands on the carrier's slots (bench/slots.h): a spare into a slot, a
  // module from one slot into another, the probe's walk over a slot's pins (with `stop`
  // the host presses STOP once the probe left the last pin), the ORB-238's dial switch.
  bool PlaceSpare(const std::string& kind, uint16_t slot, std::string* error);
  bool MoveModule(uint16_t from, uint16_t to, std::string* error);
  bool WalkProbe(uint16_t slot, std::vector<int> pins, bool stop, std::string* error);
  bool SetDial(uint8_t value, std::string* error);
  // The STOP of a walk with `stop` (the session presses it).
  void OnWalkStop(std::function<void()> handler) { walkStop_ = std::move(handler); }
  // At the run's end: what the run placed and moved goes back, the dial as it was.
  bool RestoreRunPlacements(std::string* error);

 private:
  WORD board_;
  Position adapter_;
  std::vector<bench::PinLoad> added_;
  bool placedCalibrator_ = false;
  StopHandler stop_;
  struct Moved {
    uint16_t slot, layer, toSlot, toLayer;  // where it went, from where it came
  };
  std::vector<Moved> moved_;
  int dialBefore_ = -1;
  bool walked_ = false;
  std::function<void()> walkStop_;
};

struct Action;

struct ActionWord {
  const char* name;    // without the "!"
  const char* usage;   // the arguments, for --help and messages
  const char* help;    // what it does, for --help
  size_t arguments;    // how many it takes (at least, with maxArguments)
  // Checks and normalises the arguments before the run; an empty text when they are good.
  std::string (*check)(std::vector<std::string>& args);
  // Applies the action; false with *error set.
  bool (*apply)(const Action& action, Station& station, std::string* error);
  size_t maxArguments = 0;  // more than `arguments` that it takes (0: exactly `arguments`)
};

struct Action {
  const ActionWord* word = nullptr;
  std::vector<std::string> args;
  std::string Text() const;  // "!wire A1 A2"
};

// The table of action words.
const std::vector<ActionWord>& ActionWords();

// Parses an answers line that starts with "!"; on a mistake returns nullopt and sets
// *error (without the line's place).
std::optional<Action> ParseAction(const std::string& line, std::string* error);

// The actions' part of --help.
std::string ActionsHelp();

}  // namespace testhost
