// An FTP server's replies as libcurl passes their lines: a reply is one line "250 text", or
// lines from "250-text" to the line that starts with the same code and a blank.
#pragma once

#include <cstddef>
#include <string>

namespace w32::inet {

class FtpReplies {
 public:
  void Clear();
  // Bytes of the reply lines, in order, in pieces of any size.
  void Feed(const char* data, size_t size);
  // The last complete reply, its lines with their line ends; empty when none came.
  const std::string& last() const { return last_; }
  // The reply's code (the last line's three digits), 0 for none.
  static int Code(const std::string& reply);

 private:
  std::string line_, reply_, last_;
};

}  // namespace w32::inet
