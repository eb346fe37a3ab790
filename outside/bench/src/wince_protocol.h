// What the Windows CE modules' FTP and Telnet servers make of what they receive
// (bench/wince.h): the command readers and the two sessions, apart from their sockets so
// that the fuzz target and the tests drive them alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A line longer than this is cut there (the rest up to its end is dropped).
inline constexpr size_t kWinceMaxLine = 4096;

// The next whole line of `in` ("\n"-ended, a "\r" before it dropped), taken from `in`;
// nothing while none is whole.
std::optional<std::string> NextFtpLine(std::string& in);

struct FtpCommand {
  std::string verb;      // upper-cased
  std::string argument;  // after the blank, as sent
};
FtpCommand ReadFtpCommand(std::string_view line);

// The address of an active data connection: "EPRT |1|a.b.c.d|port|" and "PORT
// h1,h2,h3,h4,p1,p2". False for anything else.
bool ReadEprt(std::string_view argument, uint32_t* ip, uint16_t* port);
bool ReadPort(std::string_view argument, uint32_t* ip, uint16_t* port);

// Telnet: takes negotiation out of what arrives (IAC sequences, answered by nothing) and
// collects the lines (ended by CR LF, CR NUL, a lone CR or LF).
class TelnetLineReader {
 public:
  std::vector<std::string> Feed(std::string_view bytes);

 private:
  enum State : uint8_t { kData, kIac, kOption, kSub, kSubIac } state_ = kData;
  std::string line_;
  bool afterCr_ = false;
};

// The module's folders and files as a session sees them. A path is a list of names below
// the root; names match case-insensitively.
class WinceFolders {
 public:
  virtual ~WinceFolders() = default;
  // The folder's names as the module spells them, nothing when it is missing.
  virtual std::optional<std::vector<std::string>> Folder(const std::vector<std::string>& path) = 0;
  // Stores a file in an existing folder (replacing one of that name); false on failure.
  virtual bool Store(const std::vector<std::string>& folder, const std::string& name, const std::string& bytes) = 0;
  virtual std::optional<std::string> Read(const std::vector<std::string>& path) = 0;
};

// A folder argument ("/OnboardFlash", "QUORVA", "..", "\OnboardFlash\QUORVA") from the
// current folder; nothing when it leads to no folder.
std::optional<std::vector<std::string>> ResolveFolder(WinceFolders& folders, const std::vector<std::string>& current,
                                                      std::string_view argument);

// One FTP control connection.
class FtpSession {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual void Send(const std::string& bytes) = 0;
    // The reply code a fault of `call` answers, 0 for none.
    virtual uint16_t Fault(const char* call) = 0;
    virtual WinceFolders& Files() = 0;
    // The control connection's peer (data connections go only there).
    virtual uint32_t PeerIp() = 0;
    // Passive: a listening port for the next transfer, nothing on failure.
    virtual std::optional<uint16_t> Listen() = 0;
    // The bytes of a transfer: from the listening port (passive) or by connecting to
    // ip:port (active); nothing when the connection fails.
    virtual std::optional<std::string> ReceivePassive() = 0;
    virtual std::optional<std::string> ReceiveActive(uint32_t ip, uint16_t port) = 0;
  };

  explicit FtpSession(Host& host) : host_(host) {}
  void Open();
  // Answers every whole command in `in`; false once the session ends (QUIT).
  bool Feed(std::string& in);

 private:
  void Command(const FtpCommand& c);
  void Reply(int code, const std::string& text);

  Host& host_;
  bool user_ = false, loggedIn_ = false, quit_ = false;
  std::vector<std::string> cwd_;
  enum class Data : uint8_t { kNone, kActive, kPassive } data_ = Data::kNone;
  uint32_t activeIp_ = 0;
  uint16_t activePort_ = 0;
};

// The greeting's bytes: negotiation, welcome and prompt, its last '>' at `promptIndex`.
std::string TelnetGreeting(size_t promptIndex);
inline constexpr char kTelnetPrompt[] = "\r\n\\> ";
inline constexpr char kImageWritten[] = "Image successfully written";

// One Telnet connection.
class TelnetSession {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual void Send(const std::string& bytes) = 0;
    // A second piece of an answer: written once the first has been read.
    virtual void SendLater(const std::string& bytes) = 0;
    virtual void Close() = 0;
    // The fault's detail when "telnetGreeting" or "telnetCommand" fails now, else nothing.
    virtual std::optional<uint16_t> Fault(const char* call) = 0;
    virtual WinceFolders& Files() = 0;
    // Writes the bytes into the flash as the module's image; false when that fails.
    virtual bool WriteImage(const std::string& image) = 0;
  };

  explicit TelnetSession(Host& host) : host_(host) {}
  void Open();
  // False once the connection is closed.
  bool Feed(std::string_view bytes);

 private:
  // The answer to one line (without the prompt); empty for an empty line. `fail`: Bootwriter
  // fails.
  std::string Run(const std::string& line, bool fail);

  Host& host_;
  TelnetLineReader reader_;
  bool closed_ = false;
};

}  // namespace bench
