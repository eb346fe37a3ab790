/*
 * Takes the place of the document opener while an object lives, recording each URL under a mutex
 * and reporting success; objects that overlap must be destroyed in reverse order, since each
 * restores its predecessor.
 */
#include "testing/url_opener.h"

#include "win32/opener.h"

namespace krt::testing {

UrlOpener::UrlOpener() { previous_ = w32::SetDocumentOpener(&UrlOpener::Open, this, &previousContext_); }

UrlOpener::~UrlOpener() { w32::SetDocumentOpener(previous_, previousContext_); }

std::vector<std::string> UrlOpener::Urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

bool UrlOpener::Open(const std::string& url, void* context) {
  auto* self = static_cast<UrlOpener*>(context);
  std::lock_guard lock(self->mutex_);
  self->urls_.push_back(url);
  return true;
}

}  // namespace krt::testing
