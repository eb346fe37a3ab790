/*
 * Plays the host's side of one plug-in run: shows and records what the plug-in sends, and supplies
 * answers and operator actions. OnText parses a text and shows it, notes a verdict or passes a
 * prompt to Ask, which takes a line from Answers, checks it and returns the value. Answers also
 * releases the actions standing between answer lines, which Session applies to the station. Stops,
 * failed actions and unanswered prompts all end in the block's status word, changed atomically
 * from running to abort requested. Output and timer bookkeeping share one recursive mutex.
 */
#include "session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "win32/clock.h"
#include "win32/handle.h"
#include "win32/sync.h"
#include "win32/thread.h"
#include "win32/codepage.h"

namespace testhost {

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // characters beyond ASCII can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// While a prompt waits for its answer the virtual clock stands still: what the operator
// takes to answer costs the run no simulated time, and no time-out of the run runs out
// meanwhile. The waiting thread counts as blocked.
class HeldClock {
 public:
  // blocked_ is built before this body runs and destroyed after the destructor's body, so the
  // thread counts as blocked for as long as the clock is held. held_ remembers the choice, so that
  // Release matches an earlier Hold.
  HeldClock() : held_(w32::clock::IsVirtual()) {
    if (held_) w32::clock::Hold();
  }
  ~HeldClock() {
    if (held_) w32::clock::Release();
  }
  HeldClock(const HeldClock&) = delete;
  HeldClock& operator=(const HeldClock&) = delete;

 private:
  bool held_;
  w32::BlockedScope blocked_;
};

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

}  // namespace

std::optional<Answers> Answers::FromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the answers file " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromText(text, path, error);
}

std::optional<Answers> Answers::FromText(const std::string& text, const std::string& path, std::string* error) {
  std::istringstream in(text);
  Answers a;
  a.fromFile_ = true;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Comments and blank lines are counted too, so that messages give the line's true place in the
    // file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a # in the first column makes a comment. Empty lines are kept, since one answers an
    // instruction as a bare Enter does.
    if (!line.empty() && line[0] == '#') continue;
    std::optional<Action> action;
    if (!line.empty() && line[0] == '!') {
      std::string why;
      action = ParseAction(line, &why);
      if (!action) {
        *error = path + ": answers file line " + std::to_string(number) + ": " + why;
        return std::nullopt;
      }
    }
    a.lines_.push_back({number, line, std::move(action)});
  }
  return a;
}

void Answers::Apply(const Action& action, int number) {
  // Without a handler the action is dropped, so OnAction has to be called before the first prompt.
  if (apply_) apply_(action, (fromFile_ ? "answers file line " : "input line ") + std::to_string(number));
}

void Answers::Given() {
  // Looks ahead without consuming anything. If only actions remain, no further prompt may come to
  // release them, so they run now. If another answer follows them, they wait until Next is called
  // for it.
  size_t rest = next_;
  while (rest < lines_.size() && lines_[rest].action) ++rest;
  if (rest == lines_.size()) ApplyActions();
}

void Answers::ApplyActions() {
  for (; next_ < lines_.size() && lines_[next_].action; ++next_) Apply(*lines_[next_].action, lines_[next_].number);
}

Answers Answers::FromInput() {
  Answers a;
  a.terminal_ = isatty(STDIN_FILENO) != 0;
  return a;
}

Answers Answers::FromFunction(AskFn ask) {
  Answers a;
  a.ask_ = std::move(ask);
  return a;
}

std::optional<std::string> Answers::Next(const char* hint, const std::string& kind, const std::string& text) {
  if (ask_) {
    ++lastLine_;
    return ask_(kind, text);
  }
  if (fromFile_) {
    // The actions in front run first, so the station is changed before the procedure gets its
    // answer. After that next_ stands on an answer line or at the end.
    ApplyActions();
    if (next_ >= lines_.size()) return std::nullopt;
    lastLine_ = lines_[next_].number;
    return lines_[next_++].text;
  }
  for (;;) {
    if (terminal_) {
      std::fputs(hint, stdout);
      std::fflush(stdout);
    }
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // A last line without a line end still counts as an answer; nullopt is returned only when the
    // input ends with nothing read.
    if (c == EOF && line.empty()) return std::nullopt;
    ++lastLine_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] != '!') return line;
    // An action typed at a prompt is applied at once; the prompt still waits for its answer.
    std::string why;
    if (std::optional<Action> action = ParseAction(line, &why))
      Apply(*action, lastLine_);
    else
      std::fprintf(stderr, "testhost: input line %d: %s\n", lastLine_, why.c_str());
  }
}

std::string Answers::Where() const {
  if (ask_) return "answer " + std::to_string(lastLine_);
  return (fromFile_ ? "answers file line " : "input line ") + std::to_string(lastLine_);
}

Session::Session(const Options& options, Answers answers)
    : options_(options), answers_(std::move(answers)), station_(options.board, options.adapter),
      lastAnswerMs_(w32::clock::NowMs()) {
  // The handlers capture this, so the session must stay at its address; its mutex already rules
  // out copying and moving.
  answers_.OnAction([this](const Action& action, const std::string& where) { Act(action, where); });
  station_.OnStop([this](double seconds, std::string* error) { return ScheduleStop(seconds, error); });
  station_.OnWalkStop([this] {
    // The host's STOP once the probe left the last pin of its walk (on the run's thread).
    INT32 running = chk::kStatusRunning;
    if (std::atomic_ref<INT32>(params_.status)
            .compare_exchange_strong(running, chk::kStatusAbortRequested, std::memory_order_acq_rel))
      ShowEvent("stop", "the probe left the last pin");
  });
}

Session::~Session() { EndTimedActions(); }

bool Session::ScheduleStop(double seconds, std::string* error) {
  std::lock_guard lock(mutex_);
  // A manual-reset event: one SetEvent releases all waiting timer threads, and it stays set for
  // one that starts waiting later.
  if (!timedEnd_) timedEnd_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The delay counts from the last answer, or from the session's construction before there is one.
  // With an answer at 5000 ms and 2.5 s the stop is due at 7500 ms; if that has passed already,
  // the thread acts at once.
  auto stop = std::make_unique<TimedStop>(TimedStop{this, lastAnswerMs_ + static_cast<int64_t>(seconds * 1000), seconds});
  HANDLE thread = timedEnd_ ? CreateThread(nullptr, 0, &Session::StopThread, stop.get(), 0, nullptr) : nullptr;
  if (!thread) {
    *error = "cannot start the timer of the STOP";
    return false;
  }
  // Moving the unique_ptr leaves the TimedStop where it is, so the pointer already handed to the
  // thread stays valid.
  stops_.push_back(std::move(stop));
  stopThreads_.push_back(thread);
  return true;
}

// Waits on the one clock (virtual time in a run on the virtual clock) until the STOP is due,
// unless the run ends first.
DWORD WINAPI Session::StopThread(LPVOID parameter) {
  const TimedStop& stop = *static_cast<TimedStop*>(parameter);
  Session& s = *stop.session;
  for (;;) {
    const int64_t left = stop.atMs - w32::clock::NowMs();
    if (left <= 0) break;
    // The cap keeps the wait within a DWORD and below INFINITE, so a longer delay takes several
    // rounds, each working out the remaining time anew.
    const DWORD wait = static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF));
    if (WaitForSingleObject(s.timedEnd_, wait) == WAIT_OBJECT_0) return 0;
  }
  // The host's STOP is its abort request: status 1 while the run is going.
  INT32 running = chk::kStatusRunning;
  // The exchange succeeds only from running, so a stop that comes due after the test has finished
  // leaves the final status alone and shows nothing.
  if (std::atomic_ref<INT32>(s.params_.status)
          .compare_exchange_strong(running, chk::kStatusAbortRequested, std::memory_order_acq_rel)) {
    char text[64];
    std::snprintf(text, sizeof text, "after %g s", stop.seconds);
    s.ShowEvent("stop", text);
  }
  return 0;
}

void Session::EndTimedActions() {
  std::vector<HANDLE> threads;
  {
    // This lock must end before the waits below: a thread about to show its stop needs the same
    // mutex, and waiting for it with the lock held would hang.
    std::lock_guard lock(mutex_);
    threads.swap(stopThreads_);
    if (timedEnd_) SetEvent(timedEnd_);
  }
  for (HANDLE t : threads) {
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
  }
  std::lock_guard lock(mutex_);
  // The threads point into stops_ and wait on the event, so both go only after the threads have
  // ended. A second call, such as the destructor's, finds nothing left to do.
  stops_.clear();
  if (timedEnd_) CloseHandle(timedEnd_);
  timedEnd_ = nullptr;
}

// An operator action between two answers: shown, applied through the bench; one that fails
// requests an abort, since the station is then not as the run expects it.
void Session::Act(const Action& action, const std::string& where) {
  ShowEvent("action", action.Text());
  std::string error;
  if (action.word->apply(action, station_, &error)) return;
  ShowEvent("error", where + ": " + action.Text() + ": " + error);
  RequestAbort("an operator action failed");
}

void Session::RemoveRunWiring() {
  std::string error;
  // The placements are restored even when removing the wiring failed.
  if (!station_.RemoveRunWiring(&error))
    std::fprintf(stderr, "testhost: cannot remove the run's wiring: %s\n", error.c_str());
  if (!station_.RestoreRunPlacements(&error))
    std::fprintf(stderr, "testhost: cannot put back what the run placed: %s\n", error.c_str());
}

void Session::Show(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (text.empty()) return;
  // The transcript and a sink get the text unconverted; only standard output is turned from code
  // page 1252 into UTF-8.
  transcript_ += text;
  if (sink_) {
    sink_(text);
    atLineStart_ = text.back() == '\n';
    return;
  }
  std::string shown = w32::Cp1252ToUtf8(text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
  atLineStart_ = text.back() == '\n';
}

// A protocol event stands on a line of its own: "[label] text".
void Session::ShowEvent(const std::string& label, std::string_view body) {
  // Held across the call to Show, which locks again, hence the recursive mutex. No other thread's
  // text can slip in between the look at atLineStart_ and the event's line.
  std::lock_guard lock(mutex_);
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
  // After "Measuring" without a line end, progress 50 is written as a line break, then "[progress]
  // 50" and its own line end.
  std::string line = atLineStart_ ? "" : "\n";
  line += "[" + label + "]";
  if (!body.empty()) line += " " + std::string(body);
  Show(line + "\n");
}

bool Session::RequestAbort(const char* why) {
  // Only a running test is asked to stop; a finished one keeps its final status.
  INT32 running = chk::kStatusRunning;
  bool asked = std::atomic_ref<INT32>(params_.status)
                   .compare_exchange_strong(running, chk::kStatusAbortRequested, std::memory_order_acq_rel);
  if (asked) ShowEvent("abort requested", why);
  return asked;
}

// Runs on the run's thread; the lock is taken only while text is shown, so that an abort
// request of the operator is shown while a prompt waits.
int Session::OnText(DWORD userData, const std::string& text) {
  if (userData != params_.userData) ShowEvent("warning", "output callback called with foreign user data");
  chk::ParsedText t = chk::ParseText(text);
  switch (t.command) {
    case chk::Command::Report:
      Show(text);
      return 0;
    case chk::Command::VerdictFail:
    case chk::Command::VerdictPass:
      // A later verdict replaces an earlier one, so the last one counts.
      verdict_ = t.command == chk::Command::VerdictPass ? Verdict::Pass : Verdict::Fail;
      ShowEvent("verdict", verdict_ == Verdict::Pass ? "passed" : "failed");
      return 0;
    case chk::Command::Progress:
      ShowEvent("progress", t.body);
      return 0;
    case chk::Command::Graph:
      ShowEvent("graph", t.body);
      return 0;
    case chk::Command::Instruct:
    case chk::Command::YesNo:
    case chk::Command::Confirm:
    case chk::Command::Integer:
      return Ask(t.command, t.body);
    case chk::Command::Unknown:
      ShowEvent("unknown command", text);
      return 0;
  }
  return 0;
}

// Answers one prompt. A prompt without a valid answer requests an abort and is answered
// no / cancelled / 0, so that the procedure stops at its next check.
int Session::Ask(chk::Command command, std::string_view body) {
  const char* label = "instruction";
  const char* hint = "(press Enter when done, or type abort) > ";
  // The comma operator puts both assignments under the one if; an instruction keeps the defaults
  // above.
  if (command == chk::Command::YesNo) label = "question", hint = "(y/n, or abort) > ";
  if (command == chk::Command::Confirm) label = "prepare", hint = "(c to confirm, cancel, or abort) > ";
  if (command == chk::Command::Integer) label = "number", hint = "(a whole number, or abort) > ";
  ShowEvent(label, body);
  for (;;) {
    std::optional<std::string> line;
    {
      // The inner scope lets the clock run again before the answer is checked, and holds it anew
      // if the prompt is repeated.
      HeldClock waiting;
      waitingForAnswer_.store(true);
      line = answers_.Next(hint, label, std::string(body));
      waitingForAnswer_.store(false);
    }
    if (!line) {
      RequestAbort("no answer to the prompt");
      return 0;
    }
    // Case and surrounding blanks do not matter: " Yes " becomes "yes". The word abort is tested
    // ahead of the switch, so it works at each kind of prompt.
    std::string word = Lower(Trim(*line));
    if (word == "abort") {
      RequestAbort("by the operator");
      return 0;
    }
    int answer = 0;
    bool valid = true;
    switch (command) {
      case chk::Command::Instruct:
        // Whatever was typed other than abort acknowledges an instruction, an empty line included.
        ShowEvent("answer", "acknowledged");
        break;
      case chk::Command::YesNo:
        if (OneOf(word, {"y", "yes", "j", "ja", "1"})) answer = 1;
        else if (!OneOf(word, {"n", "no", "nein", "0"})) valid = false;
        if (valid) ShowEvent("answer", answer ? "yes" : "no");
        break;
      case chk::Command::Confirm:
        if (OneOf(word, {"c", "confirm", "ok", "y", "yes", "1"})) answer = 1;
        else if (!OneOf(word, {"cancel", "n", "no", "0"})) valid = false;
        if (valid) ShowEvent("answer", answer ? "confirmed" : "cancelled");
        break;
      default: {
        // strtoll sets errno only on an error, so an old value has to be cleared first. "12x"
        // fails because *end is not the terminator, and 3000000000 fits a long long but exceeds
        // INT32_MAX.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(word.c_str(), &end, 10);
        valid = !word.empty() && !errno && !*end && v >= INT32_MIN && v <= INT32_MAX;
        answer = static_cast<int>(v);
        if (valid) ShowEvent("answer", std::to_string(answer));
        break;
      }
    }
    if (valid) {
      // Set before Given, because a stop among the actions that follow the last answer counts its
      // seconds from this time.
      lastAnswerMs_ = w32::clock::NowMs();
      answers_.Given();
      return answer;
    }
    std::string message = answers_.Where() + ": \"" + *line + "\" does not answer this prompt";
    // The file's line is used up, and asking again would take one meant for a later prompt, so the
    // run is aborted. Typed input and an asking function get another try.
    if (answers_.FromAnswersFile()) {
      ShowEvent("error", message);
      RequestAbort("the answers file does not answer the prompt");
      return 0;
    }
    ShowEvent("error", message);  // asked again
  }
}

void Session::OnDone(DWORD userData) {
  // Counted rather than just flagged, so that Evaluate can tell a missing call and repeated calls
  // from the single one it expects.
  ++doneCalls_;
  ShowEvent("done", "result " + std::to_string(params_.result) + ", status " +
                        std::to_string(std::atomic_ref<INT32>(params_.status).load()));
}

const char* ResultText(DWORD result) {
  switch (result) {
    case chk::kResultPassed: return "passed";
    case chk::kResultAborted: return "aborted, or tolerance file missing";
    case chk::kResultTimeoutNotSet: return "bus time-out not set";
    case chk::kResultDriverNotLoaded: return "a device driver did not load";
    case chk::kResultNotSupported: return "not supported, or identification failed";
    case chk::kResultDriverCall: return "a driver call failed";
    case chk::kResultDacCurrent: return "adapter DAC current out of its window";
    case chk::kResultEeprom: return "EEPROM access failed";
    case chk::kResultDuplicateModule: return "duplicate module on the bus";
    case chk::kResultChecksFailed: return "checks failed";
    // Other codes are not an error here; they are reported as the procedure's own.
    default: return "result of the procedure";
  }
}

const char* StatusText(INT32 status) {
  switch (status) {
    case chk::kStatusAbortRequested: return "abort requested";
    case chk::kStatusAborted: return "aborted";
    case chk::kStatusPassed: return "passed";
    case chk::kStatusFailed: return "failed";
    case chk::kStatusRunning: return "running";
    default: return "unknown";
  }
}

}  // namespace testhost
