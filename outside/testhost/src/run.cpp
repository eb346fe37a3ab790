/*
 * Does the host's work around one plug-in call: fills the parameter block, times the run, judges
 * it and writes the report. FillParams comes before the call, as it puts the addresses, texts and
 * callbacks into the block. Evaluate comes after it and joins the block's result and status with
 * the verdict and callback count that the Session gathered meanwhile. A RunTimes must be stopped
 * before WriteReport, or its finish stamp is empty and both lengths are zero.
 */
#include "run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "bench/bench.h"
#include "win32/clock.h"
#include "win32/codepage.h"
#include "win32/path.h"

namespace testhost {

namespace {

// Copies a command-line text (UTF-8) into a fixed field in code page 1252, NUL-terminated.
void CopyField(char* field, size_t room, const std::string& utf8) {
  std::string text = w32::Utf8ToCp1252(utf8);
  // One byte is kept for the terminator, so room must be at least 1. Longer text is cut: 300
  // characters in a field of 258 bytes leave 257.
  size_t n = std::min(text.size(), room - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

void RegisterShareDrive() {
  const std::string share = bench::InstallationBase() + "/share";
  std::error_code ec;
  // A missing share folder is passed over silently, and ec keeps a failed lookup from throwing.
  if (!std::filesystem::is_directory(share, ec)) return;
  if (!w32::RegisterDrive('H', share))
    std::fprintf(stderr, "testhost: the share %s could not be registered as drive H:\n", share.c_str());
}

void FillParams(TestParams& p, const Options& o, DWORD cpuHandle, TestOutputCallback output, TestDoneCallback done) {
  RegisterShareDrive();
  p.userData = 0;
  p.board = o.board;
  p.adapterSlot = o.adapter.slot;
  p.adapterLayer = o.adapter.layer;
  // Without a CPU position both fields stay as the caller set them.
  if (o.cpu) {
    p.cpuSlot = o.cpu->slot;
    p.cpuLayer = o.cpu->layer;
  }
  p.cpuHandle = cpuHandle;
  p.moduleType = o.presetType.value_or(0);
  CopyField(p.serialNumber, sizeof p.serialNumber, o.serial);
  CopyField(p.productionState, sizeof p.productionState, o.state);
  CopyField(p.testerName, chk::kTesterNameRoom, o.tester);
  // Both words are written only when asked for, otherwise they keep what the block held: zero in a
  // value-initialized one.
  if (o.step) chk::WriteParamWord(&p, chk::kStepSelectorOffset, *o.step);
  if (o.allSteps) chk::WriteParamWord(&p, chk::kAllStepsOffset, chk::kAllStepsMarker);
  p.output = output;
  p.done = done;
  p.auxiliary = o.auxiliary;
  p.flags = static_cast<BYTE>((o.statistics ? chk::kFlagStatistics : 0) | (o.mddTest ? chk::kFlagMddTest : 0));
  p.calibratorPort = o.calibratorPort;
}

std::string NowText(const char* format) {
  // The clock gives milliseconds and time_t counts seconds, so the fraction is dropped.
  std::time_t now = static_cast<std::time_t>(w32::clock::WallMs() / 1000);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &tm);
  return buffer;
}

namespace {
int64_t WallNs() {
  // steady_clock never goes back, so setting the system time during a run does not distort the
  // length. Only differences of this value have a meaning.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
constexpr char kStampFormat[] = "%Y-%m-%d %H:%M:%S";
}  // namespace

RunTimes::RunTimes()
    : started_(NowText(kStampFormat)), clockStartMs_(w32::clock::NowMs()), wallStartNs_(WallNs()) {}

void RunTimes::Stop() {
  clockMs_ = w32::clock::NowMs() - clockStartMs_;
  wallNs_ = WallNs() - wallStartNs_;
  finished_ = NowText(kStampFormat);
}

std::string RunTimes::Summary() const {
  char text[96];
  // 12340 ms and 2500000000 ns give "simulated time 12.3 s, wall time 2.5 s".
  std::snprintf(text, sizeof text, "simulated time %.1f s, wall time %.1f s", static_cast<double>(clockMs_) / 1e3,
                static_cast<double>(wallNs_) / 1e9);
  return text;
}

bool WriteReport(const std::string& path, const Options& o, const TestParams& p, const RunTimes& times,
                 const std::string& transcript, const Outcome& out) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  auto cp = [](const std::string& s) { return w32::Utf8ToCp1252(s); };
  f << "Test report\n";
  f << "plug-in: " << o.plugin << "\n";
  f << "started: " << times.started() << "\n";
  // The item is printed one layer above the adapter: adapter 4:0 gives item 4:1.
  f << "board " << p.board << ", adapter " << p.adapterSlot << ":" << p.adapterLayer << ", item "
    << p.adapterSlot << ":" << (p.adapterLayer + 1) << ", CPU " << p.cpuSlot << ":" << p.cpuLayer << " (handle "
    << p.cpuHandle << ")\n";
  f << "tester: " << cp(o.tester) << "\nserial number: " << cp(o.serial) << "\nproduction state: " << cp(o.state)
    << "\n";
  f << "statistics: " << (o.statistics ? "yes" : "no") << ", MDD test: " << (o.mddTest ? "yes" : "no")
    << ", calibrator port: COM" << static_cast<int>(o.calibratorPort) << "\n";
  f << "\n" << transcript;
  if (!transcript.empty() && transcript.back() != '\n') f << "\n";
  f << "\n";
  f << "verdict: " << VerdictText(out.verdict) << "\n";
  f << "result: " << out.result << " (" << ResultText(out.result) << ")\n";
  f << "status: " << out.status << " (" << StatusText(out.status) << ")\n";
  f << "TestFunction returned: " << out.returned << "\n";
  f << "done callback calls: " << out.doneCalls << "\n";
  if (!out.problem.empty()) f << "problem: " << out.problem << "\n";
  f << "finished: " << times.finished() << "\n";
  f << times.Summary() << "\n";
  f << "module type " << p.moduleType << ", variant " << p.variant << ", version 0x" << std::hex << p.version
    << std::dec << "\n";
  // Output is buffered, so a write error may surface only at this flush, which makes it part of
  // the return value.
  return static_cast<bool>(f.flush());
}


void Evaluate(TestParams& p, const Session& session, Outcome& out) {
  out.result = p.result;
  out.status = chk::ReadTestStatus(&p);
  out.verdict = session.verdict();
  out.doneCalls = session.doneCalls();
  // The callback count is checked first, so two calls are a problem even when a verdict came.
  if (out.doneCalls != 1) {
    out.problem = "the done callback was called " + std::to_string(out.doneCalls) + " times, not once";
  } else if (out.verdict == Verdict::None) {
    out.problem = "the run ended without a verdict";
  }
  // A problem, also one the caller had already set, leaves exitCode untouched, which is 2 by
  // default.
  if (out.problem.empty()) out.exitCode = out.verdict == Verdict::Pass ? 0 : 1;
}

const char* VerdictText(Verdict verdict) {
  return verdict == Verdict::Pass ? "passed" : verdict == Verdict::Fail ? "failed" : "none";
}

}  // namespace testhost
