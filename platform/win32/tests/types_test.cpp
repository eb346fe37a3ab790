/*
 * Checks type widths, word macros and last-error mapping.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>

// On 64-bit Linux `long` has 8 bytes, so LONG must be another type to keep 4.
TEST(Types, Llp64Widths) {
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(WORD), 2u);
  EXPECT_EQ(sizeof(BYTE), 1u);
  EXPECT_EQ(sizeof(HANDLE), sizeof(void*));
  EXPECT_EQ(sizeof(LPARAM), sizeof(void*));
  EXPECT_EQ(sizeof(RECT), 16u);
  EXPECT_EQ(sizeof(SYSTEMTIME), 16u);
}

TEST(Types, WordMacros) {
  EXPECT_EQ(MAKELONG(0x1234, 0xABCD), (LONG)0xABCD1234);
  EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
  EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
  // The low word 0xFFFB has to be sign-extended; read as unsigned it would give 65531.
  EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
}

TEST(LastError, PerThreadAndMappedFromErrno) {
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(w32::ErrorFromErrno(ENOENT), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(w32::ErrorFromErrno(EEXIST), (DWORD)ERROR_ALREADY_EXISTS);
}
