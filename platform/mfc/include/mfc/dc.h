// CDC as far as message handlers need it: a device context object over an HDC, with
// temporary objects for handles that come with messages (deleted at idle, as temporary
// windows are). The drawing members come with the drawing classes.
#pragma once

#include <windows.h>

#include "mfc/object.h"

KRT_BEGIN_EXPORTS

class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)

 public:
  CDC();
  ~CDC() override;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const;

  // A temporary object for hDC (NULL for NULL), kept until the thread's loop goes idle.
  static CDC* PASCAL FromHandle(HDC hDC);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HDC hDC);
  HDC Detach();

 private:
  bool m_bTemporary = false;
  friend struct CDCTemps;
};

KRT_END_EXPORTS
