// The calibrator's answer lines (answer.h).
#include "answer.h"

#include <cstring>
#include <limits>

namespace fluke725 {

namespace {

// Leaves *out untouched on failure, so a malformed answer keeps its value 0.
bool Decimal(const char* s, size_t size, bool sign, size_t maxDigits, int32_t* out) {
  size_t at = 0;
  bool negative = false;
  if (sign && size > 0 && s[0] == '-') {
    negative = true;
    at = 1;
  }
  // Rejects an empty number and a lone '-'; the digit limit also keeps v within 64 bits, as ten
  // digits reach at most 9999999999.
  if (at == size || size - at > maxDigits) return false;
  int64_t v = 0;
  for (; at < size; ++at) {
    if (s[at] < '0' || s[at] > '9') return false;
    v = v * 10 + (s[at] - '0');
  }
  if (negative) v = -v;
  // Ten digits can still exceed 32 bits: 2147483648 fails here, -2147483648 passes.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool Starts(const char* s, size_t size, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return size >= n && std::memcmp(s, prefix, n) == 0;
}

}  // namespace

Answer ParseAnswer(const char* line, size_t size) {
  Answer a;
  // The size < 2 test comes first, since size - 2 would otherwise wrap around.
  if (size < 2 || size > kAnswerMax || line[size - 2] != '\r' || line[size - 1] != '\n') return a;
  const size_t n = size - 2;
  if (n == 2 && std::memcmp(line, "OK", 2) == 0) {
    a.kind = Answer::kOk;
  } else if (Starts(line, n, "ERR ")) {
    if (Decimal(line + 4, n - 4, false, 9, &a.value)) a.kind = Answer::kError;
  } else if (Starts(line, n, "LOWER ")) {
    // For "LOWER -5", n is 8 and Decimal gets the 2 characters "-5"; the kind stays malformed
    // unless they parse.
    if (Decimal(line + 6, n - 6, true, 10, &a.value)) a.kind = Answer::kLower;
  }
  return a;
}

}  // namespace fluke725
