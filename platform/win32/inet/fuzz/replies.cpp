// Feeds an FTP server's reply lines, in pieces cut where the input's first byte says, to the
// internet core's reader of replies.
#include <cstdint>
#include <string>

#include "../ftp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = data[0] % 16 + 1;
  w32::inet::FtpReplies replies;
  const char* text = reinterpret_cast<const char*>(data + 1);
  for (size_t at = 0; at < size - 1; at += piece) {
    replies.Feed(text + at, std::min(piece, size - 1 - at));
    (void)w32::inet::FtpReplies::Code(replies.last());
  }
  return 0;
}
