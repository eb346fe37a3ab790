// The supply-current readout through a T-X01 test adapter.
#include "tarbus/power.h"

#include "orbw32.h"
#include "win32/module.h"

namespace tarbus {

namespace {

// Reads three supply currents from an adapter's channels, converts the raw values to milliamps and
// writes them into a page's edit fields. The driver functions are bound lazily, and a missing
// library is reported as an error code like a failed read.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_long)> orb_read_channel_long_(kOrb, "orb_read_channel_long");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

constexpr WORD kLibraryMissing = 0x0101;
constexpr WORD kAdapterRevision = 323;  // 'C' 1: the revision the constants hold for

// mA = raw x gain x 0.001 - offset, by supply.
struct Conversion {
  double gain, offset;
};
// With the first entry, raw 100000 gives 100000 x 0.93 x 0.001 - 13.4 = 79.6. The third gain is
// negative, so a negative raw value yields a positive product.
constexpr Conversion kConversions[3] = {{0.93, 13.4}, {0.27, 2.65}, {-0.26, 10.36}};

}  // namespace

AdapterRecord SupplyRecord(WORD fourthWord) {
  AdapterRecord r{};
  r.kind = 0x0202;
  r.flags = fourthWord;
  r.readMode = 1;
  r.range = 102;
  r.averaging = 300;
  return r;
}

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// Returns 1 only after a failed read, leaving the remaining fields untouched; an unsupported
// revision warns once per object and returns 0.
int PowerReadout::Read(CWnd* page, CModuleInfo* context, const DWORD (&handles)[3], WORD revision) {
  if (revision != kAdapterRevision) {
    if (!warned_) {
      warned_ = true;
      page->MessageBox("Unbekante Revision f\xFCr T-X01-Madul.", "Warnung", MB_ICONEXCLAMATION);
    }
    return 0;
  }
  for (int k = 0; k < 3; ++k) {
    INT32 raw = 0;
    const WORD code = orb_read_channel_long_ ? WORD(orb_read_channel_long_(handles[k], &raw)) : kLibraryMissing;
    if (code) {
      context->ShowError(code);
      ClearError();
      return 1;
    }
    const float milliamps = float(raw * kConversions[k].gain * 0.001 - kConversions[k].offset);
    CString text;
    text.Format("%c%3.3f", raw >= 1999999 ? '>' : ' ', milliamps);
    page->SetDlgItemText(edits_[k], text);
  }
  return 0;
}

}  // namespace tarbus
