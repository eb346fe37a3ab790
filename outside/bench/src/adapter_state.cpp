// The test adapter in the bench file.
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "adapter_internal.h"

namespace bench {

using nlohmann::json;

namespace {

// Turns a module's "adapter" JSON block into its Adapter, checking types and ranges on the way.
// ReadAdapter walks the block and writes straight into the module, while AdapterReader does the
// checks and builds the JSON pointer for an error from the block's path plus a key. A key that is
// absent leaves the value already there, so defaults survive. The first bad value ends the reading
// through the failure callback, with the fields read before it already changed.
class AdapterReader {
 public:
  AdapterReader(const std::string& ptr, const AdapterFail& fail) : ptr_(ptr), fail_(fail) {}

  [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
    fail_(ptr_ + key, what);
    // Keeps the [[noreturn]] promise should the callback return after all; callers go on as if the
    // value had passed.
    throw std::logic_error("bench file error not raised");
  }
  double Number(const json& j, const std::string& key, double min, double max) const {
    if (!j.is_number()) Fail(key, "a number is expected");
    double v = j.get<double>();
    // Both bounds are allowed values. NaN compares false with either bound, so only the isfinite
    // test stops it.
    if (!std::isfinite(v) || v < min || v > max)
      Fail(key, "a number from " + Text(min) + " to " + Text(max) + " is expected");
    return v;
  }
  void Get(const json& obj, const char* key, double& out, double min, double max) const {
    if (auto it = obj.find(key); it != obj.end()) out = Number(*it, std::string("/") + key, min, max);
  }
  // The length must be exactly N. A bad second entry of "senseOhms" is reported at /senseOhms/1,
  // after the first was stored.
  template <size_t N>
  void Pair(const json& obj, const char* key, double (&out)[N], double min, double max) const {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    std::string k = std::string("/") + key;
    if (!it->is_array() || it->size() != N) Fail(k, "a list of " + std::to_string(N) + " numbers is expected");
    for (size_t i = 0; i < N; ++i) out[i] = Number((*it)[i], k + "/" + std::to_string(i), min, max);
  }
  // A value written 2.0 is refused, since the JSON reader holds it as floating point. Going
  // through double loses nothing for 32-bit integers, and the caller's min and max must fit T for
  // the cast to hold. `at` is the path of a nested object below the block.
  template <class T, size_t N>
  void Integers(const json& obj, const char* key, T (&out)[N], double min, double max, const std::string& at) const {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    std::string k = at + "/" + key;
    if (!it->is_array() || it->size() != N) Fail(k, "a list of " + std::to_string(N) + " whole numbers is expected");
    for (size_t i = 0; i < N; ++i) {
      const json& v = (*it)[i];
      if (!v.is_number_integer()) Fail(k + "/" + std::to_string(i), "a whole number is expected");
      out[i] = static_cast<T>(Number(v, k + "/" + std::to_string(i), min, max));
    }
  }
  void Relays(const json& obj, const char* key, std::set<uint16_t>& out) const {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    std::string k = std::string("/") + key;
    if (!it->is_array()) Fail(k, "a list of relay numbers is expected");
    for (size_t i = 0; i < it->size(); ++i) {
      const json& v = (*it)[i];
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() >= kAdapterRelays)
        Fail(k + "/" + std::to_string(i), "relays are numbered 0 to 511");
      // A relay listed twice counts once, as the set drops duplicates.
      out.insert(static_cast<uint16_t>(v.get<int64_t>()));
    }
  }

 private:
  static std::string Text(double v) {
    char b[32];
    // Six significant digits: a limit of 1e6 reads "1e+06" in the message.
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  std::string ptr_;
  // Held by reference, so the callback must outlive the reader.
  const AdapterFail& fail_;
};

}  // namespace

void ReadAdapter(const json& module, const std::string& ptr, const AdapterFail& fail, Module& m) {
  // Made before the block is looked up, so a module without one still gets an adapter with default
  // values.
  Adapter& a = m.adapter.emplace();
  auto it = module.find("adapter");
  if (it == module.end()) return;
  AdapterReader r(ptr + "/adapter", fail);
  const json& j = *it;
  if (!j.is_object()) r.Fail("", "an object is expected");
  r.Pair(j, "senseOhms", a.senseOhms, 0.01, 1e6);
  r.Get(j, "dacLineOhms", a.dacLineOhms, 0, 1e6);
  r.Get(j, "relayOhms", a.relayOhms, 0.001, 1e6);
  r.Get(j, "groundOhms", a.groundOhms, 0.001, 1e6);
  r.Get(j, "dacLimit", a.dacLimitVolts, 0, 15);
  r.Pair(j, "dacOffset", a.dacOffsetVolts, -15, 15);
  r.Get(j, "supply3v3", a.supplyVolts[0], 0, 10);
  r.Get(j, "supply5v", a.supplyVolts[1], 0, 10);
  r.Pair(j, "supplyMilliamps", a.supplyMilliamps, -5000, 5000);
  // Get writes doubles, so the integer default makes a round trip through one; a fraction is cut
  // toward zero, -2.7 giving -2.
  double offset = a.adcOffsetMicrovolts;
  r.Get(j, "adcOffset", offset, -1e6, 1e6);
  a.adcOffsetMicrovolts = static_cast<int32_t>(offset);
  r.Get(j, "noise", a.noiseCodes, 0, 1000);
  double seed = a.noiseSeed;
  // The upper bound is the largest uint32_t, which keeps the cast below in range.
  r.Get(j, "seed", seed, 0, 4294967295.0);
  a.noiseSeed = static_cast<uint32_t>(seed);
  if (auto c = j.find("calibration"); c != j.end()) {
    if (c->is_boolean()) {
      // The flag is inverted: false marks the calibration damaged, true marks it undamaged.
      a.calibration.damaged = !c->get<bool>();
    } else {
      if (!c->is_object()) r.Fail("/calibration", "false (damaged) or an object is expected");
      std::string at = "/calibration";
      r.Integers(*c, "gains", a.calibration.gain, -2147483648.0, 2147483647.0, at);
      r.Integers(*c, "senseMicroOhms", a.calibration.rsMicroOhm, 0, 4294967295.0, at);
      r.Integers(*c, "offsets", a.calibration.offset, -2147483648.0, 2147483647.0, at);
    }
  }
  r.Relays(j, "stuckOpen", a.stuckOpen);
  r.Relays(j, "stuckClosed", a.stuckClosed);
  if (auto l = j.find("loads"); l != j.end()) {
    if (!l->is_array()) r.Fail("/loads", "a list of loads is expected");
    for (size_t i = 0; i < l->size(); ++i) {
      std::string at = "/loads/" + std::to_string(i);
      const json& x = (*l)[i];
      // The order matters: indexing a const object by a missing key is undefined, so contains
      // comes first.
      if (!x.is_object() || !x.contains("a") || !x["a"].is_string()) r.Fail(at, "an object with a node \"a\" is expected");
      PinLoad p;
      p.a = x["a"].get<std::string>();
      if (x.contains("b")) {
        if (!x["b"].is_string()) r.Fail(at + "/b", "a node name is expected");
        p.b = x["b"].get<std::string>();
      }
      if (!x.contains("ohms")) r.Fail(at + "/ohms", "the resistance is missing");
      p.ohms = r.Number(x["ohms"], at + "/ohms", 0.001, 1e12);
      if (x.contains("volts")) p.volts = r.Number(x["volts"], at + "/volts", -100, 100);
      if (!AdapterNodeKnown(p.a)) r.Fail(at + "/a", "unknown node \"" + p.a + "\" (pins A1..A40, matrix lines, GND)");
      // Also checks the node that PinLoad starts with when "b" is left out.
      if (!AdapterNodeKnown(p.b)) r.Fail(at + "/b", "unknown node \"" + p.b + "\" (pins A1..A40, matrix lines, GND)");
      a.loads.push_back(p);
    }
  }
}

}  // namespace bench
