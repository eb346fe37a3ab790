// The process's table of kernel-object handles: files, find searches, and later events,
// mutexes, threads and processes. A HANDLE names a slot holding a shared reference to
// its object; the object lives while any handle or other reference holds it.
#pragma once

#include <memory>

#include "win32/types.h"

KRT_BEGIN_EXPORTS
namespace w32 {

class KernelObject {
 public:
  virtual ~KernelObject();
  // Called when one handle to the object is closed (before the table drops it).
  virtual void OnHandleClosed() {}
};

// Enters an object in the table; never returns NULL or INVALID_HANDLE_VALUE.
HANDLE NewHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, nullptr for a handle that is not open.
std::shared_ptr<KernelObject> LookupHandleObject(HANDLE h);

// The object behind a handle if it is a T, else nullptr.
template <class T>
std::shared_ptr<T> LookupHandle(HANDLE h) {
  return std::dynamic_pointer_cast<T>(LookupHandleObject(h));
}

// Removes a handle from the table; false if it was not open.
bool ReleaseHandle(HANDLE h);

}  // namespace w32

BOOL WINAPI CloseHandle(HANDLE h);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
// Within this one process: the target gets a new handle to the same object.
BOOL WINAPI DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                            DWORD access, BOOL inherit, DWORD options);
KRT_END_EXPORTS
