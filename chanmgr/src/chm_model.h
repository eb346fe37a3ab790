// The one channel configuration of a process: boards, modules and channels, the
// module-type registry that ChanAid1 supplies, and the device-type and type-name tables.
//
// Tables hold records by value: appending copies, removing shifts the later records down,
// so indexes change on removal while ids never do. Lookups of an id or a name that is not
// in its table give -1.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <functional>

#include "chm_records.h"

// One entry of the module-type registry.
struct CHM_MODULE_TYPE {
  DWORD typeId;
  int variant;
  char name[kChmTextSize];
  int kind;  // 1 board, 2 module
  DWORD carrierType;
  int fixedSlot;  // -1 any slot
  ChmConfigMddFn configMdd;
  ChmConfigChannelFn configChannel;
  ChmMddCheckDeviceFn mddCheckDevice;
};

struct CHM_DEVICE_TYPE {
  DWORD code;
  CString name;
};

class CChmModel {
 public:
  CChmModel();
  virtual ~CChmModel();
  CChmModel(const CChmModel&) = delete;
  CChmModel& operator=(const CChmModel&) = delete;

  // ---- the data ----
  int m_keptBoardError = 0;
  CArray<CHM_MODULE_TYPE, const CHM_MODULE_TYPE&> m_moduleTypes;
  CArray<CHM_BOARD_INFO, const CHM_BOARD_INFO&> m_boards;
  CArray<CHM_MODULE_INFO, const CHM_MODULE_INFO&> m_modules;
  CArray<CHM_CHANNEL_INFO, const CHM_CHANNEL_INFO&> m_channels;
  CArray<CHM_DEVICE_TYPE, const CHM_DEVICE_TYPE&> m_deviceTypes;
  CString m_configName;
  CString m_user;
  CString m_date;
  CString m_description;
  int m_refreshList = 0;
  int m_refreshTree = 0;
  int m_modified = 0;
  int m_errorPending = 0;

  // Closes an open channel (status 258) before it is deleted; the library sets it.
  std::function<void(CHM_CHANNEL_INFO& channel)> m_closeChannel;

  // ---- set-up ----
  // Appends the 22 device types.
  void FillDeviceTypes();
  // Loads ChanAid1 by file name and registers its board and module types. FALSE when the
  // library does not load (GetLastError tells why); the registry then stays empty.
  BOOL LoadTypeRegistry(LPCSTR libraryName);
  // Whether ChanAid1 is loaded, so that channels get their parameter sets.
  BOOL HasTypeRegistry() const { return m_chanAid != nullptr; }
  // Empties the three tables (freeing the parameter sets; open channels are not closed).
  void EmptyTables();

  // ---- lookups ----
  int FindBoard(DWORD id) const;
  int FindModule(DWORD id) const;
  int FindChannel(DWORD id) const;
  int FindChannelByName(LPCSTR name) const;  // byte-exact
  DWORD GetChannelIdByName(LPCSTR name) const;
  static int GetIdKind(DWORD id);
  int GetParentVersion(DWORD id) const;
  DWORD GetChannelBoardId(DWORD channelId) const;
  DWORD GetChannelBoardIdOf(const CHM_CHANNEL_INFO& channel) const;
  static LPCSTR GetTypeName(DWORD typeId);
  // The device type's name, nullptr for an unknown code.
  LPCSTR GetDeviceName(DWORD code) const;
  int IsChannelNameUnique(DWORD channelId) const;
  // The parent's type id and MDD task number; FALSE when the parent is neither a
  // configured board nor a configured module.
  BOOL GetParent(const CHM_CHANNEL_INFO& channel, DWORD* type, DWORD* task) const;

  // ---- ids: an id of the table's range that no record of the table has ----
  DWORD NewBoardId() const;
  DWORD NewModuleId() const;
  DWORD NewChannelId() const;

  // ---- ChanAid1 ----
  int ConfigureChannel(BOOL silent, LPCSTR name);
  // The same for the channel at an index (the first of its name).
  int ConfigureChannelAt(BOOL silent, INT_PTR index);
  void CallConfigMDD(int first, CHM_MDD_CONFIG* config);
  void CallMDDCheckDevice(int deviceType, CHM_MDD_CONFIG* config, int* supported);
  static CHM_MDD_CONFIG MddConfigOf(CHM_BOARD_INFO& board, int number);
  static CHM_MDD_CONFIG MddConfigOf(CHM_MODULE_INFO& module);

  // ---- records ----
  static void InitBoardRecord(CHM_BOARD_INFO* record);
  static void InitModuleRecord(CHM_MODULE_INFO* record);
  static void InitChannelRecord(CHM_CHANNEL_INFO* record);
  // Appends a copy of the channel with a fresh parameter-set buffer of the given size
  // (capped at the largest set; the buffer is never smaller than that). Returns its index.
  INT_PTR AddChannel(const CHM_CHANNEL_INFO& channel, DWORD cpsSize);

  // ---- deletion with dependants; each returns 0 ----
  int DeleteBoard(DWORD id);
  int DeleteModule(DWORD id);
  int DeleteChannel(DWORD id);
  int DeleteExtensionSlots(DWORD extenderId);

 private:
  void DeleteChannelAt(INT_PTR index);
  void DeleteModuleAt(INT_PTR index);
  HMODULE m_chanAid = nullptr;
};

// An id of [base, base + span] that none of ids has, drawn as the tables draw theirs.
DWORD ChmNewId(const DWORD* ids, size_t count, DWORD base);

// Copies text into a record's text field, cut at 999 characters.
void ChmCopyText(char (&field)[kChmTextSize], LPCSTR text);
