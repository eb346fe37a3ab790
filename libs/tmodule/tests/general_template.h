// Finds a_tmodule's General page template along the current module state's resource chain.
#pragma once

#include <afxwin.h>

#include <string>

#include "tmodule_resource.h"
#include "user/resource.h"

struct FoundTemplate {
  HINSTANCE module = nullptr;  // the module that holds it, or nullptr
  std::string caption;
  std::string firstLabel;  // the text of the template's second item
};

inline FoundTemplate FindGeneralTemplate() {
  FoundTemplate found;
  HINSTANCE h = AfxFindResourceHandle(MAKEINTRESOURCE(IDD_PROPPAGE_GENERAL), RT_DIALOG);
  HRSRC res = FindResourceA(h, MAKEINTRESOURCE(IDD_PROPPAGE_GENERAL), RT_DIALOG);
  if (!res) return found;
  auto* t = static_cast<const user::DialogTemplate*>(LockResource(LoadResource(h, res)));
  found.module = h;
  found.caption = t->caption;
  if (t->items.size() > 1 && t->items[1].text.name) found.firstLabel = t->items[1].text.name;
  return found;
}
