// The durable state of a board on disk: $KRT32_HOME/bench/<identity>/board-<n>.json (its
// volatile state lives in the shared live file beside it, live_state.cpp).
#include <nlohmann/json.hpp>


#include "adapter_internal.h"
#include "internal.h"
#include "flash_store.h"
#include "task_descriptor_state.h"

namespace bench {

using nlohmann::json;

namespace {

// Turns a board into JSON text and lays such text back over a board. SerializeState gathers the
// EEPROMs, the modules with their CPUs and, for the Qvx family, the QvxBoard through small
// helpers; ApplyState takes the same keys apart with the matching helpers, so a field added on one
// side needs its counterpart on the other. Number-keyed maps other than the tasks become JSON
// objects with decimal keys, and byte buffers are mostly hex strings. The board given to
// ApplyState must already hold its modules: they are matched by slot and layer, and none is added.
std::string PositionKey(const Module& m) { return std::to_string(m.slot) + "." + std::to_string(m.layer); }

// JSON object keys are strings, so the 16-bit ids are written in decimal (id 256 as "256") and
// come back through stoul in ApplyEeprom.
json EepromState(const Eeprom& e) {
  json j;
  j["image"] = Hex(e.image.data(), e.image.size());
  json areas = json::object();
  for (const auto& [id, bytes] : e.areas) areas[std::to_string(id)] = Hex(bytes.data(), bytes.size());
  j["areas"] = areas;
  json sums = json::object();
  for (const auto& [id, sum] : e.checksums) sums[std::to_string(id)] = sum;
  j["checksums"] = sums;
  return j;
}

// Each part is replaced only when its key is present. Areas and checksums are cleared first, so an
// id that the saved state does not list disappears instead of lingering from the board's earlier
// contents.
void ApplyEeprom(Eeprom& e, const json& j) {
  if (j.contains("image")) e.image = Unhex(j["image"].get<std::string>());
  if (j.contains("areas")) {
    e.areas.clear();
    for (auto& [key, value] : j["areas"].items())
      e.areas[static_cast<uint16_t>(std::stoul(key))] = Unhex(value.get<std::string>());
  }
  if (j.contains("checksums")) {
    e.checksums.clear();
    for (auto& [key, value] : j["checksums"].items())
      e.checksums[static_cast<uint16_t>(std::stoul(key))] = value.get<uint16_t>();
  }
}

// The revision is a single char, which the JSON library would write as a number; TaskFrom expects
// the one-letter string made here.
json TaskState(const Task& t) {
  return {{"number", t.number}, {"program", t.program}, {"type", t.type}, {"level", t.level},
          {"irq", t.irq}, {"flags", t.flags}, {"dataSize", t.dataSize}, {"file", t.file},
          {"version", t.version}, {"revision", std::string(1, t.revision)}, {"fileSize", t.fileSize},
          {"params", Hex(t.params.data(), t.params.size())}, {"data", Hex(t.data.data(), t.data.size())},
          {"state", t.state}, {"wakeups", t.wakeups}};
}

// CPU tasks are saved through here, Qvx tasks through plain TaskState. TaskFrom reads both, since
// the two extra keys are optional there.
json TaskStateWithDescriptor(const Task& t) {
  json j = TaskState(t);
  if (t.tiWakeup) j["tiWakeup"] = {t.tiWakeup->holdOff, t.tiWakeup->interval, t.tiWakeup->calls, t.tiWakeup->priority};
  if (!(t.descriptor == TaskDescriptor{})) j["descriptor"] = TaskDescriptorState(t.descriptor);
  return j;
}

// A missing scalar key keeps the value of a freshly made Task, so a state written without it still
// loads. A value of the wrong type makes value() throw, which ends in ApplyState's catch.
Task TaskFrom(const json& tj) {
  Task t;
  t.number = tj.value("number", t.number);
  t.program = tj.value("program", t.program);
  t.type = tj.value("type", t.type);
  t.level = tj.value("level", t.level);
  t.irq = tj.value("irq", t.irq);
  t.flags = tj.value("flags", t.flags);
  t.dataSize = tj.value("dataSize", t.dataSize);
  t.file = tj.value("file", t.file);
  t.version = tj.value("version", t.version);
  std::string rev = tj.value("revision", std::string(1, t.revision));
  // An empty string has no letter to take, so the default revision stays.
  if (!rev.empty()) t.revision = rev[0];
  t.fileSize = tj.value("fileSize", t.fileSize);
  t.params = Unhex(tj.value("params", std::string()));
  t.data = Unhex(tj.value("data", std::string()));
  t.state = tj.value("state", t.state);
  t.wakeups = tj.value("wakeups", t.wakeups);
  if (tj.contains("descriptor")) t.descriptor = TaskDescriptorFrom(tj["descriptor"]);
  // Position carries the meaning: holdOff, interval, calls, priority, in the order
  // TaskStateWithDescriptor writes them. An array of another length is ignored.
  if (tj.contains("tiWakeup") && tj["tiWakeup"].size() == 4) {
    const json& w = tj["tiWakeup"];
    t.tiWakeup = Task::TiWakeup{w[0].get<uint32_t>(), w[1].get<uint32_t>(), w[2].get<uint32_t>(), w[3].get<uint16_t>()};
  }
  return t;
}

// Vectors become JSON arrays of numbers here, not hex as in ByteMap; ApplyQvx reads them back as
// vectors of uint16_t.
template <class V>
json WordMap(const std::map<uint16_t, std::vector<V>>& m) {
  json j = json::object();
  for (const auto& [k, v] : m) j[std::to_string(k)] = v;
  return j;
}

json ByteMap(const std::map<uint32_t, std::vector<uint8_t>>& m) {
  json j = json::object();
  for (const auto& [k, v] : m) j[std::to_string(k)] = Hex(v.data(), v.size());
  return j;
}

// An entry whose length differs from size is dropped, not padded: with size 4096, an entry of 4095
// bytes is skipped and its key is then missing from the map. The old entries are gone either way,
// because the map is cleared first.
void ApplyByteMap(std::map<uint32_t, std::vector<uint8_t>>& m, const json& j, size_t size) {
  m.clear();
  for (auto& [key, v] : j.items()) {
    auto bytes = Unhex(v.get<std::string>());
    if (bytes.size() == size) m[static_cast<uint32_t>(std::stoul(key))] = std::move(bytes);
  }
}

// CPU memory pages without their trailing zero bytes (a test pattern touches a few words
// of many pages); a shorter page reads back padded with zeros.
json PageMap(const std::map<uint32_t, std::vector<uint8_t>>& m) {
  json j = json::object();
  for (const auto& [k, v] : m) {
    // For a page whose last non-zero byte is at index 5, used ends at 6 and 12 hex digits are
    // written. An all-zero page ends at 0 but still gets its key, so the page exists again after
    // loading.
    size_t used = v.size();
    while (used && v[used - 1] == 0) --used;
    j[std::to_string(k)] = Hex(v.data(), used);
  }
  return j;
}

void ApplyPageMap(std::map<uint32_t, std::vector<uint8_t>>& m, const json& j, size_t size) {
  m.clear();
  for (auto& [key, v] : j.items()) {
    auto bytes = Unhex(v.get<std::string>());
    // Only a page longer than size is refused; a shorter one is the normal result of PageMap and
    // is filled up.
    if (bytes.size() > size) continue;
    bytes.resize(size, 0);
    m[static_cast<uint32_t>(std::stoul(key))] = std::move(bytes);
  }
}

// Keys go through to_string, so even a byte-sized key comes out as digits: 65 gives "65", not a
// letter.
template <class K, class V>
json NumberMap(const std::map<K, V>& m) {
  json j = json::object();
  for (const auto& [k, v] : m) j[std::to_string(k)] = v;
  return j;
}

// Reverses NumberMap. stoul throws on a key that does not start with a number; the map then holds
// just the entries read before it, and ApplyState's catch ends the load.
template <class K, class V>
void ApplyNumberMap(std::map<K, V>& m, const json& j) {
  m.clear();
  for (auto& [k, v] : j.items()) m[static_cast<K>(std::stoul(k))] = v.template get<V>();
}

// The array entries such as pic, leds, timers, clock and serial are read back by position in
// ApplyQvx, so adding or reordering an element means changing both functions.
json QvxState(const QvxBoard& q) {
  json j;
  j["os"] = q.os;
  j["zox"] = q.zox;
  j["imageVersion"] = q.imageVersion;
  j["started"] = q.started;
  json tasks = json::array();
  for (const auto& [n, t] : q.tasks) tasks.push_back(TaskState(t));
  j["tasks"] = tasks;
  j["areas"] = WordMap(q.areas);
  j["copy"] = WordMap(q.copy);
  j["ram"] = ByteMap(q.ram);
  json ports = json::object();
  for (const auto& [p, v] : q.ports) ports[std::to_string(p)] = v;
  j["ports"] = ports;
  j["pic"] = {q.picRead[0], q.picRead[1]};
  j["picRequest"] = {q.picRequest[0], q.picRequest[1]};
  j["edge"] = q.interruptEdge;
  j["srqCount"] = q.srqCount;
  j["srqArmed"] = q.srqArmed;
  j["set4"] = Hex(q.set4.data(), q.set4.size());
  j["serialRx"] = {Hex(q.serialRx[0].data(), q.serialRx[0].size()), Hex(q.serialRx[1].data(), q.serialRx[1].size())};
  j["leds"] = {q.leds[0], q.leds[1]};
  // The first push_back finds a null value under the key and turns it into an array.
  for (const auto& t : q.timers) j["timers"].push_back({t.interval, t.running});
  // The presence of this key is the flag itself: clockSet is not written separately, and ApplyQvx
  // derives it from the pair.
  if (q.clockSet) j["clock"] = {q.clockSeconds, q.clockSetAtMs};
  for (const auto& l : q.serial) j["serial"].push_back({l.settings, Hex(l.rx.data(), l.rx.size()), l.busyUntilMs});
  json f;
  f["sectors"] = ByteMap(q.flash.sectors);
  f["softState"] = q.flash.softState;
  json jobs = json::object();
  for (const auto& [k, v] : q.flash.jobs) jobs[std::to_string(k)] = v;
  f["jobs"] = jobs;
  f["lastJob"] = q.flash.lastJob;
  j["flash"] = f;
  j["lab"] = {{"digitalIn", q.lab.digitalIn}, {"signals", NumberMap(q.lab.signals)}, {"control", q.lab.control},
              {"dout", q.lab.doutWritten}, {"held", NumberMap(q.lab.held)}, {"outputs", NumberMap(q.lab.outputs)}};
  return j;
}

// The JSON is const here, and operator[] on a const object needs the key to exist, hence the
// contains checks before the lookups.
void ApplyQvx(QvxBoard& q, const json& j) {
  q.os = j.value("os", q.os);
  q.zox = j.value("zox", q.zox);
  q.imageVersion = j.value("imageVersion", q.imageVersion);
  q.started = j.value("started", q.started);
  if (j.contains("tasks")) {
    q.tasks.clear();
    for (const auto& tj : j["tasks"]) {
      Task t = TaskFrom(tj);
      // The key comes from the task itself, so of two saved tasks with the same number the later
      // one wins. std::move is only a cast, so t.number is still intact when it is read as the
      // key.
      q.tasks[t.number] = std::move(t);
    }
  }
  if (j.contains("areas")) {
    q.areas.clear();
    for (auto& [k, v] : j["areas"].items()) q.areas[static_cast<uint16_t>(std::stoul(k))] = v.get<std::vector<uint16_t>>();
  }
  if (j.contains("copy")) {
    q.copy.clear();
    for (auto& [k, v] : j["copy"].items()) q.copy[static_cast<uint16_t>(std::stoul(k))] = v.get<std::vector<uint16_t>>();
  }
  // A saved page that is not exactly 4096 bytes long is dropped by ApplyByteMap.
  if (j.contains("ram")) ApplyByteMap(q.ram, j["ram"], 4096);
  if (j.contains("ports")) {
    q.ports.clear();
    for (auto& [k, v] : j["ports"].items()) q.ports[static_cast<uint16_t>(std::stoul(k))] = v.get<uint8_t>();
  }
  if (j.contains("pic") && j["pic"].size() == 2) {
    q.picRead[0] = j["pic"][0].get<uint8_t>();
    q.picRead[1] = j["pic"][1].get<uint8_t>();
  }
  if (j.contains("picRequest") && j["picRequest"].size() == 2)
    for (size_t i = 0; i < 2; ++i) q.picRequest[i] = j["picRequest"][i].get<uint8_t>();
  q.interruptEdge = j.value("edge", q.interruptEdge);
  q.srqCount = j.value("srqCount", q.srqCount);
  q.srqArmed = j.value("srqArmed", q.srqArmed);
  if (j.contains("set4")) {
    auto s4 = Unhex(j["set4"].get<std::string>());
    // The board's own buffer fixes the length; a saved one of another length is ignored.
    if (s4.size() == q.set4.size()) q.set4 = s4;
  }
  if (j.contains("serialRx")) {
    q.serialRx[0] = Unhex(j["serialRx"][0].get<std::string>());
    q.serialRx[1] = Unhex(j["serialRx"][1].get<std::string>());
  }
  if (j.contains("leds") && j["leds"].size() == 2)
    for (size_t i = 0; i < 2; ++i) q.leds[i] = j["leds"][i].get<uint8_t>();
  // The count check matches the fixed loop below it, as for serial further down. With another
  // count the board's own values stay.
  if (j.contains("timers") && j["timers"].size() == 3)
    for (size_t i = 0; i < 3; ++i) {
      q.timers[i].interval = j["timers"][i][0].get<uint32_t>();
      q.timers[i].running = j["timers"][i][1].get<bool>();
    }
  if (j.contains("serial") && j["serial"].size() == 2)
    for (size_t i = 0; i < 2; ++i) {
      q.serial[i].settings = j["serial"][i][0].get<uint16_t>();
      q.serial[i].rx = Unhex(j["serial"][i][1].get<std::string>());
      q.serial[i].busyUntilMs = j["serial"][i][2].get<uint64_t>();
    }
  if (j.contains("lab")) {
    const json& lab = j["lab"];
    q.lab.digitalIn = lab.value("digitalIn", q.lab.digitalIn);
    if (lab.contains("signals")) ApplyNumberMap(q.lab.signals, lab["signals"]);
    q.lab.control = lab.value("control", q.lab.control);
    q.lab.doutWritten = lab.value("dout", q.lab.doutWritten);
    if (lab.contains("held")) ApplyNumberMap(q.lab.held, lab["held"]);
    if (lab.contains("outputs")) ApplyNumberMap(q.lab.outputs, lab["outputs"]);
  }
  // A missing clock does not mean "keep what is there": it resets clockSet, because QvxState
  // leaves the key out when the clock was not set.
  q.clockSet = j.contains("clock") && j["clock"].size() == 2;
  if (q.clockSet) {
    q.clockSeconds = j["clock"][0].get<int64_t>();
    q.clockSetAtMs = j["clock"][1].get<uint64_t>();
  }
  if (j.contains("flash")) {
    const json& f = j["flash"];
    // The sector length is taken from the board's flash, so sectors saved with a different length
    // are not taken over.
    if (f.contains("sectors")) ApplyByteMap(q.flash.sectors, f["sectors"], q.flash.SectorSize());
    q.flash.softState = f.value("softState", q.flash.softState);
    q.flash.lastJob = f.value("lastJob", q.flash.lastJob);
    // Cleared before the key is looked for, so a flash entry without jobs leaves none pending from
    // the board's earlier state.
    q.flash.jobs.clear();
    if (f.contains("jobs"))
      for (auto& [k, v] : f["jobs"].items()) q.flash.jobs[static_cast<uint8_t>(std::stoul(k))] = v.get<uint64_t>();
  }
}

}  // namespace

// Builds the whole document in memory and returns it indented by one space. It is more than a
// plain conversion, since StoreFlashSector is called for each CPU flash sector on the way. The
// JSON library keeps object keys sorted as text, so "10" comes before "2"; readers must not expect
// numeric order.
std::string SerializeState(const Board& b) {
  json j;
  j["reacting"] = b.reacting;
  j["readyAt"] = b.readyAt;
  if (b.cleanBoots) j["cleanBoots"] = b.cleanBoots;
  j["eeprom"] = EepromState(b.eeprom);
  json modules = json::object();
  for (const auto& m : b.modules) {
    json mj;
    mj["eeprom"] = EepromState(m.eeprom);
    json cal = json::object();
    // ApplyState reads these by position and treats the last two, raw1 and raw2, as optional.
    for (const auto& [key, c] : m.calibration)
      cal[std::to_string(key)] = {c.ref1, c.ref2, c.act1, c.act2, c.have, c.raw1, c.raw2};
    mj["calibration"] = cal;
    if (m.uncalibrated) mj["uncalibrated"] = true;
    if (m.calibrationErased) mj["calibrationErased"] = true;
    json stamps = json::object();
    for (const auto& [key, bytes] : m.stamps) stamps[std::to_string(key)] = Hex(bytes.data(), bytes.size());
    mj["stamps"] = stamps;
    if (m.cpu) {
      const Cpu& c = *m.cpu;
      json cj;
      cj["os"] = c.os;
      cj["zox"] = c.zox;
      cj["runningAt"] = c.runningAt;
      json sectors = json::object();
      for (const auto& [index, bytes] : c.flash.sectors) {
        std::string name = StoreFlashSector(bytes);  // a file of its own; else the bytes inline
        // ApplyState tells the two forms apart by length alone: text of exactly twice the sector
        // size is taken as hex, anything else as a name. A name must therefore not have that
        // length.
        sectors[std::to_string(index)] = name.empty() ? Hex(bytes.data(), bytes.size()) : name;
      }
      cj["flash"] = sectors;
      json tasks = json::array();
      for (const auto& [number, t] : c.tasks) tasks.push_back(TaskStateWithDescriptor(t));
      cj["tasks"] = tasks;
      json indexed = json::object();
      for (const auto& [key, value] : c.indexed) indexed[std::to_string(key)] = value;
      cj["indexed"] = indexed;
      cj["memory"] = PageMap(c.memory);
      cj["io"] = NumberMap(c.io);
      cj["nextHostBlock"] = c.nextHostBlock;
      cj["rtc"] = {c.rtcSeconds, c.rtcAt, c.rtcStatus};
      cj["systemIns"] = c.systemIns;
      cj["loader"] = c.loader;
      cj["installCheck"] = c.installCheck;
      cj["led"] = c.led;
      cj["badSectors"] = c.flash.badSectors;
      cj["progVersions"] = NumberMap(c.progVersions);
      cj["rtcOverride"] = c.rtcOverride;
      if (!c.rtcWritten.empty()) cj["rtcWritten"] = c.rtcWritten;
      // The panel's text is written as hex because dump() throws on a string that is not valid
      // UTF-8, while hex digits can carry any byte.
      if (c.panel != DisplayPanel{}) {
        const DisplayPanel& p = c.panel;
        cj["panel"] = {{"settings", {p.type, p.contrast, p.brightness, p.fontSize, p.originX, p.originY}},
                       {"text", Hex(reinterpret_cast<const uint8_t*>(p.text.data()), p.text.size())}};
      }
      if (c.programStart) cj["programStart"] = *c.programStart;
      mj["cpu"] = cj;
    }
    // A module in slot 3, layer 0 is stored under "3.0". The state thus belongs to the place, not
    // to the module's index in the list.
    modules[PositionKey(m)] = mj;
  }
  j["modules"] = modules;
  if (b.family == Family::Qvx) j["qvx"] = QvxState(b.qvx);
  return j.dump(1);
}

// A state file that does not parse (a crash cannot leave one: it is replaced whole) is
// ignored, so the board starts from the bench file again.
void ApplyState(Board& b, const std::string& text) {
  // The last argument turns exceptions off, so broken text yields a discarded value. Valid JSON
  // that is not an object, such as a bare number, is refused as well.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  // Changes are made in place with no rollback. A throw in one module's stamps, for example,
  // leaves the earlier parts applied and skips that module's CPU, the modules after it and the Qvx
  // part at the end.
  try {
    b.reacting = j.value("reacting", b.reacting);
    b.readyAt = j.value("readyAt", b.readyAt);
    b.cleanBoots = j.value("cleanBoots", 0u);  // written only when not 0
    if (j.contains("eeprom")) ApplyEeprom(b.eeprom, j["eeprom"]);
    // One arm is an lvalue and the other a temporary, so the result is a copy; binding it to the
    // const reference keeps it alive for the rest of the block.
    const json& modules = j.contains("modules") ? j["modules"] : json::object();
    // The board's modules drive the loop: a saved module without a counterpart is ignored, and a
    // module without a saved entry keeps what it has.
    for (auto& m : b.modules) {
      auto it = modules.find(PositionKey(m));
      if (it == modules.end()) continue;
      const json& mj = *it;
      if (mj.contains("eeprom")) ApplyEeprom(m.eeprom, mj["eeprom"]);
      if (mj.contains("calibration")) {
        m.calibration.clear();
        for (auto& [key, v] : mj["calibration"].items()) {
          Calibration c{v[0].get<int32_t>(), v[1].get<int32_t>(), v[2].get<int32_t>(), v[3].get<int32_t>(),
                        v[4].get<uint8_t>()};
          // Five values are enough for an entry; with fewer than seven, raw1 and raw2 keep
          // Calibration's own defaults.
          if (v.size() >= 7) {
            c.raw1 = v[5].get<int32_t>();
            c.raw2 = v[6].get<int32_t>();
          }
          m.calibration[static_cast<uint32_t>(std::stoul(key))] = c;
        }
      }
      m.uncalibrated = mj.value("uncalibrated", false);  // written only when true
      m.calibrationErased = mj.value("calibrationErased", false);
      if (mj.contains("stamps")) {
        m.stamps.clear();
        for (auto& [key, v] : mj["stamps"].items())
          m.stamps[static_cast<uint32_t>(std::stoul(key))] = Unhex(v.get<std::string>());
      }
      // Saved state cannot add a CPU to a module that has none. Inside, flash sectors, tasks and
      // indexed are cleared even when their key is missing, while memory, io and progVersions
      // change only when theirs is there.
      if (m.cpu && mj.contains("cpu")) {
        Cpu& c = *m.cpu;
        const json& cj = mj["cpu"];
        c.os = cj.value("os", c.os);
        c.zox = cj.value("zox", c.zox);
        c.runningAt = cj.value("runningAt", c.runningAt);
        c.flash.sectors.clear();
        if (cj.contains("flash"))
          for (auto& [key, v] : cj["flash"].items()) {
            const std::string& text = v.get_ref<const std::string&>();
            std::vector<uint8_t> bytes;
            // With a sector size of 4096, text of 8192 characters is hex and anything else names a
            // stored sector. One that cannot be loaded is skipped, and as the map was cleared
            // above, that sector is then absent.
            if (text.size() == 2 * size_t(c.flash.sectorSize)) bytes = Unhex(text);
            else if (!LoadFlashSector(text, c.flash.sectorSize, &bytes)) continue;
            if (bytes.size() == c.flash.sectorSize) c.flash.sectors[static_cast<uint32_t>(std::stoul(key))] = bytes;
          }
        c.tasks.clear();
        if (cj.contains("tasks"))
          for (const auto& tj : cj["tasks"]) {
            Task t = TaskFrom(tj);
            c.tasks[t.number] = t;
          }
        c.indexed.clear();
        if (cj.contains("indexed"))
          for (auto& [key, v] : cj["indexed"].items()) c.indexed[static_cast<uint32_t>(std::stoul(key))] = v.get<uint8_t>();
        if (cj.contains("memory")) ApplyPageMap(c.memory, cj["memory"], 4096);
        if (cj.contains("io")) ApplyNumberMap(c.io, cj["io"]);
        c.nextHostBlock = cj.value("nextHostBlock", c.nextHostBlock);
        c.systemIns = cj.value("systemIns", c.systemIns);
        c.loader = cj.value("loader", c.loader);
        c.installCheck = cj.value("installCheck", c.installCheck);
        c.led = cj.value("led", c.led);
        if (cj.contains("badSectors")) c.flash.badSectors = cj["badSectors"].get<std::set<uint32_t>>();
        if (cj.contains("progVersions")) ApplyNumberMap(c.progVersions, cj["progVersions"]);
        if (cj.contains("rtcOverride")) c.rtcOverride = cj["rtcOverride"].get<std::vector<uint16_t>>();
        // SerializeState omits the key for an empty list, so without this clear a list already on
        // the board would survive the load.
        c.rtcWritten.clear();
        if (cj.contains("rtcWritten")) c.rtcWritten = cj["rtcWritten"].get<std::vector<uint16_t>>();
        // A missing panel key stands for the default panel, just as a missing programStart below
        // stands for none; both are reset before the lookup.
        c.panel = DisplayPanel{};
        if (cj.contains("panel")) {
          const auto w = cj["panel"]["settings"].get<std::vector<uint16_t>>();
          // With any other count the settings stay at their defaults, but the text below is still
          // applied.
          if (w.size() == 6) {
            DisplayPanel& p = c.panel;
            p.type = w[0], p.contrast = w[1], p.brightness = w[2], p.fontSize = w[3], p.originX = w[4], p.originY = w[5];
          }
          const std::vector<uint8_t> text = Unhex(cj["panel"]["text"].get<std::string>());
          c.panel.text.assign(text.begin(), text.end());
        }
        c.programStart.reset();
        if (cj.contains("programStart")) c.programStart = cj["programStart"].get<uint32_t>();
        if (cj.contains("rtc")) {
          c.rtcSeconds = cj["rtc"][0].get<uint32_t>();
          c.rtcAt = cj["rtc"][1].get<uint64_t>();
          c.rtcStatus = cj["rtc"][2].get<uint16_t>();
        }
      }
    }
    if (b.family == Family::Qvx && j.contains("qvx")) ApplyQvx(b.qvx, j["qvx"]);
  } catch (const std::exception&) {
    // a field of the wrong shape or a key that is no number: keep what was applied
  }
}


}  // namespace bench
