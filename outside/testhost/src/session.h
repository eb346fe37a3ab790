// One run of a test plug-in: the parameter block, the host's side of the callbacks and
// line protocol, the answers to the run's prompts and the transcript for the report.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "actions.h"
#include "chk/contract.h"
#include "options.h"

namespace testhost {

// Where the answers to the run's prompts come from: the lines of an answers file,
// standard input (a terminal shows a prompt mark), or a function that asks the operator
// (given the prompt's kind and text; nullopt when there is no answer). Lines of a file or
// of standard input that start with "!" are operator actions (actions.h), handed to the
// action handler in their turn: those before an answer just before it is given, those
// after the last answer once it is given.
class Answers {
 public:
  using AskFn = std::function<std::optional<std::string>(const std::string& kind, const std::string& text)>;
  static Answers FromFunction(AskFn ask);

  // Reads and checks the file: an unknown action or a bad argument is an error that names
  // the line.
  static std::optional<Answers> FromFile(const std::string& path, std::string* error);
  // The same for the file's text (`path` names it in messages).
  static std::optional<Answers> FromText(const std::string& text, const std::string& path, std::string* error);
  static Answers FromInput();

  // Applies an action; `where` names its line for messages.
  using ActionFn = std::function<void(const Action& action, const std::string& where)>;
  void OnAction(ActionFn apply) { apply_ = std::move(apply); }

  // The next answer line, or nullopt when there is none. `hint` is shown on a terminal;
  // `kind` and `text` are the prompt's, for an asking function.
  std::optional<std::string> Next(const char* hint, const std::string& kind = {}, const std::string& text = {});
  // The answer just taken was given: after the last answer the actions that follow it apply.
  void Given();
  bool FromAnswersFile() const { return fromFile_; }
  // Where the last answer came from, for messages ("answers file line 3").
  std::string Where() const;

 private:
  bool fromFile_ = false;
  bool terminal_ = false;
  struct Line {
    int number;
    std::string text;
    std::optional<Action> action;
  };
  void ApplyActions();  // those that come next, up to the next answer
  void Apply(const Action& action, int number);

  AskFn ask_;
  ActionFn apply_;
  std::vector<Line> lines_;
  size_t next_ = 0;
  int lastLine_ = 0;
};

enum class Verdict { None, Pass, Fail };

class Session {
 public:
  Session(const Options& options, Answers answers);
  ~Session();

  TestParams& params() { return params_; }

  // The host's side of the callbacks (called on the run's thread).
  int OnText(DWORD userData, const std::string& text);
  void OnDone(DWORD userData);

  // Abort request from the operator (any thread): status 1 while the run is going.
  bool RequestAbort(const char* why);
  // At the run's end: removes what the run's actions wired and puts back what they placed
  // (an error goes to standard error).
  void RemoveRunWiring();
  // At the run's end: timed actions still waiting are dropped (their threads end).
  void EndTimedActions();

  // A prompt of the run waits for its answer (any thread).
  bool WaitingForAnswer() const { return waitingForAnswer_.load(); }

  // After the run.
  Verdict verdict() const { return verdict_; }
  int doneCalls() const { return doneCalls_; }
  std::string Transcript() const { return transcript_; }
  void Show(const std::string& text);  // shown and kept for the report, as it comes
  // Where shown text goes instead of standard output (called under the session's lock).
  void ShowTo(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

 private:
  int Ask(chk::Command command, std::string_view body);
  void ShowEvent(const std::string& label, std::string_view body);

  void Act(const Action& action, const std::string& where);
  // "!stop after SECONDS": a thread of the platform waits on its clock and presses STOP.
  bool ScheduleStop(double seconds, std::string* error);
  static DWORD WINAPI StopThread(LPVOID parameter);

  Options options_;
  Answers answers_;
  Station station_;
  TestParams params_{};
  std::recursive_mutex mutex_;
  std::string transcript_;
  std::function<void(const std::string&)> sink_;
  bool atLineStart_ = true;
  std::atomic<bool> waitingForAnswer_{false};
  Verdict verdict_ = Verdict::None;
  int doneCalls_ = 0;
  int64_t lastAnswerMs_;            // when the last answer was given (the run's clock)
  HANDLE timedEnd_ = nullptr;       // set at the run's end: the timed actions' threads end
  struct TimedStop {
    Session* session;
    int64_t atMs;
    double seconds;
  };
  std::vector<std::unique_ptr<TimedStop>> stops_;
  std::vector<HANDLE> stopThreads_;
};

// The texts of the result codes and status values, for the summary and the report.
const char* ResultText(DWORD result);
const char* StatusText(INT32 status);

}  // namespace testhost
