// The process calibrator's command lines (calibrator_commands.h).
#include "calibrator_commands.h"

#include <limits>

namespace bench {

namespace {

// A decimal number of the whole text `s` from `at` to `end`: digits only (a leading '-'
// where `sign`), at most 10 of them, within an i32.
bool Decimal(const std::string& s, size_t at, size_t end, bool sign, int32_t* out) {
  bool negative = false;
  if (sign && at < end && s[at] == '-') {
    negative = true;
    ++at;
  }
  if (at >= end || end - at > 10) return false;
  int64_t v = 0;
  for (size_t i = at; i < end; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool StartsWith(const std::string& s, const char* prefix, size_t* rest) {
  const std::string p(prefix);
  if (s.compare(0, p.size(), p) != 0) return false;
  *rest = p.size();
  return true;
}

}  // namespace

CalibratorCommand ParseCalibratorCommand(const std::string& line) {
  CalibratorCommand c;
  if (line.size() > kCalibratorLineMax) return c;
  size_t at = 0;
  if (line == "REMOTE") c.kind = CalibratorCommand::kRemote;
  else if (line == "LOCAL") c.kind = CalibratorCommand::kLocal;
  else if (line == "LOWER?") c.kind = CalibratorCommand::kLower;
  else if (StartsWith(line, "FUNC ", &at)) {
    const size_t comma = line.find(',', at);
    if (comma != std::string::npos && Decimal(line, at, comma, false, &c.a) &&
        Decimal(line, comma + 1, line.size(), false, &c.b))
      c.kind = CalibratorCommand::kFunction;
  } else if (StartsWith(line, "SOURCE ", &at)) {
    if (Decimal(line, at, line.size(), true, &c.a)) c.kind = CalibratorCommand::kSource;
  }
  return c;
}

}  // namespace bench
