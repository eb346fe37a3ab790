// The relay matrix of the test adapter and the routing of connections (see chk/matrix.h).
#include "chk/matrix.h"

#include <cstring>

namespace chk {
namespace {

RelayState g_state;

struct NamedLine {
  const char* name;
  MatrixCoord coord;
};

constexpr SHORT kNone = -1;

// Every named line of the matrix that is not a connector pin, and the virtual nodes.
const NamedLine kNamedLines[] = {
    // side 0 rows
    {"K2_3", {kNone, 7, 0}},
    {"K2_4", {kNone, 8, 0}},
    {"INA1", {kNone, 9, 0}},
    {"C1_DAC2B", {kNone, 10, 0}},
    {"C1_DAC2", {kNone, 11, 0}},
    {"C1_DAC1B", {kNone, 12, 0}},
    {"C1_DAC1", {kNone, 13, 0}},
    {"INB1", {kNone, 14, 0}},
    {"R1", {kNone, 15, 0}},
    // side 0 columns
    {"K2_2", {0, kNone, 0}},
    {"K2_1", {1, kNone, 0}},
    {"R2", {2, kNone, 0}},
    // side 1 rows
    {"R3", {kNone, 0, 1}},
    {"K1_4", {kNone, 1, 1}},
    {"C2_DAC2B", {kNone, 2, 1}},
    {"C2_DAC2", {kNone, 3, 1}},
    {"INB2", {kNone, 4, 1}},
    {"C2_DAC1", {kNone, 5, 1}},
    {"C2_DAC1B", {kNone, 6, 1}},
    {"INA2", {kNone, 7, 1}},
    {"K1_3", {kNone, 15, 1}},
    // side 1 columns
    {"K1_2", {13, kNone, 1}},
    {"R4", {14, kNone, 1}},
    {"K1_1", {15, kNone, 1}},
    // virtual nodes
    {"DAC1", {kNodeDac1, kNodeDac1, kNodeDac1}},
    {"DAC1B", {kNodeDac1B, kNodeDac1B, kNodeDac1B}},
    {"DAC2", {kNodeDac2, kNodeDac2, kNodeDac2}},
    {"DAC2B", {kNodeDac2B, kNodeDac2B, kNodeDac2B}},
    {"RGND", {kNodeRgnd, kNodeRgnd, kNodeRgnd}},
    {"INA", {kNodeIna, kNodeIna, kNodeIna}},
    {"INB", {kNodeInb, kNodeInb, kNodeInb}},
};

const char* const kKLinkNames[8] = {"K1_1", "K1_2", "K1_3", "K1_4", "K2_1", "K2_2", "K2_3", "K2_4"};

// K-link indexes.
constexpr int kK1_1 = 0, kK1_2 = 1, kK1_3 = 2, kK1_4 = 3, kK2_1 = 4, kK2_2 = 5, kK2_3 = 6, kK2_4 = 7;

// The lines of the K links and of their partners on the other side.
const MatrixCoord kKLines[8] = {
    {15, kNone, 1}, {13, kNone, 1}, {kNone, 15, 1}, {kNone, 1, 1},  // K1_1..K1_4
    {1, kNone, 0},  {0, kNone, 0},  {kNone, 7, 0},  {kNone, 8, 0},  // K2_1..K2_4
};
int KPartner(int k) { return k < 4 ? k + 4 : k - 4; }

constexpr MatrixCoord kUnknown = {kNone, kNone, kNone};

bool Same(const MatrixCoord& a, const MatrixCoord& b) {
  return a.column == b.column && a.row == b.row && a.side == b.side;
}
bool IsUnknown(const MatrixCoord& c) { return Same(c, kUnknown); }
bool Names(const MatrixCoord& c, SHORT node) { return c.column == node && c.row == node && c.side == node; }
bool IsVirtual(const MatrixCoord& c) { return c.column == c.row && c.row == c.side && c.side >= kNodeDac1 && c.side <= kNodeInb; }
// A real line: a side and at most one of column and row set, each within the grid.
bool IsLine(const MatrixCoord& c) {
  if (c.side != 0 && c.side != 1) return false;
  if (c.column < kNone || c.column > 15 || c.row < kNone || c.row > 15) return false;
  return c.column != kNone || c.row != kNone;
}
bool IsColumn(const MatrixCoord& c) { return c.row == kNone && c.column != kNone; }
bool IsRow(const MatrixCoord& c) { return c.column == kNone && c.row != kNone; }

WORD Relay(int column, int row, int side) { return EncodeRelay(static_cast<WORD>(column), static_cast<WORD>(row), static_cast<WORD>(side)); }
void Close(WORD relay) { g_state.relays[relay] = 1; }

struct Decoded {
  int column, row, side;
};
Decoded Decode(WORD relay) { return {relay % 16, (relay % 256) / 16, relay > 255 ? 1 : 0}; }

// The busy tables and the K links that closed relays occupy, from the relays.
void RebuildBusy() {
  std::memset(g_state.busyColumn, 0, sizeof g_state.busyColumn);
  std::memset(g_state.busyRow, 0, sizeof g_state.busyRow);
  for (WORD n = 0; n < kRelayCount; ++n) {
    if (!g_state.relays[n]) continue;
    Decoded d = Decode(n);
    g_state.busyColumn[d.column * 2 + d.side] = 1;
    g_state.busyRow[d.row * 2 + d.side] = 1;
    if (d.side == 0) {
      if (d.column == 0) g_state.kLink[kK2_2] = static_cast<SHORT>(d.row);
      if (d.column == 1) g_state.kLink[kK2_1] = static_cast<SHORT>(d.row);
      if (d.row == 7) g_state.kLink[kK2_3] = static_cast<SHORT>(d.column);
      if (d.row == 8) g_state.kLink[kK2_4] = static_cast<SHORT>(d.column);
    } else {
      if (d.column == 13) g_state.kLink[kK1_2] = static_cast<SHORT>(d.row);
      if (d.column == 15) g_state.kLink[kK1_1] = static_cast<SHORT>(d.row);
      if (d.row == 15) g_state.kLink[kK1_3] = static_cast<SHORT>(d.column);
      if (d.row == 1) g_state.kLink[kK1_4] = static_cast<SHORT>(d.column);
    }
  }
}

void SetCoord(MatrixCoord* c, const char* name) { NodeToCoord(name, c); }

// The real line a virtual node stands for, given the real endpoint on `side` (a column or
// a row) and the mode. Returns nullptr for the tap (INA/INB against a row in mode 1).
const char* VirtualLine(SHORT node, int side, bool column, int mode) {
  bool own = mode == kRouteBridge || column;  // the line on the real endpoint's side
  int s = own ? side : 1 - side;
  switch (node) {
    case kNodeDac1: return s == 0 ? "C1_DAC1" : "C2_DAC1";
    case kNodeDac1B: return s == 0 ? "C1_DAC1B" : "C2_DAC1B";
    case kNodeDac2: return s == 0 ? "C1_DAC2" : "C2_DAC2";
    case kNodeDac2B: return s == 0 ? "C1_DAC2B" : "C2_DAC2B";
    case kNodeRgnd:
      if (column) return side == 0 ? "R1" : "R3";
      return side == 0 ? "R2" : "R4";
    case kNodeIna:
    case kNodeInb:
      if (!own && mode == kRouteTap) return nullptr;
      if (node == kNodeIna) return s == 0 ? "INA1" : "INA2";
      return s == 0 ? "INB1" : "INB2";
  }
  return nullptr;
}

const char* DefaultLine(SHORT node) {
  static const char* const kDefaults[] = {"C1_DAC1", "C1_DAC1B", "C1_DAC2", "C1_DAC2B", "R2", "INA1", "INB1"};
  return kDefaults[node - kNodeDac1];
}

int InRow(SHORT node, int side) {
  if (node == kNodeIna) return side == 0 ? 9 : 7;
  return side == 0 ? 14 : 4;
}

// Pin partners: A(2k-1) with A(2k).
int PartnerPin(int pin) { return pin % 2 ? pin + 1 : pin - 1; }

// Mode 1 on one side: a closed relay on either line gives the relay that joins the other
// line to it.
WORD TapSameSide(const MatrixCoord& a, const MatrixCoord& b, WORD relays[4]) {
  bool columns = IsColumn(a) && IsColumn(b);
  for (WORD n = 0; n < kRelayCount; ++n) {
    if (!g_state.relays[n]) continue;
    Decoded d = Decode(n);
    if (d.side != a.side) continue;
    WORD found = kNoRelay;
    if (columns) {
      if (d.column == a.column) found = Relay(b.column, d.row, d.side);
      else if (d.column == b.column) found = Relay(a.column, d.row, d.side);
    } else {
      if (d.row == a.row) found = Relay(d.column, b.row, d.side);
      else if (d.row == b.row) found = Relay(d.column, a.row, d.side);
    }
    if (found != kNoRelay) {
      relays[0] = found;
      Close(found);
      return 1;
    }
  }
  return 0;
}

// Mode 1 across the sides: the first closed relay that joins x (side 0) or y (side 1) to a
// K line moves that endpoint to the link's partner line on the other side. Returns false
// when there is none.
bool TapAcross(MatrixCoord& x, MatrixCoord& y) {
  for (WORD n = 0; n < kRelayCount; ++n) {
    if (!g_state.relays[n]) continue;
    Decoded d = Decode(n);
    int to = -1;
    if (d.side == 0) {
      if (IsRow(x) && d.row == x.row) to = d.column == 0 ? kK1_2 : d.column == 1 ? kK1_1 : -1;
      else if (IsColumn(x) && d.column == x.column) to = d.row == 7 ? kK1_3 : d.row == 8 ? kK1_4 : -1;
      if (to >= 0) {
        x = kKLines[to];
        return true;
      }
    } else {
      if (IsColumn(y) && d.column == y.column) to = d.row == 1 ? kK2_4 : d.row == 15 ? kK2_3 : -1;
      else if (IsRow(y) && d.row == y.row) to = d.column == 13 ? kK2_2 : d.column == 15 ? kK2_1 : -1;
      if (to >= 0) {
        y = kKLines[to];
        return true;
      }
    }
  }
  return false;
}

WORD Direct(const MatrixCoord& a, const MatrixCoord& b, WORD relays[4]) {
  if (a.side == b.side) {
    const MatrixCoord* column = IsColumn(a) ? &a : IsColumn(b) ? &b : nullptr;
    const MatrixCoord* row = IsRow(a) ? &a : IsRow(b) ? &b : nullptr;
    if (!column || !row) return 0;
    relays[0] = Relay(column->column, row->row, a.side);
    Close(relays[0]);
    return 1;
  }
  const MatrixCoord& s0 = a.side == 0 ? a : b;
  const MatrixCoord& s1 = a.side == 0 ? b : a;
  // Rows cross through the column links, columns through the row links.
  struct Link {
    int k2, k1;
    int line0, line1;  // the K line's column (for rows) or row (for columns) on each side
  };
  static const Link kRowLinks[] = {{kK2_2, kK1_2, 0, 13}, {kK2_1, kK1_1, 1, 15}};
  static const Link kColumnLinks[] = {{kK2_4, kK1_4, 8, 1}, {kK2_3, kK1_3, 7, 15}};
  const Link* links;
  if (IsRow(s0) && IsRow(s1)) links = kRowLinks;
  else if (IsColumn(s0) && IsColumn(s1)) links = kColumnLinks;
  else return 0;
  bool rows = links == kRowLinks;
  for (int i = 0; i < 2; ++i) {
    const Link& l = links[i];
    if (g_state.kLink[l.k2] != kNone || g_state.kLink[l.k1] != kNone) continue;
    if (rows) {
      relays[0] = Relay(l.line0, s0.row, 0);
      relays[1] = Relay(l.line1, s1.row, 1);
      g_state.kLink[l.k2] = s0.row;
      g_state.kLink[l.k1] = s1.row;
    } else {
      relays[0] = Relay(s0.column, l.line0, 0);
      relays[1] = Relay(s1.column, l.line1, 1);
      g_state.kLink[l.k2] = s0.column;
      g_state.kLink[l.k1] = s1.column;
    }
    Close(relays[0]);
    Close(relays[1]);
    return 2;
  }
  return 0;
}

// Mode 2 on one side: two columns through a free pin row, two rows through a free pin
// column; the partner pin's line is reserved in the table (marked, never switched).
WORD BridgeSameSide(const MatrixCoord& a, const MatrixCoord& b, WORD relays[4]) {
  int side = a.side;
  if (IsColumn(a) && IsColumn(b)) {
    int first = side == 0 ? 7 : 27, last = side == 0 ? 1 : 21;
    for (int pin = first; pin >= last; --pin) {
      int row = ConnectorPinTable[pin].row;
      if (g_state.busyRow[row * 2 + side]) continue;
      relays[0] = Relay(a.column, row, side);
      relays[1] = Relay(b.column, row, side);
      Close(relays[0]);
      Close(relays[1]);
      const MatrixCoord& partner = ConnectorPinTable[PartnerPin(pin)];
      Close(IsColumn(partner) ? Relay(partner.column, row, side) : Relay(a.column, partner.row, side));
      return 2;
    }
    return 0;
  }
  if (IsRow(a) && IsRow(b)) {
    int first = side == 0 ? 20 : 40, last = side == 0 ? 8 : 28;
    for (int pin = first; pin >= last; --pin) {
      int column = ConnectorPinTable[pin].column;
      if (g_state.busyColumn[column * 2 + side]) continue;
      relays[0] = Relay(column, a.row, side);
      relays[1] = Relay(column, b.row, side);
      Close(relays[0]);
      Close(relays[1]);
      const MatrixCoord& partner = ConnectorPinTable[PartnerPin(pin)];
      Close(IsRow(partner) ? Relay(column, partner.row, side) : Relay(partner.column, a.row, side));
      return 2;
    }
    return 0;
  }
  return 0;
}

WORD BridgeAcross(const MatrixCoord& a, const MatrixCoord& b, WORD relays[4]) {
  static const int kOrder0[] = {kK2_3, kK2_4, kK2_2, kK2_1};
  static const int kOrder1[] = {kK1_3, kK1_4, kK1_2, kK1_1};
  const int* order = a.side == 0 ? kOrder0 : kOrder1;
  int k = -1;
  for (int i = 0; i < 4 && k < 0; ++i)
    if (g_state.kLink[order[i]] == kNone) k = order[i];
  if (k < 0) return 0;
  WORD tmp[4];
  MatrixCoord from = a, line = kKLines[k];
  WORD first = RouteConnection(&from, &line, tmp, kRouteBridge);
  if (!first) return 0;
  for (WORD i = 0; i < first; ++i) {
    relays[i] = tmp[i];
    Close(tmp[i]);
  }
  MatrixCoord to = b, partner = kKLines[KPartner(k)];
  WORD second = RouteConnection(&to, &partner, tmp, kRouteBridge);
  if (!second) {  // the first half stays marked closed, as routed
    for (int i = 0; i < 4; ++i) relays[i] = kNoRelay;
    return 0;
  }
  for (WORD i = 0; i < second && first + i < 4; ++i) {
    relays[first + i] = tmp[i];
    Close(tmp[i]);
  }
  return static_cast<WORD>(first + second > 4 ? 4 : first + second);
}

}  // namespace

const MatrixCoord ConnectorPinTable[41] = {
    kUnknown,
    // A1..A7: side-0 rows 6..0
    {kNone, 6, 0}, {kNone, 5, 0}, {kNone, 4, 0}, {kNone, 3, 0}, {kNone, 2, 0}, {kNone, 1, 0}, {kNone, 0, 0},
    // A8..A20: side-0 columns
    {15, kNone, 0}, {14, kNone, 0}, {13, kNone, 0}, {12, kNone, 0}, {11, kNone, 0}, {6, kNone, 0}, {10, kNone, 0},
    {5, kNone, 0}, {9, kNone, 0}, {4, kNone, 0}, {8, kNone, 0}, {3, kNone, 0}, {7, kNone, 0},
    // A21..A27: side-1 rows 14..8
    {kNone, 14, 1}, {kNone, 13, 1}, {kNone, 12, 1}, {kNone, 11, 1}, {kNone, 10, 1}, {kNone, 9, 1}, {kNone, 8, 1},
    // A28..A40: side-1 columns 0..12
    {0, kNone, 1}, {1, kNone, 1}, {2, kNone, 1}, {3, kNone, 1}, {4, kNone, 1}, {5, kNone, 1}, {6, kNone, 1},
    {7, kNone, 1}, {8, kNone, 1}, {9, kNone, 1}, {10, kNone, 1}, {11, kNone, 1}, {12, kNone, 1},
};

RelayState& MatrixState() { return g_state; }

WORD EncodeRelay(WORD column, WORD row, WORD side) { return static_cast<WORD>(side * 256 + row * 16 + column); }

void DecodeRelay(WORD relay, SHORT* column, SHORT* row, SHORT* side) {
  if (relay >= kRelayCount) {
    *column = kNone;
    *row = kNone;
    return;
  }
  *side = relay > 255 ? 1 : 0;
  *row = static_cast<SHORT>((relay % 256) / 16);
  *column = static_cast<SHORT>(relay % 16);
}

void ResetMatrix() {
  std::memset(g_state.relays, 0, sizeof g_state.relays);
  for (SHORT& k : g_state.kLink) k = kNone;
}

int KLinkIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < 8; ++i)
    if (std::strcmp(name, kKLinkNames[i]) == 0) return i;
  return -1;
}

void NodeToCoord(const char* name, MatrixCoord* out) {
  *out = kUnknown;
  if (!name) return;
  for (const auto& l : kNamedLines)
    if (std::strcmp(name, l.name) == 0) {
      *out = l.coord;
      return;
    }
  if (name[0] != 'A' || !name[1]) return;
  int pin = 0;
  for (const char* c = name + 1; *c; ++c) {
    if (*c < '0' || *c > '9' || pin > 40) return;
    pin = pin * 10 + (*c - '0');
  }
  if (pin >= 1 && pin <= 40) *out = ConnectorPinTable[pin];
}

WORD RouteConnection(MatrixCoord* a, MatrixCoord* b, WORD relays[4], int mode) {
  for (;;) {
    for (int i = 0; i < 4; ++i) relays[i] = kNoRelay;
    if (IsUnknown(*a) || IsUnknown(*b)) return 0;
    if ((!IsVirtual(*a) && !IsLine(*a)) || (!IsVirtual(*b) && !IsLine(*b))) return 0;
    RebuildBusy();

    // Virtual endpoints, in the order of the nodes: the first one named is resolved and
    // the routing starts again.
    bool restart = false;
    for (SHORT node = kNodeDac1; node <= kNodeInb && !restart; ++node) {
      bool inA = Names(*a, node), inB = Names(*b, node);
      if (!inA && !inB) continue;
      if (inA && inB) return 0;
      MatrixCoord* virt = inA ? a : b;
      MatrixCoord* real = inA ? b : a;
      if (IsVirtual(*real)) {
        SetCoord(virt, DefaultLine(node));
        restart = true;
        break;
      }
      int side = real->side;
      const char* line = VirtualLine(node, side, IsColumn(*real), mode);
      if (line) {
        SetCoord(virt, line);
        restart = true;
        break;
      }
      // The tap: an IN line onto a column already switched to the endpoint's row.
      for (WORD n = 0; n < kRelayCount; ++n) {
        if (!g_state.relays[n]) continue;
        Decoded d = Decode(n);
        if (d.side != side || d.row != real->row) continue;
        relays[0] = Relay(d.column, InRow(node, side), side);
        Close(relays[0]);
        SetCoord(virt, node == kNodeIna ? (side == 0 ? "INA1" : "INA2") : (side == 0 ? "INB1" : "INB2"));
        return 1;
      }
      SetCoord(virt, node == kNodeIna ? (side == 0 ? "INA2" : "INA1") : (side == 0 ? "INB2" : "INB1"));
      mode = kRouteTap;
      restart = true;
    }
    if (restart) continue;

    switch (mode) {
      case kRouteTap:
        if (a->side == b->side) {
          if ((IsColumn(*a) && IsColumn(*b)) || (IsRow(*a) && IsRow(*b)))
            if (WORD n = TapSameSide(*a, *b, relays)) return n;
        } else {
          MatrixCoord x = a->side == 0 ? *a : *b;
          MatrixCoord y = a->side == 0 ? *b : *a;
          if (TapAcross(x, y)) return RouteConnection(&x, &y, relays, kRouteTap);
        }
        return Direct(*a, *b, relays);
      case kRouteBridge:
        if (a->side != b->side) return BridgeAcross(*a, *b, relays);
        if ((IsColumn(*a) && IsRow(*b)) || (IsRow(*a) && IsColumn(*b))) return Direct(*a, *b, relays);
        return BridgeSameSide(*a, *b, relays);
      case kRouteDirect:
        return Direct(*a, *b, relays);
      default:
        return 0;
    }
  }
}

}  // namespace chk
