// What the tests of the test procedures share: the texts one TestFunction call printed, in
// the order they came, and the questions a test asks of them.
#pragma once

#include <cstddef>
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
  int CountContaining(const std::string& part) const {
    int n = 0;
    for (const auto& t : texts) n += t.find(part) != std::string::npos;
    return n;
  }
  // Texts that start with `prefix`.
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (const auto& t : texts) n += t.rfind(prefix, 0) == 0;
    return n;
  }
  bool Has(const std::string& prefix) const { return CountPrefix(prefix) > 0; }
  size_t Index(const std::string& prefix, size_t from = 0) const {
    for (size_t i = from; i < texts.size(); ++i)
      if (texts[i].rfind(prefix, 0) == 0) return i;
    return std::string::npos;
  }
  // The text that ends the section whose heading starts with `heading`: "OK\n", "FAILED\n"
  // or the separator (a section that failed without its "FAILED" line).
  std::string Verdict(const std::string& heading) const {
    size_t i = Index(heading);
    if (i == std::string::npos) return "(no section)";
    for (++i; i < texts.size(); ++i)
      if (texts[i] == "OK\n" || texts[i] == "FAILED\n" || texts[i].rfind("----------", 0) == 0) return texts[i];
    return "(no end)";
  }
};

}  // namespace chk::testing
