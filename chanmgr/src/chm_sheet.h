// The channel manager's main window: a modal sheet with the File page, the Module View
// (the configuration as a tree of boards, slots, modules, drivers, devices and channels)
// and the Channel View (every channel in a list). The pages work on the library's one
// configuration and rebuild themselves from it when its refresh flags ask them to.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <vector>

#include "chm_model.h"
#include "chm_resource.h"

// The name a chosen path is saved under: the extension of its file-name part (not a dot in
// a folder name, nor a leading dot) is replaced by ".chf".
CString ChmChfName(const CString& chosen);

// Closes every open channel of the configuration, so that re-reading it leaves no channel
// open on its driver with no handle left.
void ChmCloseAllChannels(CChmModel& model);

// The save dialog in the chf folder; on OK the configuration is saved under the formed name,
// which becomes its name. The current folder is restored. TRUE when it was saved; *chosen
// tells whether the user chose a file at all.
BOOL ChmSaveAs(CChmModel& model, BOOL* chosen = nullptr);

class CPageFile : public CPropertyPage {
 public:
  enum { IDD = IDD_CHM_PAGE_FILE };
  explicit CPageFile(CChmModel& model);

  // Stores the user and description edits in the configuration.
  void StoreEdits();

 protected:
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  afx_msg void OnUserLeft();
  afx_msg void OnDescriptionLeft();
  afx_msg void OnNew();
  afx_msg void OnOpen();
  afx_msg void OnSave();
  afx_msg void OnSaveAs();
  afx_msg void OnCreateInsFile();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowFields();
  void UpdateCaption();
  // Asks to save a modified configuration; Yes saves it.
  void AskToSave();
  CChmModel& m_model;
};

class CPageModview : public CPropertyPage {
 public:
  enum { IDD = IDD_CHM_PAGE_MODVIEW };
  explicit CPageModview(CChmModel& model);

  // What a tree item stands for.
  enum Kind { kBoard = 18, kModule = 19, kDevice = 20, kChannel = 21, kSlot = 22, kMdd = 23 };
  struct Entry {
    HTREEITEM item;
    int kind;
    DWORD id;      // the board, module or channel; for a slot its board
    DWORD number;  // a device's type, a slot's number
  };

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  afx_msg void OnRightClick(NMHDR* header, LRESULT* result);
  afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void BuildTree();
  HTREEITEM Insert(HTREEITEM parent, LPCSTR text, int image, int kind, DWORD id, DWORD number);
  Entry* EntryOf(HTREEITEM item);
  Entry* FindEntry(int kind, DWORD id, DWORD number);
  void AddBoardNodes(INT_PTR board);
  void AddModuleNodes(Entry& slot, INT_PTR module);
  void AddMddNode(HTREEITEM parent, CHM_MDD_CONFIG config, DWORD id, BOOL fillDefaults);
  void AddSlots(HTREEITEM parent, DWORD boardId, DWORD first, DWORD last);
  // Removes the item's children (and the item itself when `self`) with their entries.
  void RemoveItems(HTREEITEM item, BOOL self);
  void SortBoards();
  // Marks the configuration modified and the Channel View for rebuilding.
  void Changed();

  void AddBoard();
  void ConfigureBoard(Entry entry);
  void DeleteBoard(Entry entry);
  void AddModule(Entry entry);
  void ConfigureModule(Entry entry);
  void DeleteModule(Entry entry);
  void ConfigureMdd(Entry entry);
  void AddChannel(Entry entry);
  void ConfigureChannel(Entry entry);
  void DeleteChannel(Entry entry);
  void OpenChannel(Entry entry);
  void CloseChannel(Entry entry);

  CChmModel& m_model;
  CTreeCtrl m_tree;
  CImageList m_images;
  std::vector<Entry> m_entries;
};

class CPageChaview : public CPropertyPage {
 public:
  enum { IDD = IDD_CHM_PAGE_CHAVIEW };
  explicit CPageChaview(CChmModel& model);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  afx_msg void OnRightClick(NMHDR* header, LRESULT* result);
  afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
  afx_msg void OnColumnClick(NMHDR* header, LRESULT* result);
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void BuildList();
  void ShowRow(int row, const CHM_CHANNEL_INFO& channel);
  std::vector<DWORD> SelectedIds() const;
  int RowOf(DWORD id) const;
  static int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM sort);

  void DeleteChannels();
  void ConfigureChannel(DWORD id);
  void OpenChannels();
  void CloseChannels();
  void ReadWrite(DWORD id);

  CChmModel& m_model;
  CListCtrl m_list;
  CImageList m_images;
  int m_sortColumn = 0;
};

// The main sheet: the caption names the configuration. OK saves it (asking for a name when
// it has none); a failed save keeps the sheet open.
class CSheetView : public CPropertySheet {
 public:
  CSheetView(CChmModel& model, LPCSTR caption);

  CPageFile m_pageFile;
  CPageModview m_pageModview;
  CPageChaview m_pageChaview;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CChmModel& m_model;
};

// The sheet's caption for a configuration name.
CString ChmSheetCaption(const CString& configName);

// chm_show_config's work: the pages in the mode's order; Cancel re-reads the configuration.
int ChmShowConfig(CChmModel& model, int mode);
