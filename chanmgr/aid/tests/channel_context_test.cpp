// A channel's parameter set: the block's accessors, the per-parameter getters and setters
// through the descriptor's layout, the defaults and the text form both ways.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "channel_context.h"

namespace {

constexpr int kV39 = 39, kV43 = 43, kV49 = 49;
constexpr int kQvx2 = static_cast<int>(kChmBoardType2), kQvx8 = static_cast<int>(kChmBoardType8);
const int kAllTypes[] = {3, 6, 7, 8, 9, 13, 24, 29, 39, 43, 49, kQvx2, kQvx8};
constexpr BYTE kFill = 0xEE;

using Block = std::array<BYTE, kChmLargestCpsSize>;

// One channel record as QVXCHM hands it over, with a 28-byte block filled with kFill.
struct Channel {
  explicit Channel(int parentType, int device = 0x201, int version = 0) {
    block.fill(kFill);
    config.cps = block.data();
    config.cpsText = text;
    config.parentType = parentType;
    config.parentVersion = version;
    config.deviceType = device;
  }
  Channel(const Channel&) = delete;
  Block block;
  char text[kChmTextSize] = {};
  CHM_CHANNEL_CONFIG config = {};
};

Block Filled() {
  Block b;
  b.fill(kFill);
  return b;
}
void Put(Block& b, int offset, int size, DWORD value) {
  for (int i = 0; i < size; ++i) b[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

TEST(ChannelContext, BlockValuesAreLittleEndianAndStayWithinTheBlock) {
  struct Case {
    int offset, size;
    DWORD value;
    bool stored;  // else nothing changes and the value reads as 0
    DWORD readBack;
  } cases[] = {
      {2, 2, 0x12345678, true, 0x5678},     // the low 16 bits
      {8, 4, 0x01234567, true, 0x01234567},
      {26, 2, 0xBEEF, true, 0xBEEF},        // the last two bytes every block has
      {0, 3, 5, false, 0},                  // only widths 2 and 4
      {0, 1, 5, false, 0},
      {26, 4, 1, false, 0},                 // past the block
      {28, 2, 1, false, 0},
      {-2, 2, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.size));
    Channel ch(kV39);
    CChannelContext context(&ch.config);
    EXPECT_EQ(context.SetCpsValue(c.offset, c.size, static_cast<int>(c.value)), 0);
    Block expected = Filled();
    if (c.stored) Put(expected, c.offset, c.size, c.value);
    EXPECT_EQ(ch.block, expected);
    EXPECT_EQ(static_cast<DWORD>(context.GetCpsValue(c.offset, c.size)), c.readBack);
  }
}

// The accessors of each parameter, and the descriptor operation that places it.
struct Accessor {
  const char* name;
  int (CChannelContext::*get)(int*);
  int (CChannelContext::*set)(int);
  ChmQueryOperation query;
};
const Accessor kAccessors[] = {
    {"DEVICE", &CChannelContext::GetDevice, &CChannelContext::SetDevice, &CTypeDescriptor::QueryDevice},
    {"INDEXFIRST", &CChannelContext::GetIndexFirst, &CChannelContext::SetIndexFirst, &CTypeDescriptor::QueryIndexFirst},
    {"INDEXLAST", &CChannelContext::GetIndexLast, &CChannelContext::SetIndexLast, &CTypeDescriptor::QueryIndexLast},
    {"FLAGS", &CChannelContext::GetFlags, &CChannelContext::SetFlags, &CTypeDescriptor::QueryFlags},
    {"READMODE", &CChannelContext::GetReadMode, &CChannelContext::SetReadMode, &CTypeDescriptor::QueryReadMode},
    {"WRITEMODE", &CChannelContext::GetWriteMode, &CChannelContext::SetWriteMode, &CTypeDescriptor::QueryWriteMode},
    {"RANGE", &CChannelContext::GetRange, &CChannelContext::SetRange, &CTypeDescriptor::QueryRange},
    {"MODE", &CChannelContext::GetMode, &CChannelContext::SetMode, &CTypeDescriptor::QueryMode},
    {"TIMEOUT", &CChannelContext::GetTimeout, &CChannelContext::SetTimeout, &CTypeDescriptor::QueryTimeout},
    {"OVERSAMPLING", &CChannelContext::GetOversampling, &CChannelContext::SetOversampling,
     &CTypeDescriptor::QueryOversampling},
    {"COUNTEROUTPUT", &CChannelContext::GetCounterOutput, &CChannelContext::SetCounterOutput,
     &CTypeDescriptor::QueryCounterOutput},
    {"COUNTERINPUT", &CChannelContext::GetCounterInput, &CChannelContext::SetCounterInput,
     &CTypeDescriptor::QueryCounterInput},
    {"COMMANDINPUT", &CChannelContext::GetCommandInput, &CChannelContext::SetCommandInput,
     &CTypeDescriptor::QueryCommandInput},
    {"INTERRUPT", &CChannelContext::GetInterrupt, &CChannelContext::SetInterrupt, &CTypeDescriptor::QueryInterrupt},
    {"MULTIPLE", &CChannelContext::GetMultiple, &CChannelContext::SetMultiple, &CTypeDescriptor::QueryMultiple},
    {"CANID", &CChannelContext::GetCanId, &CChannelContext::SetCanId, &CTypeDescriptor::QueryCanId},
    {"TIME", &CChannelContext::GetTime, &CChannelContext::SetTime, &CTypeDescriptor::QueryTime},
};

// Each getter and setter reaches its own parameter at the type's offset and width; for a
// parameter the type does not use both answer 0 and touch nothing.
TEST(ChannelContext, GettersAndSettersUseTheTypesLayout) {
  for (int type : kAllTypes) {
    for (const Accessor& a : kAccessors) {
      SCOPED_TRACE(std::to_string(type) + " " + a.name);
      Channel ch(type);
      CChannelContext context(&ch.config);
      int offset = -1, size = -1;
      const bool used = (context.descriptor->*a.query)(nullptr, &offset, &size, CHM_PARAM_QUERY{}) == 0;
      const DWORD value = 0x01234567;
      EXPECT_EQ((context.*a.set)(static_cast<int>(value)), used ? 1 : 0);
      Block expected = Filled();
      if (used) Put(expected, offset, size, value);
      EXPECT_EQ(ch.block, expected);
      int read = -5;
      EXPECT_EQ((context.*a.get)(&read), used ? 1 : 0);
      EXPECT_EQ(read, used ? static_cast<int>(size == 4 ? value : value & 0xFFFF) : -5);
    }
  }
}

// The defaults follow the record's device and its parent's version.
TEST(ChannelContext, DeviceDefaultsComeFromTheRecord) {
  Channel ch(kQvx2, 0x201, 1);
  CChannelContext context(&ch.config);
  context.ApplyDeviceDefaults();
  int first = 0, range = 0, device = 0;
  ASSERT_TRUE(context.GetDevice(&device) && context.GetIndexFirst(&first) && context.GetRange(&range));
  EXPECT_EQ(device, 0x201);
  EXPECT_EQ(first, 16);
  EXPECT_EQ(range, 101);
}

TEST(ChannelContext, TextHoldsOnePiecePerUsedParameterInTextOrder) {
  struct Case {
    int type, device;
    std::vector<std::pair<int (CChannelContext::*)(int), int>> after;  // set after the defaults
    const char* text;
  } cases[] = {
      {kV39, 0x201, {}, "(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:0;(8,2)READMODE:1;(a,2)RANGE:66"},
      {kV43, 0x202, {{&CChannelContext::SetIndexLast, 0xFFFF}},
       "(0,2)DEVICE:202;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:ffff;(6,2)FLAGS:0;(8,2)READMODE:1;(a,2)OVERSAMPLING:1"},
      // 4-byte parameters are written whole
      {kV49, 0xD01, {{&CChannelContext::SetCanId, 0x1234567}, {&CChannelContext::SetTimeout, 0x3E8}},
       "(0,2)DEVICE:d01;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:0;(c,2)TIMEOUT:3e8;(8,4)CANID:1234567"},
      {kQvx8, 0x402, {{&CChannelContext::SetTimeout, 0x12345}},
       "(0,2)DEVICE:402;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:0;(8,2)READMODE:1;(a,2)WRITEMODE:1;"
       "(10,2)MODE:0;(c,4)TIMEOUT:12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Channel ch(c.type, c.device);
    std::strcpy(ch.text, "old text");
    CChannelContext context(&ch.config);
    context.ApplyDeviceDefaults();
    for (auto [set, value] : c.after) EXPECT_EQ((context.*set)(value), 1);
    context.BuildCpsText();
    EXPECT_STREQ(ch.text, c.text);
  }
}

// Every default block, with the two 4-byte parameters at values wider than 16 bits, reads
// back from its text byte for byte.
TEST(ChannelContext, EveryDefaultBlockSurvivesItsText) {
  for (int type : kAllTypes) {
    Channel probe(type);
    CChannelContext probeContext(&probe.config);
    CDWordArray devices;
    probeContext.descriptor->QueryDevice(&devices, nullptr, nullptr, CHM_PARAM_QUERY{});
    devices.Add(0x601);  // COUNTER, known to the QVX-2 only
    for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
      SCOPED_TRACE(std::to_string(type) + " device " + std::to_string(devices[i]));
      Channel ch(type, static_cast<int>(devices[i]));
      CChannelContext context(&ch.config);
      context.ApplyDeviceDefaults();
      context.SetCanId(0x1234567);
      context.SetTimeout(0x12345);
      const Block written = ch.block;
      context.BuildCpsText();
      ch.block.fill(0x5A);
      context.ParseCpsText();
      const int size = context.descriptor->GetCpsSize();
      EXPECT_TRUE(std::equal(ch.block.begin(), ch.block.begin() + size, written.begin())) << ch.text;
      EXPECT_TRUE(std::all_of(ch.block.begin() + size, ch.block.end(), [](BYTE b) { return b == 0x5A; }));
    }
  }
}

TEST(ChannelContext, ParsingStoresWhatTheTextNamesAndSkipsTheRest) {
  struct Write {
    int offset, size;
    DWORD value;
  };
  struct Case {
    int type;
    const char* text;
    std::vector<Write> writes;  // onto a block of kFill
  } cases[] = {
      {kV39, "(0,2)DEVICE:201;(2,2)INDEXFIRST:3;(4,2)INDEXLAST:7", {{0, 2, 0x201}, {2, 2, 3}, {4, 2, 7}}},
      // the numbers in parentheses are not read
      {kV39, "DEVICE:202;(40,9)INDEXFIRST:3;()INDEXLAST:7;(x)FLAGS:4", {{0, 2, 0x202}, {2, 2, 3}, {4, 2, 7}, {6, 2, 4}}},
      {kQvx2, "(8,2)READMODE:2", {{8, 2, 2}}},  // not MODE
      {kV39, "(DEVICE)INDEXFIRST:3", {{2, 2, 3}}},  // a name counts with its ":" only
      {kQvx2, "(a,2)WRITEMODE:1;(e,2)MODE:3", {{10, 2, 1}, {14, 2, 3}}},
      {kQvx8, "(c,4)TIMEOUT:12345", {{12, 4, 0x12345}}},  // not TIME
      {kV39, "(2,2)INDEXFIRST:10", {{2, 2, 16}}},          // hexadecimal
      {kV39, "INDEXFIRST:12345", {{2, 2, 0x2345}}},        // a 2-byte parameter keeps the low 16 bits
      {kV49, "(8,4)CANID:1234567;(8,2)CANID:FFFFFFFF", {{8, 4, 0xFFFFFFFF}}},
      {kV39, ";;(0,2)DEVICE:0201;;", {{0, 2, 0x201}}},
      {kV39, "(0,2)DEVICE: 201 ", {{0, 2, 0x201}}},
      {kV43, "(a,2)RANGE:66", {}},  // a parameter the type does not use
      {kV49, "(8,2)READMODE:1;(a,2)RANGE:66;MULTIPLE:1", {}},
      {kV39, "", {}},
      // broken pieces
      {kV39,
       "(0,2)DEVICE201;(2,2)NOSUCH:5;(2,2)INDEXFIRST:xyz;(2,2)INDEXFIRST:;(2,2)INDEXFIRST:-1;"
       "(2,2)INDEXFIRST:0x10;(2,2)INDEXFIRST:123456789;(2,2)INDEXFIRST:1 2;(4,2)INDEXLAST:7;FLAGS:1:2",
       {{4, 2, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Channel ch(c.type);
    std::strcpy(ch.text, c.text);
    CChannelContext context(&ch.config);
    context.ParseCpsText();
    Block expected = Filled();
    for (const Write& w : c.writes) Put(expected, w.offset, w.size, w.value);
    EXPECT_EQ(ch.block, expected);
    EXPECT_STREQ(ch.text, c.text);
  }
}

// A text that fills its buffer without a terminator is read up to the buffer's end only.
TEST(ChannelContext, AnUnterminatedTextIsReadWithinItsBuffer) {
  auto text = std::make_unique<char[]>(kChmTextSize);
  const std::string piece = "(2,2)INDEXFIRST:5;";
  for (size_t i = 0; i < kChmTextSize; ++i) text[i] = piece[i % piece.size()];
  Channel ch(kV39);
  ch.config.cpsText = text.get();
  CChannelContext context(&ch.config);
  context.ParseCpsText();
  int first = 0;
  EXPECT_TRUE(context.GetIndexFirst(&first));
  EXPECT_EQ(first, 5);
}

}  // namespace
