/*
 * Answers message boxes in place of a user and records them for the test. The object puts itself
 * in as responder when constructed and puts the earlier one back when destroyed, so nested
 * responders have to end in reverse order. Respond uses queued answers first in, first out, and
 * asks the fallback once the queue is empty.
 */
#include "testing/boxes.h"

#include <chrono>

#include "win32/thread.h"

namespace krt::testing {

BoxResponder::BoxResponder() : BoxResponder([](const Box& b) { return w32::MessageBoxDefaultButton(b.type); }) {}

BoxResponder::BoxResponder(AnswerFn fallback) : fallback_(std::move(fallback)) {
  previous_ = w32::SetMessageBoxResponder(this);
}

BoxResponder::~BoxResponder() { w32::SetMessageBoxResponder(previous_); }

void BoxResponder::Answer(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(id);
}

void BoxResponder::SetFallback(AnswerFn fallback) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(fallback);
}

std::vector<Box> BoxResponder::Boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

size_t BoxResponder::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_.size();
}

bool BoxResponder::WaitForBoxes(size_t n, int64_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return shown_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return boxes_.size() >= n; });
}

int BoxResponder::Respond(const w32::MessageBoxRequest& request) {
  Box box{request.text, request.caption, request.type, request.threadId};
  // The fallback is copied under the lock and called outside it, so that it may itself call Answer
  // or Count without a deadlock.
  AnswerFn fallback;
  int answer = 0;
  bool scripted = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    boxes_.push_back(box);
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
      scripted = true;
    } else {
      fallback = fallback_;
    }
  }
  shown_.notify_all();
  return scripted ? answer : fallback(box);
}

}  // namespace krt::testing
