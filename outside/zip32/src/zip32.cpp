// ZIP32 over libzip. libzip writes the archive to a temporary file beside it and renames
// that over the old archive at zip_close, so a failure at any step leaves the old archive.
#include "zip32.h"

#include <sys/stat.h>
#include <zip.h>

#include <string>

#include "win32/path.h"

namespace {

enum Result : DWORD { kDone = 0, kBadArguments = 1, kNoFile = 2, kCannotOpen = 3, kCannotAdd = 4, kCannotWrite = 5 };

}  // namespace

KRT_API DWORD WINAPI ZipFile(const char* archive, const char* file, DWORD flags) {
  if (!archive || !*archive || !file || !*file || flags != ZIP32_REPLACE_DEFLATED) return kBadArguments;
  const std::string hostArchive = w32::WindowsToHost(archive);
  const std::string hostFile = w32::WindowsToHost(file);
  struct stat st;
  if (hostArchive.empty() || hostFile.empty() || stat(hostFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return kNoFile;
  const std::string winFile = file;
  const std::string entry = winFile.substr(winFile.find_last_of("\\/:") + 1);
  int error = 0;
  zip_t* zip = zip_open(hostArchive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return kCannotOpen;
  zip_source_t* source = zip_source_file(zip, hostFile.c_str(), 0, -1);
  zip_int64_t index = source ? zip_file_add(zip, entry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) : -1;
  if (index < 0) {
    if (source) zip_source_free(source);
    zip_discard(zip);
    return kCannotAdd;
  }
  if (zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0) {
    zip_discard(zip);
    return kCannotAdd;
  }
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    return kCannotWrite;
  }
  return kDone;
}
