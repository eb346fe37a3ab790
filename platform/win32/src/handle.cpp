#include "win32/handle.h"

#include <mutex>
#include <unordered_map>

#include "win32/error.h"

namespace w32 {

namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Values are multiples of 4 as on Windows and are not reused, so that a stale handle
  // never reaches a newer object.
  uintptr_t next = 0x100;
};

Table& TheTable() {
  static Table* t = new Table;  // never destroyed: handles may be closed during exit
  return *t;
}

}  // namespace

KernelObject::~KernelObject() = default;

HANDLE NewHandle(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t v = t.next;
  t.next += 4;
  t.objects.emplace(v, std::move(object));
  return reinterpret_cast<HANDLE>(v);
}

std::shared_ptr<KernelObject> LookupHandleObject(HANDLE h) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

bool ReleaseHandle(HANDLE h) {
  std::shared_ptr<KernelObject> object;
  {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end()) return false;
    object = std::move(it->second);
    t.objects.erase(it);
  }
  // Outside the lock: the hook and the destructor may close or create other handles.
  object->OnHandleClosed();
  return true;
}

}  // namespace w32

BOOL WINAPI CloseHandle(HANDLE h) {
  if (!w32::ReleaseHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
  auto object = w32::LookupHandleObject(source);
  if (!object || !target) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *target = w32::NewHandle(object);
  if (options & DUPLICATE_CLOSE_SOURCE) w32::ReleaseHandle(source);
  return TRUE;
}
