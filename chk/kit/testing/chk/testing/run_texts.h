// What the tests of the test procedures share: the texts one TestFunction call printed, in
// the order they came, and the questions a test asks of them.
#pragma once

#include <string>
#include <vector>

namespace chk::testing {

struct RunTexts {
  std::vector<std::string> texts;

  std::string All() const {
    std::string all;
    for (const auto& t : texts) all += t;
    return all;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& t : texts) n += t == text;
    return n;
  }
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (const auto& t : texts) n += t.rfind(prefix, 0) == 0;
    return n;
  }
};

}  // namespace chk::testing
