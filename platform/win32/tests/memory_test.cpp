/*
 * Checks the lock count, size and handle rules of global memory, for a moveable block reached
 * through its handle and a fixed block that is its own address.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, MoveableBlocksCountLocksFixedBlocksAreTheirAddress) {
  HGLOBAL m = GlobalAlloc(GHND, 6);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalSize(m), 6u);
  auto* p = static_cast<char*>(GlobalLock(m));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "\0\0\0\0\0\0", 6), 0);
  EXPECT_EQ(GlobalLock(m), p);
  EXPECT_TRUE(GlobalUnlock(m));
  // Two locks need two unlocks. This one brings the count to zero, so FALSE comes with
  // ERROR_SUCCESS; the third finds no lock.
  EXPECT_FALSE(GlobalUnlock(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(GlobalUnlock(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GlobalLock(f), f);

  EXPECT_EQ(GlobalFree(m), nullptr);
  EXPECT_EQ(GlobalFree(f), nullptr);
  // Freed handles are refused, not used.
  EXPECT_EQ(GlobalLock(m), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalSize(f), 0u);
  EXPECT_EQ(GlobalFree(m), m);
}

}  // namespace
