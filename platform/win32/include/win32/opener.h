// The desktop's opener of documents and URLs behind ShellExecute. The display driver
// installs one that shows the URL in the desktop's browser (tests install a recording
// one); without one ShellExecute asks the desktop's opener program when a display exists.
#pragma once

#include <string>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace w32 {

// Opens a URL ("file://" and a host path for a document); true when it did.
typedef bool (*DocumentOpener)(const std::string& url, void* context);
// Installs an opener (null removes it) and returns the previous one with its context.
DocumentOpener SetDocumentOpener(DocumentOpener opener, void* context, void** previousContext = nullptr);
// Whether an opener is installed.
bool HasDocumentOpener();

}  // namespace w32
KRT_END_EXPORTS
