// The address map: IPv4 addresses that stand for simulated machines. A library of the
// process (the bench) registers a resolver; every connection the platform makes (Winsock's
// connect, the internet core's FTP connections) asks the resolvers first, so that a
// connection to a simulated machine's address and port reaches the loopback port that
// serves it, and its other ports are refused. Nothing for a mapped address leaves the
// machine. Addresses nobody claims are connected to as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace w32 {

// What the server behind a mapped port learns of the traffic.
class AddressPeer {
 public:
  virtual ~AddressPeer() = default;
  // Under the virtual clock, before a receive on a connection to this peer lets time pass
  // towards its time limit: returns once the server has done what it does now with
  // everything sent to it (answered, or gone back to waiting), so that the outcome does
  // not depend on real timing.
  virtual void AwaitIdle() {}
  // A connection to this peer was opened (`bytes` 0) or has sent `bytes` (called once they
  // are on their way): under the virtual clock the server counts as running from now until
  // it has taken them.
  virtual void Reached(size_t bytes) {}
};

// Where a connection to an address and port goes.
struct AddressRoute {
  enum Kind : uint8_t {
    kDirect,    // not a mapped address: connect to it as it is
    kRefused,   // a mapped address whose port nobody serves: the connection is refused
    kLoopback,  // served on 127.0.0.1:loopbackPort
  };
  Kind kind = kDirect;
  uint16_t loopbackPort = 0;
  std::shared_ptr<AddressPeer> peer;  // may be null
};

// A resolver: address in host order, first octet in the most significant byte (192.168.0.221
// is 0xC0A800DD); port in host order. It returns kDirect for addresses it does not claim.
// It may start the server that it names (a first connection starts it) and is called
// without any lock of the map held, on the connecting thread.
using AddressResolver = std::function<AddressRoute(uint32_t address, uint16_t port)>;

// Registers a resolver for this process; the result identifies it for removal. Resolvers
// are asked in the order of registration; the first that claims the address decides.
int RegisterAddressResolver(AddressResolver resolver);
void UnregisterAddressResolver(int id);

// The route of a connection to address:port.
AddressRoute RouteAddress(uint32_t address, uint16_t port);

}  // namespace w32
KRT_END_EXPORTS
