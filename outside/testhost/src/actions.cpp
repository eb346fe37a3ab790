/*
 * Turns a line such as "!wire A1 A2" into a checked action and carries it out on the bench.
 * ParseAction looks the word up in ActionWords, checks the number of arguments and lets the word's
 * check function test and normalise them; the matching apply function relies on that and converts
 * the stored text without testing it again. Station's methods call into bench and, once that
 * succeeds, note wiring, calibrator, moved modules, probe walk and dial. RemoveRunWiring and
 * RestoreRunPlacements put things back from these notes, while cable and card changes go straight
 * to bench and are not noted.
 */
#include "actions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "bench/box.h"
#include "bench/calibrator.h"
#include "bench/pins.h"
#include "bench/slots.h"
#include "bench/wires.h"

namespace testhost {

namespace {

// A wire between two pins: the resistance of a test lead.
constexpr double kWireOhms = 0.01;

// The cast matters because std::toupper is undefined for negative values, which a plain char may
// hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A connector pin of the module under test, A1..A40, or its ground; made upper case.
std::string CheckPin(std::string& pin) {
  // Works on a copy, so a refusal quotes the pin as it was typed. As in the other checks, an empty
  // result means accepted and anything else is the message.
  std::string p = Upper(pin);
  bool known = p == "GND";
  // The length limit keeps atoi within range. "A01" fails on its leading zero; "A41" has the right
  // shape and fails on the range.
  if (!known && p.size() >= 2 && p.size() <= 3 && p[0] == 'A' && p[1] != '0' &&
      p.find_first_not_of("0123456789", 1) == std::string::npos) {
    int n = std::atoi(p.c_str() + 1);
    known = n >= 1 && n <= 40;
  }
  if (!known) return "\"" + pin + "\" is no pin (A1..A40 or GND)";
  pin = p;
  return {};
}

// Reads args[0] and args[1] unchecked, so the count must have been tested before. The comparison
// comes after CheckPin has made both upper case, so "a1 A1" counts as the same pin.
std::string CheckTwoPins(std::vector<std::string>& args) {
  for (size_t i = 0; i < 2; ++i)
    if (std::string e = CheckPin(args[i]); !e.empty()) return e;
  if (args[0] == args[1]) return "the two pins are the same";
  return {};
}

std::string CheckResistor(std::vector<std::string>& args) {
  if (std::string e = CheckTwoPins(args); !e.empty()) return e;
  // strtod sets errno only on failure, so an old value would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  double ohms = std::strtod(args[2].c_str(), &end);
  // *end catches trailing text such as "10k", errno a number out of range, and isfinite the "inf"
  // and "nan" that strtod accepts.
  if (args[2].empty() || *end || errno || !std::isfinite(ohms) || ohms <= 0)
    return "\"" + args[2] + "\" is no resistance in ohms (a number above 0)";
  return {};
}

std::string CheckNothing(std::vector<std::string>&) { return {}; }

// The box's card: "out" or "in" (any case).
std::string CheckCard(std::vector<std::string>& args) {
  std::string w = args[0];
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (w != "out" && w != "in") return "\"" + args[0] + "\" is neither out nor in";
  // Stored in lower case because ApplyCard compares with exactly "in" and takes everything else as
  // out.
  args[0] = w;
  return {};
}
bool ApplyCard(const Action& a, Station& s, std::string* error) {
  return bench::SetCardInserted(s.board(), a.args[0] == "in", error);
}

bool ApplyWire(const Action& a, Station& s, std::string* error) {
  return s.AddWiring({a.args[0], a.args[1], kWireOhms, {}, {}}, error);
}

bool ApplyResistor(const Action& a, Station& s, std::string* error) {
  // The text passed CheckResistor, so this second conversion needs no error handling.
  return s.AddWiring({a.args[0], a.args[1], std::strtod(a.args[2].c_str(), nullptr), {}, {}}, error);
}

// "!pt100 PIN PIN": a PT100 at the room's temperature.
bool ApplyPt100(const Action& a, Station& s, std::string* error) {
  // The resistance is worked out once, when the action runs, and stays fixed from then on.
  return s.AddWiring({a.args[0], a.args[1], bench::Pt100Ohms(bench::RoomCelsius()), {}, {}}, error);
}

// "!calibrator mA PIN PIN" or "!calibrator V PIN PIN": connector pins only, the pair's
// name in its usual spelling.
std::string CheckCalibrator(std::vector<std::string>& args) {
  const std::string pair = Upper(args[0]);
  if (pair != "MA" && pair != "V") return "\"" + args[0] + "\" is no terminal pair (mA or V)";
  args[0] = pair == "MA" ? "mA" : "V";
  // CheckTwoPins expects the pins at index 0 and 1, so it gets a copy without the pair's name; the
  // upper-case forms are copied back below.
  std::vector<std::string> pins(args.begin() + 1, args.end());
  if (std::string e = CheckTwoPins(pins); !e.empty()) return e;
  // GND has no number: ApplyCalibrator skips the first letter and converts the rest, which would
  // turn it into 0.
  if (pins[0] == "GND" || pins[1] == "GND") return "the calibrator's terminals go to connector pins (A1..A40)";
  args[1] = pins[0];
  args[2] = pins[1];
  return {};
}

bool ApplyCalibrator(const Action& a, Station& s, std::string* error) {
  return s.PlaceCalibrator(a.args[0] == "mA", std::atoi(a.args[1].c_str() + 1), std::atoi(a.args[2].c_str() + 1), error);
}

bool ApplyRemove(const Action& a, Station& s, std::string* error) { return s.RemoveWiring(a.args[0], a.args[1], error); }

bool ApplyClear(const Action&, Station& s, std::string* error) { return s.ClearWiring(error); }

std::string CheckCable(std::vector<std::string>& args) {
  if (args[0].empty()) return "no cable named";
  return {};
}

// A cable of the bench file; an unknown name fails when the action's turn comes.
bool ApplyPlug(const Action& a, Station&, std::string* error) { return bench::SetCablePlugged(a.args[0], true, error); }
bool ApplyUnplug(const Action& a, Station&, std::string* error) { return bench::SetCablePlugged(a.args[0], false, error); }

// "!stop after SECONDS": a number of seconds above 0.
std::string CheckStop(std::vector<std::string>& args) {
  if (args[0] != "after") return "\"" + args[0] + "\" is not \"after\"";
  errno = 0;
  char* end = nullptr;
  double seconds = std::strtod(args[1].c_str(), &end);
  // Refuses trailing text, infinities and NaN as well as zero and negative values; 1e9 is the
  // largest value accepted.
  if (args[1].empty() || *end || errno || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e9)
    return "\"" + args[1] + "\" is no number of seconds above 0";
  return {};
}

bool ApplyStop(const Action& a, Station& s, std::string* error) {
  return s.ScheduleStop(std::strtod(a.args[1].c_str(), nullptr), error);
}

// A slot number 0..15.
std::string CheckSlot(const std::string& text) {
  // At most two digits reach atoi. "07" is accepted and means slot 7; "16" is refused.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::atoi(text.c_str()) > 15)
    return "\"" + text + "\" is no slot (0..15)";
  return {};
}

std::string CheckPlace(std::vector<std::string>& args) {
  // Whether the bench has a spare of this kind is not known here; PlaceSpare finds out when the
  // action runs.
  if (args[0].empty()) return "no module kind named";
  return CheckSlot(args[1]);
}

bool ApplyPlace(const Action& a, Station& s, std::string* error) {
  return s.PlaceSpare(a.args[0], static_cast<uint16_t>(std::atoi(a.args[1].c_str())), error);
}

std::string CheckMove(std::vector<std::string>& args) {
  for (const std::string& slot : args)
    if (std::string e = CheckSlot(slot); !e.empty()) return e;
  // Compares numbers, not text, since "3" and "03" name the same slot.
  if (std::atoi(args[0].c_str()) == std::atoi(args[1].c_str())) return "the two slots are the same";
  return {};
}

bool ApplyMove(const Action& a, Station& s, std::string* error) {
  return s.MoveModule(static_cast<uint16_t>(std::atoi(a.args[0].c_str())),
                      static_cast<uint16_t>(std::atoi(a.args[1].c_str())), error);
}

// "!walk SLOT [skip PIN,...] [stop]": pins A1..A40, written back upper case.
std::string CheckWalk(std::vector<std::string>& args) {
  if (std::string e = CheckSlot(args[0]); !e.empty()) return e;
  // Index of the next argument not yet used. The optional parts are taken in a fixed order, skip
  // before stop, so whatever is left at the end is an error: in "1 stop skip A3" that is "skip".
  size_t at = 1;
  if (at < args.size() && args[at] == "skip") {
    if (++at >= args.size()) return "\"skip\" names no pins";
    std::string list, rest = args[at];
    // Cuts the list at its commas. An empty piece, as after the comma in "A3,", is refused by
    // CheckPin.
    for (size_t start = 0;;) {
      size_t comma = rest.find(',', start);
      std::string pin = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (std::string e = CheckPin(pin); !e.empty() || pin == "GND") return "\"" + pin + "\" is no pin (A1..A40)";
      list += (list.empty() ? "" : ",") + pin;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // ApplyWalk gets the normalised list, "a3,A7" as "A3,A7", and can read each number behind the
    // 'A' directly.
    args[at++] = list;
  }
  if (at < args.size() && args[at] == "stop") ++at;
  if (at != args.size()) return "\"" + args[at] + "\" is neither \"skip PIN,...\" nor \"stop\"";
  return {};
}

bool ApplyWalk(const Action& a, Station& s, std::string* error) {
  // 41 entries, so that a pin's number is its index; entry 0 stays unused.
  std::vector<bool> skipped(41, false);
  bool stop = false;
  for (size_t i = 1; i < a.args.size(); ++i) {
    if (a.args[i] == "stop") stop = true;
    if (a.args[i] != "skip") continue;
    // The extra step of i consumes the list together with its "skip". Naming a pin twice just sets
    // the same flag again.
    std::istringstream list(a.args[++i]);
    for (std::string pin; std::getline(list, pin, ',');) skipped[static_cast<size_t>(std::atoi(pin.c_str() + 1))] = true;
  }
  std::vector<int> pins;
  for (int n = 1; n <= 40; ++n)
    if (!skipped[static_cast<size_t>(n)]) pins.push_back(n);
  return s.WalkProbe(static_cast<uint16_t>(std::atoi(a.args[0].c_str())), std::move(pins), stop, error);
}

std::string CheckDial(std::vector<std::string>& args) {
  const std::string& n = args[0];
  // Three digits at most keep atoi in range, and the limit of 255 lets ApplyDial narrow the value
  // to uint8_t without loss.
  if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos || std::atoi(n.c_str()) > 255)
    return "\"" + n + "\" is no dial setting (0..255)";
  return {};
}

bool ApplyDial(const Action& a, Station& s, std::string* error) {
  return s.SetDial(static_cast<uint8_t>(std::atoi(a.args[0].c_str())), error);
}

// A load has no direction: one stored as A1, A2 also matches A2, A1.
bool SamePins(const bench::PinLoad& l, const std::string& a, const std::string& b) {
  return (l.a == a && l.b == b) || (l.a == b && l.b == a);
}

}  // namespace

bool Station::AddWiring(const bench::PinLoad& load, std::string* error) {
  if (!bench::ChangeWiring(board_, adapter_.slot, adapter_.layer, [&](std::vector<bench::PinLoad>& w) { w.push_back(load); },
                           error))
    return false;
  // Noted only once the bench has taken the load, so RemoveRunWiring does not look for one that
  // never got there.
  added_.push_back(load);
  return true;
}

bool Station::PlaceCalibrator(bool milliamps, int pinA, int pinB, std::string* error) {
  const auto pair = milliamps ? bench::CalibratorPair::kMilliamps : bench::CalibratorPair::kVolts;
  if (!bench::PlaceCalibrator(board_, adapter_.slot, adapter_.layer, pair, pinA, pinB, error)) return false;
  placedCalibrator_ = true;
  return true;
}

namespace {

// GND becomes -1 rather than 0, because ClearWiring and RemoveRunWiring pass 0 for both pins to
// lift the calibrator wherever it is.
int PinNumber(const std::string& pin) { return pin == "GND" ? -1 : std::atoi(pin.c_str() + 1); }

}  // namespace

// Takes off every load between the two pins, including those not added by this Station, and the
// calibrator if it sits there. Only when both searches find nothing is it an error.
bool Station::RemoveWiring(const std::string& a, const std::string& b, std::string* error) {
  size_t removed = 0;
  if (!bench::ChangeWiring(board_, adapter_.slot, adapter_.layer,
                           [&](std::vector<bench::PinLoad>& w) {
                             removed = std::erase_if(w, [&](const bench::PinLoad& l) { return SamePins(l, a, b); });
                           },
                           error))
    return false;
  int unplaced = 0;
  if (!bench::UnplaceCalibrator(board_, adapter_.slot, adapter_.layer, PinNumber(a), PinNumber(b), &unplaced, error))
    return false;
  removed += static_cast<size_t>(unplaced);
  if (removed == 0) {
    *error = "nothing is wired between " + a + " and " + b;
    return false;
  }
  return true;
}

bool Station::ClearWiring(std::string* error) {
  int unplaced = 0;
  // The calibrator is touched only if the wiring was cleared; a failure there leaves it in place.
  return bench::ChangeWiring(board_, adapter_.slot, adapter_.layer, [](std::vector<bench::PinLoad>& w) { w.clear(); },
                             error) &&
         bench::UnplaceCalibrator(board_, adapter_.slot, adapter_.layer, 0, 0, &unplaced, error);
}

bool Station::ScheduleStop(double seconds, std::string* error) {
  if (!stop_) {
    *error = "no run to stop";
    return false;
  }
  return stop_(seconds, error);
}

// Takes off only what this Station added. The flag and the list are reset only after their step
// succeeds, so a call after a failure picks up where the last one ended.
bool Station::RemoveRunWiring(std::string* error) {
  if (placedCalibrator_) {
    int unplaced = 0;
    if (!bench::UnplaceCalibrator(board_, adapter_.slot, adapter_.layer, 0, 0, &unplaced, error)) return false;
    placedCalibrator_ = false;
  }
  if (added_.empty()) return true;
  bool ok = bench::ChangeWiring(board_, adapter_.slot, adapter_.layer,
                                [&](std::vector<bench::PinLoad>& w) {
                                  for (const bench::PinLoad& mine : added_) {
                                    // Erases one match per noted load, so two equal wires need
                                    // their two notes. A load that "remove" or "clear" already
                                    // took off is passed over.
                                    auto at = std::find_if(w.begin(), w.end(), [&](const bench::PinLoad& l) {
                                      return l.a == mine.a && l.b == mine.b && l.ohms == mine.ohms;
                                    });
                                    if (at != w.end()) w.erase(at);
                                  }
                                },
                                error);
  if (ok) added_.clear();
  return ok;
}

// The walk's callback may hold this Station's address, so the walk must not outlive it. Wiring,
// modules and the dial are not put back here.
Station::~Station() {
  if (walked_) bench::EndProbeWalk();
}

bool Station::PlaceSpare(const std::string& kind, uint16_t slot, std::string* error) {
  // Asked before the placement, so the note below can name the layer the spare came from. A
  // negative layer means there is none.
  const int layer = bench::SpareLayer(board_, kind);
  if (layer < 0) {
    *error = "no spare " + kind + " on board " + std::to_string(board_);
    return false;
  }
  if (!bench::PlaceSpare(board_, kind, slot, error)) return false;
  moved_.push_back({slot, 0, bench::kSpareSlot, static_cast<uint16_t>(layer)});
  return true;
}

bool Station::MoveModule(uint16_t from, uint16_t to, std::string* error) {
  if (!bench::MoveModule(board_, from, to, error)) return false;
  // Each note holds where the module is now and where it goes back to, so a move is written down
  // with its ends exchanged.
  moved_.push_back({to, 0, from, 0});
  return true;
}

bool Station::WalkProbe(uint16_t slot, std::vector<int> pins, bool stop, std::string* error) {
  std::function<void()> left;
  // walkStop_ is tested when the last pin is left, not now, so it may still be set after the walk
  // has started. Without stop the callback stays empty.
  if (stop) left = [this] {
    if (walkStop_) walkStop_();
  };
  if (!bench::StartProbeWalk(board_, slot, std::move(pins), std::move(left), error)) return false;
  walked_ = true;
  return true;
}

bool Station::SetDial(uint8_t value, std::string* error) {
  // Read before the change, and kept only from the first one that succeeds: with the dial at 5,
  // setting 7 and then 9 still restores 5. A negative dialBefore_ means not changed yet.
  const int before = bench::DialValue(board_);
  if (!bench::SetDial(board_, value, error)) return false;
  if (dialBefore_ < 0) dialBefore_ = before;
  return true;
}

bool Station::RestoreRunPlacements(std::string* error) {
  if (walked_) bench::EndProbeWalk();
  walked_ = false;
  // Undone newest first, because a later move may start where an earlier one ended: 4 to 5 and 5
  // to 6 go back as 6 to 5 and 5 to 4. An entry is dropped only after its return succeeded, so a
  // failure leaves the rest for another call.
  for (; !moved_.empty(); moved_.pop_back()) {
    const Moved& m = moved_.back();
    if (!bench::ReturnModule(board_, m.slot, m.layer, m.toSlot, m.toLayer, error)) return false;
  }
  if (dialBefore_ >= 0 && !bench::SetDial(board_, static_cast<uint8_t>(dialBefore_), error)) return false;
  dialBefore_ = -1;
  return true;
}

// Shows the arguments as the check left them: "!wire a1 gnd" reads "!wire A1 GND".
std::string Action::Text() const {
  std::string text = std::string("!") + word->name;
  for (const std::string& a : args) text += " " + a;
  return text;
}

// Each Action points to its entry here, so the table is built once and must not change afterwards.
// The number before the check function is the argument count; only "walk" adds a larger maximum at
// the end, 4 for a slot, "skip", its list and "stop".
const std::vector<ActionWord>& ActionWords() {
  static const std::vector<ActionWord> words = {
      {"wire", "PIN PIN", "wire two pins of the module under test (A1..A40, GND) together", 2, &CheckTwoPins,
       &ApplyWire},
      {"resistor", "PIN PIN OHMS", "put a resistor of OHMS between two pins", 3, &CheckResistor, &ApplyResistor},
      {"pt100", "PIN PIN", "put a PT100 at the room's temperature (IEC 60751) between two pins", 2, &CheckTwoPins,
       &ApplyPt100},
      {"calibrator", "mA|V PIN PIN",
       "wire the calibrator's mA+ and mA- (mA), or V and COM (V), to two pins (again: moved)",
       3, &CheckCalibrator, &ApplyCalibrator},
      {"remove", "PIN PIN", "remove what is wired between two pins", 2, &CheckTwoPins, &ApplyRemove},
      {"clear", "", "remove all wiring on the module under test's pins", 0, &CheckNothing, &ApplyClear},
      {"plug", "NAME", "plug in the bench file's cable NAME (it stays plugged after the run)", 1, &CheckCable, &ApplyPlug},
      {"unplug", "NAME", "unplug the bench file's cable NAME (it stays unplugged after the run)", 1, &CheckCable,
       &ApplyUnplug},
      {"card", "out|in", "take the box's memory or radio card out of its socket, or put it in", 1, &CheckCard,
       &ApplyCard},
      {"stop", "after SECONDS",
       "press STOP (status 1) SECONDS of the run's clock after the answer before it", 2,
       &CheckStop, &ApplyStop},
      {"place", "KIND SLOT", "place a spare module of KIND from the bench file into SLOT (layer 0)", 2, &CheckPlace,
       &ApplyPlace},
      {"move", "FROM TO", "move the module in slot FROM (layer 0; also the CPU module) to slot TO", 2, &CheckMove,
       &ApplyMove},
      {"walk", "SLOT [skip PIN,...] [stop]",
       "touch SLOT's pins A1..A40 in turn with a 5 V probe behind 1 kohm, 100 readings of the slot each, passing "
       "over the pins after skip; with stop, press STOP once the last pin is left",
       1, &CheckWalk, &ApplyWalk, 4},
      {"dial", "N", "set the ORB-238's dial switch to N", 1, &CheckDial, &ApplyDial},
  };
  return words;
}

std::optional<Action> ParseAction(const std::string& line, std::string* error) {
  // Drops the leading "!" without looking at it. The line must not be empty, since substr(1) would
  // then throw.
  std::istringstream in(line.substr(1));
  std::string name;
  in >> name;
  std::vector<std::string> args;
  // Splits at white space, so no argument is ever empty and none can contain a blank.
  for (std::string a; in >> a;) args.push_back(a);
  const auto& words = ActionWords();
  auto word = std::find_if(words.begin(), words.end(), [&](const ActionWord& w) { return name == w.name; });
  if (word == words.end()) {
    *error = "unknown action \"!" + name + "\"";
    return std::nullopt;
  }
  std::string usage = std::string("!") + word->name + (*word->usage ? std::string(" ") + word->usage : "");
  // A word that gives no maximum of its own takes exactly its argument count.
  const size_t most = std::max(word->arguments, word->maxArguments);
  // Has to come before the check function, which indexes the arguments without testing how many
  // there are.
  if (args.size() < word->arguments || args.size() > most) {
    if (most != word->arguments) {
      *error = usage + ": takes " + std::to_string(word->arguments) + " to " + std::to_string(most) +
               " arguments, not " + std::to_string(args.size());
      return std::nullopt;
    }
    *error = usage + ": " + (word->arguments ? "takes " + std::to_string(word->arguments) : "takes no") +
             (word->arguments == 1 ? " argument" : " arguments") + ", not " + std::to_string(args.size());
    return std::nullopt;
  }
  if (std::string e = word->check(args); !e.empty()) {
    *error = usage + ": " + e;
    return std::nullopt;
  }
  return Action{&*word, std::move(args)};
}

std::string ActionsHelp() {
  std::string text;
  for (const ActionWord& w : ActionWords()) {
    std::string head = std::string("  !") + w.name + (*w.usage ? std::string(" ") + w.usage : "");
    // The help texts line up at column 23. "  !wire PIN PIN" is 15 characters and gets padded; "
    // !resistor PIN PIN OHMS" is 24, so its help goes on the next line.
    if (head.size() < 23) head.resize(23, ' ');
    else head += "\n" + std::string(23, ' ');
    text += head + w.help + "\n";
  }
  return text;
}

}  // namespace testhost
