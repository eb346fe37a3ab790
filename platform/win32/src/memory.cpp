// Global memory blocks (win32/memory.h): a table of live blocks, so that a freed or
// foreign handle is refused instead of being used.
#include "win32/memory.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "win32/error.h"

namespace {

struct Block {
  std::unique_ptr<BYTE[]> data;
  SIZE_T size = 0;
  UINT locks = 0;
  bool moveable = false;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<HGLOBAL, std::unique_ptr<Block>> blocks;
};

Table& Blocks() {
  static Table* t = new Table;  // outlives every static destructor that frees a block
  return *t;
}

Block* Find(Table& t, HGLOBAL mem) {
  auto it = t.blocks.find(mem);
  return it == t.blocks.end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto b = std::make_unique<Block>();
  // A zero-byte block still has an address, so its handle stays distinct.
  b->data.reset(new (std::nothrow) BYTE[bytes ? bytes : 1]);
  if (!b->data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(b->data.get(), 0, bytes ? bytes : 1);
  b->size = bytes;
  b->moveable = (flags & GMEM_MOVEABLE) != 0;
  // A moveable block's handle is its record, a fixed block's its address.
  HGLOBAL h = b->moveable ? static_cast<HGLOBAL>(b.get()) : static_cast<HGLOBAL>(b->data.get());
  Table& t = Blocks();
  std::lock_guard<std::mutex> g(t.mutex);
  t.blocks[h] = std::move(b);
  return h;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  Table& t = Blocks();
  std::lock_guard<std::mutex> g(t.mutex);
  if (!t.blocks.erase(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> g(t.mutex);
  Block* b = Find(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable) ++b->locks;
  return b->data.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> g(t.mutex);
  Block* b = Find(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;  // fixed blocks are never unlocked
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> g(t.mutex);
  Block* b = Find(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}
