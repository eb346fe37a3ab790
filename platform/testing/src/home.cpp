/*
 * Gives tests a private home folder and helpers for host files and folders. The home folders lie
 * below one temporary root, created on first use and removed when the process exits, and
 * KRT32_HOME names the current one, which HomeDir reads back. A new home leaves the earlier ones
 * in place until then.
 */
#include "testing/home.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace krt::testing {

namespace {
std::string g_root;  // one temporary root per test process, removed at exit

const std::string& Root() {
  if (g_root.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "krt32-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    g_root = tmpl;
    // Registered after g_root was constructed, so it runs before that string is destroyed. Setting
    // KRT32_KEEP_TEST_HOME to any value, even an empty one, keeps the folders.
    std::atexit([] {
      std::error_code ec;
      if (!std::getenv("KRT32_KEEP_TEST_HOME")) fs::remove_all(g_root, ec);
    });
  }
  return g_root;
}
}  // namespace

std::string HomeDir() {
  const char* h = std::getenv("KRT32_HOME");
  return h ? h : std::string();
}

std::string FreshHome() {
  static int counter = 0;
  fs::path dir = fs::path(Root()) / ("home" + std::to_string(++counter));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  setenv("KRT32_HOME", dir.c_str(), 1);
  return dir.string();
}

std::string BuildDir() {
  const char* b = std::getenv("KRT32_BUILD_DIR");
  return b ? b : std::string();
}

std::string SourceDir() {
  const char* s = std::getenv("KRT32_SOURCE_DIR");
  return s ? s : std::string(KRT32_SOURCE_DIR_DEFAULT);
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int WithFileSizeLimit(size_t limit, const std::function<int()>& save) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &r);
    // _exit skips the exit handlers, so the child does not remove the temporary root its parent
    // still uses. Only the low 8 bits of the result arrive: 256 would read as 0, and -1 as 255.
    _exit(save());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace krt::testing
