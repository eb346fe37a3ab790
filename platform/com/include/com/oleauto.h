// COM's data types as the suite uses them: GUIDs and their text form, BSTRs (UTF-16,
// OLECHAR is char16_t, with the byte length stored before the text as COM keeps it) and
// VARIANTs, and the IUnknown interface that every object answers.
#pragma once

#include <cstdint>
#include <string>

#include "win32/error.h"
#include "win32/types.h"
#include "unknwn.h"


typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;

typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI4 = 19,
  VT_BYREF = 0x4000,
};

#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)

struct IDispatch;

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    ULONG ulVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    struct tagVARIANT* pvarVal;
    void* byref;
    int64_t llVal;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } brecVal;  // a record: what makes the variant 24 bytes
  };
} VARIANT, *LPVARIANT;
typedef VARIANT VARIANTARG;
static_assert(sizeof(VARIANT) == 24, "the x64 layout");

KRT_BEGIN_EXPORTS

BSTR WINAPI SysAllocString(const OLECHAR* psz);
BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui);
BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len);
INT WINAPI SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
void WINAPI SysFreeString(BSTR bstrString);
UINT WINAPI SysStringLen(BSTR pbstr);
UINT WINAPI SysStringByteLen(BSTR bstr);

void WINAPI VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (a BSTR, an interface's reference) and empties it.
HRESULT WINAPI VariantClear(VARIANTARG* pvarg);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits in any case).
HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// The text form in upper case with its braces; the characters stored with the terminator
// (39), or 0 when cchMax is too small.
int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

namespace com {
// Text conversions between the ANSI code page 1252 and UTF-16; characters that 1252
// lacks become '?'.
std::u16string FromAnsi(const std::string& text);
std::string ToAnsi(const OLECHAR* text, size_t length);
}  // namespace com

KRT_END_EXPORTS
