// The Windows CE modules' FTP and Telnet sessions (wince_protocol.h).
#include "wince_protocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "bench/wince.h"

namespace bench {

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// byte above 127 would give where char is signed.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Splits at either slash and drops empty parts, so "//a\b/" gives "a" and "b". A leading slash
// leaves no trace in the result; callers that care whether a path starts at the root must look
// before splitting.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> out;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

// Decimal digits only, no sign or blank. The cap of ten characters keeps the 64-bit sum from
// overflowing before it is compared with max. The output is written only on success.
bool Number(std::string_view s, uint32_t max, uint32_t* out) {
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > max) return false;
  *out = uint32_t(v);
  return true;
}

bool DottedIp(std::string_view s, uint32_t* ip) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    size_t dot = i < 3 ? s.find('.') : s.size();
    if (dot == std::string_view::npos) return false;
    uint32_t octet = 0;
    if (!Number(s.substr(0, dot), 255, &octet)) return false;
    v = v << 8 | octet;
    s.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  *ip = v;
  return true;
}

}  // namespace

namespace {

// A file by its path from the root ("\\OnboardFlash\\x.bin"), names matched in any case, with
// ".exe" added when `program` and the name itself is missing.
std::optional<std::vector<std::string>> FindFile(WinceFolders& files, std::string_view path, bool program) {
  if (path.empty() || (path.front() != '\\' && path.front() != '/')) return std::nullopt;
  std::vector<std::string> parts = Components(path);
  if (parts.empty()) return std::nullopt;
  const std::string name = parts.back();
  parts.pop_back();
  std::string folderPath = "/";
  // Rebuilt with a leading slash, ResolveFolder starts at the root and never uses the empty
  // current folder passed to it. A file directly in the root gives "/", which resolves to the
  // empty path.
  for (const auto& p : parts) folderPath += p + "/";
  auto folder = ResolveFolder(files, {}, folderPath);
  if (!folder) return std::nullopt;
  const auto names = files.Folder(*folder);
  if (!names) return std::nullopt;
  std::string found;
  // An exact name replaces an ".exe" match found earlier, while the ".exe" match is taken only if
  // nothing was found yet; the order of the listing therefore doesn't matter between the two. The
  // result carries the folder's own spelling, not the caller's.
  for (const std::string& n : *names)
    if (SameName(n, name) || (program && found.empty() && SameName(n, name + ".exe"))) found = n;
  if (found.empty()) return std::nullopt;
  folder->push_back(found);
  return folder;
}

}  // namespace

// Takes one line off the front of the buffer. Without a line end the buffer stays as it is and
// nothing is returned, so the caller can append more bytes and ask again.
std::optional<std::string> NextFtpLine(std::string& in) {
  size_t end = in.find('\n');
  if (end == std::string::npos) {
    // A line that never ends is cut, so that what a client sends cannot grow without end.
    if (in.size() <= kWinceMaxLine) return std::nullopt;
    std::string line = in.substr(0, kWinceMaxLine);
    in.clear();
    return line;
  }
  // An overlong line is cut in the result but erased whole from the buffer, so its tail is not
  // read as another command.
  std::string line = in.substr(0, std::min(end, kWinceMaxLine));
  in.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Only the first blank separates; later ones stay in the argument, which keeps file names with
// blanks whole. Without a blank, the whole line is the verb.
FtpCommand ReadFtpCommand(std::string_view line) {
  FtpCommand c;
  size_t blank = line.find(' ');
  c.verb = Upper(line.substr(0, blank));
  if (blank != std::string_view::npos) c.argument = std::string(line.substr(blank + 1));
  return c;
}

bool ReadEprt(std::string_view a, uint32_t* ip, uint16_t* port) {
  // |proto|address|port| with any delimiter from 33 to 126.
  if (a.size() < 2 || a.front() < 33 || a.front() > 126 || a.back() != a.front()) return false;
  const char d = a.front();
  std::vector<std::string_view> fields;
  a.remove_prefix(1);
  a.remove_suffix(1);
  while (true) {
    size_t at = a.find(d);
    fields.push_back(a.substr(0, at));
    if (at == std::string_view::npos) break;
    a.remove_prefix(at + 1);
  }
  uint32_t p = 0;
  // Protocol 1 is IPv4, the one kind DottedIp can read. Port 0 is refused since nothing can be
  // connected to it.
  if (fields.size() != 3 || fields[0] != "1" || !DottedIp(fields[1], ip) || !Number(fields[2], 65535, &p) || !p)
    return false;
  *port = uint16_t(p);
  return true;
}

// Six numbers, the address and then the port's high and low byte: "127,0,0,1,19,136" means port 19
// * 256 + 136 = 5000. The sixth field takes the rest, so a seventh number fails on its comma.
bool ReadPort(std::string_view a, uint32_t* ip, uint16_t* port) {
  uint32_t v[6] = {};
  for (int i = 0; i < 6; ++i) {
    size_t comma = i < 5 ? a.find(',') : a.size();
    if (comma == std::string_view::npos || !Number(Trim(a.substr(0, comma)), 255, &v[i])) return false;
    a.remove_prefix(i < 5 ? comma + 1 : comma);
  }
  *ip = v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3];
  *port = uint16_t(v[4] << 8 | v[5]);
  return *port != 0;
}

// Strips Telnet negotiation and returns the lines completed by these bytes. The state, the
// unfinished line and the CR flag are members, so a sequence or a line may be split anywhere
// between two calls.
std::vector<std::string> TelnetLineReader::Feed(std::string_view bytes) {
  constexpr uint8_t kIacByte = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
  std::vector<std::string> lines;
  for (char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    switch (state_) {
      case kIac:
        if (b == kIacByte) break;  // an escaped 255 is data: fall to kData below
        // WILL, WONT, DO and DONT (251 to 254) carry one option byte more, which kOption swallows.
        // Any other command ends here.
        state_ = b == kSb ? kSub : (b >= kWill && b <= kDont) ? kOption : kData;
        continue;
      case kOption:
        state_ = kData;
        continue;
      case kSub:
        if (b == kIacByte) state_ = kSubIac;
        continue;
      // Only IAC SE ends a subnegotiation. A doubled 255 inside it returns to kSub and is dropped
      // with the rest.
      case kSubIac:
        state_ = b == kSe ? kData : kSub;
        continue;
      case kData:
        if (b == kIacByte) {
          state_ = kIac;
          continue;
        }
        break;
    }
    // Needed for the escaped 255, which arrives here still in kIac.
    state_ = kData;
    // CR LF and CR NUL count as one line end. Without this, LF after CR would yield an extra empty
    // line, and TelnetSession would answer it with a second prompt.
    if (afterCr_ && (b == '\n' || b == 0)) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = b == '\r';
    if (b == '\r' || b == '\n') {
      lines.push_back(line_);
      line_.clear();
    } else if (line_.size() < kWinceMaxLine) {
      line_ += ch;
    }
  }
  return lines;
}

// Walks from the root or the current folder and returns the path in the stored spelling. From
// {"A"}, "../b" first drops "A", then looks for "b" in the root. An empty argument means the
// current folder, and ".." at the root stays there.
std::optional<std::vector<std::string>> ResolveFolder(WinceFolders& folders, const std::vector<std::string>& current,
                                                      std::string_view argument) {
  argument = Trim(argument);
  std::vector<std::string> path;
  if (argument.empty() || (argument.front() != '/' && argument.front() != '\\')) path = current;
  for (const std::string& part : Components(argument)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!path.empty()) path.pop_back();
      continue;
    }
    auto names = folders.Folder(path);
    if (!names) return std::nullopt;
    auto it = std::find_if(names->begin(), names->end(), [&](const std::string& n) { return SameName(n, part); });
    if (it == names->end()) return std::nullopt;
    path.push_back(*it);
  }
  // The loop checks each name only in its parent's listing, which also holds files, and "." or
  // ".." checks nothing. This makes sure the end of the path can itself be listed.
  if (!folders.Folder(path)) return std::nullopt;
  return path;
}

void FtpSession::Reply(int code, const std::string& text) { host_.Send(std::to_string(code) + " " + text + "\r\n"); }

void FtpSession::Open() { Reply(220, "ORB-P14 FTP service ready."); }

// Runs every complete command in the buffer, so several sent at once are answered in order; an
// unfinished one stays for the next call. Returns false once QUIT was seen, and lines after it are
// not run.
bool FtpSession::Feed(std::string& in) {
  while (!quit_) {
    auto line = NextFtpLine(in);
    if (!line) break;
    if (line->empty()) continue;
    Command(ReadFtpCommand(*line));
  }
  return !quit_;
}

void FtpSession::Command(const FtpCommand& c) {
  const std::string& v = c.verb;
  if (v == "QUIT") {
    quit_ = true;
    return Reply(221, "Goodbye.");
  }
  if (v == "USER") {
    // A new USER ends the earlier login first, so a refused one leaves the session logged out.
    loggedIn_ = false;
    if (uint16_t code = host_.Fault("ftpLogin")) {
      user_ = false;
      return Reply(code, "User " + c.argument + " cannot log in.");
    }
    user_ = true;
    return Reply(331, "Anonymous access allowed, send identity (e-mail name) as password.");
  }
  if (v == "PASS") {
    if (!user_) return Reply(503, "Login with USER first.");
    loggedIn_ = true;
    return Reply(230, "User logged in.");
  }
  if (v == "NOOP") return Reply(200, "NOOP command successful.");
  static const char* const kKnown[] = {"PWD", "XPWD", "CWD", "XCWD", "CDUP", "XCUP", "TYPE",
                                       "EPRT", "PORT", "EPSV", "PASV", "STOR"};
  // Unknown verbs get 502 even before login, known ones 530. A verb added to the list also needs
  // its own branch below, because whatever reaches the end is handled as STOR.
  if (std::find(std::begin(kKnown), std::end(kKnown), v) == std::end(kKnown))
    return Reply(502, "Command not implemented.");
  if (!loggedIn_) return Reply(530, "Please login with USER and PASS.");
  if (v == "PWD" || v == "XPWD") {
    // The root is an empty cwd_, hence the separate "/" below.
    std::string path;
    for (const auto& part : cwd_) path += "/" + part;
    return Reply(257, "\"" + (path.empty() ? std::string("/") : path) + "\" is current directory.");
  }
  if (v == "CWD" || v == "XCWD" || v == "CDUP" || v == "XCUP") {
    const std::string argument = (v == "CDUP" || v == "XCUP") ? std::string("..") : c.argument;
    if (uint16_t code = host_.Fault("ftpCwd")) return Reply(code, argument + ": The system cannot find the file specified.");
    auto path = ResolveFolder(host_.Files(), cwd_, argument);
    if (!path) return Reply(550, argument + ": The system cannot find the file specified.");
    cwd_ = *path;
    return Reply(250, "CWD command successful.");
  }
  // The type is only answered, not kept; STOR takes the same course whichever was set.
  if (v == "TYPE") {
    const std::string t = Upper(Trim(c.argument));
    if (t == "A" || t == "A N") return Reply(200, "Type set to A.");
    if (t == "I" || t == "L 8") return Reply(200, "Type set to I.");
    return Reply(504, "Command not implemented for that parameter.");
  }
  if (v == "EPRT" || v == "PORT") {
    uint32_t ip = 0;
    uint16_t port = 0;
    if (!(v == "EPRT" ? ReadEprt(Trim(c.argument), &ip, &port) : ReadPort(c.argument, &ip, &port)))
      return Reply(501, "Syntax error in parameters or arguments.");
    // A data connection goes to the client that asked for it, never to a third machine.
    if (ip != host_.PeerIp()) return Reply(501, "Data connections go only to the client's own address.");
    // The latest PORT, EPRT, PASV or EPSV decides how STOR gets its data. One that was refused
    // returns earlier and leaves the previous choice in place.
    data_ = Data::kActive;
    activeIp_ = ip;
    activePort_ = port;
    return Reply(200, v + " command successful.");
  }
  if (v == "EPSV" || v == "PASV") {
    auto port = host_.Listen();
    if (!port) return Reply(425, "Cannot open data connection.");
    data_ = Data::kPassive;
    if (v == "EPSV") return Reply(229, "Entering Extended Passive Mode (|||" + std::to_string(*port) + "|)");
    return Reply(227, "Entering Passive Mode (127,0,0,1," + std::to_string(*port >> 8) + "," +
                          std::to_string(*port & 0xFF) + ").");
  }
  // STOR
  const std::string name(Trim(c.argument));
  // STOR takes a bare name only, so a file always goes into the current folder; another folder
  // needs CWD first.
  if (name.empty() || name.find_first_of("/\\:*?\"<>|") != std::string::npos || name == "." || name == "..")
    return Reply(553, name + ": The filename, directory name, or volume label syntax is incorrect.");
  if (uint16_t code = host_.Fault("ftpStor")) {
    data_ = Data::kNone;
    return Reply(code, name + ": Access is denied.");
  }
  if (data_ == Data::kNone) return Reply(425, "Use PORT or PASV first.");
  // Copied and cleared before the transfer, so each choice serves one STOR, even a failed one. The
  // 150 reply must go out before receiving, as clients may wait for it before they send data.
  const Data data = data_;
  data_ = Data::kNone;
  Reply(150, "Opening data connection for " + name + ".");
  auto bytes = data == Data::kPassive ? host_.ReceivePassive() : host_.ReceiveActive(activeIp_, activePort_);
  if (!bytes) return Reply(425, "Cannot open data connection.");
  if (!host_.Files().Store(cwd_, name, *bytes)) return Reply(550, name + ": Access is denied.");
  Reply(226, "Transfer complete.");
}

std::string TelnetGreeting(size_t promptIndex) {
  // IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD.
  static const std::string kNegotiation("\xFF\xFB\x01\xFF\xFB\x03", 6);
  // 68 characters: with the negotiation before it and "\r\n\\" after it, the prompt's '>'
  // stands at 77.
  std::string text = "Welcome to Windows CE Telnet Service on ORB-P14\r\n\r\nPocket CMD v 5.00";
  // For index 77 this is 77 - 6 - 3 = 68, the text's own length. 80 gives 71 and appends three
  // blanks; 70 gives 61 and drops the first seven characters, keeping the end next to the prompt.
  // Below 10 no text is left.
  const size_t want = promptIndex > kNegotiation.size() + 3 ? promptIndex - kNegotiation.size() - 3 : 0;
  if (want < text.size()) text.erase(0, text.size() - want);
  else text.append(want - text.size(), ' ');
  return kNegotiation + text + kTelnetPrompt;
}

void TelnetSession::Open() {
  // The detail of this fault is the index at which the prompt's '>' shall stand.
  auto detail = host_.Fault("telnetGreeting");
  host_.Send(TelnetGreeting(detail ? *detail : kWincePromptIndex));
}

bool TelnetSession::Feed(std::string_view bytes) {
  for (const std::string& line : reader_.Feed(bytes)) {
    if (closed_) break;
    // A blank line asks for no fault and gets just a new prompt.
    const bool command = !Trim(line).empty();
    const std::optional<uint16_t> fault = command ? host_.Fault("telnetCommand") : std::nullopt;
    // The command runs before the fault is applied: with 1, 2 or 3 the image may be written
    // although the client sees no answer, a closed connection or a split one. Only 0 makes the
    // command itself fail.
    const std::string answer = Run(line, fault && *fault == 0);
    const std::string whole = (command ? "\r\n" + answer : std::string()) + kTelnetPrompt;
    if (fault && *fault == 1) continue;  // the module goes silent
    if (fault && *fault == 2) {
      host_.Close();
      closed_ = true;
      break;
    }
    if (fault && *fault == 3) {
      // Splits the answer in the middle, for example 21 characters into 10 and 11, so a client has
      // to join two pieces to find the prompt.
      host_.Send(whole.substr(0, whole.size() / 2));
      host_.SendLater(whole.substr(whole.size() / 2));
      continue;
    }
    host_.Send(whole);
  }
  return !closed_;
}

std::string TelnetSession::Run(const std::string& line, bool fail) {
  const std::string_view text = Trim(line);
  if (text.empty()) return "";
  const size_t blank = text.find_first_of(" \t");
  const std::string_view program = text.substr(0, blank);
  // Everything after the first blank is one argument, so an image path may hold blanks while the
  // program's path may not.
  const std::string_view argument = blank == std::string_view::npos ? std::string_view() : Trim(text.substr(blank));
  WinceFolders& files = host_.Files();
  const auto program_ = FindFile(files, program, true);
  // The program must exist in the module's folders and be given from the root; ".exe" may be left
  // out. Any other file found there is answered like an unknown command.
  if (!program_ || !SameName(program_->back(), "Bootwriter.exe"))
    return "'" + std::string(program) + "' is not a known command.";
  if (argument.empty()) return "Bootwriter: no image file given.";
  const auto imagePath = FindFile(files, argument, false);
  const std::optional<std::string> image = imagePath ? files.Read(*imagePath) : std::nullopt;
  if (!image) return "Bootwriter: cannot open " + std::string(argument) + ".";
  // With the fault set, WriteImage is not called at all, so nothing is written.
  if (fail || !host_.WriteImage(*image)) return "Bootwriter: writing the image failed.";
  return kImageWritten;
}

}  // namespace bench
