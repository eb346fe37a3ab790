/*
 * Checks the array, list and map classes against expected contents, mostly by running one
 * operation on a small known collection and flattening the result to a string. The templates in
 * the anonymous namespace do the flattening by index or by POSITION, so a wrong order shows up as
 * well as a wrong value. The map tests also fix the hash values and the enumeration order that
 * follows from them.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Joins the elements with single spaces. An empty array gives an empty string, which the table
// uses for the cases that clear it.
template <class A>
std::string Items(const A& a) {
  std::string out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out += (i ? " " : "") + std::to_string(a[i]);
  return out;
}

// GetNext returns the element at p and moves p on. It becomes null after the tail, which ends the
// loop.
template <class L>
std::string ListItems(const L& l) {
  std::string out;
  for (POSITION p = l.GetHeadPosition(); p;) out += (out.empty() ? "" : " ") + std::string(l.GetNext(p));
  return out;
}

// Lists key=value pairs in the map's own order without sorting, because that order is what the
// caller tests.
template <class M>
std::string MapOrder(const M& m) {
  std::string out;
  CString key, value;
  for (POSITION p = m.GetStartPosition(); p;) {
    m.GetNextAssoc(p, key, value);
    out += (out.empty() ? "" : " ") + std::string(key) + "=" + std::string(value);
  }
  return out;
}

struct Record {
  int id;
  double value;
};

}  // namespace

TEST(CArray, OperationTable) {
  // Each case starts from a fresh array holding 1 2 3. The result is what the lambda returns,
  // often the new size, but for Add and Append the index of the first element added. Writing past
  // the end fills the gap with zeros: InsertAt(5, 6) creates elements 3 and 4 and leaves six in
  // total. FreeExtra drops spare room, so the Add after it has to grow the array.
  struct {
    const char* op;
    std::function<INT_PTR(CDWordArray&)> run;
    INT_PTR result;
    const char* items;
  } cases[] = {
      {"Add", [](CDWordArray& a) { return a.Add(9); }, 3, "1 2 3 9"},
      {"SetSize grows with zeros", [](CDWordArray& a) { a.SetSize(5); return a.GetUpperBound(); }, 4, "1 2 3 0 0"},
      {"SetSize shrinks", [](CDWordArray& a) { a.SetSize(1, 16); return a.GetCount(); }, 1, "1"},
      {"SetSize(0)", [](CDWordArray& a) { a.SetSize(0); return a.GetSize(); }, 0, ""},
      {"SetAtGrow", [](CDWordArray& a) { a.SetAtGrow(5, 7); return a.GetSize(); }, 6, "1 2 3 0 0 7"},
      {"SetAt", [](CDWordArray& a) { a.SetAt(1, 8); return a.GetAt(1); }, 8, "1 8 3"},
      {"ElementAt", [](CDWordArray& a) { a.ElementAt(2) += 10; return a[2]; }, 13, "1 2 13"},
      {"InsertAt middle", [](CDWordArray& a) { a.InsertAt(1, 5, 2); return a.GetSize(); }, 5, "1 5 5 2 3"},
      {"InsertAt front", [](CDWordArray& a) { a.InsertAt(0, 4); return a.GetSize(); }, 4, "4 1 2 3"},
      {"InsertAt past end", [](CDWordArray& a) { a.InsertAt(5, 6); return a.GetSize(); }, 6, "1 2 3 0 0 6"},
      {"RemoveAt", [](CDWordArray& a) { a.RemoveAt(0); return a.GetSize(); }, 2, "2 3"},
      {"RemoveAt range", [](CDWordArray& a) { a.RemoveAt(1, 2); return a.GetSize(); }, 1, "1"},
      {"RemoveAt past end", [](CDWordArray& a) { a.RemoveAt(2, 9); return a.GetSize(); }, 2, "1 2"},
      {"RemoveAll", [](CDWordArray& a) { a.RemoveAll(); return INT_PTR(a.IsEmpty()); }, 1, ""},
      {"Add own element", [](CDWordArray& a) { a.FreeExtra(); return a.Add(a[0]); }, 3, "1 2 3 1"},
      {"GetData", [](CDWordArray& a) { a.GetData()[0] = 0; return INT_PTR(a.GetData()[2]); }, 3, "0 2 3"},
      {"Append", [](CDWordArray& a) {
         CDWordArray b;
         b.Add(4);
         b.Add(5);
         return a.Append(b);
       }, 3, "1 2 3 4 5"},
      {"Append self", [](CDWordArray& a) { return a.Append(a); }, 3, "1 2 3 1 2 3"},
      {"Copy", [](CDWordArray& a) {
         CDWordArray b;
         b.Add(8);
         // Copy replaces the old contents, so the size falls from 3 to 1.
         a.Copy(b);
         return a.GetSize();
       }, 1, "8"},
      {"InsertAt array", [](CDWordArray& a) {
         CDWordArray b;
         b.Add(7);
         b.Add(8);
         // The whole array goes in as a block before element 1, keeping its order.
         a.InsertAt(1, &b);
         return a.GetSize();
       }, 5, "1 7 8 2 3"},
  };
  for (const auto& c : cases) {
    CDWordArray a;
    a.Add(1);
    a.Add(2);
    a.Add(3);
    EXPECT_EQ(c.run(a), c.result) << c.op;
    EXPECT_EQ(Items(a), c.items) << c.op;
  }
}

TEST(CArray, RecordsAndStrings) {
  CArray<Record, Record&> records;
  Record r{1, 0.5};
  records.Add(r);
  // Changing r does not touch the record already added, because the array holds copies. The ids
  // run 1 2, then 2 1 2 after the insertion at the front, and 2 2 once element 1 is removed.
  r.id = 2;
  records.Add(r);
  records.InsertAt(0, r);
  records.RemoveAt(1);  // removal shifts
  ASSERT_EQ(records.GetSize(), 2);
  EXPECT_EQ(records[0].id, 2);
  EXPECT_EQ(records[1].id, 2);
  records.SetSize(4);
  EXPECT_EQ(records[3].id, 0);  // new records are zero
  EXPECT_EQ(records[3].value, 0.0);

  CStringArray strings;
  strings.Add("one");
  strings.Add(CString("two"));
  // Index 3 is one past the next free slot, so element 2 is created as an empty string.
  strings.SetAtGrow(3, "four");
  strings.InsertAt(0, "zero");
  // The array is now zero, one, two, empty, four, and the copy of "one" lands at index 5.
  strings.Add(strings[1]);
  ASSERT_EQ(strings.GetSize(), 6);
  EXPECT_EQ(strings[0], "zero");
  EXPECT_TRUE(strings[3].IsEmpty());
  EXPECT_EQ(strings.GetAt(4), "four");
  EXPECT_EQ(strings[5], "one");
  strings.ElementAt(1) += "!";
  EXPECT_EQ(strings[1], "one!");
  EXPECT_EQ(strings[5], "one");  // copies stay independent
  EXPECT_TRUE(strings.IsKindOf(RUNTIME_CLASS(CStringArray)));
  EXPECT_TRUE(strings.IsKindOf(RUNTIME_CLASS(CObject)));
}

TEST(CArray, TypedPointers) {
  CString a("a"), b("b");
  // The wrapper stores plain pointers and casts them on the way out. It does not own the strings,
  // which live on the stack here.
  CTypedPtrArray<CPtrArray, CString*> ptrs;
  ptrs.Add(&a);
  ptrs.InsertAt(0, &b);
  EXPECT_EQ(ptrs.GetAt(0), &b);
  EXPECT_EQ(*ptrs[1], "a");
  // The typed operator[] gives a reference to the slot, so assigning to it replaces the stored
  // pointer.
  ptrs[1] = &b;
  EXPECT_EQ(ptrs.ElementAt(1), &b);
  EXPECT_EQ(ptrs.GetData()[0], &b);
}

TEST(CList, PositionsTable) {
  // Each case starts from the list a b c. A null position is accepted: InsertBefore then adds at
  // the head and InsertAfter at the tail.
  struct {
    const char* op;
    std::function<void(CStringList&)> run;
    const char* items;
  } cases[] = {
      {"AddHead", [](CStringList& l) { l.AddHead("z"); }, "z a b c"},
      {"AddTail", [](CStringList& l) { l.AddTail("z"); }, "a b c z"},
      {"InsertBefore head", [](CStringList& l) { l.InsertBefore(l.GetHeadPosition(), "z"); }, "z a b c"},
      {"InsertBefore NULL", [](CStringList& l) { l.InsertBefore(nullptr, "z"); }, "z a b c"},
      {"InsertAfter tail", [](CStringList& l) { l.InsertAfter(l.GetTailPosition(), "z"); }, "a b c z"},
      {"InsertAfter NULL", [](CStringList& l) { l.InsertAfter(nullptr, "z"); }, "a b c z"},
      {"InsertAfter middle", [](CStringList& l) { l.InsertAfter(l.FindIndex(1), "z"); }, "a b z c"},
      {"InsertBefore middle", [](CStringList& l) { l.InsertBefore(l.Find("c"), "z"); }, "a b z c"},
      {"RemoveAt middle", [](CStringList& l) { l.RemoveAt(l.Find("b")); }, "a c"},
      {"RemoveAt head", [](CStringList& l) { l.RemoveAt(l.GetHeadPosition()); }, "b c"},
      {"RemoveAt tail", [](CStringList& l) { l.RemoveAt(l.GetTailPosition()); }, "a b"},
      {"RemoveHead", [](CStringList& l) { EXPECT_EQ(l.RemoveHead(), "a"); }, "b c"},
      {"RemoveTail", [](CStringList& l) { EXPECT_EQ(l.RemoveTail(), "c"); }, "a b"},
      {"SetAt", [](CStringList& l) { l.SetAt(l.FindIndex(2), "z"); }, "a b z"},
      {"GetHead/GetTail", [](CStringList& l) { l.GetHead() = l.GetTail(); }, "c b c"},
      {"AddTail list", [](CStringList& l) {
         CStringList other;
         other.AddTail("x");
         other.AddTail("y");
         // The elements are copied, so they outlive the local list, which is destroyed when the
         // lambda returns.
         l.AddTail(&other);
       }, "a b c x y"},
      {"AddHead list", [](CStringList& l) {
         CStringList other;
         other.AddTail("x");
         other.AddTail("y");
         // The added list keeps its own order at the front: x y, not y x.
         l.AddHead(&other);
       }, "x y a b c"},
      {"RemoveAll", [](CStringList& l) { l.RemoveAll(); EXPECT_TRUE(l.IsEmpty()); }, ""},
  };
  for (const auto& c : cases) {
    CStringList l;
    l.AddTail("a");
    l.AddTail("b");
    l.AddTail("c");
    c.run(l);
    EXPECT_EQ(ListItems(l), c.items) << c.op;
    // Backwards walk sees the same links.
    std::string back;
    // Each element is put in front of the text so far, so the backward walk must produce the same
    // string as the forward one.
    for (POSITION p = l.GetTailPosition(); p;) back = std::string(l.GetPrev(p)) + (back.empty() ? "" : " ") + back;
    EXPECT_EQ(back, c.items) << c.op;
    // The items are single characters separated by single spaces, so n items take 2n - 1
    // characters: "a b c" has 5, and (5 + 1) / 2 is 3.
    EXPECT_EQ(l.GetCount(), INT_PTR(std::string(c.items).empty() ? 0 : (std::string(c.items).size() + 1) / 2)) << c.op;
  }
}

TEST(CList, FindAndTypedPointers) {
  CStringList l;
  l.AddTail("a");
  l.AddTail("b");
  l.AddTail("a");
  POSITION first = l.Find("a");
  EXPECT_EQ(first, l.GetHeadPosition());
  // The search starts after the given position, so passing the first match finds the next one, and
  // passing the tail finds nothing.
  EXPECT_EQ(l.Find("a", first), l.GetTailPosition());
  EXPECT_EQ(l.Find("a", l.GetTailPosition()), nullptr);
  EXPECT_EQ(l.Find("A"), nullptr);
  EXPECT_EQ(l.FindIndex(3), nullptr);
  EXPECT_EQ(l.FindIndex(-1), nullptr);

  int x = 1, y = 2;
  CTypedPtrList<CPtrList, int*> ptrs;
  ptrs.AddTail(&x);
  ptrs.AddHead(&y);
  EXPECT_EQ(ptrs.GetHead(), &y);
  EXPECT_EQ(ptrs.Find(&x), ptrs.GetTailPosition());
  POSITION p = ptrs.GetHeadPosition();
  EXPECT_EQ(*ptrs.GetNext(p), 2);
  EXPECT_EQ(*ptrs.GetNext(p), 1);
  // The position is null once the last element has been returned.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(ptrs.RemoveTail(), &x);
  EXPECT_EQ(ptrs.GetCount(), 1);
}

TEST(CMap, HashKeys) {
  // The string hash multiplies by 33 and adds the next character: 97 * 33 + 98 = 3299.
  EXPECT_EQ(HashKey<LPCTSTR>("ab"), 3299u);
  EXPECT_EQ(HashKey<LPCTSTR>(""), 0u);
  // 0xE4 counts as -28, so the hash is -28 * 33 + 120 = -804, which wraps to 4294966492 as an
  // unsigned value.
  EXPECT_EQ(HashKey<LPCTSTR>("\xE4x"), 4294966492u);  // a byte over 0x7F adds as a negative char
  EXPECT_EQ(HashKey<const CString&>(CString("ab")), 3299u);
  // Numbers and pointers are shifted right by four bits. The shift is unsigned, so -1 becomes
  // 0x0FFFFFFF.
  EXPECT_EQ(HashKey<DWORD>(0x1234), 0x123u);
  EXPECT_EQ(HashKey<int>(-1), 0x0FFFFFFFu);
  EXPECT_EQ(HashKey<void*>(reinterpret_cast<void*>(0x1230)), 0x123u);
}

TEST(CMap, EnumerationOrderIsByBucketNewestFirst) {
  struct {
    UINT buckets;
    const char* order;
  } cases[] = {
      // buckets of 17: ab 1, a 12, \xE4x 13, b 13, c 14, ba 16
      {17, "ab=2 a=3 \xE4x=6 b=5 c=1 ba=4"},
      // buckets of 7: b 0, c 1, ab 2, \xE4x 5, ba 6, a 6
      {7, "b=5 c=1 ab=2 \xE4x=6 ba=4 a=3"},
  };
  for (const auto& c : cases) {
    CMapStringToString m;
    // The first case leaves the table alone and so also checks that 17 is the default size.
    // Another size has to be set before the first insertion.
    if (c.buckets != 17) m.InitHashTable(c.buckets);
    const char* keys[] = {"c", "ab", "a", "ba", "b", "\xE4x"};
    // The value records the insertion turn, 1 to 6. In the table of 17, b came fifth and \xE4x
    // sixth, so \xE4x is listed first in their shared bucket.
    for (int i = 0; i < 6; ++i) m.SetAt(keys[i], CString(char('1' + i)));
    EXPECT_EQ(m.GetHashTableSize(), c.buckets);
    EXPECT_EQ(MapOrder(m), c.order) << c.buckets;
  }

  CMapWordToPtr words;
  // 0x110 shifted right by four is 17, which wraps to bucket 0. 0x120 gives 18 and shares bucket 1
  // with 0x10.
  const WORD keys[] = {0x10, 0x20, 0x110, 0x120};
  for (WORD k : keys) words[k] = reinterpret_cast<void*>(ULONG_PTR(k));
  std::string order;
  WORD key;
  void* value;
  for (POSITION p = words.GetStartPosition(); p;) {
    words.GetNextAssoc(p, key, value);
    EXPECT_EQ(value, reinterpret_cast<void*>(ULONG_PTR(key)));
    order += std::to_string(key) + " ";
  }
  EXPECT_EQ(order, "272 288 16 32 ");  // 0x110 bucket 0; 0x120 and 0x10 bucket 1; 0x20 bucket 2
}

TEST(CMap, LookupSetRemove) {
  CMapStringToPtr m;
  void* v = nullptr;
  EXPECT_EQ(m.GetStartPosition(), nullptr);
  EXPECT_FALSE(m.Lookup("x", v));
  EXPECT_FALSE(m.RemoveKey("x"));
  int a = 0, b = 0;
  m.SetAt("x", &a);
  m.SetAt("y", &b);
  m.SetAt("x", &b);  // replaces
  EXPECT_EQ(m.GetCount(), 2);
  EXPECT_TRUE(m.Lookup("x", v));
  EXPECT_EQ(v, &b);
  EXPECT_FALSE(m.Lookup("X", v));  // keys compare exactly
  EXPECT_EQ(m["new"], nullptr);    // operator[] inserts an empty value
  EXPECT_EQ(m.GetCount(), 3);
  EXPECT_TRUE(m.RemoveKey("x"));
  EXPECT_FALSE(m.Lookup("x", v));
  EXPECT_EQ(m.GetCount(), 2);
  m.RemoveAll();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_FALSE(m.Lookup("y", v));

  // Colliding keys in one bucket: removing one keeps the others.
  CMapWordToOb ob;
  CObject* found = nullptr;
  // The keys hash to 1, 18 and 35, all bucket 1 of 17. The newest is at the front, so removing
  // 0x120 unlinks the middle of the chain. The values are null, so it is the return value of
  // Lookup that tells whether a key is present.
  ob[0x10] = nullptr;
  ob[0x120] = nullptr;
  ob[0x230] = nullptr;
  EXPECT_TRUE(ob.RemoveKey(0x120));
  EXPECT_TRUE(ob.Lookup(0x10, found));
  EXPECT_TRUE(ob.Lookup(0x230, found));
  EXPECT_FALSE(ob.Lookup(0x120, found));

  // Values are kept as CString but passed in as LPCTSTR, so the map stores its own copy of the
  // text.
  CMap<int, int, CString, LPCTSTR> generic;
  generic[5] = "five";
  generic.SetAt(-5, "minus");
  CString s;
  EXPECT_TRUE(generic.Lookup(-5, s));
  EXPECT_EQ(s, "minus");

  CMapPtrToWord pw;
  pw[&a] = 7;
  WORD w = 0;
  EXPECT_TRUE(pw.Lookup(&a, w));
  EXPECT_EQ(w, 7);
}

TEST(CMap, TypedPointers) {
  CString one("1"), two("2");
  CTypedPtrMap<CMapStringToPtr, CString, CString*> m;
  m.SetAt("one", &one);
  m["two"] = &two;
  CString* found = nullptr;
  EXPECT_TRUE(m.Lookup("two", found));
  EXPECT_EQ(found, &two);
  CString key;
  CString* value = nullptr;
  // The checks go by key and then by count, so this test does not depend on the enumeration order.
  POSITION p = m.GetStartPosition();
  int n = 0;
  while (p) {
    m.GetNextAssoc(p, key, value);
    EXPECT_EQ(*value, key == "one" ? "1" : "2");
    ++n;
  }
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(m.RemoveKey("one"));
  EXPECT_FALSE(m.Lookup("one", found));
}
