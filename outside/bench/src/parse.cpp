// Reading a bench file: JSON text -> the machine's initial state.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "adapter_internal.h"
#include "bench/slots.h"
#include "fieldbus_internal.h"
#include "boot_monitor_internal.h"
#include "calibrator_internal.h"
#include "wince_internal.h"
#include "can_units_internal.h"
#include "internal.h"
#include "bench/box.h"
#include "box_internal.h"
#include "wires_internal.h"

namespace bench {

namespace {

using nlohmann::json;

// One board type a bench file can name in "kind". ReadBoard makes one chip module for each entry
// of chipSlots, so an empty list, as on the QVX boards, means the board has no chip and a "chip"
// block on it is refused.
struct CarrierKind {
  const char* name;
  Family family;
  uint16_t type;
  std::vector<uint16_t> chipSlots;  // positions (layer 0) of the carrier's own chips
};

// The table is built once, on the first call, and handed out by reference. ReadBoard depends on
// that: it takes begin() and end() from separate calls, and these belong together only because
// both calls return the same vector.
const std::vector<CarrierKind>& Carriers() {
  static const std::vector<CarrierKind> kinds = {
      {"ORB-238", Family::Orb, 238, {9}},      {"ORB-240", Family::Orb, 240, {9}},
      {"ORB-241", Family::Orb, 241, {9}},      {"ORB-242", Family::Orb, 242, {9}},
      {"ORB-243", Family::Orb, 243, {12}},     {"ORB-244", Family::Orb, 244, {12}},
      {"ORB-768", Family::Orb, 768, {12, 13}}, {"ORB-1024", Family::Orb, 1024, {12, 13}},
      {"ORB-1536", Family::Orb, 1536, {0}},    {"QVX-2", Family::Qvx, 2, {}},
      {"QVX-6", Family::Qvx, 6, {}},           {"QVX-7", Family::Qvx, 7, {}},
      {"QVX-8", Family::Qvx, 8, {}},
  };
  return kinds;
}

// Walks the document, keeping the JSON pointer of the value at hand for messages.
class Reader {
 public:
  Reader(const std::string& origin) : origin_(origin) {}

  // Each check in the reader ends here. Since it throws and is marked noreturn, callers can use a
  // value straight after the test without an else branch. The document's root has an empty
  // pointer, which is shown as "/".
  [[noreturn]] void Fail(const std::string& pointer, const std::string& what) const {
    throw LoadFailure{"bench file " + origin_ + ": " + (pointer.empty() ? "/" : pointer) + ": " + what};
  }

  // Returns the very value it was given, so a caller can check and bind it in one line, or call it
  // for the check alone and go on with its own iterator.
  const json& Object(const json& v, const std::string& ptr) const {
    if (!v.is_object()) Fail(ptr, "an object is expected");
    return v;
  }

  // Unsigned numbers: JSON numbers or strings "0x..." / decimal.
  uint64_t Number(const json& v, const std::string& ptr, uint64_t max) const {
    // The JSON library stores a whole number of 0 or more read from text as unsigned, so the
    // signed branch below meets negative numbers from the file and integers set in code, such as
    // the slot 0 that Spares puts into its copy.
    uint64_t n = 0;
    if (v.is_number_unsigned()) {
      n = v.get<uint64_t>();
    } else if (v.is_number_integer()) {
      if (v.get<int64_t>() < 0) Fail(ptr, "a number of 0 or more is expected");
      n = static_cast<uint64_t>(v.get<int64_t>());
    } else if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      char* end = nullptr;
      errno = 0;
      // Base 0 lets the prefix choose the base: "0x10" is 16, "10" is 10 and "010" is 8. Leftover
      // characters show in *end and overflow in errno, while an empty text needs its own test
      // because strtoull reports neither for it.
      n = std::strtoull(s.c_str(), &end, 0);
      if (s.empty() || *end || errno) Fail(ptr, "\"" + s + "\" is not a number");
    } else {
      Fail(ptr, "a number is expected");
    }
    // The limit itself is allowed. Callers pass the largest value their field can hold, which
    // makes the narrowing casts after this call lossless.
    if (n > max) Fail(ptr, "the number " + std::to_string(n) + " is larger than " + std::to_string(max));
    return n;
  }

  // Reads one optional key. A missing key leaves `out` as it was, so the defaults in the
  // structures stand and a caller may set a computed default first. The type of `out` decides
  // which JSON is accepted; bool has to be tested first because it would otherwise fall into the
  // branch for unsigned numbers.
  template <class T>
  void Get(const json& obj, const std::string& ptr, const char* key, T& out) const {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    std::string p = ptr + "/" + key;
    if constexpr (std::is_same_v<T, bool>) {
      if (!it->is_boolean()) Fail(p, "true or false is expected");
      out = it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!it->is_string()) Fail(p, "a text is expected");
      out = it->get<std::string>();
    } else if constexpr (std::is_signed_v<T>) {
      if (!it->is_number_integer()) Fail(p, "a whole number is expected");
      out = static_cast<T>(it->get<int64_t>());
    } else {
      // The limit comes from the field's own type: a uint16_t field takes 65535 and refuses 65536.
      // Going through Number also means that unsigned fields accept texts such as "0x300".
      out = static_cast<T>(Number(*it, p, std::numeric_limits<T>::max()));
    }
  }

  // A version word: a number, or a text "<letter><number>" such as "C1" (0x0143).
  uint16_t Version(const json& v, const std::string& ptr) const {
    // The letter goes into the low byte in upper case and the number into the high byte, so "c12"
    // becomes 0x0C43. A text of another form drops through to Number, where "0x0143" gives the
    // same word as "C1".
    if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
          std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        unsigned number = static_cast<unsigned>(std::stoul(s.substr(1)));
        if (number > 255) Fail(ptr, "version number above 255");
        return static_cast<uint16_t>(number << 8 | static_cast<unsigned char>(std::toupper(s[0])));
      }
    }
    return static_cast<uint16_t>(Number(v, ptr, 0xFFFF));
  }

  // Without a "version" key the caller's value stays, which is how a board's chip keeps the
  // version of its board.
  void GetVersion(const json& obj, const std::string& ptr, uint16_t& out) const {
    auto it = obj.find("version");
    if (it != obj.end()) out = Version(*it, ptr + "/version");
  }

  // Appends to the one list that the whole document shares. The board, slot and layer passed in
  // say where the block stands: a module passes all three, a board only its number, and the
  // document's root none. A fault's own "slot" and "layer" keys replace what was passed in.
  void Faults(const json& obj, const std::string& ptr, std::optional<uint16_t> board,
              std::optional<uint16_t> slot, std::optional<uint16_t> layer, std::vector<Fault>& out) const {
    auto it = obj.find("faults");
    if (it == obj.end()) return;
    std::string p = ptr + "/faults";
    if (!it->is_array()) Fail(p, "a list of faults is expected");
    for (size_t i = 0; i < it->size(); ++i) {
      std::string fp = p + "/" + std::to_string(i);
      const json& f = Object((*it)[i], fp);
      Fault fault;
      fault.board = board;
      fault.slot = slot;
      fault.layer = layer;
      Get(f, fp, "call", fault.call);
      if (fault.call.empty()) Fail(fp + "/call", "the call to fail is missing");
      // The presence of the key is tested, not its value, because Get would silently leave the
      // default code in place when the key is missing.
      if (!f.contains("code")) Fail(fp + "/code", "the error code is missing");
      Get(f, fp, "code", fault.code);
      Get(f, fp, "count", fault.count);
      Get(f, fp, "skip", fault.skip);
      // Get fills plain values and not optionals, so a local takes the number and the optional is
      // set only when the key is there. Without the test a missing key would turn into slot 0.
      if (f.contains("slot")) { uint16_t s = 0; Get(f, fp, "slot", s); fault.slot = s; }
      if (f.contains("layer")) { uint16_t l = 0; Get(f, fp, "layer", l); fault.layer = l; }
      Get(f, fp, "detail", fault.detail);
      if (f.contains("sector")) { uint32_t sector = 0; Get(f, fp, "sector", sector); fault.sector = sector; }
      out.push_back(fault);
    }
  }

  // Writes the production record into EEPROM area 27. False removes the record, "blank" stores a
  // blank one, and an object overrides single fields of a default record; true is refused as not
  // being an object. It has to run after FactoryImage, which puts its own record into the same
  // area, and after the serial number is known, since that is the default here.
  void Production(const json& v, const std::string& ptr, Module& m) const {
    if (v.is_boolean() && !v.get<bool>()) {
      m.eeprom.areas.erase(27);
      return;
    }
    ProductionRecord r;
    r.serial = m.serial;
    r.state = "OK";
    if (v.is_string() && v.get<std::string>() == "blank") {
      r.blank = true;
    } else {
      Object(v, ptr);
      Get(v, ptr, "version", r.version);
      Get(v, ptr, "serial", r.serial);
      Get(v, ptr, "state", r.state);
      if (r.state.size() > 11) Fail(ptr + "/state", "at most 11 characters fit");
      Get(v, ptr, "extra", r.extra);
      std::string date;
      Get(v, ptr, "date", date);
      // An absent or empty date leaves the record's own default date. Otherwise all three numbers
      // must be read, with the month in 1 to 12 and the day in 1 to 31.
      if (!date.empty()) {
        unsigned y = 0, mo = 0, d = 0;
        if (std::sscanf(date.c_str(), "%4u-%2u-%2u", &y, &mo, &d) != 3 || mo < 1 || mo > 12 || d < 1 || d > 31)
          Fail(ptr + "/date", "a date YYYY-MM-DD is expected");
        r.year = static_cast<uint16_t>(y);
        r.month = static_cast<uint8_t>(mo);
        r.day = static_cast<uint8_t>(d);
      }
    }
    m.eeprom.areas[27] = r.Bytes();
  }

  // The EEPROM block of a module: size, words, areas and their faults.
  void EepromBlock(const json& obj, const std::string& ptr, Module& m) const {
    // Works on the image FactoryImage has already built. The size is handled before the words
    // because each word index is checked against the resized image, and areas given here replace
    // whatever FactoryImage or Production stored under the same number.
    auto it = obj.find("eeprom");
    if (it == obj.end()) return;
    std::string p = ptr + "/eeprom";
    const json& e = Object(*it, p);
    if (e.contains("size")) {
      uint32_t size = 0;
      Get(e, p, "size", size);
      if (m.family == Family::Qvx) {
        if (size < 2 || size > 200 || size % 2) Fail(p + "/size", "an older-family module's EEPROM holds 1 to 100 words");
        // resize fills only the bytes it adds, so the factory header at the front survives. This
        // family's added bytes are 0x00, those of the other family 0xFF, the same fill
        // FactoryImage uses for each.
        m.eeprom.image.resize(size, 0x00);
      } else {
        if (size < 64 || size > 65536) Fail(p + "/size", "an EEPROM holds 64 to 65536 bytes");
        m.eeprom.image.resize(size, 0xFF);
      }
      // Keeps the size word of the header in step with the image. It counts units of 2048 bytes,
      // rounded down: 4096 bytes give 2, the value FactoryImage writes for its default image.
      if (m.family == Family::Orb && size >= 4) PutU16(&m.eeprom.image[2], static_cast<uint16_t>(size / 2048));
    }
    if (auto w = e.find("words"); w != e.end()) {
      const json& words = Object(*w, p + "/words");
      for (auto& [key, value] : words.items()) {
        std::string wp = p + "/words/" + key;
        // Object keys are text in JSON. Wrapping the key in a json value sends it through Number,
        // so "0x1F" and "31" name the same word. The same trick is used for the other numeric keys
        // in this reader.
        uint64_t index = Number(json(key), wp, 0xFFFF);
        // Both bytes of the word must lie inside the image. With 64 bytes, word 31 uses bytes 62
        // and 63 and is accepted, while word 32 is refused.
        if (2 * index + 1 >= m.eeprom.image.size()) Fail(wp, "word " + key + " lies outside the EEPROM");
        PutU16(&m.eeprom.image[2 * index], static_cast<uint16_t>(Number(value, wp, 0xFFFF)));
      }
    }
    if (auto f = e.find("failingWords"); f != e.end()) {
      if (!f->is_array()) Fail(p + "/failingWords", "a list of word indexes is expected");
      for (size_t i = 0; i < f->size(); ++i)
        m.eeprom.failingWords.insert(static_cast<uint32_t>(Number((*f)[i], p + "/failingWords/" + std::to_string(i), 0xFFFF)));
    }
    Get(e, p, "areaSpace", m.eeprom.areaSpace);
    Get(e, p, "createAreaError", m.eeprom.createFlagOneError);
    if (auto a = e.find("areas"); a != e.end()) {
      const json& areas = Object(*a, p + "/areas");
      for (auto& [key, value] : areas.items()) {
        std::string ap = p + "/areas/" + key;
        uint16_t id = static_cast<uint16_t>(Number(json(key), ap, 0xFFFF));
        // A text gives the area's contents in hex. A number gives its length instead, and the area
        // is then filled with 0xFF.
        if (value.is_string()) {
          m.eeprom.areas[id] = Unhex(value.get<std::string>());
        } else {
          m.eeprom.areas[id].assign(Number(value, ap, 65535), 0xFF);
        }
      }
    }
  }

  // Does nothing for a module without a CPU. ReadModule creates the Cpu only when the module's
  // kind has one, so a module given by its "type" number alone has its "cpu" block passed over.
  void CpuBlock(const json& obj, const std::string& ptr, Module& m) const {
    if (!m.cpu) return;
    Cpu& c = *m.cpu;
    // Set before the "cpu" block is looked up, so the values hold for a module without the block,
    // and a block can still override them.
    if (m.type == 14) {  // the ORB-P14 answers a Zox load with an error and runs 5 s later
      c.zoxStartMs = 5000;
      c.zoxLoadReportsError = true;
    }
    auto it = obj.find("cpu");
    if (it == obj.end()) return;
    std::string p = ptr + "/cpu";
    const json& j = Object(*it, p);
    if (auto os = j.find("os"); os != j.end()) {
      static const std::map<std::string, uint16_t> names = {{"mini", 0}, {"rom", 1}, {"ram", 2}, {"ce", 5}, {"cezox", 6}};
      // A known name gives its number. Any other text goes to Number, so "5" is accepted and a
      // misspelt name is reported as not being a number.
      if (os->is_string() && names.count(os->get<std::string>())) c.os = names.at(os->get<std::string>());
      else c.os = static_cast<uint16_t>(Number(*os, p + "/os", 0xFFFF));
    }
    Get(j, p, "romZox", c.romZox);
    Get(j, p, "osVersion", c.osVersion);
    Get(j, p, "osDate", c.osDate);
    Get(j, p, "loader", c.loader);
    Get(j, p, "zoxStartMs", c.zoxStartMs);
    Get(j, p, "zoxLoadReportsError", c.zoxLoadReportsError);
    Get(j, p, "mddLoadMs", c.mddLoadMs);
    Get(j, p, "maxParams", c.maxParams);
    Get(j, p, "maxAnswer", c.maxAnswer);
    Get(j, p, "osSuffix", c.osSuffix);
    Get(j, p, "tiInterrupt", c.tiInterrupt);
    if (auto f = j.find("flash"); f != j.end()) {
      std::string fp = p + "/flash";
      // The short form, true or false, only says whether there is a flash. The object form
      // describes the flash and leaves hasFlash as it is.
      if (f->is_boolean()) {
        c.hasFlash = f->get<bool>();
      } else {
        Object(*f, fp);
        Get(*f, fp, "manufacturer", c.flash.manufacturer);
        Get(*f, fp, "size", c.flash.size);
        Get(*f, fp, "sectorSize", c.flash.sectorSize);
        // The test for 0 has to come first, as it guards the division. It also makes size /
        // sectorSize exact, which the limit for bad sectors relies on: 0x100000 bytes in sectors
        // of 0x10000 give sectors 0 to 15.
        if (c.flash.sectorSize == 0 || c.flash.size % c.flash.sectorSize)
          Fail(fp, "the flash size must be a whole number of sectors");
        if (auto bad = f->find("badSectors"); bad != f->end()) {
          if (!bad->is_array()) Fail(fp + "/badSectors", "a list of sector numbers is expected");
          for (size_t i = 0; i < bad->size(); ++i)
            c.flash.badSectors.insert(static_cast<uint32_t>(
                Number((*bad)[i], fp + "/badSectors/" + std::to_string(i), c.flash.size / c.flash.sectorSize - 1)));
        }
      }
    }
    if (auto r = j.find("ram"); r != j.end()) {
      std::string rp = p + "/ram";
      Object(*r, rp);
      Get(*r, rp, "size", c.ramSize);
      Get(*r, rp, "freeStart", c.ramFreeStart);
      Get(*r, rp, "freeEnd", c.ramFreeEnd);
      // Tested once all three are read, so a block that gives only one of them is measured against
      // the defaults of the others. freeEnd must stay below the size, while freeStart may equal
      // freeEnd.
      if (!(c.ramFreeStart <= c.ramFreeEnd && c.ramFreeEnd < c.ramSize))
        Fail(rp, "freeStart <= freeEnd < size is expected");
    }
    if (auto t = j.find("tasks"); t != j.end()) CpuTasks(*t, p + "/tasks", c);
    // Read after "tasks" on purpose: CpuTasks refuses a system task whose number is already
    // resident, and it can only see the ordinary tasks that were entered before.
    if (auto t = j.find("insTasks"); t != j.end()) CpuTasks(*t, p + "/insTasks", c, true);
    if (auto v = j.find("progVersions"); v != j.end()) {
      std::string vp = p + "/progVersions";
      for (auto& [key, value] : Object(*v, vp).items())
        c.progVersions[static_cast<uint16_t>(Number(json(key), vp + "/" + key, 0xFFFF))] =
            static_cast<uint32_t>(Number(value, vp + "/" + key, 0xFFFFFFFF));
    }
  }

  // Programs a CPU module runs from the start: [{ "task", "program", "type", "irq",
  // "dataSize", "params": hex bytes }]; those of the system INS (`ins`) also have a
  // "version" word and run only once the flash holds a system INS (bench/box.h).
  void CpuTasks(const json& v, const std::string& p, Cpu& c, bool ins = false) const {
    // Serves both lists. An ordinary task goes into `tasks` and `resident`; one of the system INS
    // goes into `resident` alone.
    if (!v.is_array()) Fail(p, "a list of tasks is expected");
    for (size_t i = 0; i < v.size(); ++i) {
      std::string tp = p + "/" + std::to_string(i);
      const json& tj = Object(v[i], tp);
      Task t;
      Get(tj, tp, "task", t.number);
      if (t.number < 1 || t.number > 1023) Fail(tp + "/task", "tasks are 1 to 1023");
      Get(tj, tp, "program", t.program);
      Get(tj, tp, "type", t.type);
      Get(tj, tp, "irq", t.irq);
      Get(tj, tp, "dataSize", t.dataSize);
      std::string params;
      Get(tj, tp, "params", params);
      t.params = Unhex(params);
      // Unhex reports no error here, so the length is compared instead: six characters must have
      // given three bytes. An odd number of characters therefore fails.
      if (t.params.size() * 2 != params.size()) Fail(tp + "/params", "hex bytes are expected");
      t.file = ins ? kInsTaskFile : "(bench)";
      if (ins) {
        uint32_t version = 0;
        Get(tj, tp, "version", version);
        if (!version) Fail(tp + "/version", "the program's version word is expected");
        // The version sits in the top byte and the revision letter in the one below: 0x01420000
        // gives version 1, revision B. The lower 16 bits are not kept in the task.
        t.version = static_cast<uint8_t>(version >> 24);
        t.revision = static_cast<char>((version >> 16) & 0xFF);
      }
      Descriptor(tj, tp, t.descriptor);
      // `resident` also holds the system tasks entered earlier in this loop, so a number used
      // twice in "insTasks" is refused too. A number repeated in "tasks" is not tested, and the
      // later entry replaces the earlier one.
      if (ins && c.resident.count(t.number)) Fail(tp + "/task", "task " + std::to_string(t.number) + " is taken");
      if (!ins) c.tasks[t.number] = t;
      c.resident[t.number] = t;
    }
  }

  // A task's descriptor keys: "pdtType", "headSize", "procedures" (addresses: numbers, or
  // real-mode "segment:offset" in hex), "processor", "coprocessor", "language",
  // "programType", "pdtAddress", "hypertextAddress", "tdtType", "tdtLength",
  // "parameterBase", "dataStart", "dataEnd", "infoError", "driverTexts" (up to four texts).
  void Descriptor(const json& tj, const std::string& tp, TaskDescriptor& d) const {
    Get(tj, tp, "pdtType", d.pdtType);
    Get(tj, tp, "headSize", d.headSize);
    if (d.headSize < 0x10) Fail(tp + "/headSize", "the PDT head holds at least its 16 bytes of fields");
    if (auto pr = tj.find("procedures"); pr != tj.end()) {
      if (!pr->is_array()) Fail(tp + "/procedures", "a list of addresses is expected");
      for (size_t i = 0; i < pr->size(); ++i) {
        const json& a = (*pr)[i];
        std::string ap = tp + "/procedures/" + std::to_string(i);
        // A text with a colon is split, and "0x" is put before each half because the halves are
        // hex without a prefix. They are packed, not added up to a linear address: "B800:0010"
        // becomes 0xB8000010. Texts without a colon follow Number's rules.
        if (a.is_string() && a.get<std::string>().find(':') != std::string::npos) {
          std::string text = a.get<std::string>();
          size_t colon = text.find(':');
          uint64_t segment = Number(json("0x" + text.substr(0, colon)), ap, 0xFFFF);
          uint64_t offset = Number(json("0x" + text.substr(colon + 1)), ap, 0xFFFF);
          d.procedures.push_back(static_cast<uint32_t>(segment << 16 | offset));
        } else {
          d.procedures.push_back(static_cast<uint32_t>(Number(a, ap, 0xFFFFFFFF)));
        }
      }
      if (d.procedures.size() > 0xFFFF) Fail(tp + "/procedures", "at most 65535 procedures");
    }
    Get(tj, tp, "processor", d.processor);
    Get(tj, tp, "coprocessor", d.coprocessor);
    Get(tj, tp, "language", d.language);
    Get(tj, tp, "programType", d.programType);
    Get(tj, tp, "pdtAddress", d.pdtAddress);
    Get(tj, tp, "hypertextAddress", d.hypertextAddress);
    Get(tj, tp, "tdtType", d.tdtType);
    Get(tj, tp, "tdtLength", d.tdtLength);
    Get(tj, tp, "parameterBase", d.parameterBase);
    Get(tj, tp, "dataStart", d.dataStart);
    // dataEnd is optional in the descriptor, so it is set only when the key exists; 0 given in the
    // file thus stays different from no value.
    if (tj.contains("dataEnd")) {
      uint32_t end = 0;
      Get(tj, tp, "dataEnd", end);
      d.dataEnd = end;
    }
    Get(tj, tp, "infoError", d.infoError);
    if (auto texts = tj.find("driverTexts"); texts != tj.end()) {
      if (!texts->is_array() || texts->size() > 4) Fail(tp + "/driverTexts", "a list of up to four texts is expected");
      for (size_t i = 0; i < texts->size(); ++i) {
        if (!(*texts)[i].is_string()) Fail(tp + "/driverTexts/" + std::to_string(i), "a text is expected");
        d.driverTexts.push_back((*texts)[i].get<std::string>());
      }
    }
  }

  // What the module's channels see and do: signals at its inputs, converter errors, lines.
  void SignalBlock(const json& j, const std::string& ptr, Module& m) const {
    // This block has to be read after the module's type and variant, which decide the default
    // converter bits, and before FactoryImage, which copies the mddId read here into the EEPROM
    // header.
    Get(j, ptr, "uncalibrated", m.uncalibrated);
    if (auto u = j.find("uncalibratedRanges"); u != j.end()) {
      std::string up = ptr + "/uncalibratedRanges";
      for (auto& [key, codes] : Object(*u, up).items()) {
        uint32_t channel = static_cast<uint32_t>(Number(json(key), up + "/" + key, 0xFFFF));
        if (!codes.is_array()) Fail(up + "/" + key, "a list of range codes is expected");
        // Channel and range code share one 32-bit key, the channel in the upper half: channel 2
        // with code 5 is 0x00020005. Both are limited to 16 bits, so two different pairs cannot
        // give the same key.
        for (const auto& c : codes) m.withheldCalibration.insert(channel << 16 | static_cast<uint32_t>(Number(c, up + "/" + key, 0xFFFF)));
      }
    }
    Get(j, ptr, "outputLimit", m.outputLimit);
    // The default goes in first so that "converterBits" can override it. The range test then
    // covers either source.
    m.converterBits = DefaultConverterBits(m.type, m.variant);
    Get(j, ptr, "converterBits", m.converterBits);
    if (m.converterBits < 1 || m.converterBits > 31) Fail(ptr + "/converterBits", "1 to 31 bits are expected");
    Get(j, ptr, "span", m.span);
    if (m.span == 0) Fail(ptr + "/span", "a span above 0 is expected");
    Get(j, ptr, "digitalIn", m.digitalIn);
    if (auto p = j.find("pulses"); p != j.end()) {
      std::string pp = ptr + "/pulses";
      for (auto& [key, value] : Object(*p, pp).items()) {
        const uint16_t line = static_cast<uint16_t>(Number(json(key), pp + "/" + key, 63));
        // A negative frequency is allowed and kept with its sign; only 0 is refused. Line numbers
        // run from 0 to 63.
        if (!value.is_number() || value.get<double>() == 0 || std::abs(value.get<double>()) > 1e8)
          Fail(pp + "/" + key, "a frequency in Hz other than 0 (at most 100 MHz either way) is expected");
        m.pulses[line] = value.get<double>();
      }
    }
    Get(j, ptr, "mddId", m.mddId);
    if (auto n = j.find("noise"); n != j.end()) {
      // Fractions are read by hand because Get has no branch for them: std::is_signed_v<double> is
      // true, so Get would ask for a whole number. The gain and the temperature are read this way
      // for the same reason.
      if (!n->is_number() || n->get<double>() < 0) Fail(ptr + "/noise", "a number of at least 0 is expected");
      m.noise = n->get<double>();
    }
    Get(j, ptr, "noiseSeed", m.noiseSeed);
    if (auto t = j.find("temperature"); t != j.end()) {
      if (!t->is_number()) Fail(ptr + "/temperature", "a number is expected");
      m.temperature = t->get<double>();
    }
    if (auto s = j.find("signals"); s != j.end()) {
      std::string sp = ptr + "/signals";
      for (auto& [key, value] : Object(*s, sp).items()) {
        if (!value.is_number_integer()) Fail(sp + "/" + key, "a whole number is expected");
        m.signals[static_cast<uint16_t>(Number(json(key), sp + "/" + key, 0xFFFF))] = value.get<int32_t>();
      }
    }
    if (auto e = j.find("analogError"); e != j.end()) {
      std::string ep = ptr + "/analogError";
      Object(*e, ep);
      if (auto g = e->find("gain"); g != e->end()) {
        if (!g->is_number()) Fail(ep + "/gain", "a number is expected");
        m.gainError = g->get<double>();
      }
      Get(*e, ep, "offset", m.offsetError);
      if (auto n = e->find("noise"); n != e->end()) {
        if (!n->is_array()) Fail(ep + "/noise", "a list of counts is expected");
        for (size_t i = 0; i < n->size(); ++i) {
          const json& c = (*n)[i];
          // The type test must come first, since get<int64_t> is meant for numbers. The range is
          // that of a signed 16-bit count. The counts are kept in the order of the list.
          if (!c.is_number_integer() || c.get<int64_t>() < -32768 || c.get<int64_t>() > 32767)
            Fail(ep + "/noise/" + std::to_string(i), "a whole number of counts is expected");
          m.noiseCounts.push_back(c.get<int32_t>());
        }
      }
    }
    if (auto b = j.find("stuckBits"); b != j.end()) {
      std::string bp = ptr + "/stuckBits";
      for (auto& [key, value] : Object(*b, bp).items())
        m.stuckBits[static_cast<uint32_t>(Number(json(key), bp + "/" + key, 0xFF))] =
            static_cast<uint32_t>(Number(value, bp + "/" + key, 0xFFFFFFFF));
    }
    if (auto r = j.find("rangeCodes"); r != j.end()) {
      if (!r->is_array()) Fail(ptr + "/rangeCodes", "a list of range codes is expected");
      for (size_t i = 0; i < r->size(); ++i)
        m.rangeCodes.push_back(static_cast<uint16_t>(Number((*r)[i], ptr + "/rangeCodes/" + std::to_string(i), 0xFFFF)));
    }
  }

  // A module's factory EEPROM image: a valid header naming the module.
  static void FactoryImage(Module& m) {
    // This family's header is a single word: the type in the low byte and the low four bits of the
    // version in bits 8 to 11. Type 47 with version 0x0143 gives 0x032F. No production record is
    // made, so area 27 exists only if the bench file asks for it.
    if (m.family == Family::Qvx) {
      m.eeprom.image.assign(64, 0x00);  // 32 words
      PutU16(&m.eeprom.image[0], static_cast<uint16_t>((m.type & 0xFF) | ((m.version & 0x0F) << 8)));
      return;
    }
    m.eeprom.image.assign(4096, 0xFF);
    uint8_t* e = m.eeprom.image.data();
    // The first 128 bytes are cleared and then filled in field by field; the rest of the 4096
    // bytes stays 0xFF.
    std::memset(e, 0, 128);
    PutU16(e + 0, 0x2001);  // word organisation, header valid
    PutU16(e + 2, 2);       // 2 K words
    PutU16(e + 12, m.type);
    // The variant in the header is the one the module answers with. "answersVariant" takes
    // precedence here without changing m.variant.
    e[14] = static_cast<uint8_t>(m.answersVariant.value_or(m.variant));
    e[15] = m.mddId;  // driver identifier: only where the bench file gives one
    e[16] = static_cast<uint8_t>(m.version);
    ProductionRecord r;
    r.serial = m.serial;
    r.state = "OK";
    m.eeprom.areas[27] = r.Bytes();
  }

  // Builds a module in a fixed order. Type, variant, version and serial come first, then
  // SignalBlock, because FactoryImage uses values from all of them. Production and EepromBlock
  // follow, since FactoryImage rewrites the image and area 27 and would undo them.
  Module ReadModule(const json& v, const std::string& ptr, const Board& board, std::vector<Fault>& faults) const {
    const json& j = Object(v, ptr);
    Module m;
    m.family = board.family;
    Get(j, ptr, "slot", m.slot);
    Get(j, ptr, "layer", m.layer);
    // Get leaves the slot at its default when the key is missing, so presence is tested apart. The
    // layer has no such test and may be left out.
    if (!j.contains("slot")) Fail(ptr + "/slot", "the slot is missing");
    if (m.slot > 15) Fail(ptr + "/slot", "slots are 0 to 15");
    if (m.layer > 15) Fail(ptr + "/layer", "layers are 0 to 15");
    Get(j, ptr, "kind", m.kind);
    const ModuleKind* kind = nullptr;
    if (!m.kind.empty()) {
      kind = FindModuleKind(m.kind);
      if (!kind) Fail(ptr + "/kind", "unknown module type \"" + m.kind + "\"");
      if (kind->family != board.family)
        Fail(ptr + "/kind", "\"" + m.kind + "\" does not fit a board of kind " + board.kind);
      // The kind supplies the type number, and a "type" key read further down replaces it. A
      // module without a kind must therefore have a "type", and it gets no CPU.
      m.type = kind->type;
      if (kind->cpu) m.cpu.emplace();
    } else if (!j.contains("type")) {
      Fail(ptr + "/kind", "the module's kind (or its type number) is missing");
    }
    Get(j, ptr, "type", m.type);
    Get(j, ptr, "variant", m.variant);
    if (j.contains("answersVariant")) {
      uint16_t v = 0;
      Get(j, ptr, "answersVariant", v);
      m.answersVariant = v;
    }
    GetVersion(j, ptr, m.version);
    Get(j, ptr, "info1", m.info1);
    Get(j, ptr, "info2", m.info2);
    // The default serial number is built from the position: board 3, slot 5, layer 1 gives 100000
    // + 3000 + 80 + 1 = 103081. With slots and layers up to 15 the position adds at most 255, so
    // boards do not overlap in their steps of 1000.
    m.serial = 100000u + board.number * 1000u + m.slot * 16u + m.layer;
    // "serial" is the serial number, or as an object the wiring of the serial ports.
    if (auto sn = j.find("serial"); sn == j.end() || !sn->is_object()) Get(j, ptr, "serial", m.serial);
    Get(j, ptr, "reacts", m.reacts);
    Get(j, ptr, "identifyError", m.identifyError);
    Get(j, ptr, "mddNoHandle", m.mddNoHandle);
    Get(j, ptr, "chipVersion", m.chipVersion);
    Get(j, ptr, "averaging", m.averaging);
    if (auto r = j.find("refusedValues"); r != j.end()) {
      if (!r->is_array()) Fail(ptr + "/refusedValues", "a list of values is expected");
      for (const auto& x : *r) m.refusedValues.insert(x.get<int32_t>());
    }
    SignalBlock(j, ptr, m);
    FactoryImage(m);
    if (auto p = j.find("production"); p != j.end()) Production(*p, ptr + "/production", m);
    EepromBlock(j, ptr, m);
    CpuBlock(j, ptr, m);
    if (m.type == kAdapterType && board.family == Family::Orb)
      ReadAdapter(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, m);
    // The readers kept in other sources get Fail wrapped in a function, so their messages carry
    // the same file name and pointer, and an error in them ends the load in the same way.
    ReadPins(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, m);
    ReadModuleBootMonitor(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, m);
    ReadFieldbusMaster(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, m);
    ReadDpMaster(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, m);
    ReadModuleWiring(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, board, m);
    Faults(j, ptr, board.number, m.slot, m.layer, faults);
    return m;
  }

  // A further connection to another board's hardware: its number, the board it reaches,
  // whether it reacts ("reacts" or "reacting") and its own faults.
  Board ReadAlias(const json& j, const std::string& ptr, std::vector<Fault>& faults, uint16_t* target) const {
    // Fills in only the number, whether the connection reacts, and its faults. Kind, type, version
    // and serial are copied by ParseBench once the whole list is read, because the target board
    // may stand later in the file.
    Board b;
    if (!j.contains("board")) Fail(ptr + "/board", "the board number is missing");
    Get(j, ptr, "board", b.number);
    if (b.number > 99) Fail(ptr + "/board", "boards are numbered 0 to 99");
    Get(j, ptr, "aliasOf", *target);
    if (*target > 99) Fail(ptr + "/aliasOf", "boards are numbered 0 to 99");
    Get(j, ptr, "reacting", b.reacting);
    // Both spellings write the same field, so "reacts" wins where a board has both.
    Get(j, ptr, "reacts", b.reacting);
    Faults(j, ptr, b.number, std::nullopt, std::nullopt, faults);
    return b;
  }

  // Reads a board from the outside in: the carrier's identity, its connection, its own chips, then
  // the modules. The steps after that search or wire up the finished module list, so they must
  // stay behind it.
  Board ReadBoard(const json& v, const std::string& ptr, std::vector<Fault>& faults) const {
    const json& j = Object(v, ptr);
    Board b;
    if (!j.contains("board")) Fail(ptr + "/board", "the board number is missing");
    Get(j, ptr, "board", b.number);
    if (b.number > 99) Fail(ptr + "/board", "boards are numbered 0 to 99");
    Get(j, ptr, "kind", b.kind);
    auto carrier = std::find_if(Carriers().begin(), Carriers().end(), [&](const CarrierKind& k) { return b.kind == k.name; });
    if (carrier == Carriers().end()) Fail(ptr + "/kind", "unknown board type \"" + b.kind + "\"");
    b.family = carrier->family;
    b.type = carrier->type;
    // The configured type follows the real one unless the file gives another, which lets a bench
    // describe a board set up as a different type.
    b.configuredType = carrier->type;
    Get(j, ptr, "configuredType", b.configuredType);
    if (auto c = j.find("connection"); c != j.end()) {
      static const std::map<std::string, int32_t> names = {{"local", 0}, {"serial", 1}, {"remote", 2}, {"tcpip", 6}};
      if (c->is_string() && names.count(c->get<std::string>())) b.connection = names.at(c->get<std::string>());
      else if (c->is_number_integer()) b.connection = c->get<int32_t>();
      else Fail(ptr + "/connection", "local, serial, remote, tcpip or a connection number is expected");
    }
    GetVersion(j, ptr, b.version);
    b.serial = 500000u + b.number;
    Get(j, ptr, "serial", b.serial);
    Get(j, ptr, "reacting", b.reacting);
    Get(j, ptr, "resetMs", b.resetMs);
    Get(j, ptr, "pcDrivers", b.pcDrivers);
    Get(j, ptr, "flash", b.flash);
    if (auto q = j.find("quorinfo"); q != j.end()) {
      std::string qp = ptr + "/quorinfo";
      Object(*q, qp);
      QuorParams& p = b.quor;
      Get(*q, qp, "address", p.address);
      Get(*q, qp, "interrupt", p.interrupt);
      Get(*q, qp, "dma", p.dma);
      Get(*q, qp, "pollCount", p.pollCount);
      Get(*q, qp, "busType", p.busType);
      Get(*q, qp, "controlAddress", p.controlAddress);
      Get(*q, qp, "identifier", p.identifier);
      Get(*q, qp, "port", p.port);
      Get(*q, qp, "speed", p.speed);
      Get(*q, qp, "pcParam", p.pcParam);
      Get(*q, qp, "rtParam", p.rtParam);
      Get(*q, qp, "blockSize", p.blockSize);
      Get(*q, qp, "server", p.server);
      Get(*q, qp, "connectionNumber", p.connectionNumber);
      if (p.server.size() > 199) Fail(qp + "/server", "at most 199 characters fit");
    }
    // Has to follow the connection, the "flash" key and "quorinfo", as QvxBlock takes its starting
    // values from all three.
    if (b.family == Family::Qvx) QvxBlock(j, ptr, b);
    // The carrier's own chips answer as modules whose type is the carrier's.
    for (uint16_t slot : carrier->chipSlots) {
      Module chip;
      chip.slot = slot;
      chip.kind = b.kind;
      chip.central = true;
      chip.type = b.type;
      chip.version = b.version;
      // On carriers with two chips the one in slot 13 gets the next serial number, so the two can
      // be told apart.
      chip.serial = b.serial + (slot == 13 ? 1 : 0);
      FactoryImage(chip);
      b.modules.push_back(chip);
    }
    if (auto c = j.find("chip"); c != j.end()) {  // details of the (first) chip
      std::string cp = ptr + "/chip";
      Object(*c, cp);
      // The module list holds only the carrier's chips at this point, which is why front() is the
      // first chip. If the modules were read earlier, a board without a chip would have its first
      // module changed instead.
      if (b.modules.empty()) Fail(cp, "a board of kind " + b.kind + " has no chip of its own");
      Module& chip = b.modules.front();
      Get(*c, cp, "type", chip.type);
      Get(*c, cp, "variant", chip.variant);
      GetVersion(*c, cp, chip.version);
      Get(*c, cp, "serial", chip.serial);
      // The image was built from the board's values and must be rebuilt after type, variant,
      // version or serial change. That also resets area 27, so the chip's own "production" and
      // "eeprom" blocks are applied afterwards.
      FactoryImage(chip);
      if (auto p = c->find("production"); p != c->end()) Production(*p, cp + "/production", chip);
      EepromBlock(*c, cp, chip);
    }
    if (auto ms = j.find("modules"); ms != j.end()) {
      if (!ms->is_array()) Fail(ptr + "/modules", "a list of modules is expected");
      for (size_t i = 0; i < ms->size(); ++i) {
        std::string mp = ptr + "/modules/" + std::to_string(i);
        Module m = ReadModule((*ms)[i], mp, b, faults);
        // The chips are in the list already, so a module in layer 0 of a chip's slot is refused as
        // well as two modules in one place.
        if (b.ModuleAt(m.slot, m.layer))
          Fail(mp, "slot " + std::to_string(m.slot) + " layer " + std::to_string(m.layer) + " is taken");
        b.modules.push_back(std::move(m));
      }
    }
    ReadQvxLinks(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, b);
    Spares(j, ptr, b, faults);
    Dial(j, ptr, b);
    ReadLinkWiring(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, b);
    Faults(j, ptr, b.number, std::nullopt, std::nullopt, faults);
    ReadBoardBootMonitor(j, ptr, [this](const std::string& p, const std::string& what) { Fail(p, what); }, b);
    if (b.family == Family::Qvx) {
      for (auto& m : b.modules)
        if (m.slot < 1 || m.slot > 10 || m.layer != 0)
          Fail(ptr + "/modules", "older-family modules sit in slots 1 to 10, layer 0");
      // Runs once the positions of the modules are checked; the board's starting tasks are entered
      // after it.
      BuildQvxBoard(b);
      if (auto t = j.find("qvx"); t != j.end() && t->contains("tasks")) QvxTasks((*t)["tasks"], ptr + "/qvx/tasks", b);
    }
    return b;
  }

  // Modules of the board that wait on the bench for the operator to place them (bench/slots.h).
  void Spares(const json& j, const std::string& ptr, Board& b, std::vector<Fault>& faults) const {
    auto sp = j.find("spares");
    if (sp == j.end()) return;
    if (!sp->is_array()) Fail(ptr + "/spares", "a list of modules is expected");
    for (size_t i = 0; i < sp->size(); ++i) {
      const std::string mp = ptr + "/spares/" + std::to_string(i);
      // A copy, because a slot is added to it: ReadModule insists on one. The 0 is only a
      // placeholder, replaced by kSpareSlot afterwards, and the place in the list becomes the
      // layer, which keeps the spares apart.
      json spare = Object((*sp)[i], mp);
      if (spare.contains("slot") || spare.contains("layer")) Fail(mp, "a spare module sits in no slot");
      spare["slot"] = 0;
      Module m = ReadModule(spare, mp, b, faults);
      m.slot = kSpareSlot;
      m.layer = static_cast<uint16_t>(i);
      b.modules.push_back(std::move(m));
    }
  }

  // The ORB-238's dial switch, read by its controller.
  void Dial(const json& j, const std::string& ptr, Board& b) const {
    if (!j.contains("dial")) return;
    uint8_t dial = 0;
    Get(j, ptr, "dial", dial);
    // The switch has no field of its own. Its value, 0 to 255, is kept as the digital input of the
    // controller chip, so the chips must exist before this runs.
    auto chip = std::find_if(b.modules.begin(), b.modules.end(), [](const Module& m) { return IsSocketeerController(m); });
    if (chip == b.modules.end()) Fail(ptr + "/dial", "only an ORB-238 has a dial switch");
    chip->digitalIn = dial;
  }

  // The board side of the carrier's slots: two pins of a slot joined, a pin without contact.
  void SlotFaults(const json& j, const std::string& ptr, SlotFaultSpec& out) const {
    // Turns a pin name into its number, "A17" into 17. The tests run from left to right: the value
    // must be a text before it is looked up, and a known name before its first character is read.
    // The letter test is needed because only the A side is accepted.
    auto pin = [&](const json& v, const std::string& at) {
      if (!v.is_string() || !AdapterNodeKnown(v.get<std::string>()) || v.get<std::string>()[0] != 'A')
        Fail(at, "a pin A1..A40 is expected");
      return std::stoi(v.get<std::string>().substr(1));
    };
    auto slot = [&](const json& v, const std::string& at) {
      if (!v.contains("slot")) Fail(at + "/slot", "the slot is missing");
      uint16_t s = 0;
      Get(v, at, "slot", s);
      if (s > 15) Fail(at + "/slot", "slots are 0 to 15");
      return s;
    };
    if (auto sh = j.find("slotShorts"); sh != j.end()) {
      if (!sh->is_array()) Fail(ptr + "/slotShorts", "a list of shorts is expected");
      for (size_t i = 0; i < sh->size(); ++i) {
        const std::string at = ptr + "/slotShorts/" + std::to_string(i);
        const json& v = Object((*sh)[i], at);
        const uint16_t s = slot(v, at);
        auto pins = v.find("pins");
        // Exactly two pins make a short; a bridge over three pins is written as two entries.
        if (pins == v.end() || !pins->is_array() || pins->size() != 2) Fail(at + "/pins", "two pins are expected");
        const int a = pin((*pins)[0], at + "/pins/0"), c = pin((*pins)[1], at + "/pins/1");
        if (a == c) Fail(at + "/pins", "two different pins are expected");
        out.shorts.push_back({s, a, c});
      }
    }
    if (auto op = j.find("slotOpens"); op != j.end()) {
      if (!op->is_array()) Fail(ptr + "/slotOpens", "a list of open pins is expected");
      for (size_t i = 0; i < op->size(); ++i) {
        const std::string at = ptr + "/slotOpens/" + std::to_string(i);
        const json& v = Object((*op)[i], at);
        const uint16_t s = slot(v, at);
        if (!v.contains("pin")) Fail(at + "/pin", "the pin is missing");
        out.opens.push_back({s, pin(v["pin"], at + "/pin")});
      }
    }
  }

  // The older family's details of a board: its operating system, processor, memory,
  // ports and flash.
  void QvxBlock(const json& j, const std::string& ptr, Board& b) const {
    QvxBoard& q = b.qvx;
    // The board's own "flash" key is the starting value. A "flash" object in the "qvx" block turns
    // it on, and the result is copied back to b.flash at the end so that both fields agree.
    q.flash.present = b.flash;
    // An identifier of 0 counts as not given. Board 2 then gets 0x300 + 0x20 = 0x320; steps of
    // 0x10 keep the boards apart.
    if (!b.quor.identifier) b.quor.identifier = 0x300u + 0x10u * b.number;  // unique, above 100
    // The driver keeps a bus board's interrupt in its parameter set 4 (u32 at byte 24).
    if (b.connection == 0 || b.connection == 3)
      for (int i = 0; i < 4; ++i) q.set4[24 + i] = static_cast<uint8_t>(b.quor.interrupt >> (8 * i));
    // What stands above applies without a "qvx" block too, and a board without one keeps the
    // defaults for the rest.
    auto it = j.find("qvx");
    if (it == j.end()) return;
    std::string p = ptr + "/qvx";
    const json& v = Object(*it, p);
    if (auto os = v.find("os"); os != v.end()) {
      static const std::map<std::string, uint8_t> names = {{"mini", 0}, {"rom", 1}, {"ram", 2}};
      if (!os->is_string() || !names.count(os->get<std::string>())) Fail(p + "/os", "mini, rom or ram is expected");
      q.os = names.at(os->get<std::string>());
      // Only "ram" gives RAM; "mini" counts as ROM here. When "os" is not given, both fields keep
      // their defaults.
      q.zox = q.os == 2 ? "RAM" : "ROM";
    }
    Get(v, p, "romVersion", q.romVersion);
    Get(v, p, "ramVersion", q.ramVersion);
    Get(v, p, "miniVersion", q.miniVersion);
    Get(v, p, "cardKind", q.cardKind);
    Get(v, p, "cardRevision", q.cardRevision);
    Get(v, p, "cpuType", q.cpuType);
    Get(v, p, "cpuRevision", q.cpuRevision);
    Get(v, p, "manufacturer", q.manufacturer);
    Get(v, p, "coprocessor", q.coprocessor);
    Get(v, p, "clockMHz", q.clockMHz);
    Get(v, p, "timerKHz", q.timerKHz);
    Get(v, p, "memA", q.memA);
    Get(v, p, "memB", q.memB);
    Get(v, p, "memC", q.memC);
    // Checked after all three are read, so a single value given in the file is compared with the
    // defaults of the other two. Equal values are allowed.
    if (!(q.memA <= q.memC && q.memC <= q.memB)) Fail(p, "memory must satisfy memA <= memC <= memB");
    Get(v, p, "srqBroken", q.srqBroken);
    Get(v, p, "picMask", q.picMask[0]);
    Get(v, p, "picSlaveMask", q.picMask[1]);
    Get(v, p, "picRequest", q.picRequest[0]);
    Get(v, p, "picSlaveRequest", q.picRequest[1]);
    if (auto f = v.find("fpga"); f != v.end()) {
      const json& fj = Object(*f, p + "/fpga");
      for (auto& [key, value] : fj.items())
        q.fpga[static_cast<uint16_t>(Number(json(key), p + "/fpga/" + key, 0xFF))] =
            static_cast<uint8_t>(Number(value, p + "/fpga/" + key, 0xFF));
    }
    if (auto f = v.find("flash"); f != v.end()) {
      std::string fp = p + "/flash";
      const json& fj = Object(*f, fp);
      q.flash.present = true;
      Get(fj, fp, "maker", q.flash.maker);
      Get(fj, fp, "device", q.flash.device);
      Get(fj, fp, "sizeExp", q.flash.sizeExp);
      Get(fj, fp, "sectorExp", q.flash.sectorExp);
      Get(fj, fp, "organisation", q.flash.organisation);
      Get(fj, fp, "eraseMs", q.flash.eraseMs);
      // Applies to the values after the defaults are merged in: a block that sets only sectorExp
      // is measured against the default sizeExp.
      if (q.flash.sizeExp > 24 || q.flash.sectorExp < 8 || q.flash.sectorExp > q.flash.sizeExp)
        Fail(fp, "sizeExp up to 24 and sectorExp from 8 to sizeExp are expected");
      if (auto pr = fj.find("protected"); pr != fj.end()) {
        if (!pr->is_array()) Fail(fp + "/protected", "a list of sector numbers is expected");
        for (size_t i = 0; i < pr->size(); ++i)
          q.flash.protectedSectors.insert(static_cast<uint16_t>(Number((*pr)[i], fp + "/protected/" + std::to_string(i), 0xFFFF)));
      }
    }
    b.flash = q.flash.present;
    QvxLabBlock(v, p, q.lab);
  }

  // The lab board's own I/O: levels at its digital inputs, signals at its analog inputs
  // (AIN-0 to AIN-15, millionths of a volt) and its converter's error.
  void QvxLabBlock(const json& v, const std::string& p, QvxLabIo& lab) const {
    if (auto d = v.find("digitalIn"); d != v.end()) lab.digitalIn = static_cast<uint16_t>(Number(*d, p + "/digitalIn", 0xFFFF));
    if (auto s = v.find("signals"); s != v.end()) {
      const std::string sp = p + "/signals";
      for (auto& [key, value] : Object(*s, sp).items()) {
        const auto input = static_cast<uint16_t>(Number(json(key), sp + "/" + key, 15));
        // Large unsigned numbers need their own branch. Read as int64_t, 18446744073709551615
        // would become -1 and pass the range test.
        const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= INT32_MAX
                          : value.is_number_integer() && value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
        if (!fits)
          Fail(sp + "/" + key, "a whole number of microvolts is expected");
        lab.signals[input] = value.get<int32_t>();
      }
    }
    if (auto e = v.find("analogError"); e != v.end()) {
      const std::string ep = p + "/analogError";
      Object(*e, ep);
      if (auto g = e->find("gain"); g != e->end()) {
        if (!g->is_number()) Fail(ep + "/gain", "a number is expected");
        lab.gainError = g->get<double>();
      }
      Get(*e, ep, "offset", lab.offsetError);
    }
  }

  // Programs the board runs from the start: [{ "task", "program", "irq", "flags", "dataSize",
  // "paramSize" (256 unless given), "version", "revision" }].
  void QvxTasks(const json& v, const std::string& p, Board& b) const {
    // Unlike CpuTasks, this gives each task its memory at once: parameters and data are filled
    // with zeros in the sizes given. A task number that appears again replaces the earlier task.
    if (!v.is_array()) Fail(p, "a list of tasks is expected");
    for (size_t i = 0; i < v.size(); ++i) {
      std::string tp = p + "/" + std::to_string(i);
      const json& tj = Object(v[i], tp);
      Task t;
      Get(tj, tp, "task", t.number);
      if (t.number < 1 || t.number > 1023) Fail(tp + "/task", "tasks are 1 to 1023");
      Get(tj, tp, "program", t.program);
      if (!t.program) Fail(tp + "/program", "a program number is expected");
      Get(tj, tp, "irq", t.irq);
      Get(tj, tp, "flags", t.flags);
      Get(tj, tp, "dataSize", t.dataSize);
      Get(tj, tp, "version", t.version);
      std::string rev;
      Get(tj, tp, "revision", rev);
      // Only the first character is kept. An empty or missing text leaves the default revision.
      if (!rev.empty()) t.revision = rev[0];
      uint16_t paramSize = 256;
      Get(tj, tp, "paramSize", paramSize);
      t.file = "(bench)";
      t.params.assign(paramSize, 0);
      t.data.assign(t.dataSize, 0);
      b.qvx.tasks[t.number] = t;
    }
  }

 private:
  std::string origin_;
};

}  // namespace

// Reads the list of boards first, then resolves what refers to other entries: further connections,
// PC Cards, cables and hosts. Any failure leaves as LoadFailure. `settings` may be null; the
// boards, cards and cables are still read and checked then, but the calibrator, the hosts and the
// library versions are not read.
std::map<uint16_t, Board> ParseBench(const std::string& text, const std::string& origin, std::vector<Fault>& faults,
                                     MachineSettings* settings) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    // Place of the failure: line and column of the byte the parser stopped at.
    size_t upto = std::min<size_t>(e.byte ? e.byte - 1 : 0, text.size());
    // Lines and columns start at 1, and columns count bytes. If the parser stops at byte 5 of "{",
    // a newline, two spaces and "x", the four bytes before it are counted and the place is 2:3,
    // the "x" itself.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < upto; ++i) {
      if (text[i] == '\n') { ++line; column = 1; } else { ++column; }
    }
    std::string what = e.what();
    // Cuts off the library's own prefix, so the message reads on from the place given before it. A
    // text without "syntax error" is kept whole.
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    throw LoadFailure{"bench file " + origin + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what};
  }
  Reader r(origin);
  r.Object(doc, "");
  auto boards = doc.find("boards");
  if (boards == doc.end() || !boards->is_array()) r.Fail("/boards", "a list of boards is expected");
  std::map<uint16_t, Board> out;
  // Collected here and resolved after the loop, so a further connection may stand before the board
  // it reaches. The place is kept for the error message.
  std::map<uint16_t, std::pair<uint16_t, std::string>> aliases;  // alias -> (target, its place)
  for (size_t i = 0; i < boards->size(); ++i) {
    std::string ptr = "/boards/" + std::to_string(i);
    const json& bj = r.Object((*boards)[i], ptr);
    uint16_t target = 0;
    const bool alias = bj.contains("aliasOf");
    Board b = alias ? r.ReadAlias(bj, ptr, faults, &target) : r.ReadBoard(bj, ptr, faults);
    // Further connections share the numbers of the real boards, so one of them may not reuse a
    // board's number either.
    if (out.count(b.number)) r.Fail(ptr + "/board", "board " + std::to_string(b.number) + " appears twice");
    if (alias) aliases[b.number] = {target, ptr + "/aliasOf"};
    SlotFaultSpec slots;
    r.SlotFaults((*boards)[i], ptr, slots);
    if (settings && (!slots.shorts.empty() || !slots.opens.empty())) settings->slotFaults[b.number] = std::move(slots);
    out.emplace(b.number, std::move(b));
  }
  for (const auto& [number, to] : aliases) {
    auto target = out.find(to.first);
    // The target has to be a real board: one that is missing, the connection itself, or another
    // connection is refused. Chains cannot arise, so a single lookup is enough.
    if (target == out.end() || aliases.count(to.first) || to.first == number)
      r.Fail(to.second, "board " + std::to_string(to.first) + " is not a board of its own in the bench file");
    Board& a = out.at(number);
    // Only the identity is copied. The modules are not, and the connection's entry in the result
    // keeps an empty module list.
    a.kind = target->second.kind;
    a.family = target->second.family;
    a.type = target->second.type;
    a.configuredType = target->second.configuredType;
    a.version = target->second.version;
    a.serial = target->second.serial;
    if (a.family != Family::Orb) r.Fail(to.second, "only boards of the newer family have further connections");
    // A connection that does not react is left out of the alias table, though it stays among the
    // boards.
    if (settings && a.reacting) settings->aliases[number] = to.first;
  }
  for (size_t i = 0; i < boards->size(); ++i) {
    const json& bj = (*boards)[i];
    auto card = bj.find("card");
    if (card == bj.end()) continue;
    const std::string ptr = "/boards/" + std::to_string(i) + "/card";
    Board& b = out.at(bj.at("board").get<uint16_t>());
    Module* chip = b.ModuleAt(12, 0);
    // The socket belongs to the chip in slot 12. Asking for the chip also refuses a further
    // connection to a box unit: it has the right type by now but no modules.
    if (b.family != Family::Orb || (b.type != 243 && b.type != 244) || !chip)
      r.Fail(ptr, "only the box units ORB-243 and ORB-244 have a PC Card socket");
    r.Object(*card, ptr);
    PcCard socket;
    r.Get(*card, ptr, "inserted", socket.inserted);
    if (auto cis = card->find("cis"); cis != card->end()) {
      r.Object(*cis, ptr + "/cis");
      r.Get(*cis, ptr + "/cis", "at", socket.at);
      r.Get(*cis, ptr + "/cis", "text", socket.text);
      // Position and length are each at most 1024, so the text ends at 2048 at the latest.
      if (socket.at > 1024 || socket.text.size() > 1024)
        r.Fail(ptr + "/cis", "the CIS text lies within its first 2048 bytes");
    }
    // The port is written for an empty socket too, with 0, and also when `settings` is null.
    chip->ports[kCardInsertedPort] = socket.inserted ? 1 : 0;
    if (settings) settings->cards[b.number] = socket;
  }
  // Faults at the document's top level start with no board, slot or layer.
  r.Faults(doc, "", std::nullopt, std::nullopt, std::nullopt, faults);
  std::vector<CableSpec> cables =
      ReadCables(doc, out, [&r](const std::string& p, const std::string& what) { r.Fail(p, what); });
  // The cables are read before this test, so errors in them are reported even to a caller that
  // wants no settings.
  if (settings) {
    ReadCalibrator(doc, [&r](const std::string& p, const std::string& what) { r.Fail(p, what); }, *settings);
    settings->cables = std::move(cables);
    settings->winceHosts = ReadWinceHosts(doc, out, [&r](const std::string& p, const std::string& what) { r.Fail(p, what); });
    r.Get(doc, "", "qvxLibVersion", settings->qvxLibVersion);
    r.Get(doc, "", "qvxDriverVersion", settings->qvxDriverVersion);
  }
  return out;
}

}  // namespace bench
