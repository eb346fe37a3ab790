// The bench file, its choice, its identity and state on disk.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bench/bench.h"
#include "bench/call_hooks.h"
#include "bench/calibrator.h"
#include "testing/home.h"
#include "win32/error.h"
#include "win32/module.h"

namespace fs = std::filesystem;
using bench::Bench;

namespace {

// Fixture for tests that choose or change a bench. The choice of a bench depends on process-wide
// state, the KRT32_BENCH variable and the installed bench, so TearDown clears both; otherwise the
// next test in this process would start on this one's bench.
class BenchFile : public krt::testing::HomeTest {
 protected:
  void TearDown() override {
    unsetenv("KRT32_BENCH");
    Bench::Install(nullptr);
  }
  // Puts the file into the test's home folder and returns its full path, ready for KRT32_BENCH.
  // Under the name bench.json the file is also found without that variable.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = home() + "/" + name;
    krt::testing::WriteHostFile(path, text);
    return path;
  }
};

// The smallest useful bench: one board, number 7, with one module in slot 1. The tests below reach
// that module as ModuleAt(1, 0), slot and then layer.
const char* kSmall = R"({"boards": [{"board": 7, "kind": "ORB-242", "modules": [{"slot": 1, "kind": "T-D02"}]}]})";

TEST_F(BenchFile, DefaultBenchListsEightBoards) {
  std::string error;
  auto b = Bench::FromFile(krt::testing::BuildDir() + "/bench/default.json", &error);
  ASSERT_TRUE(b) << error;
  // Board numbers may have gaps: here they jump from 7 to 11, which makes nine boards.
  EXPECT_EQ(b->BoardNumbers(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 11}));
  // The callbacks given to View return a value, so gtest's ASSERT macros, which return nothing,
  // cannot be used in them. The pointer is therefore tested first within the same && expression as
  // the fields it guards.
  b->View(6, [](const bench::Board* bd) {  // the ORB-240 and its ORB-P14 with their boot monitors
    EXPECT_TRUE(bd->bootMonitor && bd->bootMonitor->com == 2 && bd->bootMonitor->onAfterTokens == 50);
    const bench::Module* p14 = bd->ModuleAt(1, 0);
    EXPECT_TRUE(p14 && p14->type == 14 && p14->bootMonitor && p14->bootMonitor->com == 1);
    return 0;
  });
  b->View(7, [](const bench::Board* bd) {  // the ORB-240 without a CPU module and its T-C01/L's pulses
    const bench::Module* counter = bd->ModuleAt(3, 0);
    EXPECT_TRUE(counter && counter->type == 54 && counter->variant == 0);
    EXPECT_EQ(counter->pulses, (std::map<uint16_t, double>{{0, 1000}, {2, 250}}));
    return 0;
  });
  b->View(1, [](const bench::Board* bd) {
    EXPECT_EQ(bd->family, bench::Family::Qvx);
    EXPECT_EQ(bd->eeprom.Word(27), 0x410);  // the QVX-8 has a flash
    const bench::Module* counter = bd->ModuleAt(5, 0);  // the V-47: 1000 Hz at DIN-0, DIN-11 high
    EXPECT_TRUE(counter && counter->type == 0x2F);
    EXPECT_EQ(counter->pulses, (std::map<uint16_t, double>{{0, 1000}}));
    // Input n is bit n of the mask: DIN-11 high alone gives 1 << 11 = 0x800.
    EXPECT_EQ(counter->digitalIn, 0x800u);
    const bench::Module* master = bd->ModuleAt(10, 0);  // the V-44 and its fieldbus master
    EXPECT_TRUE(master && master->type == 0x2C && master->master && master->master->fpgaVersion == 0x12 &&
                master->master->firmware == 0x21 && master->master->mode == 0x40);
    return 0;
  });
  b->View(0, [](const bench::Board* bd) {
    // Slot 4 holds two modules that differ only in their layer: the adapter at layer 0 and the
    // module on top of it at layer 1.
    const bench::Module* adapter = bd->ModuleAt(4, 0);
    const bench::Module* above = bd->ModuleAt(4, 1);
    EXPECT_TRUE(adapter && adapter->type == 128);
    EXPECT_TRUE(above && above->type == 36 && above->variant == 1);
    EXPECT_TRUE(bd->ModuleAt(3, 0)->IsCpu());
    EXPECT_TRUE(bd->ModuleAt(9, 0)->central);
    return 0;
  });
}

// Which bench: KRT32_BENCH, else $KRT32_HOME/bench.json, else the installation's default.
TEST_F(BenchFile, ChoiceOfBenchFile) {
  // Install(nullptr) drops the installed bench, so that the next Current() makes the choice again.
  // Each step below repeats it after changing what there is to choose from.
  Bench::Install(nullptr);
  ASSERT_TRUE(Bench::Current());
  EXPECT_EQ(Bench::Current()->BoardNumbers().size(), 9u);

  std::string user = Write("bench.json", kSmall);
  Bench::Install(nullptr);
  ASSERT_TRUE(Bench::Current());
  EXPECT_EQ(Bench::Current()->BoardNumbers(), (std::vector<uint16_t>{7}));
  EXPECT_EQ(Bench::Current()->Origin(), fs::canonical(user).string());

  // The bench.json written above is still in place, so an empty board list here shows that the
  // variable wins over it. It also shows that a bench without boards loads: Current() is not null.
  setenv("KRT32_BENCH", Write("other.json", R"({"boards": []})").c_str(), 1);
  Bench::Install(nullptr);
  ASSERT_TRUE(Bench::Current());
  EXPECT_TRUE(Bench::Current()->BoardNumbers().empty());
}

// A bench that does not load names its place, and nothing is written.
TEST_F(BenchFile, BrokenFilesNameTheirPlace) {
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"{\"boards\": [\n  {\"board\": 0,, }\n]}", ":2:15: syntax error"},
      {R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "T-D02"}, {"slot": 2, "kind": "T-Z99"}]}]})",
       ": /boards/0/modules/1/kind: unknown module type \"T-Z99\""},
      {R"({"boards": [{"board": 0, "kind": "ORB-999"}]})", ": /boards/0/kind: unknown board type"},
      {R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "T-A06"}]}]})",
       ": /boards/0/modules/0/kind: \"T-A06\" does not fit"},
      {R"({"boards": [{"board": 120, "kind": "QVX-8"}]})", ": /boards/0/board: boards are numbered 0 to 99"},
      {R"({"boards": [{"board": 1, "kind": "QVX-2"}, {"board": 1, "kind": "QVX-6"}]})", ": /boards/1/board: board 1 appears twice"},
      {R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "T-D02", "eeprom": {"words": {"9999": 1}}}]}]})",
       ": /boards/0/modules/0/eeprom/words/9999: word 9999 lies outside"},
      {R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "T-A06", "signals": {"2": "1 V"}}]}]})",
       ": /boards/0/modules/0/signals/2: a whole number is expected"},
      {R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "ORB-P11", "cpu": {"flash": {"badSectors": [16]}}}]}]})",
       ": /boards/0/modules/0/cpu/flash/badSectors/0: the number 16 is larger than 15"},
      {R"({"boards": {}})", ": /boards: a list of boards is expected"},
      {R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39", "analogError": {"noise": [1, 2.5]}}]}]})",
       ": /boards/0/modules/0/analogError/noise/1: a whole number of counts is expected"},
      {R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39", "analogError": {"noise": 3}}]}]})",
       ": /boards/0/modules/0/analogError/noise: a list of counts is expected"},
      {R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 10, "kind": "V-44", "fpgaVersion": 300}]}]})",
       ": /boards/0/modules/0/fpgaVersion: a byte (0 to 0xFF) is expected"},
      {R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 10, "kind": "V-44", "startMode": "0x4G"}]}]})",
       ": /boards/0/modules/0/startMode: a byte (0 to 0xFF) is expected"},
      {R"({"boards": [{"board": 0, "kind": "QVX-2", "qvx": {"digitalIn": "0x10000"}}]})",
       ": /boards/0/qvx/digitalIn: the number 65536 is larger than 65535"},
      {R"({"boards": [{"board": 0, "kind": "QVX-2", "qvx": {"signals": {"16": 1000}}}]})",
       ": /boards/0/qvx/signals/16: the number 16 is larger than 15"},
      {R"({"boards": [{"board": 0, "kind": "QVX-2", "qvx": {"signals": {"0": "2.5 V"}}}]})",
       ": /boards/0/qvx/signals/0: a whole number of microvolts is expected"},
      {R"({"boards": [{"board": 0, "kind": "QVX-2", "qvx": {"signals": [1]}}]})", ": /boards/0/qvx/signals: an object is expected"},
      {R"({"boards": [{"board": 0, "kind": "QVX-2", "qvx": {"analogError": {"gain": "1%"}}}]})",
       ": /boards/0/qvx/analogError/gain: a number is expected"},
      {R"({"calibrator": {"com": 0}, "boards": []})", ": /calibrator/com: the PC's port, 1 to 255, is expected"},
      {R"({"calibrator": {"com": 3, "silent": 1}, "boards": []})", ": /calibrator/silent: true or false is expected"},
      {R"({"calibrator": {"com": 3, "readBackOffset": 0.5}, "boards": []})",
       ": /calibrator/readBackOffset: a whole number from -1000000000 to 1000000000 is expected"},
      {R"({"roomCelsius": 60, "boards": []})", ": /roomCelsius: a temperature from 0 to 50 is expected"},
  };
  for (const auto& c : cases) {
    std::string path = Write("broken.json", c.text);
    setenv("KRT32_BENCH", path.c_str(), 1);
    // The same file name is used for each case, so the bench has to be dropped to make Current()
    // read the new contents.
    Bench::Install(nullptr);
    // Loading happens inside Current(), which also prints the message, so the capture must start
    // before that call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Bench::Current(), nullptr) << c.text;
    std::string printed = testing::internal::GetCapturedStderr();
    std::string message = Bench::LoadError();
    EXPECT_NE(message.find("bench file " + fs::canonical(path).string() + c.where), std::string::npos) << message;
    // Comparing the whole of stderr, not searching in it, proves that the message is printed
    // exactly once and that nothing else is printed with it.
    EXPECT_EQ(printed, message + "\n");  // one message
    // The folder for the benches' state must not come into being for a bench that failed to load.
    EXPECT_FALSE(fs::exists(home() + "/bench"));
  }
}

// The state lives under $KRT32_HOME/bench/<identity>; the identity follows the file's
// place and contents.
TEST_F(BenchFile, IdentityAndStateFolder) {
  std::string error;
  // FromText takes the path as a mere name beside the text; no file needs to exist there.
  auto a = Bench::FromText(kSmall, "/x/a.json", &error);
  auto same = Bench::FromText(kSmall, "/x/a.json", &error);
  auto moved = Bench::FromText(kSmall, "/x/b.json", &error);
  // The added space changes nothing in the parsed bench, yet the identity must differ: it depends
  // on the text as written, not on its meaning.
  auto edited = Bench::FromText(std::string(kSmall) + " ", "/x/a.json", &error);
  EXPECT_EQ(a->Identity(), same->Identity());
  EXPECT_NE(a->Identity(), moved->Identity());
  EXPECT_NE(a->Identity(), edited->Identity());
  EXPECT_EQ(a->StateDir(), home() + "/bench/" + a->Identity());
  EXPECT_EQ(a->Identity().size(), 16u);
}

// Where the state goes follows KRT32_HOME whenever it changes: a new value, the variable
// set again after others, moved within the environment, or set again to a value it had.
TEST_F(BenchFile, TheStateFollowsKrt32HomeAsItChanges) {
  std::string error;
  auto b = Bench::FromText(kSmall, "/x/a.json", &error);
  ASSERT_TRUE(b) << error;
  const std::string first = home();
  // Each call of changedIn writes another value (word 100 becomes 0x1201, then 0x1202 and so on),
  // so that there is a durable change to save each time. Writing the same bytes again would leave
  // nothing new to store.
  uint8_t next = 0;
  // Changes the board through the one bench object made above, then tells whether its state file
  // lies under `dir`. As the object is never made anew, the place must follow the variable from
  // call to call.
  auto changedIn = [&](const std::string& dir) {
    EXPECT_EQ(b->Change(7, [&](bench::Board& bd) {
      uint8_t v[2] = {++next, 0x12};
      return bd.ModuleAt(1, 0)->eeprom.Write(200, 2, v);
    }), 0);
    return fs::exists(dir + "/bench/" + b->Identity() + "/board-7.json");
  };
  EXPECT_TRUE(changedIn(first));
  const std::string second = first + "-2", third = first + "-3";
  setenv("KRT32_HOME", second.c_str(), 1);
  EXPECT_TRUE(changedIn(second));
  setenv("KRT32_BENCH_TEST_BEFORE", "1", 1);
  // Removing the variable and setting it again puts its entry behind the one added just before, so
  // the value is found at another place in the environment.
  unsetenv("KRT32_HOME");
  setenv("KRT32_HOME", third.c_str(), 1);  // now after the variable above
  EXPECT_TRUE(changedIn(third));
  unsetenv("KRT32_BENCH_TEST_BEFORE");  // the entry moves
  // The file from the call before would satisfy the check by itself. With the folder gone, only a
  // fresh write to the right place can.
  fs::remove_all(third);
  EXPECT_TRUE(changedIn(third));
  // Back to a value used earlier: a place remembered from the first call must not be taken for
  // still prepared, since its bench folder is removed next. This also leaves the variable in
  // agreement with home().
  setenv("KRT32_HOME", first.c_str(), 1);
  fs::remove_all(first + "/bench");
  EXPECT_TRUE(changedIn(first));
  // These two folders lie beside home(), not inside it, so the test removes them itself.
  fs::remove_all(second);
  fs::remove_all(third);
}

// A change by one bench object shows in another on the same bench file (as in another
// process): the reader notices that the state file changed.
TEST_F(BenchFile, ChangesReachOtherInstances) {
  std::string error;
  auto writer = Bench::FromText(kSmall, "/x/a.json", &error);
  auto reader = Bench::FromText(kSmall, "/x/a.json", &error);
  // The reader looks before the write, so it already holds the old state, here the untouched word
  // 0xFFFF, and must replace it afterwards. A first look after the write would prove less.
  EXPECT_EQ(reader->View(7, [](const bench::Board* b) { return b->ModuleAt(1, 0)->eeprom.Word(100); }), 0xFFFF);
  EXPECT_EQ(writer->Change(7, [](bench::Board& b) {
    uint8_t v[2] = {0x34, 0x12};
    // EEPROM writes take a byte address and words are stored low byte first: bytes 0x34, 0x12 at
    // address 200 read back as word 100 = 0x1234.
    return b.ModuleAt(1, 0)->eeprom.Write(200, 2, v);
  }), 0);
  EXPECT_EQ(reader->View(7, [](const bench::Board* b) { return b->ModuleAt(1, 0)->eeprom.Word(100); }), 0x1234);
  EXPECT_TRUE(fs::exists(writer->StateDir() + "/board-7.json"));
  // A failing change writes nothing.
  EXPECT_EQ(writer->Change(7, [](bench::Board& b) {
    b.led = 5;
    return bench::Code{0x1111};
  }), 0x1111);
  EXPECT_EQ(reader->View(7, [](const bench::Board* b) { return b->led; }), 0u);
  // The callback would report success, so the error can only come from Change itself, which finds
  // no board 99.
  EXPECT_EQ(writer->Change(99, [](bench::Board&) { return bench::Code{0}; }), bench::orb::kBoardAbsent);
}

// A change works on the bench's own board: one that fails leaves it as it was, whether it
// touched volatile state, durable state or both, and the next change starts from there.
TEST_F(BenchFile, AFailingChangeLeavesTheBoardAsItWas) {
  std::string error;
  auto b = Bench::FromText(kSmall, "/x/a.json", &error);
  auto word = [&] { return b->View(7, [](const bench::Board* bd) { return bd->ModuleAt(1, 0)->eeprom.Word(100); }); };
  auto led = [&] { return b->View(7, [](const bench::Board* bd) { return bd->led; }); };
  uint8_t v[2] = {0x34, 0x12};
  // Gives the word a known durable value, distinct from both the blank 0xFFFF and the 0x5678 that
  // the failing changes write.
  ASSERT_EQ(b->Change(7, [&](bench::Board& bd) { return bd.ModuleAt(1, 0)->eeprom.Write(200, 2, v); }), 0);
  struct Case {
    const char* what;
    // Which kind of state the failing change touches before it returns its code; the two are
    // combined in all four ways because each kind has to be restored.
    bool durable, live;
  } cases[] = {{"nothing changed", false, false}, {"volatile state", false, true}, {"durable state", true, false},
               {"both", true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(b->Change(7, [&](bench::Board& bd) {
      uint8_t w[2] = {0x78, 0x56};
      if (c.durable) bd.ModuleAt(1, 0)->eeprom.Write(200, 2, w);
      if (c.live) bd.led = 9;
      // The nonzero code is what makes the change fail. It comes after the writes, so they have
      // already reached the board and must be taken back.
      return bench::Code{0x1111};
    }), 0x1111) << c.what;
    EXPECT_EQ(word(), 0x1234) << c.what;
    EXPECT_EQ(led(), 0u) << c.what;
  }
  // A successful change touches only the LED. Had a failed one left 0x5678 in the board, this
  // change would now save it along with its own.
  ASSERT_EQ(b->Change(7, [](bench::Board& bd) {
    bd.led = 3;
    return bench::Code{0};
  }), 0);
  EXPECT_EQ(word(), 0x1234) << "the failed changes are not carried by the next one";
  EXPECT_EQ(led(), 3u);
}

// Volatile state (lines, LEDs, relays, the board's LED) is shared through the live file:
// another bench object (as another process) sees it at once, a failing change leaves it as
// it was, and the durable state file is not written for it.
TEST_F(BenchFile, VolatileChangesAreSharedAndLeaveTheDurableFileAlone) {
  std::string error;
  auto writer = Bench::FromText(kSmall, "/x/a.json", &error);
  auto reader = Bench::FromText(kSmall, "/x/a.json", &error);
  // Reads through the other object, so that a value seen here has passed through the shared state
  // and not just the writer's memory.
  auto lines = [&] { return reader->View(7, [](const bench::Board* b) { return b->ModuleAt(1, 0)->digitalOut; }); };
  EXPECT_EQ(writer->ChangeVolatile(7, [](bench::Board& b) {
    b.ModuleAt(1, 0)->digitalOut = 0x5A;
    b.led = 3;
    return bench::Code{0};
  }), 0);
  EXPECT_EQ(lines(), 0x5Au);
  EXPECT_EQ(reader->View(7, [](const bench::Board* b) { return b->led; }), 3u);
  EXPECT_FALSE(fs::exists(writer->StateDir() + "/board-7.json")) << "nothing durable changed";
  // 0xFF is set and then refused by the nonzero code. Both sides must still show 0x5A: the reader
  // because nothing was published, the writer because its own board was put back.
  EXPECT_EQ(writer->ChangeVolatile(7, [](bench::Board& b) {
    b.ModuleAt(1, 0)->digitalOut = 0xFF;
    return bench::Code{0x1111};
  }), 0x1111);
  EXPECT_EQ(lines(), 0x5Au);
  EXPECT_EQ(writer->View(7, [](const bench::Board* b) { return b->ModuleAt(1, 0)->digitalOut; }), 0x5Au)
      << "the failed change is undone in the writer too";
  // A durable change by the reader keeps the volatile state and reaches the writer.
  EXPECT_EQ(reader->Change(7, [](bench::Board& b) {
    uint8_t v[2] = {0x34, 0x12};
    return b.ModuleAt(1, 0)->eeprom.Write(200, 2, v);
  }), 0);
  EXPECT_EQ(writer->View(7, [](const bench::Board* b) { return b->ModuleAt(1, 0)->eeprom.Word(100); }), 0x1234);
  EXPECT_EQ(writer->View(7, [](const bench::Board* b) { return b->ModuleAt(1, 0)->digitalOut; }), 0x5Au);
}

// A process that dies while it holds the board's lock leaves the state as it was before its
// change, and the others go on.
TEST_F(BenchFile, AWriterThatDiesHoldingTheLockLeavesTheStateWhole) {
  std::string error;
  auto b = Bench::FromText(kSmall, "/x/a.json", &error);
  // The parent sets 41 first, so that the state after the child's death can be told apart both
  // from the child's 99 and from a counter that was never set.
  ASSERT_EQ(b->ChangeVolatile(7, [](bench::Board& bd) {
    bd.ModuleAt(1, 0)->counters[0] = 41;
    return bench::Code{0};
  }), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child makes its own bench object from the same text and path. It has the same identity
    // and so shares the state with the parent's.
    auto mine = Bench::FromText(kSmall, "/x/a.json", &error);
    mine->ChangeVolatile(7, [](bench::Board& bd) -> bench::Code {
      bd.ModuleAt(1, 0)->counters[0] = 99;
      // _exit runs no destructors and no exit handlers, so nothing in the child can undo the
      // change or release the lock in an orderly way.
      _exit(0);  // dies inside the change, lock held
    });
    // Reached only when the callback did not end the process. The status 1 then fails the parent's
    // check, so the test cannot pass without the death it is about.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(b->View(7, [](const bench::Board* bd) { return bd->ModuleAt(1, 0)->counters.at(0); }), 41u);
  // A lock still held for the dead child would stop this change. The object made afterwards then
  // shows that 42 was shared and not just kept in `b`.
  EXPECT_EQ(b->ChangeVolatile(7, [](bench::Board& bd) {
    bd.ModuleAt(1, 0)->counters[0] = 42;
    return bench::Code{0};
  }), 0);
  auto other = Bench::FromText(kSmall, "/x/a.json", &error);
  EXPECT_EQ(other->View(7, [](const bench::Board* bd) { return bd->ModuleAt(1, 0)->counters.at(0); }), 42u);
}

// Check takes the call's name, the board and, for a module, slot and layer. It returns the code of
// a matching fault, or 0. Codes may be given as numbers or as hex strings: 4660 is 0x1234.
TEST(BenchFaults, CountSkipAndPlace) {
  std::string error;
  auto b = Bench::FromText(
      R"({"boards": [{"board": 0, "kind": "ORB-238", "faults": [{"call": "orb_reset_board", "code": 4660, "count": 2}],
          "modules": [{"slot": 1, "kind": "T-D02", "faults": [{"call": "orb_read_eeprom", "code": "0xA4E0", "skip": 1, "count": -1}]}]}]})",
      "(faults)", &error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->Check("orb_reset_board", 0), 4660);
  // A call elsewhere does not use up the fault: after this one the second of the two counted
  // failures is still to come.
  EXPECT_EQ(b->Check("orb_reset_board", 1), 0);  // another board
  EXPECT_EQ(b->Check("orb_reset_board", 0), 4660);
  EXPECT_EQ(b->Check("orb_reset_board", 0), 0);  // the two are used up
  EXPECT_EQ(b->Check("orb_read_eeprom", 0, 1, 0), 0);  // skipped once
  // Slot 2 has no fault, and asking for it does not touch the skip count of slot 1, which the call
  // before has already spent.
  EXPECT_EQ(b->Check("orb_read_eeprom", 0, 2, 0), 0);  // another slot
  // With count -1 the fault is not used up: it answers call after call until ClearFaults.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b->Check("orb_read_eeprom", 0, 1, 0), 0xA4E0);
  b->ClearFaults();
  EXPECT_EQ(b->Check("orb_read_eeprom", 0, 1, 0), 0);
  // "*" matches whatever the call's name, and the empty last fields leave the place open, so the
  // fault also answers for board 3, which this bench does not have.
  b->Inject({"*", 0x0777, 1, 0, {}, {}, {}});
  EXPECT_EQ(b->Check("anything", 3), 0x0777);
}

// A hook runs once, at the call of its name after the skipped ones, before the call's fault.
TEST(BenchFaults, ACallHookRunsOnceAtItsCall) {
  std::string error;
  auto b = Bench::FromText(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})", "(hooks)", &error);
  ASSERT_TRUE(b) << error;
  std::vector<std::string> ran;
  // The number is how many calls of that name pass first. With 2, the two reads below run nothing,
  // the third runs the hook, and the fourth and fifth find it gone.
  bench::OnCall("orb_read_channel_long", 2, [&] { ran.push_back("read"); });
  bench::OnCall("orb_close_channel", 0, [&] { ran.push_back("close"); });
  b->Inject({"orb_close_channel", 0x0106, 1, 0, {}, {}, {}});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(b->Check("orb_read_channel_long", 0), 0);
  EXPECT_EQ(ran, std::vector<std::string>{});
  // The hook does not replace the fault: the same call runs the one and still returns the code of
  // the other.
  EXPECT_EQ(b->Check("orb_close_channel", 0), 0x0106);
  EXPECT_EQ(ran, std::vector<std::string>{"close"});
  for (int i = 0; i < 3; ++i) b->Check("orb_read_channel_long", 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"close", "read"}));
  bench::OnCall("orb_read_channel_long", 0, [&] { ran.push_back("again"); });
  // Hooks are registered by a free function, not on the bench object, and this one refers to the
  // local `ran`. Clearing them keeps a hook that has not run from reaching a later test.
  bench::ClearCallHooks();
  b->Check("orb_read_channel_long", 0);
  EXPECT_EQ(ran.size(), 2u);
}

}  // namespace

namespace {

// quorinfo and orbw32 start only on a bench that loads: LoadLibrary fails otherwise.
TEST_F(BenchFile, OutsideLibrariesStartOnlyOnALoadedBench) {
  setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/bin").c_str(), 1);
  // The refusal is tried in a child process, so that neither the broken bench nor the failed
  // loading touches this one, which loads the same libraries below.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KRT32_BENCH", Write("broken.json", "{").c_str(), 1);
    Bench::Install(nullptr);
    bool refused = LoadLibraryA("QUORINFO.DLL") == nullptr && LoadLibraryA("orbw32") == nullptr;
    // GetLastError is read right after the loads, before another call can change it. If a library
    // did load, `refused` is false and the status is 1.
    _exit(refused && GetLastError() == ERROR_DLL_INIT_FAILED ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's KRT32_BENCH was set only in its own environment, so here the libraries start on
  // the default bench.
  HMODULE q = LoadLibraryA("QUORINFO.DLL");
  ASSERT_NE(q, nullptr);
  EXPECT_NE(GetProcAddress(q, "quor_get_board_parameters"), nullptr);
  HMODULE o = LoadLibraryA("orbw32.dll");
  ASSERT_NE(o, nullptr);
  EXPECT_NE(GetProcAddress(o, "orb_get_module_info"), nullptr);
  // TearDown does not clear this variable, so the test does.
  unsetenv("KRT32_LIBRARY_PATH");
}

// The calibrator's and the T-A06/T's sensor tables against their standards' values
// (IEC 60751, ITS-90 type K), the inverse undoing the emf.
TEST(BenchSensors, Pt100AndTypeK) {
  EXPECT_NEAR(bench::Pt100Ohms(0), 100.0, 1e-9);
  // By the standard's formula for 0 degrees and above, 100 * (1 + 3.9083e-3 * 100 - 5.775e-7 * 100
  // * 100) = 138.5055 ohms.
  EXPECT_NEAR(bench::Pt100Ohms(100), 138.5055, 1e-4);
  EXPECT_NEAR(bench::Pt100Ohms(850), 390.4811, 1e-4);
  struct Point {
    double celsius, millivolts;
  } points[] = {{0, 0}, {25, 1.000}, {100, 4.096}, {500, 20.644}, {1000, 41.276}, {1372, 54.886}};
  for (const Point& p : points) {
    EXPECT_NEAR(bench::TypeKMillivolts(p.celsius), p.millivolts, 0.001) << p.celsius;
    // The inverse is fed the computed emf, not the table's rounded one. That allows the narrow
    // 0.01 degree: at roughly 0.04 mV per degree it is about 0.0004 mV, finer than the table's
    // last digit.
    EXPECT_NEAR(bench::TypeKCelsius(bench::TypeKMillivolts(p.celsius)), p.celsius, 0.01) << p.celsius;
  }
}

}  // namespace
