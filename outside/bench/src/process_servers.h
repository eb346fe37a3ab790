// The servers that a bench runs on threads of their own in each process (the boot monitors,
// the Windows CE modules' servers): all stopped when another bench is served or the
// process ends, and forgotten without joining in the child after a fork, whose copy of
// them has no threads.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace bench {

// Stops them outside the lock (a stopping server may still call back).
template <class Server>
void StopServers(std::mutex& mutex, std::vector<std::unique_ptr<Server>>& servers) {
  std::vector<std::unique_ptr<Server>> old;
  {
    std::lock_guard lock(mutex);
    old.swap(servers);
  }
  old.clear();
}

// In the child after fork.
template <class Server>
void AbandonServers(std::vector<std::unique_ptr<Server>>& servers) {
  for (auto& s : servers) s->Abandon();
  (void)new std::vector<std::unique_ptr<Server>>(std::move(servers));  // never destroyed
  servers.clear();
}

}  // namespace bench
