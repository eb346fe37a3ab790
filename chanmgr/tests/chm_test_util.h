// Small builders for the channel manager's tests.
#pragma once

#include <cstdlib>
#include <string>

#include "chm_model.h"
#include "testing/home.h"

namespace chmtest {

inline CHM_BOARD_INFO Board(DWORD id, DWORD number, const char* name = "board") {
  CHM_BOARD_INFO b;
  CChmModel::InitBoardRecord(&b);
  ChmCopyText(b.name, name);
  b.id = id;
  b.type = kChmBoardType8;
  b.number = number;
  ChmCopyText(b.mddName, "QVX8.MDD");
  b.mddTaskNumber = 0x20 + number;
  b.status = CHM_STATUS_CONFIGURED;
  return b;
}

inline CHM_MODULE_INFO Module(DWORD id, DWORD boardId, DWORD slot, DWORD type = 39) {
  CHM_MODULE_INFO m;
  CChmModel::InitModuleRecord(&m);
  ChmCopyText(m.name, ("module " + std::to_string(slot)).c_str());
  m.id = id;
  m.boardId = boardId;
  m.number = slot;
  m.type = type;
  ChmCopyText(m.mddName, "V39.MDD");
  m.mddTaskNumber = 0x10 + slot;
  m.status = CHM_STATUS_CONFIGURED;
  return m;
}

inline CHM_CHANNEL_INFO Channel(DWORD id, DWORD parentId, const char* name, DWORD type = 0x201) {
  CHM_CHANNEL_INFO c;
  CChmModel::InitChannelRecord(&c);
  ChmCopyText(c.name, name);
  c.id = id;
  c.parentId = parentId;
  c.type = type;
  c.cpsSize = 12;
  ChmCopyText(c.cpsText, "(0,2)DEVICE:201;(2,2)INDEXFIRST:0");
  return c;
}

// Points the library search at the ChanAid1 stand-in.
inline void UseStandIn() {
  setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/chanmgr_fixtures").c_str(), 1);
}

// Points the library search at the installation's bin folder, where the real ChanAid1 is.
inline void UseChanAid() { setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/bin").c_str(), 1); }

}  // namespace chmtest
