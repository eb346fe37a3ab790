// The class ComLoader: its identities, its dual interface IComLoader with the one method
// LoadInterface, the type information that stands for the program's type library, and
// the class object that the server registers.
#pragma once

#include "com/com.h"
#include "com/typelib.h"

namespace qvxcomld {

extern const CLSID CLSID_ComLoader;
extern const IID IID_IComLoader;
extern const GUID LIBID_QVXCOMLDLib;

struct IComLoader : IDispatch {
  virtual HRESULT WINAPI LoadInterface(VARIANT vComName) = 0;

 protected:
  ~IComLoader() = default;
};

// The type library QVXCOMLDLib (resource 1 of type TYPELIB of the program).
const com::TypeLibInfo& TypeLibrary();

// The class object: creates ComLoader objects, each holding the module's lock.
IUnknown* ClassObject();

// The variant's string in the ANSI code page given to the task loader: S_OK when the run
// handled every selected device, E_FAIL when it stopped (its message stays here) or when
// the variant holds no string (no run then). A name longer than the 14 characters the
// conversion once held is passed whole, so that it selects nothing rather than a cut name.
HRESULT LoadInterface(const VARIANT& vComName);

}  // namespace qvxcomld
