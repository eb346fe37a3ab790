// What every host of a test plug-in does around its one TestFunction call: the parameter
// block filled from the options, the outcome judged from the block and the session, and
// the report written. The test host and the test centre probehost both link it.
#pragma once

#include <cstdint>
#include <string>

#include "chk/contract.h"
#include "options.h"
#include "session.h"

namespace testhost {

// Fills the block; the installation's share is drive H: from then on (RegisterShareDrive).
void FillParams(TestParams& p, const Options& o, DWORD cpuHandle, TestOutputCallback output, TestDoneCallback done);

// The installation's share folder (share/ beside bin/), where there is one, as drive H:,
// the station's share that procedures name by fixed paths ("H:\POST\...").
void RegisterShareDrive();

struct Outcome {
  int returned = -1;
  DWORD result = 0;
  INT32 status = 0;
  Verdict verdict = Verdict::None;
  int doneCalls = 0;
  int exitCode = 2;
  std::string problem;  // why the run counts as one without a verdict
};

// Fills the outcome from the block and the session after the run (`returned` is the
// caller's).
void Evaluate(TestParams& p, const Session& session, Outcome& out);

// The local time of the one clock (simulated under the virtual clock) in strftime's format.
std::string NowText(const char* format);

// The run's span: its stamps and length on the one clock (simulated time under the virtual
// clock, which starts at the real time of its start) and its length in wall time.
class RunTimes {
 public:
  RunTimes();  // starts now
  void Stop();
  const std::string& started() const { return started_; }
  const std::string& finished() const { return finished_; }
  // "simulated time N.N s, wall time M.M s"
  std::string Summary() const;

 private:
  std::string started_, finished_;
  int64_t clockStartMs_, clockMs_ = 0;
  int64_t wallStartNs_, wallNs_ = 0;
};

// Writes the report to a host path; false when it could not be written.
bool WriteReport(const std::string& path, const Options& o, const TestParams& p, const RunTimes& times,
                 const std::string& transcript, const Outcome& out);

const char* VerdictText(Verdict verdict);

}  // namespace testhost
