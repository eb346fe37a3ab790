// CDC objects for the device contexts that come with messages.
#include "mfc/dc.h"

#include <unordered_map>

// Wraps device context handles in CDC objects without taking charge of the contexts. FromHandle
// keeps one temporary object for each handle in a map of the current thread, and DeleteTempMap
// deletes those objects, after which their pointers are invalid.
IMPLEMENT_DYNCREATE(CDC, CObject)

struct CDCTemps {
  std::unordered_map<HDC, CDC*> dcs;
  ~CDCTemps() { Clear(); }
  void Clear() {
    auto all = std::move(dcs);
    dcs.clear();
    for (auto& [h, dc] : all) {
      // Both handles are cleared before the delete, since the context belongs to someone else.
      dc->m_hDC = dc->m_hAttribDC = nullptr;
      delete dc;
    }
  }
  static CDCTemps& Thread() {
    thread_local CDCTemps temps;
    return temps;
  }
};

CDC::CDC() = default;
CDC::~CDC() = default;

HDC CDC::GetSafeHdc() const {
  const CDC* self = this;
  asm("" : "+r"(self));  // a null object is allowed here; keep the test
  return self ? self->m_hDC : nullptr;
}

CDC* PASCAL CDC::FromHandle(HDC hDC) {
  if (!hDC) return nullptr;
  auto& temps = CDCTemps::Thread();
  auto it = temps.dcs.find(hDC);
  if (it != temps.dcs.end()) return it->second;
  CDC* dc = new CDC;
  dc->m_hDC = dc->m_hAttribDC = hDC;
  dc->m_bTemporary = true;
  temps.dcs.emplace(hDC, dc);
  return dc;
}

void PASCAL CDC::DeleteTempMap() { CDCTemps::Thread().Clear(); }

BOOL CDC::Attach(HDC hDC) {
  // A held context must be detached before another is attached.
  if (!hDC || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return h;
}
