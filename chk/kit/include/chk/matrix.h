// The relay matrix of the test adapter T-X01 and the routing of connections through it.
//
// The matrix has two sides, each a grid of 16 row lines and 16 column lines; the relay at a
// crossing joins that row with that column. Four K links join lines of side 0 with lines of
// side 1. The module's connector pins A1..A40, the DAC lines, the ADC inputs and the ground
// resistors are lines of the matrix. The kit keeps which relays a set of connections closes
// (one table per plug-in) and computes, for two named nodes, the relays that join them.
//
// Switching a set of connections: ResetMatrix; per connection NodeToCoord for both names and
// RouteConnection, appending its relays to one list; write the list to the adapter's relay
// channel, which closes exactly the listed relays (an empty list opens all).
#pragma once

#include "win32/types.h"

namespace chk {

constexpr WORD kRelayCount = 512;
constexpr WORD kNoRelay = 512;  // an empty entry of a relay list

// One line of the matrix: a column line has row -1, a row line column -1. (-1, -1, -1) is
// no line; a virtual node holds its number (kNodeDac1..kNodeInb) in all three fields.
struct MatrixCoord {
  SHORT column;
  SHORT row;
  SHORT side;
};

// Virtual nodes: replaced by a real line of the right side when routed.
constexpr SHORT kNodeDac1 = 16;
constexpr SHORT kNodeDac1B = 17;
constexpr SHORT kNodeDac2 = 18;
constexpr SHORT kNodeDac2B = 19;
constexpr SHORT kNodeRgnd = 20;
constexpr SHORT kNodeIna = 21;
constexpr SHORT kNodeInb = 22;

// Routing modes.
constexpr int kRouteDirect = 0;  // one relay on one side, two through a free K link
constexpr int kRouteTap = 1;     // onto lines already joined by closed relays, else direct
constexpr int kRouteBridge = 2;  // two lines of one kind through a free pin line (or K link)

// The matrix as the routes of the current set leave it.
struct RelayState {
  WORD relays[kRelayCount];  // 1 closed, 0 open, by relay number
  SHORT kLink[8];            // by K-link index: -1 free, else the crossing line joined to it
  WORD busyColumn[32];       // column * 2 + side: 1 when the line has a closed relay
  WORD busyRow[32];          // row * 2 + side
};

// The plug-in's one table.
RelayState& MatrixState();

// Connector pin n (1..40) as a matrix line; entry 0 is no line.
extern const MatrixCoord ConnectorPinTable[41];

// Relay number = side * 256 + row * 16 + column.
WORD EncodeRelay(WORD column, WORD row, WORD side);
// A number above 511 gives column and row -1 and leaves side as it is.
void DecodeRelay(WORD relay, SHORT* column, SHORT* row, SHORT* side);

// All relays open, all K links free; before each new set of connections.
void ResetMatrix();

// 0..3 for "K1_1".."K1_4", 4..7 for "K2_1".."K2_4", -1 for any other name.
int KLinkIndex(const char* name);

// A matrix line ("C1_DAC1", "K2_3", "R4" ...), a virtual node ("DAC1", "RGND", "INA" ...)
// or a connector pin "A1".."A40"; names compare exactly. Anything else is (-1, -1, -1).
void NodeToCoord(const char* name, MatrixCoord* out);

// The relays (at most 4, unused entries kNoRelay) that join a and b, marked closed in the
// table; returns their number, 0 when no route is left. A virtual a or b is replaced by the
// real line chosen.
WORD RouteConnection(MatrixCoord* a, MatrixCoord* b, WORD relays[4], int mode);

}  // namespace chk
