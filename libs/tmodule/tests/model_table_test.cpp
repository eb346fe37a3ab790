// Every model of the module model table, identified on a bench: names and descriptions by
// type and sub type, the rows' "other" sub types at their boundaries, and unknown types.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "module_info.h"
#include "testing/home.h"
#include "tmodule_fixture.h"

namespace {

// A description of bullet lines: each "\x95 " and its text, joined by CR LF.
std::string Bullets(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    // The break goes in front of each line but the first, so no CR LF trails the text. An empty
    // list gives an empty string.
    if (!text.empty()) text += "\r\n";
    // 0x95 is the bullet in Windows-1252. Adding it apart from the text keeps a leading digit,
    // such as the 8 of "8 relay output channels", out of the hex escape.
    text += "\x95 ";
    text += line;
  }
  return text;
}

// These constants are initialised from top to bottom, so a text must stand below the ones it is
// built from: kSigma before kD1, kD5 before kD6, kD9 before kD10.
const std::string kSigma = "4 individually isolated analog differential inputs for direct connection of sensors";
const std::string kD1 = Bullets({kSigma.c_str(), "24 bit sigma-delta converter per channel"});
const std::string kD2 = Bullets({kSigma.c_str(), "20 bit sigma-delta converter per channel"});
const std::string kD3 = Bullets({"8 relay output channels", "Watchdog timer"});
const std::string kD4 = Bullets({"38 digital inputs/outputs",
                                 "32 of these are in groups of 4 each, the other 6 are individually selectable (by "
                                 "software) as inputs or outputs",
                                 "6 fixed and 3 freely selectable interrupt inputs", "2 clock or timer outputs",
                                 "3 timer or 2 timer and watch-dog, interrupt cabability"});
// The base text of type 58: sub types 0 and 4 expect it alone, 1 to 3 expect one more line about
// the interface. Texts are compared byte for byte, so the blank after "channels" counts.
const std::string kD5 = Bullets({"2 independent CAN channels ", "Each channel is electrically isolated",
                                 "1 Mbit/s CAN module with full CAN functionality",
                                 "Supports CAN specifications 2.0 A and 2.0 B (11 and 29-bit identifiers)",
                                 "Bus termination resistor for each channel can be switched in by software"});
const std::string kD6 = kD5 + "\r\n" + Bullets({"high-speed (ISO 11898) CAN interface"});
const std::string kD7 = kD5 + "\r\n" + Bullets({"fault-tolerant ()ISO 11519) CAN interface"});
const std::string kD8 = kD5 + "\r\n" + Bullets({"fault-tolerant ()ISO 11519) and high-speed (ISO 11898) CAN interface "});
// The common start of the three type 84 descriptions, kD10 to kD12, for sub types 1 to 3. Sub
// types 0 and 4 of that type have a name but no description.
const std::string kD9 = Bullets({"2 Universal Serial Ports with ESCC: for sync., async., SDLC, HDLC, bisync., ...",
                                 "Baud rate generator, DPLL and FIFO for each channel",
                                 "various clock configurations possible"});
const std::string kD10 = kD9 + "\r\n" +
                         Bullets({"Physical interface configurable per channel: RS-232, RS-422 or RS-485",
                                  "Programmable termination resistors for RS-422 and RS-485"});
const std::string kD11 = kD9 + "\r\n" + Bullets({"Physical interface: RS-232", "Programmable termination resistors"});
const std::string kD12 = kD9 + "\r\n" +
                         Bullets({"Physical interface: RS-232",
                                  "20 mA Current Loop transmitters/receivers (galv. isolated) and 2 constant current "
                                  "sources per channel",
                                  "Programmable termination resistors"});
const std::string kD13 = Bullets({"2 independent PROFIBUS DP slave channels", "RS-485, each channel electrically isolated",
                                  "Automatic baud rate detection"});

// Expected for a type that has no row at all, whatever its sub type. A known type with an unlisted
// sub type is a different case and does not get these texts: type 16 with sub type 3 is still a
// T-D10.
const std::string kUnknownName = "Unknown Hardware";
const std::string kUnknownText = "This hardware cannot be specified.";
// Shared by types 4 and 1024, and expected even for their sub types 3 and 10, which get no name.
const std::string k1024 = "Central chip of the ORB-1024 carrier board";
// The five texts belong to types 24 to 28 in this order. Inputs and outputs always add up to 20,
// with four more outputs at each step.
const std::string kOpto20 = "20 optocoupled digital inputs";
const std::string kOpto16 = "16 optocoupled digital inputs and 4 outputs";
const std::string kOpto12 = "12 optocoupled digital inputs and 8 outputs";
const std::string kOpto8 = "8 optocoupled digital inputs and 12 outputs";
const std::string kOpto4 = "4 optocoupled digital inputs and 16 outputs";
const std::string kA01 = "20 analog inputs, 14 bit, 16 different input ranges per channel by software selectable";
const std::string kA02 = "16 analog inputs, 12 bit, 2 different input ranges per channel by software selectable";
const std::string kO12 = "4 electrical isolated analog outputs, 12 bit resolution";
const std::string kO14 = "4 electrical isolated analog outputs, 14 bit resolution";
const std::string kO16 = "4 electrical isolated analog outputs, 16 bit resolution";
const std::string kC01 = "3 cascadable 16 bit counter, 12 opto inputs, 4 opto outputs";
const std::string kM01 = "Universal analog and digital IO-module";
const std::string kM02 = "4 analog inputs, 4 analog outputs, 18 digital I/Os";

// A text that the table does not write stays as a fresh object has it: empty.
struct Case {
  // subType goes onto the bench as the module's "variant" and is expected back as
  // CModuleInfo::subType.
  int type, subType;
  std::string name, description;
};

// The list is built on the first call and then shared by reference. A row's index decides its
// place on the bench, so BenchOf and the test that looks the modules up must go through the same
// list in the same order.
const std::vector<Case>& Cases() {
  // Where a type has named sub types, rows just outside them pin down the fallback: type 16 names
  // 0 to 2, and 3 gets the plain T-D10; type 4 names 4 to 9, and 3 and 10 on either side get no
  // name. When a sub type is added to the table, its boundary row has to move along with it.
  static const std::vector<Case> cases = {
      {4, 3, "", k1024}, {4, 4, "ORB-1024/D Central-Chip 1", k1024}, {4, 5, "ORB-1024/D Central-Chip 2", k1024},
      {4, 6, "ORB-1024/T Central-Chip 1", k1024}, {4, 7, "ORB-1024/T Central-Chip 2", k1024},
      {4, 8, "ORB-1024/L Central-Chip 1", k1024}, {4, 9, "ORB-1024/L Central-Chip 2", k1024}, {4, 10, "", k1024},
      {11, 0, "ORB-P11", Bullets({"CPU module (486)"})}, {11, 200, "ORB-P11", Bullets({"CPU module (486)"})},
      {12, 0, "ORB-P12", Bullets({"CPU module (486) with ethernet"})},
      {14, 3, "ORB-P14", Bullets({"CPU module (ARM4VI) with ethernet"})},
      {16, 0, "T-D10/NO", kD3}, {16, 1, "T-D10/NC", kD3}, {16, 2, "T-D10/U", kD3}, {16, 3, "T-D10", kD3},
      {20, 0, "T-A07/S", kD1}, {20, 1, "T-A07/T", kD1}, {20, 2, "T-A07/P", kD1}, {20, 3, "T-A07/I", kD1},
      {20, 4, "T-A07/C", kD1}, {20, 5, "T-A07/V", kD1}, {20, 6, "T-A07/F", kD1}, {20, 7, "T-A07/R", kD1},
      {20, 8, "T-A07", kD1},
      {21, 0, "T-A06/S", kD2}, {21, 1, "T-A06/T", kD2}, {21, 2, "T-A06/R", kD2}, {21, 3, "T-A06/I", kD2},
      {21, 4, "T-A06/C", kD2}, {21, 5, "T-A06/V", kD2}, {21, 6, "T-A06/F", kD2}, {21, 7, "T-A06/2R", kD2},
      {21, 8, "T-A06/4", kD2}, {21, 9, "T-A06/E", kD2}, {21, 10, "T-A06", kD2},
      {24, 0, "T-D09/L", kOpto20}, {24, 1, "T-D09/P", kOpto20}, {24, 2, "T-D09", kOpto20},
      {25, 0, "T-D08/L", kOpto16}, {25, 1, "T-D08/P", kOpto16}, {25, 2, "T-D08", kOpto16},
      {25, 3, "T-D08/LX", kOpto16}, {25, 4, "T-D08/PX", kOpto16}, {25, 5, "T-D08", kOpto16},
      {26, 0, "T-D07/L", kOpto12}, {26, 1, "T-D07/P", kOpto12}, {26, 2, "T-D07", kOpto12},
      {26, 3, "T-D07/Lx", kOpto12}, {26, 4, "T-D07/Px", kOpto12}, {26, 5, "T-D07", kOpto12},
      {27, 0, "T-D06/L", kOpto8}, {27, 1, "T-D06/P", kOpto8}, {27, 2, "T-D06", kOpto8},
      {27, 3, "T-D06/LX", kOpto8}, {27, 4, "T-D06/PX", kOpto8}, {27, 5, "T-D06", kOpto8},
      {28, 0, "T-D05/L", kOpto4}, {28, 1, "T-D05/P", kOpto4}, {28, 2, "T-D05", kOpto4},
      {28, 3, "T-D05/LX", kOpto4}, {28, 4, "T-D05/PX", kOpto4}, {28, 5, "T-D05", kOpto4},
      {29, 1, "T-D04", "20 optocoupled digital outputs"}, {29, 2, "T-D04/X", "20 optocoupled digital outputs"},
      {29, 3, "T-D04", "20 optocoupled digital outputs"},
      {32, 7, "T-A05", "4 electrical isolated analog inputs, 16 bit resolution"},
      {36, 0, "T-A01", "analog inputs"}, {36, 1, "T-A01/F", kA01}, {36, 2, "T-A01/M", kA01},
      {36, 3, "T-A01/S", kA01}, {36, 4, "T-A04/M", "analog inputs"}, {36, 5, "T-A03/F", "analog inputs"},
      {36, 6, "T-A03/S", "analog inputs"}, {36, 7, "T-A02/L", kA02}, {36, 8, "T-A02/5", kA02},
      {36, 9, "T-A01/F/i", "10 analog inputs, 14 bit, 0 ... 20 mA"}, {36, 10, "T-A01", "analog inputs"},
      {40, 0, "T-D02", "38 digital I/O, LED"}, {40, 1, "T-D02/i", kD4}, {40, 2, "T-D03", "32 digital I/O, LED"},
      {40, 3, "T-D02", ""},
      {42, 0, "T-X04", "Interface for digital 5B panels"}, {43, 0, "T-D01", ""}, {44, 0, "T-M02/U", kM02},
      {45, 1, "T-M02/I", kM02}, {46, 0, "T-X03", "Interface for analog 5B panels"},
      {48, 0, "T-O04/UI", kO12}, {48, 1, "T-O04/U", kO12}, {48, 2, "T-O04", kO12},
      {50, 0, "T-O02/Ui", kO16}, {50, 1, "T-O02/U", kO16}, {50, 2, "T-O01/Ui", kO14}, {50, 3, "T-O01/U", kO14},
      {50, 4, "T-O03", kO16}, {50, 7, "T-O03", kO16},
      {54, 0, "T-C01/L", kC01}, {54, 1, "T-C01/P", kC01}, {54, 2, "T-C01", kC01},
      {58, 0, "T-F03", kD5}, {58, 1, "T-F03/H", kD6}, {58, 2, "T-F03/F", kD7}, {58, 3, "T-F03/M", kD8},
      {58, 4, "T-F03", kD5},
      {60, 0, "T-O02/UI", ""}, {60, 1, "T-O02/U", ""}, {60, 2, "T-O01/UI", ""}, {60, 3, "T-O01/U", ""},
      {60, 4, "T-O01/L", ""}, {60, 5, "T-O0*/*", ""}, {60, 7, "T-O0*/*", ""},
      {64, 0, "T-X02", "IDE interface"},
      {68, 0, "T-S07", "SSI interface"}, {68, 1, "T-S08", "SSI interface"}, {68, 2, "T-S09", "SSI interface"},
      {68, 4, "T-S07/M", "SSI interface"}, {68, 5, "T-S09", "SSI interface"},
      {69, 0, "T-S06", "SSI interface"}, {69, 1, "T-S06/M", "SSI interface"}, {69, 2, "", "SSI interface"},
      {70, 0, "T-S05", "SSI interface"},
      {80, 0, "T-N03", ""}, {81, 0, "T-N02", ""}, {82, 0, "T-S04", ""},
      {84, 0, "T-S03", ""}, {84, 1, "T-S03/U", kD10}, {84, 2, "T-S03/R", kD11}, {84, 3, "T-S03/C", kD12},
      {84, 4, "T-S03", ""},
      {88, 0, "T-S02/232", ""}, {88, 1, "T-S02/4xx", ""}, {88, 2, "T-S02", ""},
      {91, 0, "T-F02", ""}, {91, 1, "T-F01", kD13}, {91, 2, "T-F02", ""},
      {100, 0, "T-N01", ""},
      {112, 0, "T-M01/B10", kM01}, {112, 1, "T-M01", kM01},
      {128, 0, "T-X01", "Test module to test other Quorva modules."},
      {132, 2, "T-H01", "LCD controller"}, {132, 3, "T-H01/D", "LCD controller for SX16H003"},
      {132, 4, "T-H01/T", "LCD controller for TX16D11"}, {132, 5, "T-H01/L", "LCD controller for TX09D70"},
      {132, 6, "T-H01", "LCD controller"},
      {238, 0, "ORB-238 Central-Chip", "Central chip of the ORB-238 carrier board"},
      {238, 1, "Central-Chip", "Central chip of the carrier board"},
      {240, 0, "Central-Chip", "Central chip of the carrier board"},
      {240, 1, "ORB-240/SST Central-Chip", "Central chip of the ORB-240 / SST carrier board"},
      {240, 2, "ORB-242/6 Central-Chip", "Central chip of the ORB-242/6 carrier board"},
      {240, 3, "ORB-240 Central-Chip", "Central chip of the ORB-240 carrier board"},
      {240, 4, "Central-Chip", "Central chip of the carrier board"},
      {241, 0, "ORB-241 Central-Chip", "Central chip of the ORB-241 carrier board"},
      {242, 0, "ORB-242/3 Central-Chip", "Central chip of the ORB-242/3 carrier board"},
      {242, 1, "ORB-242/4 Central-Chip", "Central chip of the ORB-242/4 carrier board"},
      {242, 2, "ORB-242/6 Central-Chip", "Central chip of the ORB-242/6 carrier board"},
      {242, 3, "ORB-242/x Central-Chip", "Central chip of a ORB-242/x carrier board"},
      {243, 0, "ORB-243 Central-Chip", "Central chip of the ORB-243 carrier board"},
      {244, 0, "ORB-244 Central-Chip", "Central chip of the ORB-244 carrier board"},
      {253, 0, "Customer specific module", "Customer specific module"},
      {253, 1, "T-S01", Bullets({"Customer specific module, made for one customer only"})},
      {253, 2, "Customer specific module", "Customer specific module"},
      {768, 0, "ORB-768 Central-Chip", "Central chip of the ORB-768 carrier board"},
      {1024, 3, "", k1024}, {1024, 4, "ORB-1024/D Central-Chip 1", k1024},
      {1024, 5, "ORB-1024/D Central-Chip 2", k1024}, {1024, 6, "ORB-1024/T Central-Chip 1", k1024},
      {1024, 7, "ORB-1024/T Central-Chip 2", k1024}, {1024, 8, "ORB-1024/L Central-Chip 1", k1024},
      {1024, 9, "ORB-1024/L Central-Chip 2", k1024}, {1024, 10, "", k1024},
      // Types without a row: some have a picture on the General page, none a name.
      {74, 0, kUnknownName, kUnknownText}, {98, 0, kUnknownName, kUnknownText},
      {1, 0, kUnknownName, kUnknownText}, {255, 0, kUnknownName, kUnknownText},
      {3074, 0, kUnknownName, kUnknownText}, {0xFFFF, 0xFF, kUnknownName, kUnknownText},
  };
  return cases;
}

// The case's place on the bench: 128 positions on each board (slots 1 to 8, every layer).
struct Place {
  int board, slot, layer;
};
// The layer runs fastest, then the slot, then the board. Index 200 gives board 1, then 200 % 128 =
// 72 and 72 / 16 = 4, so slot 5, and 200 % 16 = 8 as the layer. The list has more than 128 rows,
// so a second board is in use.
Place PlaceOf(size_t i) { return {int(i / 128), int(1 + i % 128 / 16), int(i % 16)}; }

// Writes the bench text in one pass, which works because PlaceOf keeps the cases of one board next
// to each other. For the single case type 4, sub type 3 the result is {"boards": [{"board": 0,
// "kind": "ORB-238", "modules": [{"slot": 1, "layer": 0, "type": 4, "variant": 3}]}]}.
std::string BenchOf(const std::vector<Case>& cases) {
  std::string boards;
  // No place has board -1, so the first case always opens a board.
  int board = -1;
  for (size_t i = 0; i < cases.size(); ++i) {
    Place p = PlaceOf(i);
    if (p.board != board) {
      // Closes the previous board's module list and object; the first board has none before it to
      // close.
      if (board >= 0) boards += "]},";
      board = p.board;
      boards += R"({"board": )" + std::to_string(board) + R"(, "kind": "ORB-238", "modules": [)";
    } else {
      boards += ",";
    }
    // The module is given by its type number and not by a "kind", so types without any name can be
    // placed too.
    boards += R"({"slot": )" + std::to_string(p.slot) + R"(, "layer": )" + std::to_string(p.layer) +
              R"(, "type": )" + std::to_string(cases[i].type) + R"(, "variant": )" +
              std::to_string(cases[i].subType) + "}";
  }
  // Closes the last board, then the outer list and object. This counts on a board having been
  // opened, so cases must not be empty.
  return R"({"boards": [)" + boards + "]}]}";
}

// Adds nothing to the bench fixture; it only gives these tests a suite name of their own.
class ModelTable : public ModuleBenchTest {};

TEST_F(ModelTable, EveryModelByTypeAndSubType) {
  const auto& cases = Cases();
  // One bench holds all the cases, so it is loaded once, before the loop.
  UseBench(BenchOf(cases));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "type " << c.type << " sub type " << c.subType);
    Place p = PlaceOf(i);
    // A new object for each case: texts that the table leaves unwritten must come out empty and
    // not carry over from the case before.
    CModuleInfo module;
    // The three address fields select the module and have to be set before ReadModuleInfo.
    module.board = p.board;
    module.slot = p.slot;
    module.layer = p.layer;
    // 0 is expected for unknown types as well: not finding a row is no error, it only yields the
    // "Unknown Hardware" texts.
    EXPECT_EQ(module.ReadModuleInfo(), 0);
    // Checks first that the bench delivered the type and sub type asked for, so that a wrong name
    // below points to the model table and not to the bench.
    EXPECT_EQ(module.moduleType, DWORD(c.type));
    EXPECT_EQ(module.subType, DWORD(c.subType));
    // The std::string makes EXPECT_EQ compare characters and not addresses.
    EXPECT_EQ(std::string(module.modelName), c.name);
    EXPECT_EQ(std::string(module.description), c.description);
  }
}

// Where the table names only one text, the other keeps what the last identification wrote.
TEST_F(ModelTable, TextsNotWrittenKeepThePreviousModule) {
  // The steps build on each other and cannot be reordered. Only the first writes both texts; after
  // it, steps that write just a description alternate with steps that write just a name, and the
  // other column repeats the value left from before.
  struct Step {
    int type, subType;
    const char* name;
    // nullptr means not checked at this step; the description of type 21, sub type 2 is compared
    // after the loop instead.
    const char* description;
  } steps[] = {
      {21, 2, "T-A06/R", nullptr},
      {4, 1, "T-A06/R", k1024.c_str()},
      {40, 3, "T-D02", k1024.c_str()},
      {69, 9, "T-D02", "SSI interface"},
      {91, 0, "T-F02", "SSI interface"},
      {1024, 0, "T-F02", k1024.c_str()},
  };
  // Declared outside the loop on purpose: clearing these between steps would remove the very
  // leftovers that are being tested.
  char name[1000] = "", description[1000] = "";
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "type " << s.type << " sub type " << s.subType);
    ModuleModel(s.type, s.subType, name, description);
    EXPECT_STREQ(name, s.name);
    // EXPECT_STREQ treats a null pointer as different from any string, even an empty one, so the
    // unchecked step has to be skipped.
    if (s.description) {
      EXPECT_STREQ(description, s.description);
    }
  }
  EXPECT_EQ(std::string(description), k1024);
  // The first step again, now over filled buffers: a row that has both texts must replace both,
  // with nothing left of the previous description.
  ModuleModel(21, 2, name, description);
  EXPECT_EQ(std::string(description), kD2);
}

// The installation's module table names every module in the tree as the model table names
// it on its sheet: a variant line by its sub type, a line for any variant by a sub type no
// line of its type lists.
TEST(TreeTable, NamesAgreeWithTheModelTable) {
  std::istringstream in(krt::testing::ReadHostFile(krt::testing::SourceDir() + "/data/bin/tarbusmod.txt"));
  // Counts the lines that were really compared, for the check at the end.
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    unsigned type = 0, variant = 0;
    std::string name, library, entry;
    // The type is read as decimal and the variant as hexadecimal, so a variant written as 10 means
    // 16. library and entry are not used further; reading them makes sure the line is complete,
    // and lines without all five fields are passed over. Fields end at white space, so a name has
    // to be a single word.
    if (!(fields >> type >> std::hex >> variant >> name >> library >> entry)) continue;
    SCOPED_TRACE(line);
    ++lines;
    // The starting text shows up if the table writes no name for this type and sub type. The
    // comparison then fails with "(none)" in the message.
    char model[1000] = "(none)", description[1000] = "";
    // Only 0xFFFF is translated; a variant such as 2 is passed on as sub type 2. For type 16, a
    // line with 0xFFFF asks for sub type 0xFF, beyond the named 0 to 2.
    ModuleModel(type, variant == 0xFFFF ? 0xFF : variant, model, description);
    EXPECT_EQ(name, model);
  }
  // Without this the test would pass on an empty file, or on one whose lines no longer have the
  // expected fields.
  EXPECT_GT(lines, 0);
}

}  // namespace
