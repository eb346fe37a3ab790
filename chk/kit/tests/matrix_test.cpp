// Routing of connections through the test adapter's relay matrix: tables of connections
// and the relay lists they give, in sets that share one relay-state table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chk/matrix.h"

namespace {

using chk::MatrixCoord;

// Routes a to b on top of the relays that earlier calls hold, so a test that needs an empty matrix
// calls ResetMatrix first. Returns just the relays of this connection, in the router's order. The
// coordinate of a is handed back after routing, because the router may replace it.
std::vector<WORD> Route(const char* a, const char* b, int mode, MatrixCoord* ca = nullptr) {
  MatrixCoord x, y;
  chk::NodeToCoord(a, &x);
  chk::NodeToCoord(b, &y);
  // No slot starts as kNoRelay, so the check on the slots past n passes only if the router itself
  // has filled them.
  WORD relays[4] = {1, 1, 1, 1};
  WORD n = chk::RouteConnection(&x, &y, relays, mode);
  EXPECT_LE(n, 4);
  for (int i = n; i < 4; ++i) EXPECT_EQ(relays[i], chk::kNoRelay) << a << "-" << b;
  if (ca) *ca = x;
  return std::vector<WORD>(relays, relays + n);
}

// Walks the state table in ascending relay number, so the closed lists below have to be sorted.
// Reserved relays count as well as routed ones.
std::vector<WORD> Closed() {
  std::vector<WORD> out;
  for (WORD n = 0; n < chk::kRelayCount; ++n)
    if (chk::MatrixState().relays[n]) out.push_back(n);
  return out;
}

bool Equal(const MatrixCoord& c, SHORT column, SHORT row, SHORT side) {
  return c.column == column && c.row == row && c.side == side;
}

// A real line has either a column or a row, the other being -1, plus its side: A1 is row 6 of side
// 0, A8 is column 15 of side 0. Endpoints that the router has still to place, such as DAC1 or
// RGND, carry one number above 15 in all three fields. An unknown name gives -1 in all three.
TEST(MatrixTest, NamesGiveLines) {
  struct Case {
    const char* name;
    SHORT column, row, side;
  } cases[] = {
      {"A1", -1, 6, 0},       {"A7", -1, 0, 0},      {"A8", 15, -1, 0},     {"A13", 6, -1, 0},
      {"A20", 7, -1, 0},      {"A21", -1, 14, 1},    {"A27", -1, 8, 1},     {"A28", 0, -1, 1},
      {"A40", 12, -1, 1},     {"K2_3", -1, 7, 0},    {"K1_4", -1, 1, 1},    {"K2_2", 0, -1, 0},
      {"K1_1", 15, -1, 1},    {"C1_DAC1", -1, 13, 0}, {"C2_DAC1B", -1, 6, 1}, {"INA2", -1, 7, 1},
      {"INB1", -1, 14, 0},    {"R1", -1, 15, 0},     {"R2", 2, -1, 0},      {"R3", -1, 0, 1},
      {"R4", 14, -1, 1},      {"DAC1", 16, 16, 16},  {"INB", 22, 22, 22},   {"RGND", 20, 20, 20},
      // not nodes: case matters, pins are A1..A40, nothing else starting with A
      {"", -1, -1, -1},       {"B7", -1, -1, -1},    {"a1", -1, -1, -1},    {"A0", -1, -1, -1},
      {"A41", -1, -1, -1},    {"A", -1, -1, -1},     {"A1x", -1, -1, -1},   {"A99999999999", -1, -1, -1},
      {"dac1", -1, -1, -1},
  };
  for (const auto& c : cases) {
    // No case expects 9, so a lookup that left the output untouched would fail, also for unknown
    // names.
    MatrixCoord out{9, 9, 9};
    chk::NodeToCoord(c.name, &out);
    EXPECT_TRUE(Equal(out, c.column, c.row, c.side)) << c.name;
  }
  EXPECT_EQ(chk::KLinkIndex("K1_1"), 0);
  EXPECT_EQ(chk::KLinkIndex("K1_4"), 3);
  EXPECT_EQ(chk::KLinkIndex("K2_1"), 4);
  EXPECT_EQ(chk::KLinkIndex("K2_4"), 7);
  EXPECT_EQ(chk::KLinkIndex("K3_1"), -1);
  EXPECT_EQ(chk::KLinkIndex("A1"), -1);
}

TEST(MatrixTest, RelayNumbers) {
  // A relay number is side * 256 + row * 16 + column: 12 * 16 + 2 = 194, and 256 + 14 * 16 + 13 =
  // 493.
  EXPECT_EQ(chk::EncodeRelay(2, 12, 0), 194);
  EXPECT_EQ(chk::EncodeRelay(13, 14, 1), 493);
  SHORT column = 0, row = 0, side = 7;
  chk::DecodeRelay(493, &column, &row, &side);
  EXPECT_TRUE(column == 13 && row == 14 && side == 1);
  chk::DecodeRelay(255, &column, &row, &side);
  EXPECT_TRUE(column == 15 && row == 15 && side == 0);
  // 512 is one past the last relay of side 1, which is 256 + 255 = 511.
  chk::DecodeRelay(512, &column, &row, &side);
  EXPECT_TRUE(column == -1 && row == -1 && side == 0);  // side left as it was
}

// Each set starts with ResetMatrix; its connections see the relays of the earlier ones.
TEST(MatrixTest, SetsOfConnections) {
  struct Step {
    const char* a;
    const char* b;
    // Mode 0 takes a direct route or one over a K link, 1 taps a line that already holds one of
    // the endpoints, and 2 may bridge two lines over a free pin line.
    int mode;
    std::vector<WORD> relays;
  };
  // A1 (row 6) to A2 (row 5) in mode 2 gives 103 = 6 * 16 + 7 and 87 = 5 * 16 + 7, both on column
  // 7, the line of A20. The reservation 99 = 6 * 16 + 3 shows up in the table only, not in the
  // returned list.
  struct Set {
    const char* what;
    std::vector<Step> steps;
    std::vector<WORD> closed;  // the table afterwards (including relays only reserved)
  } sets[] = {
      {"row and column of one side", {{"A1", "A8", 0, {111}}}, {111}},
      {"two rows of one side need a bridge", {{"A1", "A2", 0, {}}}, {}},
      {"bridge over the free pin column of A20, its partner A19 reserved",
       {{"A1", "A2", 2, {103, 87}}},
       {87, 99, 103}},
      {"a second bridge avoids the busy columns",
       {{"A1", "A2", 2, {103, 87}}, {"A3", "A4", 2, {72, 56}}},
       {56, 68, 72, 87, 99, 103}},
      {"bridges of columns over pin rows A7, then A6 with its partner A5 reserved",
       {{"A8", "A9", 2, {15, 14}}, {"A10", "A11", 2, {29, 28}}},
       {14, 15, 28, 29, 45}},
      {"rows of both sides: K2_2/K1_2, then K2_1/K1_1, then nothing",
       {{"A1", "A21", 0, {96, 493}}, {"A1", "A21", 0, {97, 495}}, {"A1", "A21", 0, {}}},
       {96, 97, 493, 495}},
      {"columns of both sides: K2_4/K1_4, then K2_3/K1_3",
       {{"A8", "A28", 0, {143, 272}}, {"A9", "A29", 0, {126, 497}}},
       {126, 143, 272, 497}},
      {"a column and a row of different sides", {{"A8", "A21", 0, {}}}, {}},
      {"DAC1 on a column of its side", {{"DAC1", "A8", 0, {223}}}, {223}},
      {"DAC1 on a row: the other side's DAC line through K2_2/K1_2", {{"DAC1", "A1", 0, {96, 349}}}, {96, 349}},
      {"INA1 to ground", {{"INA1", "RGND", 0, {146}}}, {146}},
      {"RGND on a column is R1, on a row R2", {{"RGND", "A8", 0, {255}}, {"A21", "RGND", 0, {494}}}, {255, 494}},
      {"DAC1 to itself", {{"DAC1", "DAC1", 0, {}}}, {}},
      {"DAC1 to RGND: C1_DAC1 to R2", {{"DAC1", "RGND", 0, {210}}}, {210}},
      {"DAC1B and DAC2B lines", {{"DAC1B", "R2", 0, {194}}, {"DAC2B", "R2", 0, {162}}}, {162, 194}},
      {"unknown names route nothing", {{"", "A1", 0, {}}, {"B7", "A8", 0, {}}, {"A1", "A41", 2, {}}}, {}},
      {"a mode the router does not have", {{"A1", "A8", 3, {}}}, {}},
      {"tap: a second pin onto the DAC line of the first",
       {{"DAC1", "A8", 0, {223}}, {"A8", "A9", 1, {222}}},
       {222, 223}},
      {"tap across the sides: A21 onto the K line that holds A1's row",
       {{"DAC1", "A1", 0, {96, 349}}, {"A21", "A1", 1, {493}}},
       {96, 349, 493}},
      {"tap without a relay to tap falls back to a direct route", {{"A1", "A8", 1, {111}}}, {111}},
      {"INA tapped onto the column that joins A1's row", {{"DAC1", "A1", 0, {96, 349}}, {"INA", "A1", 1, {144}}},
       {96, 144, 349}},
      {"INA on a row with nothing to tap: the other side's INA2 through K2_2/K1_2", {{"INA", "A1", 1, {96, 381}}},
       {96, 381}},
      {"INA in mode 0 on a column of its side", {{"INA", "A8", 0, {159}}}, {159}},
      {"mode 2 across the sides through K2_3/K1_3, each half bridged",
       {{"A1", "A21", 2, {103, 119, 492, 508}}},
       {99, 103, 119, 491, 492, 508}},
  };
  for (const auto& set : sets) {
    // Reset once per set, not per step, because later steps depend on the lines that earlier ones
    // occupy.
    chk::ResetMatrix();
    for (const auto& step : set.steps)
      EXPECT_EQ(Route(step.a, step.b, step.mode), step.relays) << set.what << ": " << step.a << "-" << step.b;
    EXPECT_EQ(Closed(), set.closed) << set.what;
  }
}

TEST(MatrixTest, VirtualEndpointIsReplacedByTheLineChosen) {
  chk::ResetMatrix();
  MatrixCoord dac;
  Route("DAC1", "A8", 0, &dac);
  EXPECT_TRUE(Equal(dac, -1, 13, 0));  // C1_DAC1
  // A relay joins a column to a row, so the DAC row cannot meet the row of A21 directly. Only the
  // line chosen for DAC1 is checked here, not the relays.
  Route("DAC1", "A21", 0, &dac);
  EXPECT_TRUE(Equal(dac, -1, 13, 0)) << "a row of side 1 takes the side-0 DAC line";

  // The second endpoint is replaced when the first is real.
  chk::ResetMatrix();
  // A28 is column 0 of side 1, so INB becomes a row of that side and one relay is enough: 256 + 4
  // * 16 + 0 = 320.
  MatrixCoord a, b;
  chk::NodeToCoord("A28", &a);
  chk::NodeToCoord("INB", &b);
  WORD relays[4];
  ASSERT_EQ(chk::RouteConnection(&a, &b, relays, 0), 1);
  EXPECT_TRUE(Equal(b, -1, 4, 1));  // INB2
  EXPECT_EQ(relays[0], chk::EncodeRelay(0, 4, 1));
}

TEST(MatrixTest, ResetOpensAllAndFreesTheLinks) {
  chk::ResetMatrix();
  // Two routes use up the links that can join rows of both sides, so the third comes back empty.
  // Getting 96 and 493 again after the reset shows that the links were freed along with the
  // relays.
  Route("A1", "A21", 0);
  Route("A1", "A21", 0);
  EXPECT_TRUE(Route("A1", "A21", 0).empty());
  chk::ResetMatrix();
  EXPECT_TRUE(Closed().empty());
  for (SHORT k : chk::MatrixState().kLink) EXPECT_EQ(k, -1);
  EXPECT_EQ(Route("A1", "A21", 0), (std::vector<WORD>{96, 493}));
}

// Every pin row of side 0 busy: the bridge of two columns finds no line.
TEST(MatrixTest, BridgeWithoutAFreePinLineRoutesNothing) {
  chk::ResetMatrix();
  // Joins each pin row to column 15, from relay 111 for A1 down to 15 for A7. These are plain
  // row-to-column routes and need no bridge line themselves.
  for (const char* pin : {"A1", "A2", "A3", "A4", "A5", "A6", "A7"}) ASSERT_EQ(Route(pin, "A8", 0).size(), 1u);
  EXPECT_TRUE(Route("A9", "A10", 2).empty());
}

}  // namespace
