// The message-object record field by field at its offsets, and the .ccf reader's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "can_record.h"

namespace {

using can::CanObjectRecord;

CanObjectRecord Sample() {
  CanObjectRecord r;
  r.id = 0x12345678;
  r.flags = 0x1B;
  r.task = 0x0A0B;
  r.function = 0x0C0D;
  r.linkId = 0x87654321;
  r.linkFlags = 0x0119;
  r.linkTask = 0x0203;
  r.linkFunction = 0x0405;
  std::strcpy(r.name.data(), "engine");
  r.length = 3;
  r.data = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
  r.handle = 0xCAFEF00D;
  return r;
}

TEST(CanObjectRecord, EachFieldAtItsOffsetLittleEndian) {
  const auto b = Sample().Bytes();
  ASSERT_EQ(b.size(), 136u);
  const struct {
    size_t at;
    std::string bytes;
  } fields[] = {
      {0, "\x78\x56\x34\x12"}, {4, "\x1B"},  {5, "\x0B\x0A"},  {7, "\x0D\x0C"},  {9, std::string(1, '\0')},
      {10, "\x21\x43\x65\x87"}, {14, "\x19\x01"}, {16, "\x03\x02"}, {18, "\x05\x04"}, {20, std::string("engine\0", 7)},
      {120, std::string("\x03\0", 2)}, {122, "\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8"}, {130, std::string(2, '\0')},
      {132, "\x0D\xF0\xFE\xCA"},
  };
  for (const auto& f : fields)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + f.at, f.bytes.size()), f.bytes) << f.at;
  // And back, every field.
  const CanObjectRecord r = CanObjectRecord::FromBytes(b.data());
  EXPECT_EQ(r.Bytes(), b);
}

TEST(CcfFile, WholeRecordsOnlyAndEachBounded) {
  std::vector<CanObjectRecord> list = {Sample(), Sample()};
  list[1].id = 0x7FF;
  std::vector<uint8_t> bytes = can::SerializeCcf(list);
  ASSERT_EQ(bytes.size(), 272u);
  EXPECT_EQ(can::ParseCcf(bytes.data(), bytes.size()).size(), 2u);
  // 300 bytes: two records, the last 28 ignored.
  bytes.resize(300, 0x7F);
  const auto two = can::ParseCcf(bytes.data(), bytes.size());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].id, 0x7FFu);
  EXPECT_EQ(two[0].Bytes(), list[0].Bytes());
  EXPECT_TRUE(can::ParseCcf(bytes.data(), 135).empty());
  EXPECT_TRUE(can::ParseCcf(nullptr, 0).empty());
  EXPECT_TRUE(can::SerializeCcf({}).empty());

  // A record with a name of 100 characters and no zero, and a length of 0xFFFF: the name
  // ends at byte 99, the length counts as 8.
  auto raw = Sample().Bytes();
  std::memset(raw.data() + 20, 'n', 100);
  raw[120] = raw[121] = 0xFF;
  const auto bounded = can::ParseCcf(raw.data(), raw.size());
  ASSERT_EQ(bounded.size(), 1u);
  EXPECT_EQ(std::string(bounded[0].name.data()), std::string(99, 'n'));
  EXPECT_EQ(bounded[0].length, 8);
  EXPECT_EQ(bounded[0].DataCount(), 8u);
}

}  // namespace
