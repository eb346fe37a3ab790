// The channel sheet driven as a user does, on channels of the model configured the way
// chm_config_channel configures them: the General page, the Advanced page filled from the
// descriptors, the pages of the lab-board counter, the V-49 bus channels and the V-47
// counter, and what OK and Cancel leave in the channel.
#include <gtest/gtest.h>

#include <afxdlgs.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chm_model.h"
#include "chm_test_util.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

using namespace chmtest;
using krt::testing::UiDriver;

namespace {

// Control ids of the pages.
enum : int {
  // An id has a meaning only together with its page. 4021 is both kWriteMode and kV47Mode, 1029
  // both kCanTimeout and kV47Stop, and 1009 both kQv2RefTime and kV47Time, so open the right page
  // before looking a control up.
  kName = 1000, kDescription = 1001, kType = 1002, kFrom = 1003,
  kExclusive = 4009, kUncorrected = 4010, kFirst = 4011, kHardware = 4012, kLast = 4013, kRange = 4014,
  kReadMode = 4015, kWriteMode = 4021, kOversampling = 4023,
  kQv2Mode = 1005, kQv2Edge = 1006, kQv2Autostart = 1007, kQv2Input = 1008, kQv2RefTime = 1009, kQv2Wide = 1010,
  kQv2Reset = 1011, kQv2Latch = 1012,
  kCanId = 1026, kCanNoInterrupt = 1027, kCanExclusiveBuffer = 1028, kCanTimeout = 1029, kCanRemote = 1030,
  // kV47Interrupt0 is the first of ten consecutive check boxes, 1059 to 1068, which the counter
  // test reaches by adding an index.
  kV47Mode = 4021, kV47Autostart = 1042, kV47Stop = 1029, kV47Time = 1009, kV47Interrupt0 = 1059,
};

// The first four are modules on board 0x10000001. kLab is a board itself, and its counter channel
// has the board as its parent, with no module between.
constexpr DWORD kV39 = 0x20000001, kV43 = 0x20000002, kV49 = 0x20000003, kV47 = 0x20000004, kLab = 0x10000002;
const std::string kCaption = "Quorva Channel Configuration";

// Holds a model with two boards and four modules but no channels. A test adds a channel with
// AddNew or AddConfigured, runs its sheet through Configure, then reads the result with At, Param
// and Block.
class Sheet : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    UseChanAid();
    // UseChanAid() comes first, since loading the registry is what needs the library to be found.
    // A failure stops the test, as no sheet could appear without it.
    ASSERT_TRUE(model_.LoadTypeRegistry("ChanAid1.dll")) << w32::LastLoadErrorText();
    model_.m_boards.Add(Board(0x10000001, 1));
    CHM_BOARD_INFO lab = Board(kLab, 2);
    lab.type = kChmBoardType2;
    lab.version = 8;
    model_.m_boards.Add(lab);
    // The last argument is the module type in decimal, so 39 here is the 27 of a configuration
    // file.
    model_.m_modules.Add(Module(kV39, 0x10000001, 1, 39));
    model_.m_modules.Add(Module(kV43, 0x10000001, 2, 43));
    model_.m_modules.Add(Module(kV49, 0x10000001, 3, 49));
    model_.m_modules.Add(Module(kV47, 0x10000001, 4, 47));
  }
  void TearDown() override { unsetenv("KRT32_LIBRARY_PATH"); }

  // A channel as the Module View adds it (no set, status 256), or as a file gives it
  // (configured from its text).
  INT_PTR AddNew(const char* name, DWORD parent, DWORD device) {
    // Ids count up from 0x30000001 by the number of channels already present. They stay unique as
    // long as no test removes a channel.
    CHM_CHANNEL_INFO c = Channel(0x30000001 + static_cast<DWORD>(model_.m_channels.GetSize()), parent, name, device);
    c.cpsSize = 0;
    c.cpsText[0] = '\0';
    c.status = CHM_STATUS_NEW;
    return model_.m_channels.Add(c);
  }
  // Puts the text into a new channel and configures it without a sheet, which is what TRUE asks
  // for, so the block is built from the text. A short text such as "(0,2)DEVICE:201" is enough.
  INT_PTR AddConfigured(const char* name, DWORD parent, DWORD device, const char* text) {
    const INT_PTR i = AddNew(name, parent, device);
    ChmCopyText(model_.m_channels[i].cpsText, text);
    EXPECT_EQ(model_.ConfigureChannelAt(TRUE, i), 0);
    return i;
  }

  // Configures channel i interactively; `steps` run on the sheet once it is up.
  int Configure(INT_PTR i, std::function<void(HWND)> steps) {
    // The caption is built from the name the channel has now. If the sheet comes up again under
    // another name, the test needs a WhenShown of its own for that caption.
    const std::string caption = kCaption + " - [" + model_.m_channels[i].name + "]";
    ui_.WhenShown(caption, [this, steps](HWND sheet) {
      steps(sheet);
      UiDriver::RunUntilIdle();
    });
    return model_.ConfigureChannelAt(FALSE, i);
  }
  // The parameter page: the sheet's second tab.
  void OpenParameters(HWND sheet) {
    ui_.ClickTab(reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETTABCONTROL, 0, 0)), 1);
    UiDriver::RunUntilIdle();
  }
  // Runs the messages to the end after the choice, so that controls depending on it are up to date
  // when the next line reads them. Click does the same.
  void Choose(HWND sheet, int id, const std::string& text) {
    EXPECT_TRUE(ui_.ChooseInCombo(UiDriver::Control(sheet, id), text)) << id << " " << text;
    UiDriver::RunUntilIdle();
  }
  void Click(HWND sheet, int id) {
    ui_.Click(UiDriver::Control(sheet, id));
    UiDriver::RunUntilIdle();
  }
  // Gives "(none)" when the list has no current item, which is how a stored value without a
  // matching entry shows up.
  static std::string Selected(HWND sheet, int id) {
    HWND combo = UiDriver::Control(sheet, id);
    const int item = UiDriver::CurrentItem(combo);
    return item < 0 ? "(none)" : UiDriver::Items(combo)[static_cast<size_t>(item)];
  }
  static bool Shown(HWND sheet, int id) { return UiDriver::Visible(UiDriver::Control(sheet, id)); }
  static bool Ticked(HWND sheet, int id) { return UiDriver::CheckState(UiDriver::Control(sheet, id)) == BST_CHECKED; }

  CHM_CHANNEL_INFO& At(INT_PTR i) { return model_.m_channels[i]; }
  // Builds the value from the highest byte down, as the block is stored low byte first: bytes 67
  // 45 23 01 give 0x01234567. Offsets are decimal here but hex in the text, so Param(i, 10) reads
  // the (a,2) entry.
  DWORD Param(INT_PTR i, int offset, int size = 2) {
    const BYTE* p = static_cast<const BYTE*>(At(i).cps);
    DWORD v = 0;
    for (int b = size - 1; b >= 0; --b) v = v << 8 | p[offset + b];
    return v;
  }
  // Returns a copy, so a block taken before the sheet can still be compared after the channel's
  // own has been changed.
  std::vector<BYTE> Block(INT_PTR i) {
    const BYTE* p = static_cast<const BYTE*>(At(i).cps);
    return std::vector<BYTE>(p, p + At(i).cpsSize);
  }

  CChmModel model_;
  krt::testing::BoxResponder boxes_;
  UiDriver ui_;
};

// ---------------------------------------------------------------- General and Advanced

TEST_F(Sheet, ANewInputChannelShowsItsDefaultsAndOkWritesItsText) {
  const INT_PTR i = AddNew("fresh", kV39, 0x201);
  // Device 0x201 low byte first, zeros for first, last and flags, then READMODE 1 and RANGE 102.
  const std::vector<BYTE> defaults = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 1, 0, 102, 0};

  // Cancel: the defaults are in the block, while text and status stay.
  EXPECT_EQ(Configure(i,
                      [&](HWND sheet) {
                        EXPECT_EQ(UiDriver::Text(UiDriver::Control(sheet, kType)), "AIN-SE");
                        EXPECT_EQ(UiDriver::Text(UiDriver::Control(sheet, kFrom)), "V-39");
                        EXPECT_EQ(ui_.FindByCaption(kCaption + " - [fresh]"), sheet);
                        // The name is typed and then cancelled, to show that the caption follows
                        // the edit while the channel keeps "fresh".
                        ui_.TypeInto(UiDriver::Control(sheet, kName), "Temp");
                        UiDriver::RunUntilIdle();
                        EXPECT_EQ(UiDriver::Text(sheet), kCaption + " - [Temp]");  // at once
                        OpenParameters(sheet);
                        EXPECT_EQ(Selected(sheet, kFirst), "AIN-0");
                        EXPECT_EQ(Selected(sheet, kLast), "AIN-0");
                        EXPECT_FALSE(Shown(sheet, kReadMode));
                        EXPECT_FALSE(Shown(sheet, kWriteMode));
                        // The literal is split because a hex escape takes every hex digit after
                        // it, so "\xB110V" would not mean the sign followed by 10V. The item
                        // belongs to range 102.
                        EXPECT_EQ(Selected(sheet, kRange), "\xB1" "10V");
                        EXPECT_TRUE(Shown(sheet, kExclusive) && Shown(sheet, kUncorrected));
                        EXPECT_FALSE(Shown(sheet, kHardware));
                        EXPECT_FALSE(Ticked(sheet, kExclusive) || Ticked(sheet, kUncorrected));
                        EXPECT_FALSE(Shown(sheet, kOversampling));
                        ui_.ClickButton(sheet, IDCANCEL);
                      }),
            1);
  EXPECT_STREQ(At(i).name, "fresh");
  // Cancel leaves the channel counted as new, although its block now exists with 12 bytes.
  EXPECT_EQ(At(i).status, CHM_STATUS_NEW);
  EXPECT_STREQ(At(i).cpsText, "");
  EXPECT_EQ(At(i).cpsSize, 12u);
  EXPECT_EQ(Block(i), defaults);

  // The caption is again "[fresh]", since the earlier name was dropped. The parameter page is not
  // opened this time, yet OK must still write the complete text.
  EXPECT_EQ(Configure(i,
                      [&](HWND sheet) {
                        ui_.TypeInto(UiDriver::Control(sheet, kName), "Temp");
                        ui_.TypeInto(UiDriver::Control(sheet, kDescription), "hall");
                        UiDriver::RunUntilIdle();
                        ui_.ClickButton(sheet, IDOK);
                      }),
            0);
  EXPECT_STREQ(At(i).name, "Temp");
  EXPECT_STREQ(At(i).description, "hall");
  EXPECT_EQ(At(i).status, CHM_STATUS_CONFIGURED);
  // The text is in hex, so RANGE:66 is the 102 of the block.
  EXPECT_STREQ(At(i).cpsText, "(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:0;(8,2)READMODE:1;(a,2)RANGE:66");
  EXPECT_EQ(Block(i), defaults);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(Sheet, ANameAlreadyUsedBringsTheSheetBack) {
  AddConfigured("taken", kV39, 0x201, "(0,2)DEVICE:201");
  const INT_PTR i = AddNew("other", kV39, 0x201);
  int shown = 0;
  // The second sheet carries the rejected name in its caption, so its handler is registered under
  // "[taken]" before the first sheet opens. Both sheets run within the single Configure call,
  // which returns 0 only after the second OK.
  ui_.WhenShown(kCaption + " - [taken]", [&](HWND sheet) {
    ++shown;
    ui_.TypeInto(UiDriver::Control(sheet, kName), "free");
    UiDriver::RunUntilIdle();
    ui_.ClickButton(sheet, IDOK);
  });
  EXPECT_EQ(Configure(i,
                      [&](HWND sheet) {
                        ui_.TypeInto(UiDriver::Control(sheet, kName), "taken");
                        UiDriver::RunUntilIdle();
                        ui_.ClickButton(sheet, IDOK);
                      }),
            0);
  // Exactly one return of the sheet: the first OK was rejected and the second accepted.
  EXPECT_EQ(shown, 1);
  EXPECT_STREQ(At(i).name, "free");
}

// A new first device resets the last one; the ticked flags add up. On Cancel a configured
// channel keeps the block that agrees with its text.
TEST_F(Sheet, ANewFirstDeviceResetsTheLastAndCancelKeepsTheConfiguredBlock) {
  const char* text = "(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:7;(6,2)FLAGS:0;(8,2)READMODE:1;(a,2)RANGE:64";
  // The same steps run on two channels, one left with OK and one with Cancel. Both stay in the
  // model, so they need different names.
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    const INT_PTR i = AddConfigured(button == IDOK ? "ok" : "cancel", kV39, 0x201, text);
    // Taken before the sheet opens, as the steps change the first device, the last device and the
    // flags.
    const std::vector<BYTE> before = Block(i);
    EXPECT_EQ(Configure(i,
                        [&](HWND sheet) {
                          OpenParameters(sheet);
                          EXPECT_EQ(Selected(sheet, kLast), "AIN-7");
                          EXPECT_EQ(Selected(sheet, kRange), "\xB1" "2.5V");
                          // The last device was AIN-7 and would still be valid after AIN-3, but it
                          // is reset to AIN-3 all the same.
                          Choose(sheet, kFirst, "AIN-3");
                          EXPECT_EQ(Selected(sheet, kLast), "AIN-3");
                          // The list of last devices starts at the chosen first one: 3 to 15 is 13
                          // items, so a channel cannot end before it begins.
                          EXPECT_EQ(UiDriver::Items(UiDriver::Control(sheet, kLast)).size(), 13u);  // AIN-3 to AIN-15
                          Click(sheet, kExclusive);
                          Click(sheet, kUncorrected);
                          ui_.ClickButton(sheet, button);
                        }),
              button == IDOK ? 0 : 1);
    EXPECT_EQ(At(i).status, CHM_STATUS_CONFIGURED);
    if (button == IDOK) {
      EXPECT_EQ(Param(i, 2), 3u);
      EXPECT_EQ(Param(i, 4), 3u);
      // Exclusive adds 1 and uncorrected adds 4, giving 5.
      EXPECT_EQ(Param(i, 6), 5u);
      EXPECT_STREQ(At(i).cpsText,
                   "(0,2)DEVICE:201;(2,2)INDEXFIRST:3;(4,2)INDEXLAST:3;(6,2)FLAGS:5;(8,2)READMODE:1;(a,2)RANGE:64");
    } else {
      // A configured channel gets its old block back, unlike the new channel above, which keeps
      // the defaults after Cancel.
      EXPECT_EQ(Block(i), before);
      EXPECT_STREQ(At(i).cpsText, text);
    }
  }
}

TEST_F(Sheet, AnIsolatedInputOffersOversamplingInsteadOfARange) {
  // Oversampling takes the place that RANGE has on the V-39, offset 10 of the block.
  const INT_PTR i = AddNew("iso", kV43, 0x202);
  EXPECT_EQ(Configure(i,
                      [&](HWND sheet) {
                        OpenParameters(sheet);
                        EXPECT_FALSE(Shown(sheet, kRange));
                        EXPECT_TRUE(Shown(sheet, kOversampling));
                        EXPECT_EQ(UiDriver::Items(UiDriver::Control(sheet, kOversampling)),
                                  (std::vector<std::string>{"1", "2", "4", "8", "16", "32", "64", "128"}));
                        Choose(sheet, kOversampling, "16");
                        ui_.ClickButton(sheet, IDOK);
                      }),
            0);
  // The factor itself is stored and not its place in the list, which would be 4 for "16".
  EXPECT_EQ(Param(i, 10), 16u);
}

TEST_F(Sheet, AnOpenChannelIsRefusedWithABox) {
  const INT_PTR i = AddConfigured("busy", kV39, 0x201, "(0,2)DEVICE:201");
  // The status is set by hand, so no driver is needed to make the channel count as open.
  At(i).status = CHM_STATUS_OPEN;
  // Calls the model directly instead of through Configure, because no sheet is expected here. The
  // result is 1, the same as for Cancel.
  EXPECT_EQ(model_.ConfigureChannelAt(FALSE, i), 1);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "This channel is opened.\r\nPlease close and try again.");
  // MB_OK is 0, so with both masks applied this demands a single OK button and no icon.
  EXPECT_EQ(boxes_.Boxes()[0].type & (MB_ICONMASK | MB_TYPEMASK), static_cast<UINT>(MB_OK));
  EXPECT_EQ(At(i).status, CHM_STATUS_OPEN);
}

// ---------------------------------------------------------------- lab-board counter

TEST_F(Sheet, LabBoardCounterModes) {
  // The first two numbers go into the text and the last two are what OK must leave. Without a
  // choose entry, the row checks what merely opening the page and pressing OK does to the stored
  // values.
  struct Case {
    const char* name;
    DWORD mode, readMode;
    const char* choose;  // a new counting mode, or none
    DWORD stored, storedReadMode;
  } cases[] = {
      {"as stored", 0x8142, 2, nullptr, 0x8142, 2},
      {"incremental", 0x8142, 2, "Incremental 2", 6, 2},
      {"mode 4", 0x0044, 2, nullptr, 0x0044, 2},          // no item: MODE stays as it was
      {"no such read mode", 0x0005, 4, nullptr, 5, 1},  // "Direct" offered and stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString text;
    // Written with %lx because the text holds hex. FLAGS:1 is the exclusive flag, which must be
    // ticked on the page and survive in each row.
    text.Format("(0,2)DEVICE:601;(6,2)FLAGS:1;(8,2)READMODE:%lx;(e,2)MODE:%lx", c.readMode, c.mode);
    const INT_PTR i = AddConfigured(c.name, kLab, 0x601, text);
    EXPECT_EQ(Configure(i,
                        [&](HWND sheet) {
                          OpenParameters(sheet);
                          // Each stored mode has its own expectations. 0x8142 has to be taken
                          // apart into mode, edge, input and the two ticks, while its reference
                          // time and read mode stay hidden.
                          if (c.mode == 0x8142) {
                            EXPECT_EQ(Selected(sheet, kQv2Mode), "Pulswidth");
                            EXPECT_EQ(Selected(sheet, kQv2Edge), "Positive");
                            EXPECT_EQ(Selected(sheet, kQv2Input), "IP-9");
                            EXPECT_TRUE(Ticked(sheet, kQv2Autostart) && Ticked(sheet, kQv2Wide));
                            EXPECT_FALSE(Shown(sheet, kQv2RefTime) || Shown(sheet, kReadMode));
                          } else if (c.mode == 0x0044) {
                            // With nothing selected, OK must not write a mode of its own, so
                            // 0x0044 comes back unchanged.
                            EXPECT_EQ(Selected(sheet, kQv2Mode), "(none)");
                          } else {
                            // Read mode 4 is not offered for mode 5, so the page falls back to
                            // "Direct" and OK stores 1 in its place.
                            EXPECT_EQ(Selected(sheet, kReadMode), "Direct");
                          }
                          EXPECT_TRUE(Ticked(sheet, kExclusive));
                          if (c.choose) {
                            // A new counting mode does not inherit the details of the old one:
                            // autostart is cleared, and width, edge and input disappear. That is
                            // why 0x8142 becomes plain 6.
                            Choose(sheet, kQv2Mode, c.choose);
                            EXPECT_FALSE(Ticked(sheet, kQv2Autostart));
                            EXPECT_FALSE(Shown(sheet, kQv2Wide) || Shown(sheet, kQv2Edge) || Shown(sheet, kQv2Input));
                            EXPECT_EQ(Selected(sheet, kQv2Reset), "Positive edge IP-1");
                            EXPECT_EQ(Selected(sheet, kQv2Latch), "Positive edge IP-0");
                            // Read mode 2 was stored but hidden under the old mode. It shows as
                            // "Latch" now and is stored as 2 again.
                            EXPECT_EQ(Selected(sheet, kReadMode), "Latch");
                          }
                          ui_.ClickButton(sheet, IDOK);
                        }),
              0);
    // Offset 14 is the (e,2)MODE entry of the text.
    EXPECT_EQ(Param(i, 14), c.stored);
    EXPECT_EQ(Param(i, 6), 1u);
    EXPECT_EQ(Param(i, 8), c.storedReadMode);
    EXPECT_EQ(At(i).status, CHM_STATUS_CONFIGURED);
  }
  EXPECT_EQ(boxes_.Count(), 0u);
}

// ---------------------------------------------------------------- V-49 bus channels

TEST_F(Sheet, CanPage) {
  // The first row types a new identifier and ticks the remote box, and the second empties the
  // edit. Both start from FLAGS 0x10, so the remote box accounts for the 0x40 in 0x50.
  struct Case {
    const char* name;
    DWORD device;
    const char* id;  // typed into the ID edit
    bool remote;
    DWORD canId, flags;
  } cases[] = {
      {"in", 0xD01, "2047", true, 0x7FF, 0x50},
      {"out", 0xD02, "", false, 0x1234567, 0x10},  // an emptied ID keeps the identifier
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString text;
    // The identifier 1234567 and timeout 64 are hex, while the page shows decimal: 19088743 and
    // 100.
    text.Format("(0,2)DEVICE:%lx;(6,2)FLAGS:10;(8,4)CANID:1234567;(c,2)TIMEOUT:64", c.device);
    const INT_PTR i = AddConfigured(c.name, kV49, c.device, text);
    EXPECT_EQ(Configure(i,
                        [&](HWND sheet) {
                          OpenParameters(sheet);
                          EXPECT_EQ(UiDriver::Text(UiDriver::Control(sheet, kCanId)), "19088743");
                          EXPECT_EQ(UiDriver::Text(UiDriver::Control(sheet, kCanTimeout)), "100");
                          EXPECT_TRUE(Ticked(sheet, kCanNoInterrupt));
                          // On device 0xD01 the box is ticked but locked, while on 0xD02 the user
                          // may change it.
                          EXPECT_EQ(UiDriver::Enabled(UiDriver::Control(sheet, kCanNoInterrupt)), c.device != 0xD01);
                          if (c.remote) {
                            Click(sheet, kCanNoInterrupt);  // disabled: no change
                            Click(sheet, kCanRemote);
                            EXPECT_TRUE(Ticked(sheet, kCanNoInterrupt));
                          }
                          ui_.TypeInto(UiDriver::Control(sheet, kCanId), c.id);
                          // An empty text gives no characters to type, so the Delete key is what
                          // clears the edit.
                          if (!*c.id) ui_.Press(VK_DELETE);
                          UiDriver::RunUntilIdle();
                          ui_.ClickButton(sheet, IDOK);
                        }),
              0);
    // Four bytes wide, as the identifier may exceed one word. The emptied edit must leave all of
    // 0x1234567 in place and not store 0.
    EXPECT_EQ(Param(i, 8, 4), c.canId);
    EXPECT_EQ(Param(i, 6), c.flags);
    EXPECT_EQ(Param(i, 12), 100u);
    EXPECT_EQ(Param(i, 0), c.device);
  }
}

// ---------------------------------------------------------------- V-47 counter

TEST_F(Sheet, CounterModulePage) {
  // mode and time are the items to choose, while mode_ and time_ are the numbers that must end up
  // in the block. A null time leaves the clock alone, and 0 is expected.
  struct Case {
    const char* name;
    const char* first;
    const char* last;
    const char* mode;
    std::vector<int> tick;  // boxes to tick
    const char* time;       // a clock to choose
    DWORD mode_, interrupt, time_, dataSize;
  } cases[] = {
      {"velocity", "COUNTER-0", "COUNTER-0", "Velocity", {kV47Interrupt0 + 1, kV47Interrupt0 + 2, kV47Interrupt0 + 3},
       nullptr, 12, 0xE, 0, 2},
      {"cascade", "COUNTER-0", "COUNTER-2", "Counter Up", {kV47Autostart}, nullptr, 0x8021, 0, 0, 6},
      {"timer", "COUNTER-1", "COUNTER-1", "Timer", {}, "10 KHz / 100 \xB5s", 5, 0, 11, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from COUNTER-2 counting up, which is none of the wanted results, so a choice
    // that had no effect would be noticed.
    const INT_PTR i = AddConfigured(c.name, kV47, 0x601, "(0,2)DEVICE:601;(2,2)INDEXFIRST:2;(4,2)INDEXLAST:2;(c,2)MODE:1");
    EXPECT_EQ(Configure(i,
                        [&](HWND sheet) {
                          OpenParameters(sheet);
                          EXPECT_EQ(Selected(sheet, kFirst), "COUNTER-2");
                          EXPECT_EQ(Selected(sheet, kV47Mode), "Counter Up");
                          // The first counter has to be chosen before the last, because a new
                          // first one may reset the last and change which items it offers.
                          Choose(sheet, kFirst, c.first);
                          Choose(sheet, kLast, c.last);
                          Choose(sheet, kV47Mode, c.mode);
                          // Velocity offers only boxes 1 to 3 of the ten. Ticking all three sets
                          // bits 1, 2 and 3, which is the expected 0xE.
                          if (c.mode_ == 12) {
                            for (int b = 0; b < 10; ++b)
                              EXPECT_EQ(Shown(sheet, kV47Interrupt0 + b), b >= 1 && b <= 3) << b;
                          }
                          // With COUNTER-1 as the first counter, no stop condition may mention an
                          // underflow.
                          if (std::strcmp(c.first, "COUNTER-1") == 0) {
                            for (const std::string& item : UiDriver::Items(UiDriver::Control(sheet, kV47Stop)))
                              EXPECT_EQ(item.find("Underflow"), std::string::npos);
                          }
                          // The boxes are ticked only after the mode is chosen, since the mode
                          // decides which of them are shown.
                          for (int id : c.tick) Click(sheet, id);
                          if (c.time) Choose(sheet, kV47Time, c.time);
                          ui_.ClickButton(sheet, IDOK);
                        }),
              0);
    // "Counter Up" alone is 1, as in the starting text. Autostart and the span of three counters
    // turn it into 0x8021.
    EXPECT_EQ(Param(i, 12), c.mode_);
    EXPECT_EQ(Param(i, 20), c.interrupt);
    EXPECT_EQ(Param(i, 22), c.time_);
    // Each counter takes 2 bytes, so COUNTER-0 to COUNTER-2 gives 6 and a single counter 2.
    EXPECT_EQ(Param(i, 26), c.dataSize);
    // The starting text names neither READMODE nor WRITEMODE, so these ones are filled in without
    // it.
    EXPECT_EQ(Param(i, 8), 1u);
    EXPECT_EQ(Param(i, 10), 1u);
    // 28 bytes are 14 words, the same for one counter as for three, because the block has a fixed
    // layout.
    EXPECT_EQ(At(i).cpsSize, 28u);
  }
}

}  // namespace
