// The older family's CAN units (bench/can_units.h): the V-49's and the links' ports, the
// links that the bench file fits to a QVX-6, and the registers that read back.
#include "bench/can_units.h"

#include <array>
#include <utility>

#include "can_units_internal.h"
#include "internal.h"

namespace bench {

using nlohmann::json;

namespace {

// The J-Port type codes and their names.
constexpr std::pair<uint16_t, const char*> kJPortKinds[] = {
    {1, "J-S11"},  {2, "J-S10"},  {3, "J-S10/i"}, {4, "J-S10/o"},   {8, "J-S09"},    {9, "J-S08"},
    {10, "J-S07"}, {16, "J-S06"}, {24, "J-S05"},  {32, "J-S04"},    {40, "J-S03"},   {48, "J-S02/P"},
    {49, "J-S02/G"}, {56, "J-S01"}, {64, "J-F03"}, {72, "J-F02"},   {80, "J-F01"}};

constexpr uint16_t kSccWords = 16, kLinkWords = 64;

// Two links share one SCC: A and B use area 1, C and D area 2, E and F area 3.
uint16_t SccArea(uint16_t link) { return static_cast<uint16_t>(link / 2 + 1); }
// The first link of an SCC has its type in word 8 and its status in word 9, the second in words 12
// and 13.
uint16_t TypeWord(uint16_t link) { return link % 2 ? 12 : 8; }
// The links' own EEPROMs are areas 32 (A) to 37 (F).
uint16_t LinkArea(uint16_t link) { return static_cast<uint16_t>(32 + link); }

}  // namespace

bool IsV49Module(const Module& m) { return m.family == Family::Qvx && m.type == kV49ModuleType; }

std::string JPortKindName(uint16_t typeCode) {
  for (const auto& [code, name] : kJPortKinds)
    if (code == typeCode) return name;
  return "";
}

// Read from the SCC's words, not from the link's own EEPROM. Nothing is given for another board, a
// link out of range, or an SCC area that is missing, too short or of another variant.
std::optional<uint16_t> QvxLinkTypeCode(const Board& b, uint16_t link) {
  if (b.family != Family::Qvx || b.type != 6 || link >= kQvxLinks) return std::nullopt;
  auto scc = b.qvx.areas.find(SccArea(link));
  if (scc == b.qvx.areas.end() || scc->second.size() < kSccWords || scc->second[0] != kSccWordVariant)
    return std::nullopt;
  const uint16_t type = scc->second[TypeWord(link)], status = scc->second[TypeWord(link) + 1u];
  // A link counts as fitted only with a type other than 0 and a status whose high byte is 0.
  // ReadQvxLinks stores the revision there, which it limits to 0xFF.
  if (status >> 8 || type == 0) return std::nullopt;
  return type;
}

bool IsCanLink(const Board& b, uint16_t link) { return QvxLinkTypeCode(b, link) == kJF03TypeCode; }

// The range test comes first, so an index too large for the shift never reaches it.
bool V49Output(const Module& m, uint16_t index) { return index < 2 && (m.digitalOut >> index & 1u); }

void SetV49Output(Module& m, uint16_t index, bool on) {
  if (index >= 2) return;
  const uint64_t bit = uint64_t{1} << index;
  m.digitalOut = on ? (m.digitalOut | bit) : (m.digitalOut & ~bit);
}

// Link A is bit 8 of the board's LED word, link F bit 13.
bool QvxLinkLed(const Board& b, uint16_t link) { return link < kQvxLinks && (b.led >> (8 + link) & 1u); }

void SetQvxLinkLed(Board& b, uint16_t link, bool on) {
  if (link >= kQvxLinks) return;
  const uint32_t bit = 1u << (8 + link);
  b.led = on ? (b.led | bit) : (b.led & ~bit);
}

void DeclareCanUnitPorts(const Board& board, const Module* module, std::vector<PortSpec>& out) {
  // With a module only that module's port is declared; the board's link ports come from the call
  // with a null module.
  if (module) {
    if (IsV49Module(*module)) out.push_back({"CAN0", PortKind::Can, {}, 16});
    return;
  }
  // A serial link's port "S" is its interface line's (interface_lines.cpp).
  for (uint16_t link = 0; link < kQvxLinks; ++link) {
    if (!IsCanLink(board, link)) continue;
    PortSpec p = {"CAN0", PortKind::Can, {}, 16};
    // Every link's port is named CAN0, so the letter is what tells them apart.
    p.link = static_cast<char>('A' + link);
    out.push_back(p);
  }
}

void ReadQvxLinks(const json& j, const std::string& ptr, const AdapterFail& fail, Board& b) {
  auto it = j.find("links");
  if (it == j.end() || !it->is_object()) return;  // the wiring's reader names what is wrong
  // A number, or its text ("0x0020") as the modules' EEPROM words take it.
  auto number = [&](const json& v, const std::string& p, uint32_t max) -> uint16_t {
    // max + 1 marks a bad value, so a wrong JSON type or unreadable text fails the same range test
    // as a number that is too large. The ull keeps the sum from wrapping.
    uint64_t n = max + 1ull;
    if (v.is_number_unsigned()) {
      n = v.get<uint64_t>();
    } else if (v.is_string()) {
      const std::string text = v.get<std::string>();
      size_t used = 0;
      try {
        // Base 0 goes by the prefix: "0x20" gives 32, "32" also 32, but "040" is octal and gives
        // 32 too.
        n = std::stoull(text, &used, 0);
      } catch (const std::exception&) {
        used = 0;
      }
      // Trailing characters are refused, and so is a leading sign, since stoull would accept "-1"
      // and wrap it to a huge number.
      if (used != text.size() || text.empty() || text[0] == '-' || text[0] == '+') n = max + 1ull;
    }
    if (n > max) fail(p, "a number 0 to " + std::to_string(max) + " is expected");
    return static_cast<uint16_t>(n);
  };
  for (const auto& [letter, value] : it->items()) {
    // An entry without a kind or type is left to the wiring, unless it has a revision or eeprom,
    // which mean nothing without a link type.
    if (!value.is_object() || (!value.contains("kind") && !value.contains("type"))) {
      for (const char* key : {"revision", "eeprom"})
        if (value.is_object() && value.contains(key))
          fail(ptr + "/links/" + letter + "/" + key, "a link's \"kind\" or \"type\" is missing");
      continue;
    }
    const std::string lp = ptr + "/links/" + letter;
    if (b.family != Family::Qvx || b.type != 6) fail(lp, "only a QVX-6 has J-Port links");
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] >= 'A' + kQvxLinks) fail(lp, "links are A to F");
    const auto link = static_cast<uint16_t>(letter[0] - 'A');
    uint16_t code = 0;
    if (auto k = value.find("kind"); k != value.end()) {
      const std::string name = k->is_string() ? k->get<std::string>() : "";
      for (const auto& [c, n] : kJPortKinds)
        if (name == n) code = c;
      if (!code) fail(lp + "/kind", "unknown J-Port kind \"" + name + "\"");
    }
    // A type given as a number wins over the kind's name, and may be a code that the table does
    // not have.
    if (auto t = value.find("type"); t != value.end()) code = number(*t, lp + "/type", 0xFFFF);
    uint16_t revision = 1;
    if (auto r = value.find("revision"); r != value.end()) revision = number(*r, lp + "/revision", 0xFF);
    const uint16_t scc = SccArea(link);
    // The SCC's area number is also its slot number, so that slot must not hold a module.
    if (b.ModuleAt(scc, 0)) fail(lp, "slot " + std::to_string(scc) + " holds a module, not the SCC of link " + letter);
    std::vector<uint16_t>& sccWords = b.qvx.areas[scc];
    // Set up only once: for link B after link A the area already has its 16 words, and clearing it
    // again would lose A's type and revision.
    if (sccWords.size() != kSccWords) {
      sccWords.assign(kSccWords, 0);
      sccWords[0] = kSccWordVariant;
      sccWords[2] = kSccDefaultType;
      sccWords[3] = kSccDefaultClock;
    }
    sccWords[TypeWord(link)] = code;
    sccWords[TypeWord(link) + 1u] = revision;
    std::vector<uint16_t>& words = b.qvx.areas[LinkArea(link)];
    // The link's own EEPROM starts afresh with type and revision in words 1 and 2. The file's
    // words are written afterwards and may replace even these, while the SCC's copy stays.
    words.assign(kLinkWords, 0);
    words[1] = code;
    words[2] = revision;
    if (auto e = value.find("eeprom"); e != value.end()) {
      const std::string ep = lp + "/eeprom";
      if (!e->is_object()) fail(ep, "an object is expected");
      for (const auto& [key, v] : e->items()) {
        if (key != "words") fail(ep + "/" + key, "a link's EEPROM takes \"words\"");
        if (!v.is_object()) fail(ep + "/words", "an object of words is expected");
        for (const auto& [index, word] : v.items()) {
          const std::string wp = ep + "/words/" + index;
          size_t used = 0;
          // Starts out of range, so an index that cannot be parsed is refused by the test below.
          unsigned n = kLinkWords;
          try {
            n = static_cast<unsigned>(std::stoul(index, &used));
          } catch (const std::exception&) {
            used = 0;
          }
          if (used != index.size() || index.empty() || n >= kLinkWords) fail(wp, "words 0 to 63 are expected");
          words[n] = number(word, wp, 0xFFFF);
        }
      }
    }
  }
}

}  // namespace bench
