// The network of Windows CE CPU modules. Every ORB-P14, and every CPU module whose `cpu`
// block has a `network` key, has an IPv4 address on the bench (192.168.0.221, mask
// 255.255.255.0, unless `network` gives `ip` and `mask`). While the module runs Windows CE
// (os 5 "ce" or 6 "cezox") and is not held in its boot monitor, it serves FTP (port 21)
// and Telnet (port 23); otherwise a connection to it is refused.
//
// In each process the servers are small servers of the bench's own on loopback ports, one
// thread each, started at the first connection; the platform's address map leads a
// connection to the module's address there. Under the virtual clock a server's thread is a
// participant, as the boot monitors' threads are: it counts as running from the moment a
// client's connect or send reached it until it waits for its clients again.
//
// Its files: the folders OnboardFlash, OnboardFlash\QUORVA (holding the flasher
// Bootwriter.exe) and OnboardFlash\QUORVA\MDD, durable in the bench state and shared by
// the processes, names matched case-insensitively as on the module, bytes stored as
// received (in TYPE A as in TYPE I).
//
// FTP: USER, PASS, PWD, CWD, CDUP, TYPE, EPRT, PORT, EPSV, PASV, STOR, NOOP, QUIT; other
// commands 502. A data connection goes only to the control connection's own address.
// Telnet: on accepting, one write of negotiation, greeting and prompt (its last '>' at
// index 77); the line "\OnboardFlash\QUORVA\Bootwriter \OnboardFlash\<name>" writes that
// file into the flash as the module's Windows CE image, as the boot monitor's image update
// leaves it (image at the info header's start address, the header's image kind and length
// set), and answers "Image successfully written" and the prompt; other lines an error line
// and the prompt.
//
// Faults (Bench::Inject, on the module's place): "ftpLogin", "ftpCwd", "ftpStor" refuse
// with the fault's code as the FTP reply (530, 550, 553 ...); "telnetGreeting": the
// greeting's last '>' at index `detail`; "telnetConnect": the Telnet port refuses; "telnetCommand": `detail` 0 Bootwriter fails, 1
// no answer at all, 2 the connection is closed after the command, 3 the success text in two
// writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

class Bench;

inline constexpr uint32_t kWinceDefaultIp = 0xC0A800DD;    // 192.168.0.221
inline constexpr uint32_t kWinceDefaultMask = 0xFFFFFF00;  // 255.255.255.0
inline constexpr uint16_t kFtpPort = 21, kTelnetPort = 23;
inline constexpr size_t kWincePromptIndex = 77;

// A module on the bench's network: its place and address (first octet in the most
// significant byte).
struct WinceHost {
  uint16_t board = 0, slot = 0, layer = 0;
  uint32_t ip = kWinceDefaultIp, mask = kWinceDefaultMask;
};

// The hosts of the process's bench.
std::vector<WinceHost> WinceHosts();
// Where a connection to ip:port goes in this process: nothing when no module has that
// address; 0 when the module refuses it (not running Windows CE, held in its boot monitor,
// or a port it does not serve); else the loopback port of its server, started now if needed.
std::optional<uint16_t> WinceRoute(uint32_t ip, uint16_t port);

// The module's files (tests, tools): the bytes of a file by its path below the module's
// root ("OnboardFlash\\QUORVA\\orbwce.dll"), nothing when it is missing.
std::optional<std::string> WinceFile(uint16_t board, uint16_t slot, uint16_t layer, const std::string& path);
// Removes a folder of the module with everything in it (a module that lacks it).
bool RemoveWinceFolder(uint16_t board, uint16_t slot, uint16_t layer, const std::string& path);
// What each Telnet connection to the module received in this process since its bench was
// served, as it came (negotiation included), one entry a connection in the order they
// were opened (tests).
std::vector<std::string> WinceTelnetReceived(uint16_t board, uint16_t slot, uint16_t layer);
// The Windows CE image that the module's flash holds by its info header (at its start
// address, of its length); nothing when the header names none that fits the flash.
std::optional<std::string> WinceImage(uint16_t board, uint16_t slot, uint16_t layer);

}  // namespace bench
KRT_END_EXPORTS
