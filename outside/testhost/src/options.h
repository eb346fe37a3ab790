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

// The defaults test the installation's default bench's first test station: the T-X01 at
// slot 4 of board 0 with the module under test above it, the CPU module at slot 3.
constexpr WORD kDefaultBoard = 0;
constexpr Position kDefaultAdapter{4, 0};
constexpr Position kDefaultCpu{3, 0};

struct Options {
  std::string plugin;
  WORD board = kDefaultBoard;
  Position adapter = kDefaultAdapter;
  std::optional<Position> cpu;       // connect to the CPU module there (default kDefaultCpu)
  std::optional<DWORD> cpuHandle;    // or pass this handle as it is
  std::optional<WORD> presetType;
  SHORT auxiliary = 0;
  std::string tester, serial, state;  // as given (UTF-8)
  bool statistics = false;
  bool mddTest = false;
  BYTE calibratorPort = 1;
  std::string answersFile;  // empty: answers from standard input
  std::string reportFile;   // empty: a new file under $KRT32_HOME/reports
  std::string tstFolder;    // empty: the installation's tst folder, when there is one
  std::optional<DWORD> step;  // the step selector of the parameter block
  bool allSteps = false;      // the all-steps marker
  bool virtualClock = false;  // the run on the virtual clock
  bool help = false;
};

// The text of --help.
std::string Usage();

// Parses argv; on a mistake returns nullopt and sets *error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

}  // namespace testhost
