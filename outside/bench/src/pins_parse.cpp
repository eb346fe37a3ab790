// A module's "pins" block of the bench file: its electrical settings and faults on a test
// adapter (bench/pins.h).
#include <cmath>
#include <stdexcept>

#include "adapter_internal.h"
#include "bench/can_controller.h"
#include "bench/cpu_io.h"
#include "bench/eth_controller.h"
#include "bench/output_modes.h"
#include "bench/serial_ports.h"
#include "bench/ta06_inputs.h"
#include "bench/ta07_inputs.h"
#include "bench/serial_module.h"
#include "mixed_faults.h"
#include "opto_faults.h"
#include "model.h"

namespace bench {

using nlohmann::json;

namespace {

// Reads a module's optional pins block from JSON and checks each value it takes against a type and
// range before storing it. PinsReader holds the block's JSON path and the caller's failure
// callback; its helpers turn a value into a number, pin, leak end or channel, or end in Fail with
// the path of the bad entry. ReadPins asks for its keys in a fixed order and puts some values
// straight into m.pins, others through setters that take the module. The module's type must be set
// before the call, since it decides how some keys are read. Fail never returns, so the first bad
// value ends the reading.
class PinsReader {
 public:
  // The path is copied because ReadPins passes a temporary string; the callback is only referred
  // to, so it must outlive the reader.
  PinsReader(const std::string& ptr, const AdapterFail& fail) : ptr_(ptr), fail_(fail) {}
  // The callback is expected to throw. The logic_error behind it keeps the noreturn promise if it
  // does return, and LeakEnd, Pin and Channel count on that: they go on with no value of their own
  // after a failed check. The key is a path below the block, such as /leaks/0/ohms, or empty for
  // the block itself.
  [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
    fail_(ptr_ + key, what);
    throw std::logic_error("bench file error not raised");
  }
  // Both limits are inclusive. Callers that cast the result to an integer rely on them to keep it
  // in the target type's range; the cast drops a fraction, so 3.7 becomes 3.
  double Number(const json& j, const std::string& at, double min, double max) const {
    if (!j.is_number()) Fail(at, "a number is expected");
    double v = j.get<double>();
    // The isfinite test is needed beside the limits: comparisons with NaN are false, so NaN would
    // pass both of them.
    if (!std::isfinite(v) || v < min || v > max) Fail(at, "a number from " + Text(min) + " to " + Text(max) + " is expected");
    return v;
  }
  // A missing key leaves `out` as it was, so an unset option stays unset. A key that is present
  // with null is not missing: Number refuses it.
  void Get(const json& obj, const char* key, std::optional<double>& out, double min, double max) const {
    if (auto it = obj.find(key); it != obj.end()) out = Number(*it, std::string("/") + key, min, max);
  }
  // A leak's end: a pin, or the ground of an isolated group ("GND1".."GND8"), or with
  // `bus` the bus ground "GND" too.
  std::string LeakEnd(const json& j, const std::string& at, bool bus) const {
    if (j.is_string()) {
      const std::string& name = j.get_ref<const std::string&>();
      // A known name is not enough, as the adapter may know other nodes. The length test tells
      // GND3 (four characters) from the bus ground GND (three), which passes only with `bus`.
      if (AdapterNodeKnown(name) && (name[0] == 'A' || (name.size() == 4 && name.compare(0, 3, "GND") == 0) ||
                                     (bus && name == "GND")))
        return name;
    }
    Fail(at, bus ? "a pin A1..A40 is expected (or \"GND\", or a group's ground GND1..GND8)"
                 : "a pin A1..A40 is expected (or a group's ground GND1..GND8)");
  }
  // Gives the number in the name: A17 becomes 17. The name is checked first, because stoi would
  // throw its own exception, without the path in the bench file, on text without digits.
  int Pin(const json& j, const std::string& at) const {
    if (!j.is_string() || !AdapterNodeKnown(j.get<std::string>()) || j.get<std::string>()[0] != 'A')
      Fail(at, "a pin A1..A40 is expected");
    return std::stoi(j.get<std::string>().substr(1));
  }
  uint16_t Channel(const std::string& key, const std::string& at) const {
    char* end = nullptr;
    unsigned long v = std::strtoul(key.c_str(), &end, 10);
    // An empty key must be tested apart, since strtoul gives 0 for it with *end already at the
    // terminator. *end catches trailing text as in 3x, and the limit is checked before the cast,
    // which would turn 65536 into 0.
    if (key.empty() || *end || v > 0xFFFF) Fail(at, "a channel number is expected");
    return static_cast<uint16_t>(v);
  }
  // Calls put(channel, value, path) for each entry, and does nothing when the key is missing.
  // Channel lets through 0 to 65535, so a callback with a narrower range must check it itself. The
  // keys "1" and "01" differ in JSON but give the same channel, so put can run twice for one
  // channel.
  template <class F>
  void Channels(const json& obj, const char* key, F put) const {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    std::string at = std::string("/") + key;
    if (!it->is_object()) Fail(at, "an object of channels is expected");
    for (auto& [k, v] : it->items()) put(Channel(k, at + "/" + k), v, at + "/" + k);
  }

 private:
  // For messages only: %g keeps six significant digits, so the limit 8388607 is shown as
  // 8.38861e+06 although the check uses the exact value.
  static std::string Text(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  std::string ptr_;
  const AdapterFail& fail_;
};

}  // namespace

// Without a pins block the module is left untouched. Settings are stored as they are read, so
// after a failure `m` keeps those that came before it. A key that is not asked for here raises no
// error.
void ReadPins(const json& module, const std::string& ptr, const AdapterFail& fail, Module& m) {
  auto it = module.find("pins");
  if (it == module.end()) return;
  PinsReader r(ptr + "/pins", fail);
  const json& j = *it;
  if (!j.is_object()) r.Fail("", "an object is expected");
  PinSettings& p = m.pins;
  r.Get(j, "groundOhms", p.groundOhms, 0.001, 1e12);
  r.Get(j, "insulationOhms", p.insulationOhms, 1, 1e15);
  r.Get(j, "inputOhms", p.inputOhms, 1, 1e12);
  r.Get(j, "shuntOhms", p.shuntOhms, 0.1, 1e6);
  r.Get(j, "noise", p.noiseCodes, 0, 10000);
  // Get fills only doubles, so integer settings pass through a local optional and are stored only
  // if given. The limit is the largest uint32_t, which a double holds exactly, so the cast cannot
  // overflow.
  std::optional<double> seed;
  r.Get(j, "seed", seed, 0, 4294967295.0);
  if (seed) p.seed = static_cast<uint32_t>(*seed);
  r.Get(j, "onVolts", p.onVolts, -30, 30);
  r.Get(j, "offVolts", p.offVolts, -30, 30);
  r.Get(j, "outputVolts", p.outputVolts, -30, 30);
  r.Get(j, "outputOhms", p.outputOhms, 0.001, 1e6);
  r.Get(j, "outputMilliamps", p.outputMilliamps, 0, 5000);
  if (auto g = j.find("openGround"); g != j.end()) {
    if (!g->is_array()) r.Fail("/openGround", "a list of pins is expected");
    for (size_t i = 0; i < g->size(); ++i) p.openGround.insert(r.Pin((*g)[i], "/openGround/" + std::to_string(i)));
  }
  if (auto l = j.find("leaks"); l != j.end()) {
    if (!l->is_array()) r.Fail("/leaks", "a list of leaks is expected");
    for (size_t i = 0; i < l->size(); ++i) {
      std::string at = "/leaks/" + std::to_string(i);
      const json& x = (*l)[i];
      // The test for "a" must come before x["a"]: on a const object, operator[] with a missing key
      // is undefined behaviour. The tests for "b" and "ohms" below serve the same end.
      if (!x.is_object() || !x.contains("a")) r.Fail(at, "an object with a pin \"a\" is expected");
      PinLoad leak;
      // The bus ground GND is accepted only as end "b"; with `bus` false here, "a" has to be a pin
      // or a group's ground.
      leak.a = r.LeakEnd(x["a"], at + "/a", false);
      // "b" is optional: without it leak.b keeps the default that PinLoad gives it.
      if (x.contains("b")) leak.b = r.LeakEnd(x["b"], at + "/b", true);
      if (!x.contains("ohms")) r.Fail(at + "/ohms", "the resistance is missing");
      leak.ohms = r.Number(x["ohms"], at + "/ohms", 0.001, 1e12);
      // Reached only when both ends and the resistance have passed, so no half-read leak gets into
      // the list.
      p.leaks.push_back(leak);
    }
  }
  r.Channels(j, "channelGain", [&](uint16_t c, const json& v, const std::string& at) {
    p.channelGain[c] = r.Number(v, at, -1, 10);
  });
  r.Channels(j, "channelOffset", [&](uint16_t c, const json& v, const std::string& at) {
    // The limits of 1e9 either way lie inside int32_t (about 2.147e9), so the cast is defined; it
    // rounds toward zero, -2.7 to -2.
    p.channelOffset[c] = static_cast<int32_t>(r.Number(v, at, -1e9, 1e9));
  });
  r.Channels(j, "noisyChannels", [&](uint16_t c, const json& v, const std::string& at) {
    p.noisyChannels[c] = r.Number(v, at, 0, 10000);
  });
  if (auto d = j.find("deadOutputs"); d != j.end()) {
    if (!d->is_array()) r.Fail("/deadOutputs", "a list of lines is expected");
    for (size_t i = 0; i < d->size(); ++i)
      p.deadOutputs.insert(static_cast<uint16_t>(r.Number((*d)[i], "/deadOutputs/" + std::to_string(i), 0, 63)));
  }
  r.Channels(j, "stuckOutputs", [&](uint16_t c, const json& v, const std::string& at) {
    // Takes true, false, 0 or 1. The number 1.0 is refused, because JSON stores it as floating
    // point and is_number_integer is false for it.
    if (!v.is_boolean() && !(v.is_number_integer() && (v.get<int>() == 0 || v.get<int>() == 1)))
      r.Fail(at, "0 (stuck low) or 1 (stuck high) is expected");
    // The two forms are read apart because get<bool> throws on a number.
    p.stuckOutputs[c] = v.is_boolean() ? v.get<bool>() : v.get<int>() == 1;
  });
  r.Channels(j, "lineOnVolts", [&](uint16_t c, const json& v, const std::string& at) {
    p.lineOnVolts[c] = r.Number(v, at, -30, 30);
  });
  r.Channels(j, "lineOffVolts", [&](uint16_t c, const json& v, const std::string& at) {
    p.lineOffVolts[c] = r.Number(v, at, -30, 30);
  });
  if (auto d = j.find("deadInputs"); d != j.end()) {
    if (!d->is_array()) r.Fail("/deadInputs", "a list of pins is expected");
    // Pins in lists are written by name, such as "A12", and stored as numbers.
    for (size_t i = 0; i < d->size(); ++i) p.deadInputs.insert(r.Pin((*d)[i], "/deadInputs/" + std::to_string(i)));
  }
  if (auto o = j.find("openCurrentInputs"); o != j.end()) {
    if (!o->is_array()) r.Fail("/openCurrentInputs", "a list of channels is expected");
    for (size_t i = 0; i < o->size(); ++i)
      p.openCurrentInputs.insert(static_cast<uint16_t>(r.Number((*o)[i], "/openCurrentInputs/" + std::to_string(i), 0, 63)));
  }
  std::optional<double> lost;
  r.Get(j, "lostInterrupts", lost, 0, 1e9);
  // 1e9 is below the uint32_t maximum, so the cast keeps the whole part.
  if (lost) p.lostInterrupts = static_cast<uint32_t>(*lost);
  if (auto t = j.find("standingTimers"); t != j.end()) {
    if (!t->is_array()) r.Fail("/standingTimers", "a list of timers is expected");
    for (size_t i = 0; i < t->size(); ++i)
      p.standingTimers.insert(static_cast<uint16_t>(r.Number((*t)[i], "/standingTimers/" + std::to_string(i), 0, 15)));
  }
  if (auto w = j.find("watchdogStuck"); w != j.end()) {
    if (!w->is_boolean()) r.Fail("/watchdogStuck", "true or false is expected");
    p.watchdogStuck = w->get<bool>();
  }
  if (auto c = j.find("refuseCalibration"); c != j.end()) {
    if (!c->is_array()) r.Fail("/refuseCalibration", "a list of channels is expected");
    for (size_t i = 0; i < c->size(); ++i)
      p.refuseCalibration.insert(static_cast<uint16_t>(r.Number((*c)[i], "/refuseCalibration/" + std::to_string(i), 0, 0xFFFF)));
  }
  // Both keys have the same form, a list of outputs 0 to 63, and differ only in the fault passed
  // on; a further fault of this form needs just another pair here.
  for (auto [key, fault] : {std::pair{"referenceIgnored", kReferenceIgnored}, std::pair{"silentBuffers", kSilentBuffer}}) {
    auto f = j.find(key);
    if (f == j.end()) continue;
    const std::string at = std::string("/") + key;
    if (!f->is_array()) r.Fail(at, "a list of outputs is expected");
    for (size_t i = 0; i < f->size(); ++i)
      SetOutputFault(m, static_cast<uint16_t>(r.Number((*f)[i], at + "/" + std::to_string(i), 0, 63)), fault);
  }
  std::optional<double> led;
  r.Get(j, "ledReadback", led, 0, 255);
  if (led) p.ledReadback = static_cast<uint8_t>(*led);
  r.Channels(j, "saturationVolts", [&](uint16_t c, const json& v, const std::string& at) {
    p.saturationVolts[c] = r.Number(v, at, 0, 30);
  });
  if (auto b = j.find("bothEdges"); b != j.end()) {
    if (!b->is_boolean()) r.Fail("/bothEdges", "true or false is expected");
    p.bothEdges = b->get<bool>();
  }
  // The T-A06's faults (bench/ta06_inputs.h): channels 0 to 3.
  r.Channels(j, "supplyVolts", [&](uint16_t c, const json& v, const std::string& at) {
    // Channels accepts any 16-bit number, so the range must be checked before the setter gets it.
    if (c > 3) r.Fail(at, "a channel 0..3 is expected");
    SetTA06SupplyVolts(m, c, r.Number(v, at, 0, 30));
  });
  r.Channels(j, "filterDrift", [&](uint16_t c, const json& v, const std::string& at) {
    if (c > 3) r.Fail(at, "a channel 0..3 is expected");
    // The limits are those of a signed 24-bit number, -2^23 to 2^23 - 1.
    SetTA06FilterDrift(m, c, static_cast<int32_t>(r.Number(v, at, -8388608, 8388607)));
  });
  // The T-A07's faults (bench/ta07_inputs.h), read for a T-A07 (type 20) alone.
  if (m.type == 20) {
    // Reads one channel-keyed setting and hands each value to `set`. Capturing by reference is
    // fine here, as Channels runs the callback before it returns.
    auto channel = [&](const char* key, void (*set)(Module&, uint16_t, double), double min, double max) {
      r.Channels(j, key, [&](uint16_t c, const json& v, const std::string& at) {
        if (c > 3) r.Fail(at, "a channel 0..3 is expected");
        set(m, c, r.Number(v, at, min, max));
      });
    };
    channel("vrefVolts", &SetTA07VrefVolts, -30, 30);
    channel("r1Ohms", &SetTA07R1Ohms, 1, 1e6);
    channel("sourceMilliamps", &SetTA07SourceMilliamps, 0, 100);
    if (auto o = j.find("openPins"); o != j.end()) {
      if (!o->is_array()) r.Fail("/openPins", "a list of pins is expected");
      for (size_t i = 0; i < o->size(); ++i) {
        const std::string at = "/openPins/" + std::to_string(i);
        // Two checks in turn: Pin refuses what is not A1..A40, then the setter returns false for a
        // pin that this fault does not apply to.
        if (!SetTA07OpenPin(m, r.Pin((*o)[i], at))) r.Fail(at, "a Vref, -12 V or Ic pin is expected");
      }
    }
    if (auto s = j.find("silentChannels"); s != j.end()) {
      if (!s->is_array()) r.Fail("/silentChannels", "a list of channels is expected");
      // These channels run from 0 to 7, unlike the 0 to 3 of the settings above.
      for (size_t i = 0; i < s->size(); ++i)
        SetTA07SilentChannel(m, static_cast<uint16_t>(r.Number((*s)[i], "/silentChannels/" + std::to_string(i), 0, 7)));
    }
  }
  // The T-F04's faults (bench/can_controller.h): pins by number, channels 0 and 1.
  auto pinVolts = [&](const char* key, void (*set)(Module&, int, double)) {
    r.Channels(j, key, [&](uint16_t pin, const json& v, const std::string& at) {
      // Channel also accepts 0 and numbers up to 65535, so both ends need a check.
      if (pin < 1 || pin > 40) r.Fail(at, "a pin number 1..40 is expected");
      set(m, pin, r.Number(v, at, -30, 30));
    });
  };
  pinVolts("fiveVolts", &SetCanFiveVolts);
  pinVolts("idleVolts", &SetCanIdleVolts);
  r.Channels(j, "stuckTransceiver", [&](uint16_t c, const json& v, const std::string& at) {
    if (c > 1) r.Fail(at, "channel 0 or 1 is expected");
    // Integers only: true and false are refused here, though stuckOutputs takes them. The type
    // test comes first because get<int> throws on a string.
    if (!v.is_number_integer() || (v.get<int>() != 0 && v.get<int>() != 1)) r.Fail(at, "0 or 1 is expected");
    SetCanStuckTransceiver(m, c, v.get<int>() == 1);
  });
  if (auto f = j.find("fixedTermination"); f != j.end()) {
    if (!f->is_array()) r.Fail("/fixedTermination", "a list of channels is expected");
    for (size_t i = 0; i < f->size(); ++i)
      SetCanFixedTermination(m, static_cast<int>(r.Number((*f)[i], "/fixedTermination/" + std::to_string(i), 0, 1)));
  }
  // The T-S03's faults (bench/serial_module.h): pins by number.
  r.Channels(j, "stuckStatusBits", [&](uint16_t pin, const json& v, const std::string& at) {
    if (pin < 1 || pin > 40) r.Fail(at, "a pin number 1..40 is expected");
    if (!v.is_number_integer() || (v.get<int>() != 0 && v.get<int>() != 1)) r.Fail(at, "0 or 1 is expected");
    SetSerialStuckStatus(m, pin, v.get<int>() == 1);
  });
  // A T-A07 names its current sources by channel (above), the T-S03 by pin.
  if (m.type != 20) {
    r.Channels(j, "sourceMilliamps", [&](uint16_t pin, const json& v, const std::string& at) {
      if (pin < 1 || pin > 40) r.Fail(at, "a pin number 1..40 is expected");
      SetSerialSourceMilliamps(m, pin, r.Number(v, at, 0, 1000));
    });
  }
  // The SSI module's register bits that read 0.
  if (auto s = j.find("stuckInputs"); s != j.end()) {
    if (!s->is_array()) r.Fail("/stuckInputs", "a list of bits is expected");
    // Each listed bit number becomes a mask in a call of its own: 3 gives 0x0008. The limit of 15
    // keeps the mask within 16 bits, 0x8000 at most.
    for (size_t i = 0; i < s->size(); ++i)
      SetStuckInputs(m, static_cast<uint16_t>(1u << static_cast<int>(r.Number((*s)[i], "/stuckInputs/" + std::to_string(i), 0, 15))));
  }
  std::optional<double> reference;
  r.Get(j, "referenceVolts", reference, -30, 30);
  // The setter runs only when the key is given, so a module without it is not touched.
  if (reference) SetReferenceVolts(m, *reference);
  if (auto s = j.find("saturatedInputs"); s != j.end()) {
    if (!s->is_array()) r.Fail("/saturatedInputs", "a list of inputs is expected");
    for (size_t i = 0; i < s->size(); ++i)
      SetSaturatedInput(m, static_cast<uint16_t>(r.Number((*s)[i], "/saturatedInputs/" + std::to_string(i), 0, 31)));
  }
  r.Channels(j, "outputGain", [&](uint16_t c, const json& v, const std::string& at) {
    if (c > 15) r.Fail(at, "outputs are 0 to 15");
    SetOutputGain(m, c, r.Number(v, at, -1, 10));
  });
  // The opto I/O modules' faults (opto_faults.h), channels 0 to 19.
  auto optoChannel = [&](uint16_t c, const std::string& at) {
    if (c > 19) r.Fail(at, "channels are 0 to 19");
  };
  r.Channels(j, "reverseDiodes", [&](uint16_t c, const json& v, const std::string& at) {
    optoChannel(c, at);
    if (!v.is_boolean()) r.Fail(at, "true (a diode) or false (none) is expected");
    // An explicit false is passed on too, so the file can state that a channel has no diode.
    SetOptoReverseDiode(m, c, v.get<bool>());
  });
  r.Channels(j, "slowOutputs", [&](uint16_t c, const json& v, const std::string& at) {
    optoChannel(c, at);
    SetOptoSlowOutput(m, c, static_cast<uint32_t>(r.Number(v, at, 0, 1e6)));
  });
  if (auto o = j.find("configOutputs"); o != j.end()) {
    if (!o->is_array()) r.Fail("/configOutputs", "a list of channels is expected");
    for (size_t i = 0; i < o->size(); ++i)
      SetOptoConfigOutput(m, static_cast<uint16_t>(r.Number((*o)[i], "/configOutputs/" + std::to_string(i), 0, 19)));
  }
  // The network modules' faults (bench/eth_controller.h).
  if (auto w = j.find("openWindings"); w != j.end()) {
    if (!w->is_array()) r.Fail("/openWindings", "a list of windings (\"TX\", \"RX\") is expected");
    for (size_t i = 0; i < w->size(); ++i) {
      const json& x = (*w)[i];
      // Comparing JSON with a string is simply false for other types, so a number or null falls
      // through to the failure without a type test.
      if (x == "TX") SetOpenWindings(m, kOpenTxWinding);
      else if (x == "RX") SetOpenWindings(m, kOpenRxWinding);
      else r.Fail("/openWindings/" + std::to_string(i), "\"TX\" or \"RX\" is expected");
    }
  }
  if (auto t = j.find("terminationOhms"); t != j.end()) SetTerminationOhms(m, r.Number(*t, "/terminationOhms", 1, 1e6));
  if (auto v = j.find("registerValues"); v != j.end()) {
    if (!v->is_object()) r.Fail("/registerValues", "an object of index registers is expected");
    for (auto& [k, value] : v->items()) {
      const std::string at = "/registerValues/" + k;
      char* end = nullptr;
      // Base 0 takes the base from the prefix, so "0x1F" and "31" name the same register and "010"
      // is 8. Channel reads base 10 only, which is why this loop does not use Channels.
      const unsigned long index = std::strtoul(k.c_str(), &end, 0);
      // As in Channel, the bound is tested on the unsigned long, before the cast to 16 bits could
      // wrap a large index into range.
      if (k.empty() || *end || index > 0x1FF) r.Fail(at, "an index register 0 to 0x1FF is expected");
      SetEthRegisterValue(m, static_cast<uint16_t>(index), static_cast<uint16_t>(r.Number(value, at, 0, 0xFFFF)));
    }
  }
  // The T-S01's faults (bench/serial_ports.h): channels 0..7, pins A1..A40.
  r.Channels(j, "vccVolts", [&](uint16_t c, const json& v, const std::string& at) {
    if (c > 7) r.Fail(at, "channels are 0 to 7");
    SetTs01VccVolts(m, c, r.Number(v, at, -30, 30));
  });
  if (auto c = j.find("missingClamps"); c != j.end()) {
    if (!c->is_array()) r.Fail("/missingClamps", "a list of pins is expected");
    // Pin names such as "A7" are expected here, while vccVolts above and weakRts below go by
    // channel number 0 to 7.
    for (size_t i = 0; i < c->size(); ++i) SetTs01MissingClamp(m, r.Pin((*c)[i], "/missingClamps/" + std::to_string(i)));
  }
  if (auto w = j.find("weakRts"); w != j.end()) {
    if (!w->is_array()) r.Fail("/weakRts", "a list of channels is expected");
    for (size_t i = 0; i < w->size(); ++i)
      SetTs01WeakRts(m, static_cast<int>(r.Number((*w)[i], "/weakRts/" + std::to_string(i), 0, 7)));
  }
}

}  // namespace bench
