// Runs a_helpdesk's export on the test's thread as KRT32 does, on a bench and drives built
// for the test: the options dialog is filled in through the UI driver, the report is read
// back from its drive, and message boxes are answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "a_helpdesk.h"
#include "bench/bench_test.h"
#include "testing/boxes.h"
#include "testing/drives.h"
#include "testing/home.h"
#include "testing/ui_driver.h"

namespace helpdesk_test {

inline constexpr const char* kOptionsCaption = "QUORVA Helpdesk File";
inline constexpr const char* kProgressCaption = "Creating Helpdesk File ...";
inline constexpr const char* kNotCreated = "Helpdesk File was not created correctly!";
enum : int {
  kFileName = 14004,
  kStatus = 14006,
  kBrowse = 14008,
  kSystem = 14012,
  kRegistry = 14013,
  kLibraries = 14014,
  kZip = 14015,
  kBoards = 14016,
  kNetwork = 14017,
  kStop = 14016,
  kWaitText = 6000,
};

// What the user ticks and types; an empty name keeps the default one.
struct Choice {
  std::string name;
  std::vector<int> ticks;
};

class HelpdeskTest : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    drives_ = std::make_unique<krt::testing::DriveMap>("D", 'N');
    ui_ = std::make_unique<krt::testing::UiDriver>();
  }
  void TearDown() override {
    ui_.reset();
    drives_.reset();
    BenchTest::TearDown();
  }

  krt::testing::DriveMap& Drives() { return *drives_; }
  krt::testing::UiDriver& Ui() { return *ui_; }
  std::string D(const std::string& rel) const { return drives_->Root('D') + "/" + rel; }

  // Fills the options dialog as a user does, clicks Create, and then runs `atOptions`
  // (null: nothing) for what follows; returns when the export does.
  void Run(const Choice& choice, std::function<void(HWND options)> afterCreate = {}) {
    Ui().WhenShown(kOptionsCaption, [this, choice, afterCreate](HWND dialog) {
      if (!choice.name.empty()) Ui().TypeInto(krt::testing::UiDriver::Control(dialog, kFileName), choice.name);
      for (int id : choice.ticks) {
        HWND box = krt::testing::UiDriver::Control(dialog, id);
        // 14017 is enabled by the click on 14014 before it.
        Ui().When([box] { return krt::testing::UiDriver::Enabled(box); }, [this, box] { Ui().Click(box); });
      }
      Ui().Later([this, dialog, afterCreate] {
        Ui().ClickButton(dialog, IDOK);
        if (afterCreate) Ui().Later([dialog, afterCreate] { afterCreate(dialog); });
      });
    });
    EXPECT_EQ(MakeHelpdeskFile(), 0u);
  }

  // The report's lines (split at CR LF) with its times and dates replaced by T and DATE.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at));
    static const std::regex time(R"(\b\d\d:\d\d:\d\d\b)"), date(R"(\b\d\d\d\d-\d\d-\d\d\b)");
    for (std::string& line : lines) line = std::regex_replace(std::regex_replace(line, time, "T"), date, "DATE");
    return lines;
  }
  // The lines of one section: from its title line to the separator after it.
  static std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<std::string> out;
    bool in = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!in && lines[i] == title) {
        in = true;
        out.push_back(lines[i - 1]);
      }
      if (in) out.push_back(lines[i]);
      if (in && lines[i] == std::string(106, '=')) break;
    }
    return out;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const krt::testing::Box& b : boxes.Boxes()) texts.push_back(b.text);
    return texts;
  }

  krt::testing::BoxResponder boxes;

 private:
  std::unique_ptr<krt::testing::DriveMap> drives_;
  std::unique_ptr<krt::testing::UiDriver> ui_;
};

}  // namespace helpdesk_test
