// The flash header's bytes and the texts the information dialogs show for it.
#include <gtest/gtest.h>

#include <cstring>

#include "flash_records.h"

namespace {

// Encodes a filled flash header into its byte image, checks chosen offsets of that image, and
// decodes it again to see that values survive the round trip. The same header then runs through
// pairs of identifier and status to check the dialog texts, and some organisation codes are
// checked at the end.
TEST(FlashRecords, HeaderBytesRoundTripAndStatusTexts) {
  flash::FlashHeader h;
  h.loaderLength = 0x1234;
  h.autoStart = 0xFFF80159;
  h.osStart = 0xFFFF0000;
  std::memcpy(h.date, "17.12.2026", 10);
  std::memset(h.comment, 'x', sizeof h.comment);
  uint8_t bytes[flash::kHeaderSize];
  flash::EncodeFlashHeader(h, bytes);
  EXPECT_EQ(bytes[8] | bytes[9] << 8, 0x1234);
  // Little-endian: 0xFFF80159 is stored as 59 01 F8 FF from byte 10, so byte 13 holds FF.
  EXPECT_EQ(bytes[10], 0x59);
  EXPECT_EQ(bytes[13], 0xFF);
  EXPECT_EQ(bytes[29], 0xFF);
  EXPECT_EQ(std::memcmp(bytes + 30, "17.12.2026", 10), 0);
  EXPECT_EQ(bytes[234], 0x16);
  EXPECT_EQ(bytes[252] | bytes[253] << 8, 0x100);
  const flash::FlashHeader back = flash::DecodeFlashHeader(bytes);
  EXPECT_EQ(back.autoStart, 0xFFF80159u);
  EXPECT_EQ(flash::FlashComment(back), std::string(186, 'x'));  // no zero: the whole field
  const struct {
    uint32_t identifier;
    uint8_t status;
    const char* text;
  } cases[] = {
      {0x55AAAA55, 0xFF, "Installation File valid"},
      {0x55AAAA55, 0x00, "Installation File invalid"},
      {0x55AAAA55, 0x7F, "Flash Invalid, Code unknown"},
      {0xFFFFFFFF, 0xFF, "Invalid Identifier"},
  };
  // The last case shows the identifier's precedence: status 0xFF counts as valid only under
  // 0x55AAAA55.
  for (const auto& c : cases) {
    h.identifier = c.identifier;
    h.status = c.status;
    EXPECT_STREQ(flash::InstallationStatusText(h), c.text);
  }
  EXPECT_STREQ(flash::OrganisationText(0x21), "Byte, top protected");
  EXPECT_STREQ(flash::OrganisationText(0x12), "Word, bottom protected");
  EXPECT_STREQ(flash::OrganisationText(0x03), "unknown");
}

}  // namespace
