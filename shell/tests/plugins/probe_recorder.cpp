// A stand-in for the test centre: ProbeHost writes the record it was given, field by
// field at its offsets, to $KRT32_HOME/probe_record.txt and returns the number in
// $KRT32_HOME/probe_result (0 when there is none).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/export.h"
#include "win32/types.h"

namespace {

WORD U16(const unsigned char* r, int offset) { return WORD(r[offset] | r[offset + 1] << 8); }

std::string Home() {
  const char* home = std::getenv("KRT32_HOME");
  return home ? home : ".";
}

}  // namespace

KRT_API int ProbeHost(void* record) {
  const auto* r = static_cast<const unsigned char*>(record);
  char reportFolder[1001] = {}, programFolder[1001] = {};
  std::memcpy(reportFolder, r + 12, 1000);
  std::memcpy(programFolder, r + 1012, 1000);
  const INT32 mode = INT32(r[2012] | r[2013] << 8 | r[2014] << 16 | unsigned(r[2015]) << 24);
  if (FILE* f = std::fopen((Home() + "/probe_record.txt").c_str(), "a")) {
    std::fprintf(f, "slot %u layer %u board %u cpu %u:%u type %u mode %d\n%s\n%s\n", U16(r, 0), U16(r, 2), U16(r, 4),
                 U16(r, 6), U16(r, 8), U16(r, 10), int(mode), reportFolder, programFolder);
    std::fclose(f);
  }
  int result = 0;
  if (FILE* f = std::fopen((Home() + "/probe_result").c_str(), "r")) {
    if (std::fscanf(f, "%d", &result) != 1) result = 0;
    std::fclose(f);
  }
  return result;
}
