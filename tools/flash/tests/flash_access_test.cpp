// The flash access layer on QVX-8 benches: the device description, the erase of the user
// sectors, reads through board memory and the error callback with its flag.
#include "flash_fixture.h"

namespace {

class FlashAccess : public FlashTest {
 protected:
  // A QVX-8 with the given flash block, started; the library's selection is made by its
  // entries, so a refused installation (board type 2) is enough to clear the flag.
  void Board(const std::string& flashBlock) {
    UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "flash": true, "qvx": {"flash": )" + flashBlock + "}}]}");
    ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
    ClearFlag();
  }
  void ClearFlag() {
    krt::testing::BoxResponder refusal;
    EXPECT_EQ(lib.program(2, 1, "ROM", "C:\\INS\\X.INS", ""), 1);
  }
  // The entries hand the error callback to the driver with the board's reset: an
  // installation of nothing does that.
  void HandOverCallback() {
    const std::string ins = Write("EMPTY.INS", "' nothing\r\n");
    ASSERT_EQ(lib.program(8, 1, "ROM", ins.c_str(), ""), 0);
  }
  uint8_t SoftState() {
    uint8_t s = 0;
    B().View(1, [&](const bench::Board* b) { return s = b->qvx.flash.softState, 0; });
    return s;
  }
};

// FlashInfo from the device's items; protection flags for the first 101 sectors only.
TEST_F(FlashAccess, InfoOfTheDevice) {
  const struct {
    const char* flash;
    uint32_t size, sectorSize;
    uint16_t count, organisation;
    std::vector<unsigned> protectedSectors;
  } cases[] = {
      {R"({"protected": [7], "organisation": 33})", 0x80000, 0x10000, 8, 0x21, {7}},
      {R"({"sizeExp": 19, "sectorExp": 12, "protected": [3, 100, 101, 127]})", 0x80000, 0x1000, 128, 0, {3, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flash);
    Board(c.flash);
    struct {
      flash::FlashInfo info;
      uint16_t after[32];
    } out;
    std::memset(&out, 0xAB, sizeof out);
    lib.info(0, 0x11, &out.info);
    EXPECT_EQ(out.info.maker, 0x01);
    EXPECT_EQ(out.info.device, 0xA4);
    EXPECT_EQ(out.info.size, c.size);
    EXPECT_EQ(out.info.sectorSize, c.sectorSize);
    EXPECT_EQ(out.info.sectorCount, c.count);
    EXPECT_EQ(out.info.organisation, c.organisation);
    EXPECT_EQ(out.info.softState, 0);
    std::vector<unsigned> flagged;
    for (unsigned s = 0; s < 101; ++s)
      if (out.info.protection[s]) flagged.push_back(s);
    EXPECT_EQ(flagged, c.protectedSectors);
    for (uint16_t w : out.after) ASSERT_EQ(w, 0xABAB);
  }
}

// The erase reaches through the end of the sector that holds the limit, and no further.
TEST_F(FlashAccess, EraseThroughTheLimitsSector) {
  for (auto [limit, erasedTo] : {std::pair<DWORD, uint32_t>{0x6FFFF, 0x70000}, {0x10000, 0x20000}}) {
    SCOPED_TRACE(limit);
    Board("{}");
    const std::string zero(1, '\0');
    Burn(1, {{0x0, zero}, {0x1FFFF, zero}, {0x20000, zero}, {0x6FFFF, zero}});
    const std::string zox = FlashBytes(1, 0x70000, 0x10000);
    EXPECT_EQ(lib.erase(0, 0x11, limit), 0);
    for (uint32_t o : {0x0u, 0x1FFFFu, 0x20000u, 0x6FFFFu})
      EXPECT_EQ(static_cast<uint8_t>(FlashBytes(1, o, 1)[0]), o < erasedTo ? 0xFF : 0x00) << o;
    EXPECT_EQ(FlashBytes(1, 0x70000, 0x10000), zox);
    EXPECT_EQ(SoftState(), 0);  // mode 12 ended the erase
    EXPECT_EQ(boxes.Count(), 0u);
  }
}

// A device that stays in the program state refuses the erase state: the driver's box, then
// the layer's, and nothing is erased.
TEST_F(FlashAccess, SoftStateOtherThanOneRefusesTheErase) {
  Board("{}");
  HandOverCallback();
  Burn(1, {{0, std::string(1, '\0')}});
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 13, 0), 0);
  EXPECT_EQ(lib.erase(0, 0x11, 0x6FFFF), 0xFFFF);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Flash Error Handler");
  EXPECT_EQ(boxes.Boxes()[1].text, "FLASH SOFT STATE != 1");
  EXPECT_EQ(boxes.Boxes()[1].type & (MB_ICONMASK | MB_TYPEMASK), MB_OK);  // no icon
  EXPECT_EQ(static_cast<uint8_t>(FlashBytes(1, 0, 1)[0]), 0);
}

// The erase job is polled 800 times, 10 ms apart after 80 ms: done at the last poll counts,
// still busy then does not.
TEST_F(FlashAccess, EraseJobPolledEightHundredTimes) {
  for (auto [eraseMs, result] : {std::pair<int, WORD>{80 + 800 * 10, 0}, {80 + 800 * 10 + 1, 1}}) {
    SCOPED_TRACE(eraseMs);
    Board(R"({"eraseMs": )" + std::to_string(eraseMs) + "}");
    krt::testing::BoxResponder seen;
    EXPECT_EQ(lib.erase(0, 0x11, 0x6FFFF), result);
    std::vector<std::string> texts;
    for (const auto& b : seen.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, result ? std::vector<std::string>{"ERASE STATUS != 0"} : std::vector<std::string>{});
    EXPECT_EQ(SoftState(), 0);
  }
}

// A driver error shows its class-12 text in the callback's box; the flag it sets fails the
// layer's functions until a caller clears it.
TEST_F(FlashAccess, DriverErrorBoxAndFlag) {
  Board("{}");
  HandOverCallback();
  bench::Fault fault;
  fault.call = "qv8_read_flash";
  fault.code = QVX_ERR_FLASH_ADDRESS;
  B().Inject(fault);
  ASSERT_EQ(boxes.Count(), 0u);
  flash::FlashHeader header;
  EXPECT_EQ(lib.header(0, 0x11, &header), 0xFFFF);
  ASSERT_EQ(boxes.Count(), 1u);
  const auto box = boxes.Boxes().back();
  EXPECT_EQ(box.caption, "Flash Error Handler");
  EXPECT_EQ(box.text, "Address is wrong\nError Class: ch\nError Code: 8ah");
  EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONSTOP);
  EXPECT_TRUE(box.type & MB_SYSTEMMODAL);
  BYTE cls = 1, code = 1;
  qv8_get_error_class_and_code(&cls, &code);
  EXPECT_EQ(cls << 8 | code, 0);  // the callback cleared the driver's error
  EXPECT_EQ(lib.header(0, 0x11, &header), 0xFFFF);  // the read works, the flag stays
  EXPECT_EQ(lib.erase(0, 0x11, 0x6FFFF), 0xFFFF);
  ClearFlag();
  EXPECT_EQ(lib.header(0, 0x11, &header), 0);
  EXPECT_EQ(header.identifier, flash::kHeaderIdentifier);
}

// Flash bytes through board memory: a flash offset, or an address stored in the header.
TEST_F(FlashAccess, ReadThroughBoardMemory) {
  Board("{}");
  Burn(1, {{0x159, "INF"}});
  char bytes[4] = {};
  EXPECT_EQ(lib.readThroughMemory(0, 0, 0x159, 3, bytes), 0);
  EXPECT_STREQ(bytes, "INF");
  std::memset(bytes, 0, sizeof bytes);
  EXPECT_EQ(lib.readThroughMemory(0, 0, flash::StoredAddress(0x159), 3, bytes), 0);
  EXPECT_STREQ(bytes, "INF");
}

// The free flash from task 0's far pointer (the board's answers: F000:0100).
TEST_F(FlashAccess, FreeFlashSizeFromTaskZero) {
  Board("{}");
  static const w32::LazyProc<decltype(qv8_get_free_flash_size)> freeSize("flash", "qv8_get_free_flash_size");
  DWORD upper = 0, base = 0, lower = 0;
  EXPECT_EQ(freeSize(0, 0, &upper, &base, &lower), 0);
  EXPECT_EQ(base, 0xF0100u);
  EXPECT_EQ(lower, 0xD0000u);
  EXPECT_EQ(upper, 0x60000u);
}

}  // namespace
