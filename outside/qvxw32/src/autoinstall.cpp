// QVXW32 over the bench: the auto installation that a board's flash loader runs after a
// reset. With a valid flash header (identifier 0x55AAAA55, status 0xFF) the loader (task
// 0x3FF, program 0xFF00) starts and executes the INF text the header's Auto Installation
// range names: each MxINST line installs its program from the bytes its 'Flash line points
// at (stored address + 0x80000 = flash offset), each MxPAR line writes its bytes into a
// task's parameters. Lines it cannot use are passed over, as the loader does. Its procedure
// 0 does the same for an INF text in board RAM, whose 'Flash lines give RAM addresses.
#include <cctype>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"

using namespace bench;

namespace qvxw32 {

namespace {

constexpr uint32_t kIdentifier = 0x55AAAA55;
constexpr uint32_t kStoredBase = 0x80000;  // stored address = flash offset - 0x80000
constexpr uint16_t kLoaderTask = 0x3FF, kLoaderProgram = 0xFF00;

uint32_t FlashU32(const QvxFlash& f, uint32_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(f.ByteAt(offset + i)) << (8 * i);
  return v;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

bool Hex(const std::string& s, uint32_t* v) {
  if (s.empty() || s.size() > 8) return false;
  char* end = nullptr;
  *v = static_cast<uint32_t>(std::strtoul(s.c_str(), &end, 16));
  return *end == 0;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsCommand(const std::string& keyword, const char* verb) {
  return keyword.size() == 2 + std::char_traits<char>::length(verb) && keyword[0] == 'M' &&
         (keyword[1] == '6' || keyword[1] == '7' || keyword[1] == '8') && keyword.substr(2) == verb;
}

}  // namespace

namespace {

// Executes an INF text as the loader does: each MxINST line installs its program from the
// place and size its 'Flash line gives (`origin` names where the bytes lie, `inRange` says
// whether they are there), each MxPAR line writes its bytes into a task's parameters.
void ExecuteInf(Board& bd, const std::string& text, const char* origin,
                const std::function<bool(uint32_t address, uint32_t size)>& inRange) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> fields = Fields(Upper(lines[i]));
    if (fields.empty()) continue;
    if (IsCommand(fields[0], "INST") && lines[i].size() > 19 && i + 1 < lines.size()) {
      // Fixed columns: the file name in 7 to 18, then program, task, interrupt, data size, flags.
      std::vector<std::string> rest = Fields(lines[i].substr(19));
      std::vector<std::string> where = Fields(Upper(lines[i + 1]));
      uint32_t program, task, irq, dataSize, flags, address, size;
      if (rest.size() != 5 || where.size() < 3 || where[0] != "'FLASH" || !Hex(rest[0], &program) ||
          !Hex(rest[1], &task) || !Hex(rest[2], &irq) || !Hex(rest[3], &dataSize) || !Hex(rest[4], &flags) ||
          !Hex(where[1], &address) || !Hex(where[2], &size))
        continue;
      if (!inRange(address, size)) continue;
      std::string name = lines[i].substr(7, 12);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      Install(bd, static_cast<uint16_t>(task), static_cast<uint16_t>(program), static_cast<uint16_t>(irq),
              static_cast<uint16_t>(flags), dataSize, std::string(origin) + " " + name, size);
      ++i;
    } else if (IsCommand(fields[0], "PAR") && fields.size() >= 4) {
      uint32_t task, offset;
      if (!Hex(fields[1], &task) || !Hex(fields[2], &offset)) continue;
      Task* t = FindTask(bd, static_cast<uint16_t>(task));
      if (!t) continue;
      for (size_t k = 3; k < fields.size(); ++k) {
        uint32_t byte;
        if (!Hex(fields[k], &byte) || byte > 0xFF || offset + (k - 3) >= t->params.size()) break;
        t->params[offset + (k - 3)] = static_cast<uint8_t>(byte);
      }
    }
  }
}

}  // namespace

void RunAutoInstallation(Board& bd) {
  QvxFlash& f = bd.qvx.flash;
  if (!f.present || bd.type == 2) return;
  if (FlashU32(f, 0) != kIdentifier || f.ByteAt(4) != 0xFF) return;
  uint32_t start = FlashU32(f, 10) + kStoredBase, end = FlashU32(f, 14) + kStoredBase;
  if (end < start || end > f.Size()) return;
  uint16_t loaderSize = static_cast<uint16_t>(f.ByteAt(8) | f.ByteAt(9) << 8);
  if (Install(bd, kLoaderTask, kLoaderProgram, 0, 0x1000, 0, "(flash loader)", loaderSize)) return;

  std::string text;
  for (uint32_t o = start; o < end; ++o) text.push_back(static_cast<char>(f.ByteAt(o)));
  ExecuteInf(bd, text, "(flash)", [&](uint32_t address, uint32_t size) {
    const uint32_t offset = address + kStoredBase;  // a stored address
    return offset <= f.Size() && size <= f.Size() - offset;
  });
}

void RunRamInstallation(Board& bd, uint32_t start, uint32_t end) {
  const QvxBoard& q = bd.qvx;
  auto inRam = [&](uint32_t address, uint32_t size) {
    return address >= q.memA && address <= q.memB && size <= q.memB - address + 1;
  };
  if (end < start || !inRam(start, end - start)) return;
  std::string text(end - start, '\0');
  for (uint32_t i = 0; i < text.size(); ++i) {
    uint8_t byte = 0;
    BoardMemoryByte(q, start + i, &byte);
    text[i] = static_cast<char>(byte);
  }
  ExecuteInf(bd, text, "(RAM)", inRam);
}

}  // namespace qvxw32
