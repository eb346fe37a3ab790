/*
 * Checks CString and the functions built on it, from single operations through buffer sharing and
 * locking to loading text by id and printf-style formatting. Many single operations sit in a
 * table; each entry runs on a fresh string while a copy taken beforehand must stay unchanged. Show
 * converts by length, so embedded NULs take part in comparisons. Tests that load text by id swap
 * in a fixed loader and put the old one back, because the loader is global.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a string operation left behind: its result (if any) and the string itself.
std::string Show(const CString& s) {
  return std::string(s.GetString(), size_t(s.GetLength()));
}
// Joins the returned value and the resulting text, so one expected string checks both: replacing
// two letters in "hello" gives "2:heLLo".
std::string Show(int result, const CString& s) {
  return std::to_string(result) + ":" + Show(s);
}

// The function gets the string by reference and may change it in place. It returns the text to
// compare, which can hold a result, the changed string or both.
struct OpCase {
  const char* op;
  const char* input;
  std::function<std::string(CString&)> run;
  const char* expected;
};

// A negative start counts as 0 and leaves the count alone, so Mid(-1,2) of "hello" is "he"; a
// count beyond the end is cut. Replace scans on after each match, which turns "aaa" into "ba" when
// "aa" becomes "b". Bytes compare as unsigned, so 0xE4 sorts after "a". Folding goes to lower
// case: "_" (0x5F) is greater than "A" (0x41) but less than "a" (0x61), so Compare and
// CompareNoCase disagree in sign.
const OpCase kOps[] = {
    // extraction, with clamping of out-of-range arguments
    {"Mid(1,2)", "hello", [](CString& s) { return Show(s.Mid(1, 2)); }, "el"},
    {"Mid(-1,2)", "hello", [](CString& s) { return Show(s.Mid(-1, 2)); }, "he"},
    {"Mid(3,10)", "hello", [](CString& s) { return Show(s.Mid(3, 10)); }, "lo"},
    {"Mid(9,1)", "hello", [](CString& s) { return Show(s.Mid(9, 1)); }, ""},
    {"Mid(2,-1)", "hello", [](CString& s) { return Show(s.Mid(2, -1)); }, ""},
    {"Mid(2)", "hello", [](CString& s) { return Show(s.Mid(2)); }, "llo"},
    {"Mid(5)", "hello", [](CString& s) { return Show(s.Mid(5)); }, ""},
    {"Mid(-3)", "hello", [](CString& s) { return Show(s.Mid(-3)); }, "hello"},
    {"Mid(1,big)", "hello", [](CString& s) { return Show(s.Mid(1, 0x7fffffff)); }, "ello"},
    {"Left(2)", "hello", [](CString& s) { return Show(s.Left(2)); }, "he"},
    {"Left(9)", "hello", [](CString& s) { return Show(s.Left(9)); }, "hello"},
    {"Left(-1)", "hello", [](CString& s) { return Show(s.Left(-1)); }, ""},
    {"Right(2)", "hello", [](CString& s) { return Show(s.Right(2)); }, "lo"},
    {"Right(9)", "hello", [](CString& s) { return Show(s.Right(9)); }, "hello"},
    {"Right(-1)", "hello", [](CString& s) { return Show(s.Right(-1)); }, ""},
    {"SpanIncluding", "hello", [](CString& s) { return Show(s.SpanIncluding("leh")); }, "hell"},
    {"SpanIncluding none", "hello", [](CString& s) { return Show(s.SpanIncluding("x")); }, ""},
    {"SpanExcluding", "hello", [](CString& s) { return Show(s.SpanExcluding("ol")); }, "he"},
    {"SpanExcluding none", "hello", [](CString& s) { return Show(s.SpanExcluding("xyz")); }, "hello"},
    // search
    {"Find(c)", "hello", [](CString& s) { return std::to_string(s.Find('l')); }, "2"},
    {"Find(c,3)", "hello", [](CString& s) { return std::to_string(s.Find('l', 3)); }, "3"},
    {"Find(c,4)", "hello", [](CString& s) { return std::to_string(s.Find('l', 4)); }, "-1"},
    {"Find(c,-2)", "hello", [](CString& s) { return std::to_string(s.Find('h', -2)); }, "0"},
    {"Find(c) missing", "hello", [](CString& s) { return std::to_string(s.Find('z')); }, "-1"},
    {"Find(s)", "hello", [](CString& s) { return std::to_string(s.Find("lo")); }, "3"},
    {"Find(s,2)", "lolo", [](CString& s) { return std::to_string(s.Find("lo", 1)); }, "2"},
    {"Find(s) past end", "hello", [](CString& s) { return std::to_string(s.Find("l", 10)); }, "-1"},
    {"Find(empty)", "hello", [](CString& s) { return std::to_string(s.Find("")); }, "0"},
    {"Find(empty,len)", "hello", [](CString& s) { return std::to_string(s.Find("", 5)); }, "5"},
    {"Find case", "Hello", [](CString& s) { return std::to_string(s.Find("h")); }, "-1"},
    {"ReverseFind", "hello", [](CString& s) { return std::to_string(s.ReverseFind('l')); }, "3"},
    {"ReverseFind missing", "hello", [](CString& s) { return std::to_string(s.ReverseFind('z')); }, "-1"},
    {"FindOneOf", "hello", [](CString& s) { return std::to_string(s.FindOneOf("ol")); }, "2"},
    {"FindOneOf missing", "hello", [](CString& s) { return std::to_string(s.FindOneOf("xyz")); }, "-1"},
    {"FindOneOf empty set", "hello", [](CString& s) { return std::to_string(s.FindOneOf("")); }, "-1"},
    // trimming
    {"TrimLeft()", " \t\r\n\v\fab c \n", [](CString& s) { s.TrimLeft(); return Show(s); }, "ab c \n"},
    {"TrimRight()", " \tab c \r\n", [](CString& s) { s.TrimRight(); return Show(s); }, " \tab c"},
    {"Trim()", " \tab c \r\n", [](CString& s) { s.Trim(); return Show(s); }, "ab c"},
    {"Trim() all space", "  \t ", [](CString& s) { s.Trim(); return Show(s); }, ""},
    {"Trim() nbsp kept", "\xA0x\xA0", [](CString& s) { s.Trim(); return Show(s); }, "\xA0x\xA0"},
    {"TrimLeft(c)", "xxabxx", [](CString& s) { s.TrimLeft('x'); return Show(s); }, "abxx"},
    {"TrimRight(c)", "xxabxx", [](CString& s) { s.TrimRight('x'); return Show(s); }, "xxab"},
    {"Trim(c)", "xxabxx", [](CString& s) { s.Trim('x'); return Show(s); }, "ab"},
    {"TrimLeft(set)", "yxaby", [](CString& s) { s.TrimLeft("xy"); return Show(s); }, "aby"},
    {"TrimRight(set)", "yxabyx", [](CString& s) { s.TrimRight("xy"); return Show(s); }, "yxab"},
    {"Trim(set)", "xy.ab.yx", [](CString& s) { s.Trim("xy"); return Show(s); }, ".ab."},
    {"Trim(empty set)", " a ", [](CString& s) { s.Trim(""); return Show(s); }, " a "},
    // case and order
    {"MakeUpper", "aBz1\xE4", [](CString& s) { s.MakeUpper(); return Show(s); }, "ABZ1\xE4"},
    {"MakeLower", "AbZ1\xC4", [](CString& s) { s.MakeLower(); return Show(s); }, "abz1\xC4"},
    {"MakeReverse", "abc", [](CString& s) { s.MakeReverse(); return Show(s); }, "cba"},
    // replace, remove, insert, delete
    {"Replace(c,c)", "hello", [](CString& s) { return Show(s.Replace('l', 'L'), s); }, "2:heLLo"},
    {"Replace(c,same)", "hello", [](CString& s) { return Show(s.Replace('l', 'l'), s); }, "0:hello"},
    {"Replace(s,longer)", "hello", [](CString& s) { return Show(s.Replace("l", "LL"), s); }, "2:heLLLLo"},
    {"Replace(s) left to right", "aaa", [](CString& s) { return Show(s.Replace("aa", "b"), s); }, "1:ba"},
    {"Replace(s,NULL)", "hello", [](CString& s) { return Show(s.Replace("l", nullptr), s); }, "2:heo"},
    {"Replace(empty)", "hello", [](CString& s) { return Show(s.Replace("", "x"), s); }, "0:hello"},
    {"Replace(s) missing", "hello", [](CString& s) { return Show(s.Replace("xy", "z"), s); }, "0:hello"},
    {"Replace(s) whole", "ab", [](CString& s) { return Show(s.Replace("ab", "cd"), s); }, "1:cd"},
    {"Remove", "hello", [](CString& s) { return Show(s.Remove('l'), s); }, "2:heo"},
    {"Remove missing", "hello", [](CString& s) { return Show(s.Remove('z'), s); }, "0:hello"},
    {"Insert(0,c)", "hello", [](CString& s) { return Show(s.Insert(0, 'x'), s); }, "6:xhello"},
    {"Insert(2,s)", "hello", [](CString& s) { return Show(s.Insert(2, "--"), s); }, "7:he--llo"},
    {"Insert past end", "hello", [](CString& s) { return Show(s.Insert(99, "!!"), s); }, "7:hello!!"},
    {"Insert negative", "hello", [](CString& s) { return Show(s.Insert(-3, "a"), s); }, "6:ahello"},
    {"Insert empty", "hello", [](CString& s) { return Show(s.Insert(2, ""), s); }, "5:hello"},
    {"Insert into empty", "", [](CString& s) { return Show(s.Insert(0, 'q'), s); }, "1:q"},
    {"Delete(1,2)", "hello", [](CString& s) { return Show(s.Delete(1, 2), s); }, "3:hlo"},
    {"Delete(1)", "hello", [](CString& s) { return Show(s.Delete(1), s); }, "4:hllo"},
    {"Delete past end", "hello", [](CString& s) { return Show(s.Delete(3, 99), s); }, "3:hel"},
    {"Delete negative", "hello", [](CString& s) { return Show(s.Delete(-1, 1), s); }, "4:ello"},
    {"Delete start past end", "hello", [](CString& s) { return Show(s.Delete(9), s); }, "5:hello"},
    {"Delete(0,0)", "hello", [](CString& s) { return Show(s.Delete(0, 0), s); }, "5:hello"},
    // element access; out of range reads NUL and writes nothing
    {"GetAt", "hello", [](CString& s) { return std::string(1, s.GetAt(1)); }, "e"},
    {"operator[]", "hello", [](CString& s) { return std::string(1, s[4]); }, "o"},
    {"GetAt out of range", "hi", [](CString& s) { return std::to_string(int(s.GetAt(2))); }, "0"},
    {"SetAt", "hello", [](CString& s) { s.SetAt(0, 'J'); return Show(s); }, "Jello"},
    {"SetAt out of range", "hi", [](CString& s) { s.SetAt(5, 'x'); return Show(s); }, "hi"},
    {"Empty", "hello", [](CString& s) { s.Empty(); return Show(int(s.IsEmpty()), s); }, "1:"},
    // comparison: byte-wise, and ASCII case folding to lower case as _stricmp does
    {"Compare less", "abc", [](CString& s) { return std::to_string(s.Compare("abd")); }, "-1"},
    {"Compare equal", "abc", [](CString& s) { return std::to_string(s.Compare("abc")); }, "0"},
    {"Compare greater", "b", [](CString& s) { return std::to_string(s.Compare("abc")); }, "1"},
    {"Compare prefix", "ab", [](CString& s) { return std::to_string(s.Compare("abc")); }, "-1"},
    {"Compare high byte", "\xE4", [](CString& s) { return std::to_string(s.Compare("a")); }, "1"},
    {"Compare case", "_", [](CString& s) { return std::to_string(s.Compare("A")); }, "1"},
    {"CompareNoCase equal", "ABC", [](CString& s) { return std::to_string(s.CompareNoCase("abc")); }, "0"},
    {"CompareNoCase folds low", "_", [](CString& s) { return std::to_string(s.CompareNoCase("A")); }, "-1"},
    {"CompareNoCase less", "abc", [](CString& s) { return std::to_string(s.CompareNoCase("ABD")); }, "-1"},
    {"CompareNoCase 1252", "\xE4", [](CString& s) { return std::to_string(s.CompareNoCase("\xC4")); }, "1"},
    {"Collate", "abc", [](CString& s) { return std::to_string(s.Collate("abd")); }, "-1"},
    {"CollateNoCase", "abc", [](CString& s) { return std::to_string(s.CollateNoCase("ABC")); }, "0"},
};

}  // namespace

TEST(CString, OperationTable) {
  for (const OpCase& c : kOps) {
    CString s(c.input);
    CString keep = s;  // a copy that shares the buffer must not see the change
    // The operation runs here, before keep is examined below, so a write into a shared buffer
    // would show up in keep.
    EXPECT_EQ(c.run(s), c.expected) << c.op << " on \"" << c.input << "\"";
    EXPECT_EQ(Show(keep), c.input) << c.op << " changed a copy";
  }
}

TEST(CString, Construction) {
  EXPECT_EQ(Show(CString()), "");
  // The cast picks the pointer constructor; a null pointer gives an empty string.
  EXPECT_EQ(Show(CString(static_cast<LPCSTR>(nullptr))), "");
  EXPECT_EQ(Show(CString("abc")), "abc");
  EXPECT_EQ(Show(CString('x', 3)), "xxx");
  EXPECT_EQ(Show(CString('x', 0)), "");
  EXPECT_EQ(Show(CString('x')), "x");
  EXPECT_EQ(Show(CString("abcdef", 3)), "abc");
  EXPECT_EQ(Show(CString(reinterpret_cast<const unsigned char*>("\xE4\xF6"))), "\xE4\xF6");

  // Any byte is kept; a NUL only ends the C-string view.
  CString nul("ab\0cd", 5);
  EXPECT_EQ(nul.GetLength(), 5);
  // Passing the string to strlen uses its conversion to a C string, which ends at the NUL after
  // "ab", while GetLength above still counts 5.
  EXPECT_EQ(std::strlen(nul), 2u);
  nul += "!";
  EXPECT_EQ(Show(nul), std::string("ab\0cd!", 6));
  // The NUL can be removed like any other character: one is found, and the six bytes become the
  // five of "abcd!".
  EXPECT_EQ(nul.Remove('\0'), 1);
  EXPECT_EQ(Show(nul), "abcd!");
}

TEST(CString, AssignmentAndConcatenation) {
  CString s;
  s = "abc";
  s += 'd';
  s += "ef";
  s += CString("g");
  EXPECT_EQ(Show(s), "abcdefg");
  s = 'z';
  EXPECT_EQ(Show(s), "z");
  s = static_cast<LPCSTR>(nullptr);
  EXPECT_TRUE(s.IsEmpty());

  CString a("ab");
  EXPECT_EQ(Show(a + CString("cd")), "abcd");
  EXPECT_EQ(Show(a + "cd"), "abcd");
  EXPECT_EQ(Show("cd" + a), "cdab");
  EXPECT_EQ(Show(a + 'c'), "abc");
  EXPECT_EQ(Show('c' + a), "cab");

  // Self-reference: the source lies in the string's own buffer.
  CString self("abc");
  // Appending may need a larger buffer, so the source must still be readable while the text moves.
  // The following lines repeat this with pointers into the middle: "abcabc" from offset 2 is
  // "cabc", and adding that from offset 1 gives "cabcabc".
  self += self;
  EXPECT_EQ(Show(self), "abcabc");
  self = self.GetString() + 2;
  EXPECT_EQ(Show(self), "cabc");
  self += self.GetString() + 1;
  EXPECT_EQ(Show(self), "cabcabc");
  self = self;
  EXPECT_EQ(Show(self), "cabcabc");
}

TEST(CString, ComparisonOperators) {
  CString a("abc"), b("abd");
  // The comparisons here and below mix two strings with a string and a literal on either side,
  // since each form can resolve to its own overload.
  EXPECT_TRUE(a == "abc" && "abc" == a && a == CString("abc"));
  EXPECT_TRUE(a != b && a != "abd" && "abd" != a);
  EXPECT_TRUE(a < b && a < "abd" && "abb" < a);
  EXPECT_TRUE(b > a && b > "abc" && "abe" > b);
  // Equal operands are used so that the "or equal" part decides the result.
  EXPECT_TRUE(a <= a && a <= "abc" && "abc" <= a);
  EXPECT_TRUE(b >= a && b >= "abd" && "abz" >= b);
  EXPECT_FALSE(a == "ABC");
  EXPECT_TRUE(CString("x") == 'x');
}

TEST(CString, BufferAccess) {
  CString s("abc");
  CString copy = s;
  // Asks for room for 10 characters besides the terminator, which the ten digits copied below fill
  // exactly. The string shares its text with copy at this point, so it needs a buffer of its own
  // before the caller writes.
  char* p = s.GetBuffer(10);
  EXPECT_EQ(std::string(p), "abc");  // the text is kept
  std::strcpy(p, "0123456789");
  s.ReleaseBuffer();
  EXPECT_EQ(Show(s), "0123456789");
  EXPECT_EQ(Show(copy), "abc");

  // Asking for 0 characters still gives access to the whole present text. Writing a NUL at index 4
  // then shortens "0123456789" to "0123" on release.
  p = s.GetBuffer(0);
  p[4] = '\0';
  s.ReleaseBuffer();  // length from the first NUL
  EXPECT_EQ(Show(s), "0123");

  s.GetBuffer(8);
  // An explicit length is taken as it is, without a search for a NUL, so "0123" becomes "01".
  s.ReleaseBuffer(2);
  EXPECT_EQ(Show(s), "01");

  // The length is 4 as soon as this returns, and memcpy adds no terminator, so the release below
  // passes the length instead of searching for it.
  p = s.GetBufferSetLength(4);
  std::memcpy(p, "wxyz", 4);
  EXPECT_EQ(s.GetLength(), 4);
  s.ReleaseBuffer(4);
  EXPECT_EQ(Show(s), "wxyz");

  s.Preallocate(100);
  EXPECT_EQ(Show(s), "wxyz");
  s.FreeExtra();
  EXPECT_EQ(Show(s), "wxyz");

  CString empty;
  // An empty string must also survive a request for no room at all, followed by a release that
  // looks for the terminator.
  empty.GetBuffer(0);
  empty.ReleaseBuffer();
  EXPECT_TRUE(empty.IsEmpty());
  std::strcpy(empty.GetBuffer(3), "abc");
  empty.ReleaseBuffer();
  EXPECT_EQ(Show(empty), "abc");
}

TEST(CString, LockedBufferIsNotShared) {
  CString s("abc");
  // While the buffer is locked, both copy construction and assignment must duplicate the text,
  // because the owner may still write through p without the string noticing.
  char* p = s.LockBuffer();
  CString copy = s;
  CString assigned;
  assigned = s;
  p[0] = 'X';
  EXPECT_EQ(Show(s), "Xbc");
  EXPECT_EQ(Show(copy), "abc");
  EXPECT_EQ(Show(assigned), "abc");
  s.UnlockBuffer();
  // After unlocking, sharing is allowed again, so SetAt must separate the two strings first: later
  // keeps "Xbc" while s becomes "XYc".
  CString later = s;
  s.SetAt(1, 'Y');
  EXPECT_EQ(Show(later), "Xbc");
  EXPECT_EQ(Show(s), "XYc");
}

TEST(CString, CopiesStayIndependentAcrossThreads) {
  const CString shared("base text");
  std::vector<std::thread> workers;
  // Sized before the threads start, so each can write its own element without moving the others.
  std::vector<std::string> results(4);
  for (int t = 0; t < 4; ++t) {
    // The counter t is copied, since the loop changes it while the thread runs; the rest is
    // captured by reference and outlives the threads because they are joined below.
    workers.emplace_back([&, t] {
      CString last;
      for (int i = 0; i < 2000; ++i) {
        CString mine = shared;
        CString again = mine;
        // Two copies of the shared text exist by now, so this append has to leave again and shared
        // untouched while other threads copy the same source.
        mine += char('0' + t);
        mine.MakeUpper();
        last = mine;
        // Leaving early keeps this thread's result empty, so the comparison after the join fails
        // without an assertion inside the thread.
        if (again != "base text") return;
      }
      results[t] = Show(last);
    });
  }
  // Joining comes before the results are read, which gives "BASE TEXT0" to "BASE TEXT3"; the digit
  // is not affected by MakeUpper.
  for (auto& w : workers) w.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(results[t], "BASE TEXT" + std::string(1, char('0' + t)));
  EXPECT_EQ(Show(shared), "base text");
}

namespace {

// An unknown id returns FALSE and leaves out alone, so emptying the target after a failed load is
// up to the caller.
BOOL TestStrings(UINT nID, CString& out) {
  switch (nID) {
    case 7: out = "seven"; return TRUE;
    case 100: out = "File %1 not found in %2 (%3) 100%"; return TRUE;
    case 101: out = "Value: %d"; return TRUE;
    default: return FALSE;
  }
}

// SetStringLoader hands back the loader it replaces, which is kept here and restored after the
// test, even when the test has set another one in between.
class StringResources : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = mfc::SetStringLoader(TestStrings); }
  void TearDown() override { mfc::SetStringLoader(previous_); }
  mfc::StringLoader previous_ = nullptr;
};

}  // namespace

TEST_F(StringResources, LoadStringAndResourceConstructor) {
  // MAKEINTRESOURCE packs the id into a pointer value; the constructor has to recognise this and
  // load the text instead of reading memory at address 7.
  EXPECT_EQ(Show(CString(MAKEINTRESOURCE(7))), "seven");
  CString s("old");
  EXPECT_TRUE(s.LoadString(7));
  EXPECT_EQ(Show(s), "seven");
  EXPECT_FALSE(s.LoadString(8));
  // The failed load has emptied the string, which held "seven" before.
  EXPECT_TRUE(s.IsEmpty());
  mfc::SetStringLoader(nullptr);
  EXPECT_FALSE(s.LoadString(7));
}

TEST_F(StringResources, AfxFormatStrings) {
  CString s;
  AfxFormatString2(s, 100, "a.txt", "C:\\x");
  // The third placeholder has no argument and becomes "?", while the percent sign at the end stays
  // as it is.
  EXPECT_EQ(Show(s), "File a.txt not found in C:\\x (?) 100%");
  AfxFormatString1(s, 100, "b");
  EXPECT_EQ(Show(s), "File b not found in ? (?) 100%");
  // This form takes the format as text instead of an id. A placeholder may be used more than once,
  // so "%1%1-%2" with "q" gives "qq-?".
  AfxFormatString1(s, "%1%1-%2", "q");
  EXPECT_EQ(Show(s), "qq-?");
  AfxFormatString2(s, "%2 %1 %0 %%", "one", "two");
  // Placeholders are numbered from 1 and "%%" is not an escape here, so "%0" and "%%" pass through
  // unchanged.
  EXPECT_EQ(Show(s), "two one %0 %%");
  AfxFormatString1(s, 99, "x");  // missing resource: empty format
  EXPECT_EQ(Show(s), "");
}

// N separators make N + 1 fields, so "a,,b," has an empty field at index 3 and an empty text has
// one empty field at index 0. An index past the last field returns FALSE and empties the target.
TEST(CString, AfxExtractSubString) {
  struct {
    const char* full;
    int index;
    char sep;
    BOOL ok;
    const char* field;
  } cases[] = {
      {"a\nbb\nccc", 0, '\n', TRUE, "a"},
      {"a\nbb\nccc", 1, '\n', TRUE, "bb"},
      {"a\nbb\nccc", 2, '\n', TRUE, "ccc"},
      {"a\nbb\nccc", 3, '\n', FALSE, ""},
      {"a,,b", 1, ',', TRUE, ""},
      {"a,,b,", 3, ',', TRUE, ""},
      {"", 0, ',', TRUE, ""},
  };
  for (const auto& c : cases) {
    CString s("junk");
    EXPECT_EQ(AfxExtractSubString(s, c.full, c.index, c.sep), c.ok) << c.full << " #" << c.index;
    EXPECT_EQ(Show(s), c.field) << c.full << " #" << c.index;
  }
  CString untouched("keep");
  // A null source differs from an index out of range: it also returns FALSE but leaves the target
  // alone.
  EXPECT_FALSE(AfxExtractSubString(untouched, nullptr, 0));
  EXPECT_EQ(Show(untouched), "keep");
}

// A CString given to a formatting call has to arrive as its text, which lets callers pass it for
// %s without a cast.
TEST(CString, FormatArgumentIsItsText) {
  CString text("abc");
  w32::FormatArg arg = w32::detail::MakeFormatArg(text);
  ASSERT_EQ(arg.kind(), w32::FormatArg::Kind::String);
  EXPECT_STREQ(arg.as_string(), "abc");
}

TEST(CString, Format) {
  CString name("board");
  CString s;
  // The width of 5 pads "2.50" with one blank, which follows the one in the format and gives two
  // in the result. The minus sign in "%-4s" puts the padding after "ab".
  s.Format("%s=%d %5.2f %lX|%-4s|", name, -3, 2.5, 0xABCDu, CString("ab"));
  EXPECT_EQ(Show(s), "board=-3  2.50 ABCD|ab  |");
  // The old text has to be read in full before the string is overwritten with the result.
  s.Format("%s", s);  // the format's own text as argument
  EXPECT_EQ(Show(s), "board=-3  2.50 ABCD|ab  |");
  s.AppendFormat("+%c%03d", 'x', 7);
  EXPECT_EQ(Show(s), "board=-3  2.50 ABCD|ab  |+x007");
  s.Format("plain");
  EXPECT_EQ(Show(s), "plain");
}

namespace {
// Stands for a caller that has its own variable arguments and passes them on as a va_list, which
// FormatV uses between va_start and va_end.
void FormatThroughVaList(CString& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  out.FormatV(format, args);
  va_end(args);
}
}  // namespace

TEST(CString, FormatV) {
  CString s;
  FormatThroughVaList(s, "%d-%s", 42, "x");
  EXPECT_EQ(Show(s), "42-x");
}

TEST_F(StringResources, FormatFromResource) {
  CString s;
  // The unsigned argument selects the overload that takes a string id. It loads "Value: %d"
  // through the test loader and formats 12 with it.
  s.Format(101u, 12);
  EXPECT_EQ(Show(s), "Value: 12");
}
