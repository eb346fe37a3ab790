/*
 * Gathers a server's bytes into lines and the lines into a reply, which moves to last_ only when
 * its closing line arrives; Code then reads the number from that closing line.
 */
#include "ftp_reply.h"

namespace w32::inet {

namespace {
bool Digits(const std::string& l) {
  return l.size() >= 4 && l[0] >= '0' && l[0] <= '9' && l[1] >= '0' && l[1] <= '9' && l[2] >= '0' && l[2] <= '9';
}
}  // namespace

void FtpReplies::Clear() {
  line_.clear();
  reply_.clear();
  last_.clear();
}

void FtpReplies::Feed(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    line_ += data[i];
    if (data[i] != '\n') continue;
    reply_ += line_;
    // The end of a reply: its code and a blank (an intermediate line has a '-').
    bool end = Digits(line_) && line_[3] == ' ' && (reply_.size() == line_.size() || reply_.compare(0, 3, line_, 0, 3) == 0);
    line_.clear();
    if (end) {
      last_ = reply_;
      reply_.clear();
    }
  }
}

int FtpReplies::Code(const std::string& reply) {
  if (reply.size() < 4) return 0;
  // The search starts before the final line end, so for "250-a\n250 b\n" it finds the start of
  // "250 b".
  size_t at = reply.rfind('\n', reply.size() - 2);
  std::string l = reply.substr(at == std::string::npos ? 0 : at + 1);
  return Digits(l) ? (l[0] - '0') * 100 + (l[1] - '0') * 10 + (l[2] - '0') : 0;
}

}  // namespace w32::inet
