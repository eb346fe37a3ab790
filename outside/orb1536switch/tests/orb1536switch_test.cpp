// The board switch program without a display: it prints the configured ORB-1536 carriers
// with their connection and whether they react, and ends with status 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/home.h"

namespace {

class Orb1536Switch : public krt::testing::HomeTest {
 protected:
  // Runs the program on a bench file; its standard output and exit status.
  std::string Run(const std::string& benchJson, int* status) {
    const std::string bench = home() + "/bench.json";
    krt::testing::WriteHostFile(bench, benchJson);
    setenv("KRT32_BENCH", bench.c_str(), 1);
    setenv("KRT32_HEADLESS", "1", 1);
    FILE* out = popen((krt::testing::BuildDir() + "/bin/orb1536switch").c_str(), "r");
    std::string text;
    if (!out) return text;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    const int wait = pclose(out);
    *status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return text;
  }
};

TEST_F(Orb1536Switch, PrintsTheConfiguredCarriersWithoutADisplay) {
  int status = -1;
  const std::string text = Run(R"({"boards": [
      {"board": 0, "kind": "ORB-238"},
      {"board": 2, "kind": "ORB-1536", "connection": "tcpip",
       "quorinfo": {"server": "192.168.0.240", "connectionNumber": 1}},
      {"board": 7, "kind": "ORB-1536", "reacting": false},
      {"board": 9, "kind": "QVX-8"}]})",
                               &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text,
            "Board 2: ORB-1536, TCP/IP 192.168.0.240, connection 1, reacting\n"
            "Board 7: ORB-1536, local at 0x300, not reacting\n");
}

TEST_F(Orb1536Switch, SaysSoWhenNoCarrierIsConfigured) {
  int status = -1;
  EXPECT_EQ(Run(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})", &status), "No ORB-1536 carrier is configured.\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
