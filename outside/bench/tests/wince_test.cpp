// The Windows CE modules' network: addresses and routes, the FTP and Telnet servers as a
// client on the loopback speaks to them, the files in the bench state, Bootwriter's image
// in the flash, the faults, and the command readers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bench/bench_test.h"
#include "bench/boot_monitor.h"
#include "bench/wince.h"
#include "wince_protocol.h"

namespace bench {
namespace {

// Drives the modules' servers from outside over loopback sockets, then checks the result inside
// through WinceFile, WinceImage and the module's flash. A test loads a bench text first, then asks
// WinceRoute, mostly through Port, for the loopback port that stands for a module's address and
// service, and connects a Client to it. A file stored over FTP is what the Bootwriter command of a
// Telnet session writes to the flash, so those tests store before they open Telnet. Faults are
// injected once the bench is loaded and before the step they hit.
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// `cpu` is the inside of the cpu object, without its braces. `extra` lands behind the module's
// closing brace, so a further module must bring its own leading comma. The module sits on board 6,
// slot 1, layer 0, hence the (6, 1, 0) in the tests.
std::string P14Bench(const std::string& cpu = R"("os": "ce")", const std::string& extra = "") {
  return R"({ "boards": [ { "board": 6, "kind": "ORB-240", "modules": [
      { "slot": 1, "kind": "ORB-P14", "cpu": { )" +
         cpu + R"( }, "bootMonitor": { "com": 41 } } )" + extra + R"( ] } ] })";
}

// A client connection on the loopback.
class Client {
 public:
  // A failed connect is just remembered; the test has to ask ok().
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  // Closing has a meaning for a data connection: it marks the end of the file being stored.
  ~Client() { close(fd_); }
  bool ok() const { return ok_; }
  int fd() const { return fd_; }
  // MSG_NOSIGNAL turns a write to a connection the server has closed into a failed send; without
  // it SIGPIPE would end the whole test program.
  void Send(const std::string& s) { ASSERT_EQ(send(fd_, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }
  // Reads until `text` has come (or the connection closes, or 10 s pass); all read so far.
  std::string ReadUntil(const std::string& text) {
    // The search runs over all bytes gathered, since `text` may arrive split over two reads. What
    // came behind `text` in the same read is returned with it.
    while (got_.find(text) == std::string::npos) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      char b[4096];
      ssize_t n = recv(fd_, b, sizeof b, 0);
      if (n <= 0) {
        // Set when the peer closes or the read fails, but not when the 10 s run out, so closed()
        // tells the two apart.
        closed_ = true;
        break;
      }
      got_.append(b, size_t(n));
    }
    std::string out;
    // Leaves got_ empty, so the next call starts with new bytes.
    out.swap(got_);
    return out;
  }
  // One FTP command and its reply line.
  std::string Ftp(const std::string& line) {
    // Whatever was read behind the first CR LF is dropped, so this suits commands with a single
    // reply line. A step that needs a second reply uses Send and ReadUntil itself.
    Send(line + "\r\n");
    std::string reply = ReadUntil("\r\n");
    return reply.substr(0, reply.find("\r\n"));
  }
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool ok_ = false, closed_ = false;
  std::string got_;
};

// Opens the client's end for an active transfer. The caller owns the returned descriptor and
// closes it.
int ListenOn(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port in `a` is still 0, so the system picks a free one; getsockname below reads back
  // which.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 1);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// The Client goes out of scope on return, and the close tells the server that the file is
// complete.
void SendData(uint16_t port, const std::string& bytes) {
  Client data(port);
  ASSERT_TRUE(data.ok());
  data.Send(bytes);
}

class Wince : public BenchTest {
 protected:
  // Folds WinceRoute's two negative answers, no such address and a refused port, into 0. Tests
  // that must tell them apart call WinceRoute directly.
  static uint16_t Port(uint16_t service, uint32_t ip = kWinceDefaultIp) {
    auto route = WinceRoute(ip, service);
    return route ? *route : 0;
  }
  // A logged-in FTP client in "OnboardFlash".
  static void LogIn(Client& c) {
    // The greeting has to be read first, or it would be taken for the reply to USER.
    EXPECT_EQ(c.ReadUntil("\r\n").substr(0, 3), "220");
    EXPECT_EQ(c.Ftp("USER anonymous").substr(0, 3), "331");
    EXPECT_EQ(c.Ftp("PASS ftp@example.com").substr(0, 3), "230");
    EXPECT_EQ(c.Ftp("CWD OnboardFlash").substr(0, 3), "250");
  }
  // Stores a file through a passive data connection; the final reply line.
  static std::string StorePassive(Client& c, const std::string& name, const std::string& bytes) {
    std::string epsv = c.Ftp("EPSV");
    if (epsv.substr(0, 3) != "229") return epsv;
    // The number starts right behind "|||" and stoi stops at the bar after it: "|||4000|" gives
    // 4000.
    const uint16_t port = uint16_t(std::stoi(epsv.substr(epsv.find("|||") + 3)));
    // Sent without Ftp(), which would cut off a 226 that came together with the 150. Any answer
    // but 150 is returned as the whole line, with no data connection opened.
    c.Send("STOR " + name + "\r\n");
    std::string first = c.ReadUntil("\r\n");
    if (first.substr(0, 3) != "150") return first.substr(0, first.find("\r\n"));
    SendData(port, bytes);
    // If the 226 was read along with the 150, waiting for another would run into the 10 s limit.
    std::string last = first.find("226") != std::string::npos ? first : c.ReadUntil("226");
    // On success just the three digits come back, unlike the full lines returned for a refusal
    // above.
    return last.substr(last.rfind("22"), 3);
  }
};

TEST_F(Wince, AddressesAndRoutes) {
  // A P14 at the default address; a second P14 without a network key finds it taken;
  // an ORB-P11 with one has its own.
  UseBench(R"({ "boards": [ { "board": 6, "kind": "ORB-240", "modules": [
      { "slot": 1, "kind": "ORB-P14", "cpu": { "os": "ce" }, "bootMonitor": { "com": 41 } },
      { "slot": 2, "kind": "ORB-P14", "cpu": { "os": "cezox" } },
      { "slot": 3, "kind": "ORB-P11", "cpu": { "os": 6, "network": { "ip": "10.1.2.3", "mask": "255.0.0.0" } } },
      { "slot": 4, "kind": "ORB-P11", "cpu": { "os": "ce" } } ] } ] })");
  auto hosts = WinceHosts();
  // Two of the four modules have an address: slot 2 finds the default taken, and slot 4 is an
  // ORB-P11 without a network key. The order is not that of the slots: slot 3, with its own
  // address, comes before slot 1.
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0].slot, 3);
  EXPECT_EQ(hosts[0].ip, 0x0A010203u);
  EXPECT_EQ(hosts[0].mask, 0xFF000000u);
  EXPECT_EQ(hosts[1].slot, 1);
  EXPECT_EQ(hosts[1].ip, kWinceDefaultIp);
  EXPECT_EQ(hosts[1].mask, kWinceDefaultMask);

  // EXPECT_FALSE asks whether the optional holds a value, so a route of 0 would not pass here. The
  // next line needs the opposite: a value that is 0, for a known address that refuses the port.
  EXPECT_FALSE(WinceRoute(0xC0A800DE, kFtpPort));  // nobody's address
  EXPECT_EQ(WinceRoute(kWinceDefaultIp, 80), 0);   // a port it does not serve
  const uint16_t ftp = Port(kFtpPort), telnet = Port(kTelnetPort);
  EXPECT_NE(ftp, 0);
  EXPECT_NE(telnet, 0);
  EXPECT_NE(ftp, telnet);
  EXPECT_EQ(Port(kFtpPort), ftp);  // started once
  EXPECT_NE(Port(kFtpPort, 0x0A010203), 0);
  // Held in its boot monitor, it refuses.
  ASSERT_TRUE(SwitchBootMonitor(41, true));
  EXPECT_EQ(WinceRoute(kWinceDefaultIp, kFtpPort), 0);
  ASSERT_TRUE(SwitchBootMonitor(41, false));
  // The same port as before the boot monitor: the server was not started a second time elsewhere.
  EXPECT_EQ(Port(kFtpPort), ftp);
}

TEST_F(Wince, AModuleNotRunningWindowsCeRefuses) {
  for (const char* cpu : {R"("os": "rom")", R"("os": "ram")", R"("os": 1)"}) {
    SCOPED_TRACE(cpu);
    UseBench(P14Bench(cpu));
    // The module keeps its address although Windows CE is not running, so the routes below are 0
    // and not empty.
    ASSERT_EQ(WinceHosts().size(), 1u);
    EXPECT_EQ(WinceRoute(kWinceDefaultIp, kFtpPort), 0);
    EXPECT_EQ(WinceRoute(kWinceDefaultIp, kTelnetPort), 0);
  }
}

TEST_F(Wince, BadNetworkKeysStopTheStart) {
  // Each row is the inside of the cpu object. The bad addresses have a part above 255, three parts
  // instead of four, or a number in place of a string.
  struct Case {
    std::string cpu, message;
  } cases[] = {
      {R"("os": "ce", "network": "192.168.0.1")", "/boards/0/modules/0/cpu/network: an object"},
      {R"("os": "ce", "network": { "ip": "192.168.0.256" })", "/boards/0/modules/0/cpu/network/ip: a dotted IPv4"},
      {R"("os": "ce", "network": { "ip": "192.168.0" })", "/boards/0/modules/0/cpu/network/ip: a dotted IPv4"},
      {R"("os": "ce", "network": { "mask": 255 })", "/boards/0/modules/0/cpu/network/mask: a dotted IPv4"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Bench::FromText(P14Bench(c.cpu), "t", &error), nullptr) << c.cpu;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  std::string error;
  // The error is placed at the second module with the address and names the first one, so both
  // places can be found.
  EXPECT_EQ(Bench::FromText(P14Bench(R"("os": "ce", "network": { "ip": "10.0.0.1" })",
                                     R"(, { "slot": 2, "kind": "ORB-P11", "cpu": { "network": { "ip": "10.0.0.1" } } })"),
                            "t", &error),
            nullptr);
  EXPECT_NE(error.find("/boards/0/modules/1/cpu/network/ip: the address 10.0.0.1 is given at "
                       "/boards/0/modules/0/cpu/network already"),
            std::string::npos)
      << error;
}

TEST_F(Wince, FtpStoresFilesAsReceivedInTheirFolders) {
  UseBench(P14Bench());
  Client c(Port(kFtpPort));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.ReadUntil("\r\n").substr(0, 3), "220");
  EXPECT_EQ(c.Ftp("PWD").substr(0, 3), "530");  // not logged in
  EXPECT_EQ(c.Ftp("USER anonymous").substr(0, 3), "331");
  EXPECT_EQ(c.Ftp("PASS ftp@example.com").substr(0, 3), "230");
  EXPECT_EQ(c.Ftp("CWD OnboardFlash").substr(0, 3), "250");
  EXPECT_EQ(c.Ftp("PWD"), "257 \"/OnboardFlash\" is current directory.");
  // CR LF, a lone LF, 0x1A and 0xFF are bytes that a text-mode transfer might change or stop at.
  // The size less one leaves out the terminating zero.
  static const char kText[] = "line one\r\nline two\n\x1A\xFF end";
  const std::string text(kText, sizeof kText - 1);
  // TYPE A and TYPE I keep the bytes alike; passive and both active forms.
  EXPECT_EQ(c.Ftp("TYPE A"), "200 Type set to A.");
  EXPECT_EQ(StorePassive(c, "NK.bin", text), "226");
  EXPECT_EQ(c.Ftp("CWD quorva"), "250 CWD command successful.");  // names match in any case
  EXPECT_EQ(c.Ftp("TYPE I"), "200 Type set to I.");
  // The two active forms name the same kind of listener. PORT carries the port as two bytes: 4000
  // would be sent as 15,160, since 15 * 256 + 160 = 4000.
  for (const char* form : {"EPRT |1|127.0.0.1|%u|", "PORT 127,0,0,1,%u,%u"}) {
    uint16_t port = 0;
    // The listener must stand before its port is announced, because the server connects to it
    // after STOR.
    int listener = ListenOn(&port);
    char command[64];
    if (form[0] == 'E') std::snprintf(command, sizeof command, form, unsigned(port));
    else std::snprintf(command, sizeof command, form, unsigned(port >> 8), unsigned(port & 0xFF));
    EXPECT_EQ(c.Ftp(command).substr(0, 3), "200") << command;
    // The two rounds use names that differ in case alone, so the second must replace the first
    // file and not add another.
    c.Send(std::string("STOR ") + (form[0] == 'E' ? "orbwce.dll" : "ORBWCE.DLL") + "\r\n");
    EXPECT_EQ(c.ReadUntil("\r\n").substr(0, 3), "150");
    int data = accept(listener, nullptr, nullptr);
    ASSERT_GE(data, 0);
    const std::string bytes = form[0] == 'E' ? "first" : "second, replacing the first";
    ASSERT_EQ(send(data, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    // The close ends the file; the 226 read below confirms it is stored.
    close(data);
    close(listener);
    EXPECT_EQ(c.ReadUntil("\r\n").substr(0, 3), "226");
  }
  // No command here creates a folder: QUORVA and MDD are part of the module's files from the
  // start.
  EXPECT_EQ(c.Ftp("CWD /OnboardFlash/QUORVA/MDD"), "250 CWD command successful.");
  EXPECT_EQ(StorePassive(c, "t_a06.dll", "mdd"), "226");
  EXPECT_EQ(c.Ftp("CDUP").substr(0, 3), "250");
  EXPECT_EQ(c.Ftp("PWD"), "257 \"/OnboardFlash/QUORVA\" is current directory.");
  EXPECT_EQ(c.Ftp("CWD Missing"), "550 Missing: The system cannot find the file specified.");
  // The data connection announced by the last EPSV was used up by its STOR, so a new STOR needs a
  // new announcement.
  EXPECT_EQ(c.Ftp("STOR x.dll"), "425 Use PORT or PASV first.");
  EXPECT_EQ(c.Ftp("EPRT |1|10.0.0.7|4000|").substr(0, 3), "501");  // data only to the client itself
  for (const char* other : {"LIST", "RETR NK.bin", "DELE NK.bin", "SYST", "FEAT"})
    EXPECT_EQ(c.Ftp(other), "502 Command not implemented.") << other;
  EXPECT_EQ(c.Ftp("QUIT"), "221 Goodbye.");

  EXPECT_EQ(WinceFile(6, 1, 0, "OnboardFlash\\NK.bin"), text);
  EXPECT_EQ(WinceFile(6, 1, 0, "onboardflash\\quorva\\Orbwce.dll"), "second, replacing the first");
  EXPECT_EQ(WinceFile(6, 1, 0, "OnboardFlash\\QUORVA\\MDD\\t_a06.dll"), "mdd");
  // Bootwriter.exe was not stored by this test; it is there with the module.
  EXPECT_TRUE(WinceFile(6, 1, 0, "OnboardFlash\\QUORVA\\Bootwriter.exe"));
  // The files are the module's: another process sees them.
  pid_t child = fork();
  if (child == 0) {
    // Drops the bench object inherited through the fork, so that the file below must come from the
    // shared state and not from copied memory.
    Bench::Install(nullptr);
    UseBenchJson(P14Bench());
    // _exit leaves without running the test framework's cleanup in the child; the comparison
    // travels back as the exit status.
    _exit(WinceFile(6, 1, 0, "OnboardFlash\\QUORVA\\ORBWCE.dll") == "second, replacing the first" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Wince, FtpFaultsAndAMissingFolderRefuse) {
  // `skip` lets that many calls pass before the fault hits: with 1, CWD OnboardFlash succeeds and
  // CWD QUORVA is refused. The row with an empty call injects nothing and gets the same reply from
  // a folder that is really gone.
  struct Case {
    const char* call;
    uint16_t code;
    int skip;
    const char* reply;
  } cases[] = {
      {"ftpLogin", 530, 0, "530 User anonymous cannot log in."},
      {"ftpCwd", 550, 1, "550 QUORVA: The system cannot find the file specified."},
      {"ftpStor", 553, 0, "553 a.dll: Access is denied."},
      {"", 0, 0, "550 QUORVA: The system cannot find the file specified."},  // QUORVA removed
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    UseBench(P14Bench());
    Client c(Port(kFtpPort));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.ReadUntil("\r\n").substr(0, 3), "220");
    if (*k.call) B().Inject({.call = k.call, .code = k.code, .skip = k.skip});
    else ASSERT_TRUE(RemoveWinceFolder(6, 1, 0, "OnboardFlash\\Quorva"));
    // `got` holds the latest reply, and a step is taken only if the one before it succeeded, so it
    // ends as the refusal itself: at USER for the first row, at CWD QUORVA for the second and
    // fourth, at STOR for the third.
    std::string got = c.Ftp("USER anonymous");
    if (got.substr(0, 3) == "331") {
      EXPECT_EQ(c.Ftp("PASS x").substr(0, 3), "230");
      EXPECT_EQ(c.Ftp("CWD OnboardFlash").substr(0, 3), "250");
      got = c.Ftp("CWD QUORVA");
      if (got.substr(0, 3) == "250") got = StorePassive(c, "a.dll", "x");
    }
    EXPECT_EQ(got, k.reply);
    EXPECT_FALSE(WinceFile(6, 1, 0, "OnboardFlash\\QUORVA\\a.dll"));
  }
}

class WinceTelnet : public Wince {
 protected:
  // Stores an image file into OnboardFlash and opens the Telnet session (greeting read).
  std::string StoreAndOpen(Client*& telnet, const std::string& image) {
    {
      // The inner scope closes the FTP session before the Telnet one opens.
      Client ftp(Port(kFtpPort));
      LogIn(ftp);
      EXPECT_EQ(StorePassive(ftp, "NK.bin", image), "226");
    }
    // The caller takes ownership; the tests put the pointer into a unique_ptr.
    telnet = new Client(Port(kTelnetPort));
    return telnet->ReadUntil("\\> ");
  }
};

TEST_F(WinceTelnet, BootwriterWritesTheImageAsTheUpdateLeavesIt) {
  UseBench(P14Bench());
  // 70000 bytes are more than 64 KiB, so a length or offset kept in 16 bits would show. The factor
  // 7 is odd, so the pattern runs through all 256 byte values before it repeats.
  std::string image(70000, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = char(i * 7 + 3);
  Client* t = nullptr;
  const std::string greeting = StoreAndOpen(t, image);
  std::unique_ptr<Client> telnet(t);
  // Two Telnet negotiation offers of three bytes each open the greeting. They count in the
  // prompt's index checked next.
  EXPECT_EQ(greeting.substr(0, 6), std::string("\xFF\xFB\x01\xFF\xFB\x03", 6));
  EXPECT_EQ(greeting.rfind('>'), kWincePromptIndex);
  // Remembers a byte of the header area before Bootwriter runs, to show below that writing an
  // image leaves it alone.
  const uint8_t before = bench::Bench::Current()->View(6, [](const Board* b) {
    uint8_t h[96];
    b->ModuleAt(1, 0)->cpu->flash.Read(0x20000, 96, h);
    return h[4];
  });

  telnet->Send(std::string("\xFF\xFD\x01\xFF\xFD\x03", 6));  // negotiation is ignored
  telnet->Send("dir\r\n");
  std::string answer = telnet->ReadUntil("\\> ");
  EXPECT_EQ(answer, "\r\n'dir' is not a known command.\r\n\\> ");
  telnet->Send("\\OnboardFlash\\QUORVA\\Bootwriter \\OnboardFlash\\missing.bin\r\n");
  EXPECT_EQ(telnet->ReadUntil("\\> "), "\r\nBootwriter: cannot open \\OnboardFlash\\missing.bin.\r\n\\> ");
  // The command works without ".exe", and the file is found although it was stored as NK.bin.
  telnet->Send("\\OnboardFlash\\QUORVA\\Bootwriter \\OnboardFlash\\nk.BIN\r\n");
  EXPECT_EQ(telnet->ReadUntil("\\> "), "\r\nImage successfully written\r\n\\> ");

  EXPECT_EQ(WinceImage(6, 1, 0), image);
  Bench::Current()->View(6, [&](const Board* b) {
    uint8_t h[96];
    b->ModuleAt(1, 0)->cpu->flash.Read(0x20000, 96, h);
    EXPECT_EQ(GetU32(h), 2u);  // as delivered
    EXPECT_EQ(h[4], before);
    // The word at 64 tells the kind of image: this value for a plain one, 0xFFFFFFF8 for the
    // compressed one below. The words at 72 and 76 are the image's place in the flash and its
    // length.
    EXPECT_EQ(GetU32(h + 64), 0xFFFFFFFCu);
    EXPECT_EQ(GetU32(h + 72), 0x40000u);
    EXPECT_EQ(GetU32(h + 76), 70000u);
  });
  // A compressed image, shorter: its kind, and the rest of the old image erased.
  telnet.reset();
  // The file keeps the name NK.bin, so the kind must be told from the content.
  const std::string compressed = "SCOZ compressed";
  telnet.reset([&] {
    Client* c = nullptr;
    StoreAndOpen(c, compressed);
    return c;
  }());
  telnet->Send("\\OnboardFlash\\QUORVA\\Bootwriter \\OnboardFlash\\NK.bin\r\n");
  EXPECT_NE(telnet->ReadUntil("\\> ").find("Image successfully written"), std::string::npos);
  EXPECT_EQ(WinceImage(6, 1, 0), compressed);
  Bench::Current()->View(6, [&](const Board* b) {
    uint8_t h[96], tail = 0;
    b->ModuleAt(1, 0)->cpu->flash.Read(0x20000, 96, h);
    EXPECT_EQ(GetU32(h + 64), 0xFFFFFFF8u);
    // Offset 60000 lay inside the old image, where the pattern had put 0xA3 (60000 * 7 + 3, modulo
    // 256), and is far behind the 15 bytes of the new one. 0xFF shows that it was erased.
    b->ModuleAt(1, 0)->cpu->flash.Read(0x40000 + 60000, 1, &tail);
    EXPECT_EQ(tail, 0xFF);
  });
}

TEST_F(WinceTelnet, Faults) {
  // `detail` picks the form of the fault: 0 a failure message with nothing written, 2 a closed
  // line although the image is written, 3 the normal answer in two parts.
  struct Case {
    const char* call;
    uint16_t detail;
    const char* expect;  // what comes after the command; "closed" when the line closes
    bool written;
  } cases[] = {
      {"telnetCommand", 0, "\r\nBootwriter: writing the image failed.\r\n\\> ", false},
      {"telnetCommand", 2, "closed", true},
      {"telnetCommand", 3, "\r\nImage successfully written\r\n\\> ", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.detail);
    UseBench(P14Bench());
    Client* t = nullptr;
    StoreAndOpen(t, "image");
    std::unique_ptr<Client> telnet(t);
    // Injected after the session is open, so that the Bootwriter line is the command it hits.
    B().Inject({.call = k.call, .code = 1, .detail = k.detail});
    telnet->Send("\\OnboardFlash\\QUORVA\\Bootwriter \\OnboardFlash\\NK.bin\r\n");
    if (k.detail == 3) {
      // Two writes, the second once the first has been read.
      std::string first;
      char b[256];
      // A single recv on the bare socket, because ReadUntil would join the two writes. The answer
      // has 33 characters and the first write brings 33 / 2 = 16 of them, up to "successf".
      ssize_t n = recv(telnet->fd(), b, sizeof b, 0);
      ASSERT_GT(n, 0);
      first.assign(b, size_t(n));
      EXPECT_EQ(first, "\r\nImage successf");
      EXPECT_EQ(first + telnet->ReadUntil("\\> "), k.expect);
    } else if (std::string(k.expect) == "closed") {
      // This text does not come, so the call ends with the close or with the 10 s limit; closed()
      // then says which it was.
      telnet->ReadUntil("never");
      EXPECT_TRUE(telnet->closed());
    } else {
      EXPECT_EQ(telnet->ReadUntil("\\> "), k.expect);
    }
    EXPECT_EQ(WinceImage(6, 1, 0) == "image", k.written);
  }
  // Silent: no answer, and the next line is answered again.
  UseBench(P14Bench());
  Client* t = nullptr;
  StoreAndOpen(t, "image");
  std::unique_ptr<Client> telnet(t);
  B().Inject({.call = "telnetCommand", .code = 1, .detail = 1});
  // Both lines go out in one send. The first answer to arrive belongs to "ver", so the fault
  // swallowed one command's answer and not the session.
  telnet->Send("\\OnboardFlash\\QUORVA\\Bootwriter \\OnboardFlash\\NK.bin\r\nver\r\n");
  EXPECT_EQ(telnet->ReadUntil("\\> "), "\r\n'ver' is not a known command.\r\n\\> ");
  // The prompt elsewhere.
  for (uint16_t index : {76, 78, 20}) {
    // The fault belongs to the greeting, so it is set before the connection is made; `detail` is
    // the index at which the prompt's '>' shall stand.
    B().Inject({.call = "telnetGreeting", .code = 1, .detail = index});
    Client other(Port(kTelnetPort));
    EXPECT_EQ(other.ReadUntil("\\> ").rfind('>'), index);
  }
}

TEST(WinceReaders, Lines) {
  std::string in = "USER a\r\nPASS\nrest";
  EXPECT_EQ(NextFtpLine(in), "USER a");
  EXPECT_EQ(NextFtpLine(in), "PASS");
  // A line without its end is not handed out; it stays in the buffer for the bytes still to come.
  EXPECT_FALSE(NextFtpLine(in));
  EXPECT_EQ(in, "rest");
  in.assign(kWinceMaxLine + 10, 'x');
  // The 10 characters beyond the limit are discarded too, as the empty buffer shows.
  EXPECT_EQ(NextFtpLine(in)->size(), kWinceMaxLine);  // an endless line is cut
  EXPECT_TRUE(in.empty());
  FtpCommand c = ReadFtpCommand("stor My File.bin");
  // The verb is put in capitals, while the argument keeps its case and its blanks.
  EXPECT_EQ(c.verb, "STOR");
  EXPECT_EQ(c.argument, "My File.bin");

  // The rows cover another delimiter than the bar, address family 2, ports 0 and 65536, a missing
  // last bar and wrong counts of parts. In the PORT form 15,160 is 15 * 256 + 160 = 4000.
  struct Address {
    const char* text;
    bool eprt, ok;
    uint32_t ip;
    uint16_t port;
  } addresses[] = {
      {"|1|127.0.0.1|4000|", true, true, 0x7F000001, 4000}, {"!1!10.0.0.2!1!", true, true, 0x0A000002, 1},
      {"|2|::1|4000|", true, false, 0, 0},                   {"|1|127.0.0.1|0|", true, false, 0, 0},
      {"|1|127.0.0.1|65536|", true, false, 0, 0},            {"|1|127.0.0|4000|", true, false, 0, 0},
      {"|1|127.0.0.1|4000", true, false, 0, 0},              {"127,0,0,1,15,160", false, true, 0x7F000001, 4000},
      {"127,0,0,1,15", false, false, 0, 0},                  {"127,0,0,256,15,160", false, false, 0, 0},
      {"127,0,0,1,0,0", false, false, 0, 0},
  };
  for (const auto& a : addresses) {
    uint32_t ip = 0;
    uint16_t port = 0;
    EXPECT_EQ(a.eprt ? ReadEprt(a.text, &ip, &port) : ReadPort(a.text, &ip, &port), a.ok) << a.text;
    // After a refusal the outputs are not looked at, so nothing is promised about them.
    if (a.ok) {
      EXPECT_EQ(ip, a.ip) << a.text;
      EXPECT_EQ(port, a.port) << a.text;
    }
  }

  // Telnet: negotiation out, lines by CR LF, CR NUL, CR or LF, split anywhere.
  TelnetLineReader r;
  // The first three bytes are a whole negotiation; the last two wait inside the reader for their
  // option byte, which the next Feed brings.
  EXPECT_TRUE(r.Feed(std::string("\xFF\xFD\x01\xFF\xFD", 5)).empty());
  // 0x03 completes that negotiation, and the doubled 0xFF is one data byte. The CR ends the line
  // at once, without waiting for what follows it.
  EXPECT_EQ(r.Feed(std::string("\x03" "a\xFF\xFF" "b\r", 6)), std::vector<std::string>{"a\xFF" "b"});
  // The leading LF belongs to the CR of the Feed before and makes no empty line. "cd" ends with CR
  // NUL, the subnegotiation between e and f drops out to leave "ef", and the last LF alone gives
  // the empty line. The length of 15 is given because of the NUL inside.
  EXPECT_EQ(r.Feed(std::string("\ncd\r\0e\xFF\xFA\x18x\xFF\xF0" "f\n\n", 15)),
            (std::vector<std::string>{"cd", "ef", ""}));
}

}  // namespace
}  // namespace bench
