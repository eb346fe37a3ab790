// What the spy shows of each window of one control class beside its line: kept apart
// from the controls' own state so that the spy (on any thread) never touches a control.
// Each control source holds one static SpyTexts; it registers its spy hook when built.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "user/spy.h"

namespace user {

class SpyTexts {
 public:
  SpyTexts() {
    AddSpyItemHook([this](HWND hwnd) {
      std::lock_guard<std::mutex> g(mutex_);
      auto it = texts_.find(hwnd);
      return it == texts_.end() ? std::string() : it->second;
    });
  }
  SpyTexts(const SpyTexts&) = delete;
  SpyTexts& operator=(const SpyTexts&) = delete;

  // Sets what hwnd's line shows (" key=value ..."), telling the spy when it changed.
  void Set(HWND hwnd, std::string text) {
    {
      std::lock_guard<std::mutex> g(mutex_);
      auto& slot = texts_[hwnd];
      if (slot == text) return;
      slot = std::move(text);
    }
    SpyChanged();
  }
  // Forgets a window (its WM_NCDESTROY).
  void Erase(HWND hwnd) {
    std::lock_guard<std::mutex> g(mutex_);
    texts_.erase(hwnd);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, std::string> texts_;
};

}  // namespace user
