// The method of ComLoader.
#include "com_loader.h"

#include <string>

#include "task_loader.h"

namespace qvxcomld {

HRESULT LoadInterface(const VARIANT& vComName) {
  if (vComName.vt != VT_BSTR) return E_FAIL;
  const std::string name = com::ToAnsi(vComName.bstrVal, SysStringLen(vComName.bstrVal));
  return LoadPortTasks(name.c_str()) ? E_FAIL : S_OK;
}

}  // namespace qvxcomld
