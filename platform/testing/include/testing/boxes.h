// Records and answers message boxes shown on any thread while it lives.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "testing/wait.h"
#include "win32/msgbox.h"

namespace krt::testing {

struct Box {
  std::string text;
  std::string caption;
  UINT type = 0;
  DWORD threadId = 0;
};

class BoxResponder : public w32::MessageBoxResponder {
 public:
  using AnswerFn = std::function<int(const Box&)>;
  // Answers with the box's default button unless told otherwise.
  BoxResponder();
  explicit BoxResponder(AnswerFn fallback);
  ~BoxResponder();
  BoxResponder(const BoxResponder&) = delete;
  BoxResponder& operator=(const BoxResponder&) = delete;

  // Scripted answers, taken in order by the next boxes; then the fallback answers.
  void Answer(int id);
  void SetFallback(AnswerFn fallback);

  std::vector<Box> Boxes() const;
  size_t Count() const;
  // Waits in real time until at least n boxes have been shown.
  bool WaitForBoxes(size_t n, int64_t timeoutMs = kWaitMs);

  int Respond(const w32::MessageBoxRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable shown_;
  std::vector<Box> boxes_;
  std::deque<int> answers_;
  AnswerFn fallback_;
  w32::MessageBoxResponder* previous_ = nullptr;
};

}  // namespace krt::testing
