// The model: type and device tables, id kinds and draws, lookups, ChanAid1's registry and
// channel configuration, and deletion with dependants.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chm_model.h"
#include "chm_test_util.h"
#include "testing/home.h"

using namespace chmtest;

namespace {

// GoogleTest builds a new fixture for each test, so `m` starts out fresh every time. The process
// environment does not, so TearDown removes the library path again.
class Model : public krt::testing::HomeTest {
 protected:
  void TearDown() override { unsetenv("KRT32_LIBRARY_PATH"); }
  template <class Table>
  static std::vector<DWORD> Ids(const Table& t) {
    // Ids are collected in table order, so comparing the result with a list checks the order of
    // the remaining records as well as which ones remain.
    std::vector<DWORD> ids;
    for (INT_PTR i = 0; i < t.GetSize(); ++i) ids.push_back(t[i].id);
    return ids;
  }
  CChmModel m;
};

TEST_F(Model, TypeNamesDeviceNamesAndIdKinds) {
  const std::pair<DWORD, const char*> names[] = {
      {3, "V-03"},      {20, "V-20/U"},    {33, "V-33/P/G"},  {41, "Extender"}, {51, "V-51"}, {0xFFF0, "PID"},
      {0xFFF1, "FFT"},  {0xF0000002, "QVX-2"}, {0xF0000008, "QVX-8"}, {40, "Unknown"}, {0, "Unknown"},
      {0xF0000003, "Unknown"}};
  for (auto [id, text] : names) EXPECT_STREQ(CChmModel::GetTypeName(id), text) << id;

  m.FillDeviceTypes();
  ASSERT_EQ(m.m_deviceTypes.GetSize(), 22);
  EXPECT_EQ(m.m_deviceTypes[0].code, 0x101u);
  EXPECT_EQ(m.m_deviceTypes[19].code, 0xD02u);  // BUS-OUT before BUS-IN, as the table has it
  EXPECT_EQ(m.m_deviceTypes[21].code, 0xF01u);
  EXPECT_STREQ(m.GetDeviceName(0x301), "TRIGGER");
  EXPECT_EQ(m.GetDeviceName(0x999), nullptr);

  // The kind depends on the range alone, not on any table: each pair sits at an edge. 0x1FFFFFFF
  // is still a board and 0x20000000 already a module, while ids below 0x10000000 or from
  // 0x40000000 up have no kind.
  const std::pair<DWORD, int> kinds[] = {{0x0FFFFFFF, -1},         {0x10000000, CHM_ID_BOARD},
                                         {0x1FFFFFFF, CHM_ID_BOARD}, {0x20000000, CHM_ID_MODULE},
                                         {0x3FFFFFFF, CHM_ID_CHANNEL}, {0x40000000, -1}, {0xFFFFFFFF, -1}};
  for (auto [id, kind] : kinds) EXPECT_EQ(CChmModel::GetIdKind(id), kind) << std::hex << id;
}

TEST_F(Model, IdDrawFollowsRandSkipsTakenIdsAndEndsOnAFullTable) {
  // Repeats the expected mapping of a draw: 0 gives the base, 32767 gives base + 0x0FFFFFFF, and 1
  // gives base + 8192, because the step of about 8192.25 is truncated.
  auto drawn = [](DWORD base, int r) { return base + static_cast<DWORD>(r / 32767.0 * 0x0FFFFFFF); };
  srand(7);
  const int r1 = rand(), r2 = rand(), r3 = rand();
  // The same seed replays r1, r2, r3 inside the model. With the first two ids taken by channels,
  // NewChannelId has to discard two draws and return the third.
  srand(7);
  m.m_channels.Add(Channel(drawn(kChmChannelIdBase, r1), 0, "a"));
  m.m_channels.Add(Channel(drawn(kChmChannelIdBase, r2), 0, "b"));
  EXPECT_EQ(m.NewChannelId(), drawn(kChmChannelIdBase, r3));
  // Boards and modules share one random sequence, and a free id costs one draw: the board gets r1,
  // the module r2. The channels made from r1 and r2 lie in another range and do not collide.
  srand(7);
  EXPECT_EQ(m.NewBoardId(), drawn(kChmBoardIdBase, r1));
  EXPECT_EQ(m.NewModuleId(), drawn(kChmModuleIdBase, r2));
  m.m_channels.RemoveAll();

  // Every drawable id taken: the lowest free id of the range, without drawing forever.
  std::vector<DWORD> taken;
  // Draws reach only 32768 ids of the range, about 8192 apart. The base itself is one of them (r =
  // 0), so the lowest free id is base + 1, which no draw can produce.
  for (int r = 0; r <= 32767; ++r) taken.push_back(drawn(kChmBoardIdBase, r));
  EXPECT_EQ(ChmNewId(taken.data(), taken.size(), kChmBoardIdBase), kChmBoardIdBase + 1);
  taken.pop_back();  // one drawable id free again: the draw finds it
  // The id removed was the one for r = 32767, the top of the range. Since base + 1 is free too,
  // getting the top id shows that a draw found it and not the search for the lowest free id.
  EXPECT_EQ(ChmNewId(taken.data(), taken.size(), kChmBoardIdBase), kChmBoardIdBase + kChmIdSpan);
}

TEST_F(Model, LookupsByIdAndNameAndTheChannelsBoard) {
  m.m_boards.Add(Board(0x10000001, 3));
  m.m_modules.Add(Module(0x20000001, 0x10000001, 2));
  m.m_modules.Add(Module(0x20000002, 0x10000099, 3));  // its board is not configured
  m.m_channels.Add(Channel(0x30000001, 0x10000001, "on board"));
  m.m_channels.Add(Channel(0x30000002, 0x20000001, "twin"));
  m.m_channels.Add(Channel(0x30000003, 0x20000002, "twin"));
  m.m_channels.Add(Channel(0x30000004, 0x20000077, "no module"));
  m.m_channels.Add(Channel(0x30000005, 0x30000001, "bad parent"));
  m.m_boards[0].version = 4;

  EXPECT_EQ(m.FindChannelByName("twin"), 1);  // the first of that name
  EXPECT_EQ(m.FindChannelByName("Twin"), -1);
  EXPECT_EQ(m.GetChannelIdByName("twin"), 0x30000002u);
  EXPECT_EQ(m.GetChannelIdByName("none"), 0xFFFFFFFFu);
  EXPECT_EQ(m.IsChannelNameUnique(0x30000002), 0);
  EXPECT_EQ(m.IsChannelNameUnique(0x30000003), 0);
  EXPECT_EQ(m.IsChannelNameUnique(0x30000001), 1);
  // An id that is not in the table also yields 0, so 0 does not by itself mean that the name is a
  // duplicate.
  EXPECT_EQ(m.IsChannelNameUnique(0x30000099), 0);
  // Only a board parent yields the version set above. An existing module yields 0, and a missing
  // module or a channel given as parent yields -1.
  EXPECT_EQ(m.GetParentVersion(0x10000001), 4);
  EXPECT_EQ(m.GetParentVersion(0x20000001), 0);
  EXPECT_EQ(m.GetParentVersion(0x20000077), -1);
  EXPECT_EQ(m.GetParentVersion(0x30000001), -1);

  // A channel's parent is either the board itself or a module that leads to its board. For
  // 0x30000003 the module's board id comes back although no such board exists, so callers must
  // still look it up. A broken chain or unknown channel gives 0xFFFFFFFF.
  const std::pair<DWORD, DWORD> boards[] = {{0x30000001, 0x10000001}, {0x30000002, 0x10000001},
                                            {0x30000003, 0x10000099}, {0x30000004, 0xFFFFFFFF},
                                            {0x30000005, 0xFFFFFFFF}, {0x30000099, 0xFFFFFFFF}};
  for (auto [channel, board] : boards) EXPECT_EQ(m.GetChannelBoardId(channel), board) << std::hex << channel;
}

TEST_F(Model, DeletionTakesDependantsAndClosesOpenChannelsFirst) {
  enum Op { kBoard, kModule, kChannel, kSlots };
  struct Case {
    Op op;
    DWORD id;
    // The ids that must survive the operation, in table order.
    std::vector<DWORD> boards, modules, channels;
  };
  const DWORD b1 = 0x10000001, b2 = 0x10000002;
  const DWORD ext = 0x20000001, m5 = 0x20000005, m2 = 0x20000002, m6 = 0x20000006, o1 = 0x20000011;
  // Deleting b1 takes its four modules and channels 1 to 5. Deleting the extender's slots takes m5
  // and m6 with channels 2, 3 and 5, but leaves the extender and m2. The last case names an
  // unknown board and must change nothing.
  const Case cases[] = {
      {kBoard, b1, {b2}, {o1}, {0x30000006}},
      {kModule, m5, {b1, b2}, {ext, m6, m2, o1}, {0x30000001, 0x30000003, 0x30000004, 0x30000006}},
      {kSlots, ext, {b1, b2}, {ext, m2, o1}, {0x30000001, 0x30000004, 0x30000006}},
      {kChannel, 0x30000004, {b1, b2}, {ext, m5, m6, m2, o1},
       {0x30000001, 0x30000002, 0x30000003, 0x30000005, 0x30000006}},
      {kBoard, 0x10000099, {b1, b2}, {ext, m5, m6, m2, o1},
       {0x30000001, 0x30000002, 0x30000003, 0x30000004, 0x30000005, 0x30000006}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.id));
    CChmModel model;
    std::vector<std::string> closed;
    // Records the name during the call, while the channel record still exists.
    model.m_closeChannel = [&](CHM_CHANNEL_INFO& ch) { closed.push_back(ch.name); };
    model.m_boards.Add(Board(b1, 0));
    model.m_boards.Add(Board(b2, 1));
    // The slots out of order, and a module of the other board in slot 5.
    for (auto [id, slot] : {std::pair{ext, 1u}, {m5, 5u}, {m6, 6u}, {m2, 2u}}) model.m_modules.Add(Module(id, b1, slot));
    model.m_modules[0].type = kChmExtenderType;
    // Shares slot 5 with m5 but sits on b2, so a deletion that matched slots without comparing
    // boards would wrongly take it.
    model.m_modules.Add(Module(o1, b2, 5));
    const std::pair<DWORD, DWORD> channels[] = {{0x30000001, b1}, {0x30000002, m5}, {0x30000003, m6},
                                                {0x30000004, m2}, {0x30000005, m5}, {0x30000006, o1}};
    for (auto [id, parent] : channels)
      model.AddChannel(Channel(id, parent, ("ch" + std::to_string(id & 0xF)).c_str()), 12);
    // Index 1 is 0x30000002 under m5, the only open channel, so "ch2" is the only name the close
    // hook may ever record.
    model.m_channels[1].status = CHM_STATUS_OPEN;
    const int result = c.op == kBoard     ? model.DeleteBoard(c.id)
                       : c.op == kModule  ? model.DeleteModule(c.id)
                       : c.op == kChannel ? model.DeleteChannel(c.id)
                                          : model.DeleteExtensionSlots(c.id);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Ids(model.m_boards), c.boards);
    EXPECT_EQ(Ids(model.m_modules), c.modules);
    EXPECT_EQ(Ids(model.m_channels), c.channels);
    // The expected close follows from the survivors: the first three cases remove channel 2 and
    // must close it once, the last two keep it and must close nothing.
    const bool openGone = std::find(c.channels.begin(), c.channels.end(), 0x30000002u) == c.channels.end();
    EXPECT_EQ(closed, openGone ? std::vector<std::string>{"ch2"} : std::vector<std::string>{});
  }
}

TEST_F(Model, ChanAidRegistersItsTypesAndConfiguresChannels) {
  // Without ChanAid1 the registry stays empty and nothing can be configured.
  EXPECT_FALSE(m.LoadTypeRegistry("ChanAid1.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  m.m_boards.Add(Board(0x10000001, 0));
  m.AddChannel(Channel(0x30000001, 0x10000001, "c"), 12);
  EXPECT_EQ(m.ConfigureChannel(TRUE, "c"), 1);

  // Has to come before the second load, which would otherwise fail like the first.
  UseChanAid();
  ASSERT_TRUE(m.LoadTypeRegistry("ChanAid1.dll"));
  ASSERT_EQ(m.m_moduleTypes.GetSize(), 29);
  const CHM_MODULE_TYPE& ext = m.m_moduleTypes[6];
  EXPECT_EQ(ext.typeId, kChmExtenderType);
  EXPECT_STREQ(ext.name, "Extender");
  EXPECT_EQ(ext.kind, 2);
  EXPECT_EQ(ext.carrierType, kChmBoardType8);
  EXPECT_EQ(ext.fixedSlot, 1);
  EXPECT_NE(ext.configChannel, nullptr);

  m.m_modules.Add(Module(0x20000001, 0x10000001, 1, 20));  // a type ChanAid1 does not register
  m.m_modules.Add(Module(0x20000002, 0x10000001, 2));
  m.AddChannel(Channel(0x30000002, 0x20000001, "on 20"), 12);
  m.AddChannel(Channel(0x30000003, 0x20000002, "on 39"), 12);
  m.AddChannel(Channel(0x30000004, 0x20000077, "orphan"), 12);
  // The results differ by cause: 2 when no channel has the name, 1 when the channel exists but its
  // parent leads to no registered type, 0 when it was configured.
  EXPECT_EQ(m.ConfigureChannel(TRUE, "unknown"), 2);
  EXPECT_EQ(m.ConfigureChannel(TRUE, "on 20"), 1);
  EXPECT_EQ(m.ConfigureChannel(TRUE, "orphan"), 1);
  EXPECT_EQ(m.ConfigureChannel(TRUE, "c"), 0);
  EXPECT_EQ(m.ConfigureChannel(TRUE, "on 39"), 0);
  EXPECT_EQ(m.m_channels[2].status, CHM_STATUS_CONFIGURED);
  EXPECT_EQ(*static_cast<WORD*>(m.m_channels[2].cps), 0x201);  // into the record's own buffer
  EXPECT_EQ(m.m_channels[2].cpsSize, 12u);
  // Added with 12 bytes, this channel now reports 18: configuring can raise the recorded size
  // above the one given to AddChannel.
  EXPECT_EQ(m.m_channels[0].cpsSize, 18u);  // the size of the board's sets

  CHM_MDD_CONFIG mdd = CChmModel::MddConfigOf(m.m_modules[1]);
  // Emptied first, so that the name found afterwards must have been written into the module's
  // record by CallConfigMDD.
  ChmCopyText(m.m_modules[1].mddName, "");
  m.CallConfigMDD(0, &mdd);
  EXPECT_STREQ(m.m_modules[1].mddName, "qv8d2700.lib");
  EXPECT_EQ(m.m_modules[1].mddTaskNumber, 2u);
  int supported = 0;
  m.CallMDDCheckDevice(0x201, &mdd, &supported);
  EXPECT_EQ(supported, 1);
}

TEST_F(Model, ParameterSetBuffersHoldTheLargestSetWhateverSizeIsGiven) {
  for (DWORD size : {0u, 12u, 28u, 29u, 0xFFFFFFFFu}) {
    // The id sum wraps for the largest size: 0x30000001 + 0xFFFFFFFF is 0x30000000, still distinct
    // from the others.
    const INT_PTR i = m.AddChannel(Channel(0x30000001 + size, 0x10000001, "c"), size);
    EXPECT_EQ(m.m_channels[i].cpsSize, std::min(size, kChmLargestCpsSize));
    ASSERT_NE(m.m_channels[i].cps, nullptr);
    // Fills the full largest size even where 0 or 12 was asked for, because the buffer must hold
    // any set regardless of the recorded cpsSize.
    std::memset(m.m_channels[i].cps, 0xAB, kChmLargestCpsSize);  // the sanitizer checks the bounds
  }
}

}  // namespace
