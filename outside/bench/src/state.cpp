// The mutable state of a board on disk: $KRT32_HOME/bench/<identity>/board-<n>.json.
#include <nlohmann/json.hpp>


#include "internal.h"

namespace bench {

using nlohmann::json;

namespace {

std::string PositionKey(const Module& m) { return std::to_string(m.slot) + "." + std::to_string(m.layer); }

json EepromState(const Eeprom& e) {
  json j;
  j["image"] = Hex(e.image.data(), e.image.size());
  json areas = json::object();
  for (const auto& [id, bytes] : e.areas) areas[std::to_string(id)] = Hex(bytes.data(), bytes.size());
  j["areas"] = areas;
  return j;
}

void ApplyEeprom(Eeprom& e, const json& j) {
  if (j.contains("image")) e.image = Unhex(j["image"].get<std::string>());
  if (j.contains("areas")) {
    e.areas.clear();
    for (auto& [key, value] : j["areas"].items())
      e.areas[static_cast<uint16_t>(std::stoul(key))] = Unhex(value.get<std::string>());
  }
}

}  // namespace

std::string SerializeState(const Board& b) {
  json j;
  j["reacting"] = b.reacting;
  j["readyAt"] = b.readyAt;
  j["timeout"] = b.timeout;
  j["led"] = b.led;
  j["eeprom"] = EepromState(b.eeprom);
  json modules = json::object();
  for (const auto& m : b.modules) {
    json mj;
    mj["eeprom"] = EepromState(m.eeprom);
    json cal = json::object();
    for (const auto& [key, c] : m.calibration)
      cal[std::to_string(key)] = {c.ref1, c.ref2, c.act1, c.act2, c.have};
    mj["calibration"] = cal;
    if (m.cpu) {
      const Cpu& c = *m.cpu;
      json cj;
      cj["os"] = c.os;
      cj["zox"] = c.zox;
      cj["runningAt"] = c.runningAt;
      json sectors = json::object();
      for (const auto& [index, bytes] : c.flash.sectors) sectors[std::to_string(index)] = Hex(bytes.data(), bytes.size());
      cj["flash"] = sectors;
      json tasks = json::array();
      for (const auto& [number, t] : c.tasks)
        tasks.push_back({{"number", t.number}, {"program", t.program}, {"type", t.type}, {"level", t.level},
                         {"irq", t.irq}, {"flags", t.flags}, {"dataSize", t.dataSize}, {"file", t.file},
                         {"params", Hex(t.params.data(), t.params.size())}});
      cj["tasks"] = tasks;
      json indexed = json::object();
      for (const auto& [key, value] : c.indexed) indexed[std::to_string(key)] = value;
      cj["indexed"] = indexed;
      mj["cpu"] = cj;
    }
    modules[PositionKey(m)] = mj;
  }
  j["modules"] = modules;
  return j.dump(1);
}

// A state file that does not parse (a crash cannot leave one: it is replaced whole) is
// ignored, so the board starts from the bench file again.
void ApplyState(Board& b, const std::string& text) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  try {
    b.reacting = j.value("reacting", b.reacting);
    b.readyAt = j.value("readyAt", b.readyAt);
    b.timeout = j.value("timeout", b.timeout);
    b.led = j.value("led", b.led);
    if (j.contains("eeprom")) ApplyEeprom(b.eeprom, j["eeprom"]);
    const json& modules = j.contains("modules") ? j["modules"] : json::object();
    for (auto& m : b.modules) {
      auto it = modules.find(PositionKey(m));
      if (it == modules.end()) continue;
      const json& mj = *it;
      if (mj.contains("eeprom")) ApplyEeprom(m.eeprom, mj["eeprom"]);
      if (mj.contains("calibration")) {
        m.calibration.clear();
        for (auto& [key, v] : mj["calibration"].items())
          m.calibration[static_cast<uint32_t>(std::stoul(key))] =
              Calibration{v[0].get<int32_t>(), v[1].get<int32_t>(), v[2].get<int32_t>(), v[3].get<int32_t>(),
                          v[4].get<uint8_t>()};
      }
      if (m.cpu && mj.contains("cpu")) {
        Cpu& c = *m.cpu;
        const json& cj = mj["cpu"];
        c.os = cj.value("os", c.os);
        c.zox = cj.value("zox", c.zox);
        c.runningAt = cj.value("runningAt", c.runningAt);
        c.flash.sectors.clear();
        if (cj.contains("flash"))
          for (auto& [key, v] : cj["flash"].items()) {
            auto bytes = Unhex(v.get<std::string>());
            if (bytes.size() == c.flash.sectorSize) c.flash.sectors[static_cast<uint32_t>(std::stoul(key))] = bytes;
          }
        c.tasks.clear();
        if (cj.contains("tasks"))
          for (const auto& tj : cj["tasks"]) {
            Task t;
            t.number = tj.value("number", t.number);
            t.program = tj.value("program", t.program);
            t.type = tj.value("type", t.type);
            t.level = tj.value("level", t.level);
            t.irq = tj.value("irq", t.irq);
            t.flags = tj.value("flags", t.flags);
            t.dataSize = tj.value("dataSize", t.dataSize);
            t.file = tj.value("file", t.file);
            t.params = Unhex(tj.value("params", std::string()));
            c.tasks[t.number] = t;
          }
        c.indexed.clear();
        if (cj.contains("indexed"))
          for (auto& [key, v] : cj["indexed"].items()) c.indexed[static_cast<uint32_t>(std::stoul(key))] = v.get<uint8_t>();
      }
    }
  } catch (const json::exception&) {
    // a field of the wrong shape: keep what was applied
  }
}


}  // namespace bench
