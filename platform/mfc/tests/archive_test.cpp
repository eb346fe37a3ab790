/*
 * Stores values, strings, text lines and whole objects through CArchive over a CFile on drive C,
 * then loads them back and compares. ReadHostFile looks at the stored bytes from outside the
 * library, so the on-disk format is pinned as well as the round trip. A storing archive buffers
 * its output, so it is closed or destroyed before its file is read. CPoint3 is the serializable
 * class that the object test links into a cycle.
 */
#include <afx.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/home.h"

using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

namespace {

class CPoint3 : public CObject {
  // Loading creates the object through the default constructor before it calls Serialize, so that
  // constructor has to stay.
  DECLARE_SERIAL(CPoint3)
 public:
  CPoint3() = default;
  CPoint3(int x, int y, int z) : x(x), y(y), z(z) {}
  // Both branches must name the fields in the same order, since the stream carries no field names.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << x << y << z << pOther;
    } else {
      // Yields the number given to IMPLEMENT_SERIAL when the object was stored, here 3.
      schemaSeen = ar.GetObjectSchema();
      // The pointer is read as a plain CObject and then cast, because inside the class body the
      // typed extraction operator is not yet declared.
      CObject* p;
      ar >> x >> y >> z >> p;
      pOther = static_cast<CPoint3*>(p);
    }
  }
  int x = 0, y = 0, z = 0;
  CPoint3* pOther = nullptr;
  UINT schemaSeen = 0;
};
IMPLEMENT_SERIAL(CPoint3, CObject, 3)

class ArchiveTest : public krt::testing::HomeTest {
 protected:
  std::string host(const std::string& rel) const { return home() + "/drive_c/" + rel; }
};

TEST_F(ArchiveTest, ValuesRoundTripLittleEndian) {
  {
    CFile f("C:\\a.bin", CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    EXPECT_TRUE(ar.IsStoring());
    ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<LONG>(-2) << static_cast<DWORD>(0xA1B2C3D4)
       << 7 << 1.5f << 0.25;
    ar.Close();
  }
  std::string bytes = ReadHostFile(host("a.bin"));
  // By value: 12, then 0x3456 as 56 34, then -2 as FE FF FF FF, then 0xA1B2C3D4 as D4 C3 B2 A1.
  EXPECT_EQ(bytes.substr(0, 11), std::string("\x12\x56\x34\xFE\xFF\xFF\xFF\xD4\xC3\xB2\xA1", 11));
  EXPECT_EQ(bytes.size(), 1u + 2 + 4 + 4 + 4 + 4 + 8);

  CFile f("C:\\a.bin", CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  EXPECT_TRUE(ar.IsLoading());
  BYTE b;
  WORD w;
  LONG l;
  DWORD dw;
  int i;
  float fl;
  double d;
  ar >> b >> w >> l >> dw >> i >> fl >> d;
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(w, 0x3456);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(dw, 0xA1B2C3D4u);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(fl, 1.5f);
  EXPECT_EQ(d, 0.25);
  try {
    ar >> b;
    FAIL() << "read past the end";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
    e->Delete();
  }
}

TEST_F(ArchiveTest, StringLengthPrefixes) {
  // A length below 255 takes one byte. From 255 on, FF introduces a 16-bit length, and from 0xFFFE
  // on, FF FF FF introduces a 32-bit one: 70000 is 0x00011170, stored as 70 11 01 00.
  struct Case {
    int length;
    std::string prefix;
  } cases[] = {
      {0, std::string("\x00", 1)},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0xFFFD, "\xFF\xFD\xFF"},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    CString s(std::string(static_cast<size_t>(c.length), 'x').c_str());
    {
      CFile f("C:\\s.bin", CFile::modeCreate | CFile::modeWrite);
      CArchive ar(&f, CArchive::store);
      ar << s;
    }  // the destructor flushes
    std::string bytes = ReadHostFile(host("s.bin"));
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(bytes.size(), c.prefix.size() + static_cast<size_t>(c.length));
    CFile f("C:\\s.bin", CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(back.GetLength(), c.length);
    EXPECT_TRUE(back == s);
  }
  // A string of 16-bit characters (marked with 0xFFFE) loads as 1252 text.
  WriteHostFile(host("u.bin"), std::string("\xFF\xFE\xFF\x02\x41\x00\xAC\x20", 8));
  CFile f("C:\\u.bin", CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  CString u;
  ar >> u;
  // The two units are 0x0041 and 0x20AC. The second is the euro sign, which is byte 0x80 in code
  // page 1252.
  EXPECT_TRUE(u == "A\x80");
}

TEST_F(ArchiveTest, TextLinesAndRawBytes) {
  {
    CFile f("C:\\l.txt", CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    // WriteString adds neither a terminator nor a line end, so the next Write continues right
    // after "third".
    ar.WriteString("first\r\nsecond\nthird");
    ar.Write("\r\n", 2);
  }
  EXPECT_EQ(ReadHostFile(host("l.txt")), "first\r\nsecond\nthird\r\n");
  CFile f("C:\\l.txt", CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  CString line;
  ASSERT_TRUE(ar.ReadString(line));
  EXPECT_TRUE(line == "first");
  // Room for three characters and the terminator, so "second" arrives in two pieces and its
  // newline stays unread.
  char buf[4];
  EXPECT_STREQ(ar.ReadString(buf, sizeof buf), "sec");
  EXPECT_STREQ(ar.ReadString(buf, sizeof buf), "ond");
  ASSERT_TRUE(ar.ReadString(line));  // the rest of "second": nothing before its newline
  EXPECT_TRUE(line == "");
  ASSERT_TRUE(ar.ReadString(line));
  EXPECT_TRUE(line == "third");
  EXPECT_FALSE(ar.ReadString(line));
}

TEST_F(ArchiveTest, ObjectsWithSharedReferences) {
  // Classes are found by name in the current module state: this program's.
  AFX_MODULE_STATE* previous = AfxSetModuleState(AfxGetStaticModuleState());
  {
    CPoint3 a(1, 2, 3), b(4, 5, 6);
    a.pOther = &b;
    b.pOther = &a;  // a cycle comes back as a back reference
    CFile f("C:\\o.bin", CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    // Storing a reaches b through pOther, and b refers back to a. The second insertion therefore
    // writes just a reference, and the null pointer gets a tag of its own.
    ar << &a << &b << static_cast<CObject*>(nullptr);
  }
  CFile f("C:\\o.bin", CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  CPoint3 *a = nullptr, *b = nullptr;
  // Starts out non-null so that the check below proves the load wrote a null.
  CObject* none = reinterpret_cast<CObject*>(1);
  ar >> a >> b >> none;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->x + a->y + a->z, 6);
  EXPECT_EQ(b->x, 4);
  EXPECT_EQ(a->pOther, b);
  EXPECT_EQ(b->pOther, a);
  EXPECT_EQ(a->schemaSeen, 3u);
  EXPECT_EQ(none, nullptr);
  // The archive created one heap object per stored object, and the caller owns them.
  delete a;
  delete b;
  AfxSetModuleState(previous);
}

}  // namespace
