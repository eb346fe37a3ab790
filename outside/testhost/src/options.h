// The test host's command line.
#pragma once

#include <optional>
#include <string>

#include "chk/contract.h"

namespace testhost {

struct Position {
  WORD slot = 0;
  WORD layer = 0;
};

struct Options {
  std::string plugin;
  WORD board = 0;
  Position adapter;
  std::optional<Position> cpu;       // connect to the CPU module there
  std::optional<DWORD> cpuHandle;    // or pass this handle as it is
  std::optional<WORD> presetType;
  SHORT auxiliary = 0;
  std::string tester, serial, state;  // as given (UTF-8)
  bool statistics = false;
  bool mddTest = false;
  BYTE calibratorPort = 1;
  std::string answersFile;  // empty: answers from standard input
  std::string reportFile;   // empty: a new file under $KRT32_HOME/reports
  bool help = false;
};

extern const char kUsage[];

// Parses argv; on a mistake returns nullopt and sets *error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

}  // namespace testhost
