// Samples of the process's threads for the clock's quiescence rule (quiet.h).
#include "quiet.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace w32::clock::quiet {

namespace {

// Reads a small /proc file whole into buf; its length, or -1.
int ReadSmall(const char* path, char* buf, int size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int len = 0;
  while (len < size - 1) {
    const ssize_t n = ::read(fd, buf + len, static_cast<size_t>(size - 1 - len));
    if (n <= 0) break;
    len += static_cast<int>(n);
  }
  ::close(fd);
  buf[len] = '\0';
  return len;
}

bool SampleOne(int tid, ThreadSample* out) {
  char path[64];
  char buf[1024];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
  if (ReadSmall(path, buf, sizeof buf) <= 0) return false;
  // "tid (name) S ...": the name may hold spaces and parentheses, so the state follows the last ')'.
  const char* p = std::strrchr(buf, ')');
  if (!p || p[1] != ' ' || !p[2]) return false;
  out->tid = tid;
  out->state = p[2];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
  if (ReadSmall(path, buf, sizeof buf) > 0) {
    out->cpuNs = std::strtoll(buf, nullptr, 10);
    return true;
  }
  // Without scheduler statistics: user and system time (fields 14 and 15) in clock ticks.
  const char* f = p + 2;
  for (int field = 3; field < 14 && f; ++field) {
    f = std::strchr(f, ' ');
    if (f) ++f;
  }
  if (!f) return true;
  char* end = nullptr;
  const long long user = std::strtoll(f, &end, 10);
  const long long sys = std::strtoll(end, nullptr, 10);
  const long long hz = ::sysconf(_SC_CLK_TCK);
  out->cpuNs = hz > 0 ? (user + sys) * (1000000000LL / hz) : 0;
  return true;
}

}  // namespace

std::vector<ThreadSample> SampleThreads() {
  std::vector<ThreadSample> threads;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return threads;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    ThreadSample t;
    if (SampleOne(std::atoi(e->d_name), &t)) threads.push_back(t);
  }
  ::closedir(dir);
  return threads;
}

}  // namespace w32::clock::quiet
