// A board access that records the commands an executing interpreter hands it.
#pragma once

#include <string>
#include <vector>

#include "ins_board_access.h"

// Answers driver calls with success: the overrides that return a code return 0, leave the outcome
// untouched and append their own name to calls, so a test can compare the order of the commands
// with the lines it ran. Where a matching field exists, the override also copies the command into
// it, and a later command of the same kind replaces the earlier one. QvxProc, OrbReset, OrbProc
// and OrbLoadMdd leave just their name.
struct FakeBoard : CInsBoardAccess {
  std::vector<std::string> calls;
  QvxDeviceCommand device{};
  QvxInstallCommand install{};
  QvxParCommand par{};
  QvxFuncCommand func{};
  QvxMacroCommand macro{};
  OrbInstallCommand orbInstall{};
  OrbFuncCommand orbFunc{};
  OrbParCommand orbPar{};
  CString zox;
  // OrbConnectCpu hands this out and then raises it, so two connections get 0x55 and 0x56 and can
  // be told apart.
  DWORD nextCpu = 0x55;
  DWORD exitedCpu = 0;

  int Call(const char* name) {
    calls.emplace_back(name);
    return 0;
  }
  int QvxDevice(const QvxDeviceCommand& c, InsOutcome&) override { device = c; return Call("QvxDevice"); }
  int QvxInstall(const QvxInstallCommand& c, InsOutcome&) override { install = c; return Call("QvxInstall"); }
  int QvxPar(const QvxParCommand& c, InsOutcome&) override { par = c; return Call("QvxPar"); }
  int QvxProc(const QvxProcCommand&, InsOutcome&) override { return Call("QvxProc"); }
  int QvxFunc(const QvxFuncCommand& c, InsOutcome&) override { func = c; return Call("QvxFunc"); }
  int QvxMacro(const QvxMacroCommand& c, InsOutcome&) override { macro = c; return Call("QvxMacro"); }
  int OrbReset(const OrbResetCommand&, InsOutcome&) override { return Call("OrbReset"); }
  int OrbConnectCpu(const OrbConnectCommand&, DWORD& cpu, InsOutcome&) override {
    cpu = nextCpu++;
    return Call("OrbConnectCpu");
  }
  int OrbLoadZox(DWORD, const OrbLoadZoxCommand& c, InsOutcome&) override { zox = c.zox; return Call("OrbLoadZox"); }
  int OrbInstall(DWORD, const OrbInstallCommand& c, InsOutcome&) override { orbInstall = c; return Call("OrbInstall"); }
  int OrbProc(DWORD, const OrbProcCommand&, InsOutcome&) override { return Call("OrbProc"); }
  int OrbFunc(DWORD, const OrbFuncCommand& c, InsOutcome&) override { orbFunc = c; return Call("OrbFunc"); }
  int OrbPar(DWORD, const OrbParCommand& c, InsOutcome&) override { orbPar = c; return Call("OrbPar"); }
  int OrbLoadMdd(DWORD, const OrbLoadMddCommand&, InsOutcome&) override { return Call("OrbLoadMdd"); }
  void OrbExitCpu(DWORD& cpu) override {
    // The value must be kept before the next line, which clears the caller's own variable through
    // the reference.
    exitedCpu = cpu;
    cpu = 0;
    calls.emplace_back("OrbExitCpu");
  }
};
