/*
 * Turns the command line into the Options that main runs by, and builds the text for --help.
 * ParseOptions walks the arguments once and hands numeric values to ParseNumber and SLOT:LAYER
 * pairs to ParsePosition, so syntax and ranges are settled before main loads a plug-in or connects
 * to a CPU module. The first mistake ends parsing with a message for main to print. Rules that
 * involve two options, and the default CPU position, wait until the whole line has been read.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "actions.h"

namespace testhost {

namespace {

// Plain text, not derived from the parser: a changed default, range or option in ParseOptions has
// to be changed here by hand too. ActionsHelp() supplies the list of action words that follows the
// last paragraph.
const char kUsageHead[] =
    "Usage: testhost [OPTIONS] PLUGIN\n"
    "\n"
    "Loads the test plug-in PLUGIN (a library name such as chk_relay, found in the\n"
    "program's folder or in KRT32_LIBRARY_PATH), fills its parameter block from the\n"
    "options, calls its TestFunction on a thread of its own and shows every text of the\n"
    "run as it comes.\n"
    "\n"
    "Item under test:\n"
    "  --board N            board number (default 0)\n"
    "  --adapter SLOT:LAYER position of the test adapter (default 4:0); the module under\n"
    "                       test sits one layer above it\n"
    "  --module SLOT:LAYER  position of the module under test (adapter at LAYER - 1)\n"
    "  --cpu SLOT:LAYER     connect to the CPU module there and pass its handle\n"
    "                       (default 3:0)\n"
    "  --cpu-handle N       pass this CPU connection handle instead\n"
    "  --type N             preset the type word (chk_dig: 43 tests as T-D01)\n"
    "  --aux N              auxiliary word (8: EEPROM dump of the board level)\n"
    "Run:\n"
    "  --tester NAME        name of the person testing (up to 257 characters: the field's\n"
    "                       last bytes hold the step selector and the all-steps marker)\n"
    "  --serial TEXT        serial number of the item under test\n"
    "  --state TEXT         production state of the item under test\n"
    "  --statistics         print input statistics\n"
    "  --mdd-test           MDD-TEST run (shortened procedures)\n"
    "  --calibrator-port N  COM port 1..4 of the process calibrator (default 1)\n"
    "  --step N             step selector of the run (u32 at byte 1052 of the parameter\n"
    "                       block; chk_cpu's ORB-P12 test runs the one of its first steps)\n"
    "  --all-steps          all-steps marker (1068 at byte 1056): every step runs\n"
    "  --answers FILE       answers to the run's prompts, one a line, in order\n"
    "  --report FILE        test report file (default: a new file in $KRT32_HOME/reports)\n"
    "  --tst DIR            folder of the tests' tolerance files (*.tst); the run has it\n"
    "                       as its current folder (default: the installation's tst\n"
    "                       folder beside bin, when there is one)\n"
    "  --virtual-clock      run on the bench's clock: every pause, time-out and duration\n"
    "                       of the run passes at once in simulated time, in the order\n"
    "                       real time would give it; the run's lines and verdict are\n"
    "                       those of the same run in real time. Time stands still while\n"
    "                       a prompt waits for its answer. Without it the run keeps\n"
    "                       real time, as at a real station\n"
    "  --help               show this text\n"
    "\n"
    "Prompts of the run: a question (yes/no: y, yes, 1 or n, no, 0), a request to\n"
    "prepare something (confirm: c, ok, y, 1 or cancel: n, 0), a number, and an\n"
    "instruction (any line acknowledges it). \"abort\" as an answer requests an abort.\n"
    "Answers come from the answers file (blank lines count, lines starting with \"#\" do\n"
    "not), else from standard input; a prompt left without an answer requests an abort.\n"
    "Ctrl-C requests an abort (status 1); a second Ctrl-C ends the host.\n"
    "\n"
    "Operator actions: an answers line starting with \"!\" is what the operator does at\n"
    "the station, applied through the bench before the answer that follows it is given\n"
    "(actions after the last answer once it is given). The answers file's actions are\n"
    "checked before the run: an unknown action or a bad argument ends the host (exit 2)\n"
    "before anything runs. What the run wired is removed at its end.\n";

// Exit status 2 described here is what main returns when it stops before the run, and what it
// exits with on a second Ctrl-C.
const char kUsageTail[] =
    "\n"
    "The host's last lines give the verdict and \"simulated time N.N s, wall time M.M s\"\n"
    "of the run; the report's start and finish stamps are in simulated time.\n"
    "\n"
    "Exit status: 0 the run's verdict is a pass, 1 it is a fail (also an aborted run),\n"
    "2 the run could not be made or ended without a verdict.\n"
    "\n"
    "Environment: KRT32_HOME (per-user state), KRT32_BENCH (the bench file; a test\n"
    "station's: <base>/bench/stations/NAME.json), KRT32_LIBRARY_PATH (more folders for\n"
    "plug-ins).\n";

// Base 0 lets strtoull read the prefix: "16" and "0x10" both give 16, while "010" is octal and
// gives 8. On failure *out keeps its old value.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long* out) {
  // strtoull would accept "-1" and wrap it to a huge unsigned value, and would turn an empty text
  // into 0 without an error.
  if (!*text || *text == '-' || *text == '+') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  // errno, cleared above, catches a number too large for the type; *end catches trailing
  // characters, as in "12x".
  if (errno || *end || v > max) return false;
  *out = v;
  return true;
}

// Splits at the first colon: "4:0" gives slot 4, layer 0. "4:0:1" fails because ":1" is left over
// in the layer, and an empty side, as in "4:", fails in ParseNumber. *out is written only when
// both halves are good.
bool ParsePosition(const char* text, Position* out) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  std::string slot(text, colon);
  unsigned long long s, l;
  if (!ParseNumber(slot.c_str(), 0xFFFF, &s) || !ParseNumber(colon + 1, 0xFFFF, &l)) return false;
  out->slot = static_cast<WORD>(s);
  out->layer = static_cast<WORD>(l);
  return true;
}

}  // namespace

std::string Usage() { return kUsageHead + ActionsHelp() + kUsageTail; }

// Returns nullopt with *error set on the first mistake. When an option is repeated the later value
// replaces the earlier one; --adapter and --module share one field, so the later of those two
// counts as well.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
  Options o;
  auto fail = [&](const std::string& message) -> std::optional<Options> {
    *error = message;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Returns at once, so --help works without a plug-in and whatever follows it is not looked at.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    // The options without a value must be matched before the code below, which would take the next
    // argument as their value.
    if (arg == "--statistics") { o.statistics = true; continue; }
    if (arg == "--mdd-test") { o.mddTest = true; continue; }
    if (arg == "--virtual-clock") { o.virtualClock = true; continue; }
    if (arg == "--all-steps") { o.allSteps = true; continue; }
    if (arg.rfind("--", 0) != 0) {
      if (!o.plugin.empty()) return fail("more than one plug-in given: " + o.plugin + ", " + arg);
      o.plugin = arg;
      continue;
    }
    std::string value;
    // Both "--board=3" and "--board 3" work. Only the first "=" splits, so a value may contain
    // more of them. In the second form the next argument is taken as it stands, even if it begins
    // with "--".
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else {
      if (i + 1 >= argc) return fail("option " + arg + " needs a value");
      value = argv[++i];
    }
    unsigned long long n = 0;
    Position pos;
    auto number = [&](unsigned long long max) { return ParseNumber(value.c_str(), max, &n); };
    if (arg == "--board") {
      if (!number(0xFFFF)) return fail("--board: not a board number: " + value);
      o.board = static_cast<WORD>(n);
    } else if (arg == "--adapter" || arg == "--module") {
      if (!ParsePosition(value.c_str(), &pos)) return fail(arg + ": not SLOT:LAYER: " + value);
      if (arg == "--module") {
        // The layer is unsigned: 0 - 1 would wrap to 65535.
        if (pos.layer == 0) return fail("--module: a module under test sits above the adapter (layer 1 or more)");
        pos.layer = static_cast<WORD>(pos.layer - 1);
      }
      // Checked after the conversion to the adapter's layer, so one limit serves both options:
      // "--module 4:15" becomes adapter layer 14 and passes, "--module 4:16" becomes 15 and is
      // refused.
      if (pos.layer >= 15) return fail(arg + ": layers are 0 to 15 and the module under test sits above the adapter: " + value);
      o.adapter = pos;
    } else if (arg == "--cpu") {
      if (!ParsePosition(value.c_str(), &pos)) return fail("--cpu: not SLOT:LAYER: " + value);
      o.cpu = pos;
    } else if (arg == "--cpu-handle") {
      if (!number(0xFFFFFFFFull)) return fail("--cpu-handle: not a handle: " + value);
      o.cpuHandle = static_cast<DWORD>(n);
    } else if (arg == "--type") {
      if (!number(0xFFFF)) return fail("--type: not a type number: " + value);
      o.presetType = static_cast<WORD>(n);
    } else if (arg == "--aux") {
      errno = 0;
      char* end = nullptr;
      long long v = std::strtoll(value.c_str(), &end, 0);
      // The value is signed, hence strtoll instead of ParseNumber: "-1" is good, but "0xFFFF" is
      // 65535 and is refused.
      if (value.empty() || errno || *end || v < -32768 || v > 32767) return fail("--aux: not a 16-bit number: " + value);
      o.auxiliary = static_cast<SHORT>(v);
    } else if (arg == "--tester") {
      o.tester = value;
    } else if (arg == "--serial") {
      o.serial = value;
    } else if (arg == "--state") {
      o.state = value;
    } else if (arg == "--calibrator-port") {
      if (!number(4) || n < 1) return fail("--calibrator-port: a COM port 1..4: " + value);
      o.calibratorPort = static_cast<BYTE>(n);
    } else if (arg == "--step") {
      if (!number(0xFFFFFFFFull)) return fail("--step: not a step number (0 to 4294967295): " + value);
      o.step = static_cast<DWORD>(n);
    } else if (arg == "--answers") {
      o.answersFile = value;
    } else if (arg == "--report") {
      o.reportFile = value;
    } else if (arg == "--tst") {
      o.tstFolder = value;
    } else {
      return fail("unknown option " + arg);
    }
  }
  // Must come before the default below, which would otherwise clash with a lone --cpu-handle.
  if (o.cpu && o.cpuHandle) return fail("--cpu and --cpu-handle exclude each other");
  // Tests whether a handle was given, not its value: "--cpu-handle 0" also keeps main from
  // connecting to the default CPU.
  if (!o.cpu && !o.cpuHandle) o.cpu = kDefaultCpu;
  if (o.plugin.empty()) return fail("no test plug-in given");
  return o;
}

}  // namespace testhost
