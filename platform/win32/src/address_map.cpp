// The address map's resolvers, and Winsock's codes of host errors.
#include "win32/address_map.h"

#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include <winsock2.h>

namespace w32 {

namespace {

std::mutex g_mutex;
std::vector<std::pair<int, std::shared_ptr<AddressResolver>>> g_resolvers;
int g_nextId = 1;

}  // namespace

// Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove a
// later resolver.
int RegisterAddressResolver(AddressResolver resolver) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int id = g_nextId++;
  g_resolvers.emplace_back(id, std::make_shared<AddressResolver>(std::move(resolver)));
  return id;
}

// An unknown id removes nothing. A RouteAddress call that has already copied the list may still
// call the resolver after this returns.
void UnregisterAddressResolver(int id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::erase_if(g_resolvers, [id](const auto& r) { return r.first == id; });
}

// Asks the resolvers in order of registration, and the first route that is not kDirect wins, so an
// earlier resolver hides later ones for the same address.
AddressRoute RouteAddress(uint32_t address, uint16_t port) {
  // Resolvers run from this copy with g_mutex released, so one may register or unregister
  // resolvers without deadlock. The shared pointers keep each alive until the loop ends.
  std::vector<std::shared_ptr<AddressResolver>> resolvers;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& r : g_resolvers) resolvers.push_back(r.second);
  }
  for (auto& r : resolvers) {
    AddressRoute route = (*r)(address, port);
    if (route.kind != AddressRoute::kDirect) return route;
  }
  return {};
}

// Several host errors share one Winsock code, for example EPIPE and ECONNRESET both give
// WSAECONNRESET, so the mapping cannot be reversed.
int WsaErrorFromErrno(int err) {
  static const std::pair<int, int> table[] = {
      {EINTR, WSAEINTR},
      {EBADF, WSAENOTSOCK},
      {EACCES, WSAEACCES},
      {EPERM, WSAEACCES},
      {EFAULT, WSAEFAULT},
      {EINVAL, WSAEINVAL},
      {EMFILE, WSAEMFILE},
      {ENFILE, WSAEMFILE},
      {EAGAIN, WSAEWOULDBLOCK},
      {EINPROGRESS, WSAEWOULDBLOCK},  // a connect under way, as Winsock reports it
      {EALREADY, WSAEALREADY},
      {ENOTSOCK, WSAENOTSOCK},
      {EDESTADDRREQ, WSAEDESTADDRREQ},
      {EMSGSIZE, WSAEMSGSIZE},
      {EPROTOTYPE, WSAEPROTOTYPE},
      {ENOPROTOOPT, WSAENOPROTOOPT},
      {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
      {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
      {EOPNOTSUPP, WSAEOPNOTSUPP},
      {EPFNOSUPPORT, WSAEPFNOSUPPORT},
      {EAFNOSUPPORT, WSAEAFNOSUPPORT},
      {EADDRINUSE, WSAEADDRINUSE},
      {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
      {ENETDOWN, WSAENETDOWN},
      {ENETUNREACH, WSAENETUNREACH},
      {ENETRESET, WSAENETRESET},
      {ECONNABORTED, WSAECONNABORTED},
      {ECONNRESET, WSAECONNRESET},
      {EPIPE, WSAECONNRESET},
      {ENOBUFS, WSAENOBUFS},
      {ENOMEM, WSAENOBUFS},
      {EISCONN, WSAEISCONN},
      {ENOTCONN, WSAENOTCONN},
      {ESHUTDOWN, WSAESHUTDOWN},
      {ETOOMANYREFS, WSAETOOMANYREFS},
      {ETIMEDOUT, WSAETIMEDOUT},
      {ECONNREFUSED, WSAECONNREFUSED},
      {ELOOP, WSAELOOP},
      {ENAMETOOLONG, WSAENAMETOOLONG},
      {EHOSTDOWN, WSAEHOSTDOWN},
      {EHOSTUNREACH, WSAEHOSTUNREACH},
  };
  for (auto [e, w] : table)
    if (e == err) return w;
  // Anything not in the table lands here, 0 included, so call this only after a failure.
  return WSAEINVAL;
}

}  // namespace w32
