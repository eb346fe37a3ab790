// COM's data types: BSTR blocks, VARIANT ownership, GUID texts and the ANSI conversions.
#include "com/oleauto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OleAuto, Bstr) {
  BSTR s = SysAllocString(u"COM5");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 4u);
  // Four UTF-16 units of 2 bytes each; the terminator is not counted.
  EXPECT_EQ(SysStringByteLen(s), 8u);
  EXPECT_EQ(std::u16string(s), u"COM5");
  EXPECT_EQ(s[4], 0);
  // The length is stored with the block, so the zero in the middle does not end the string.
  BSTR embedded = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(embedded), 3u);
  EXPECT_EQ(embedded[2], u'b');
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  // 3 bytes hold one whole 2-byte unit, and the odd byte is left out of the count.
  EXPECT_EQ(SysStringLen(bytes), 1u);
  // Frees the old block and stores the new one in s, so only the new one is freed below.
  EXPECT_TRUE(SysReAllocString(&s, u"ALL"));
  EXPECT_EQ(std::u16string(s), u"ALL");
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  SysFreeString(s);
  SysFreeString(embedded);
  SysFreeString(bytes);
}

// Lives on the stack, so Release counts down to 0 without deleting.
struct Counted : IUnknown {
  ULONG refs = 1;
  HRESULT WINAPI QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG WINAPI AddRef() override { return ++refs; }
  ULONG WINAPI Release() override { return --refs; }
};

TEST(OleAuto, VariantClearReleasesWhatItOwns) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"selected");
  EXPECT_EQ(VariantClear(&v), S_OK);  // the leak checker sees the string freed
  EXPECT_EQ(v.vt, VT_EMPTY);
  Counted object;
  v.vt = VT_UNKNOWN;
  v.punkVal = &object;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(object.refs, 0u);
  v.vt = VT_BYREF | VT_BSTR;
  BSTR kept = SysAllocString(u"kept");
  v.byref = &kept;
  EXPECT_EQ(VariantClear(&v), S_OK);  // a reference owns nothing
  SysFreeString(kept);
  // Not a variant type, so there is nothing VariantClear could know how to free.
  v.vt = 0x77;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

TEST(OleAuto, GuidTexts) {
  CLSID c{};
  // Lower-case digits are accepted, while the text written back below is all upper case.
  ASSERT_EQ(CLSIDFromString(u"{98b8f0dd-5A1F-11D3-AC3E-00500437F65B}", &c), S_OK);
  EXPECT_EQ(c.Data1, 0x98B8F0DDu);
  EXPECT_EQ(c.Data2, 0x5A1F);
  EXPECT_EQ(c.Data3, 0x11D3);
  EXPECT_EQ(c.Data4[0], 0xAC);
  EXPECT_EQ(c.Data4[7], 0x5B);
  OLECHAR text[39];
  // The text needs 38 characters and a terminator, so 38 is one short and gives 0.
  EXPECT_EQ(StringFromGUID2(c, text, 38), 0);
  ASSERT_EQ(StringFromGUID2(c, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{98B8F0DD-5A1F-11D3-AC3E-00500437F65B}");
  // In turn: no braces, a digit too few, a wrong separator, a digit that is not hexadecimal, and a
  // program's name.
  for (const char16_t* bad : {u"98B8F0DD-5A1F-11D3-AC3E-00500437F65B", u"{98B8F0DD-5A1F-11D3-AC3E-00500437F65}",
                              u"{98B8F0DD+5A1F-11D3-AC3E-00500437F65B}", u"{98B8F0DD-5A1F-11D3-AC3E-00500437F65G}",
                              u"Qvxcomld.ComLoader"})
    EXPECT_EQ(CLSIDFromString(bad, &c), CO_E_CLASSSTRING);
}

TEST(OleAuto, AnsiConversions) {
  EXPECT_EQ(com::FromAnsi("Dienst \xF6"), u"Dienst \u00F6");
  EXPECT_EQ(com::FromAnsi("\x80"), u"\u20AC");
  const std::u16string wide = u"COM5 \u00F6\u20AC\u4E2D\U0001F600";
  // The last character is two UTF-16 units but gives a single question mark, so a surrogate pair
  // is converted as one character.
  EXPECT_EQ(com::ToAnsi(wide.data(), wide.size()), "COM5 \xF6\x80??");
}

}  // namespace
