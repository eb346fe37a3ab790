// Whole procedures through the test host on the virtual clock, as a user or CI runs them:
// chk_dig on the default bench's T-D02/i station and chk_ain on its T-A01/F. Each run's
// simulated and wall time come from the host's end line. Goal: wall time under 1/20 of the
// simulated time each.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The installation's base folder: the parent of the benchmark's folder.
std::filesystem::path Base() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

struct Run {
  int exitCode = -1;
  double simulated = -1, wall = -1;
  std::string output;
};

// One testhost run with its output read to the end.
Run RunHost(const std::vector<std::string>& args) {
  Run run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string program = (Base() / "bin" / "testhost").string();
  std::vector<std::string> copy = args;
  std::vector<char*> argv{program.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return run;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  size_t at = run.output.rfind("testhost: simulated time ");
  if (at != std::string::npos)
    std::sscanf(run.output.c_str() + at, "testhost: simulated time %lf s, wall time %lf s", &run.simulated, &run.wall);
  return run;
}

void WholeRun(benchmark::State& state, std::vector<std::string> args, const std::string& answers) {
  std::filesystem::path home = std::filesystem::temp_directory_path() / ("testhost_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  setenv("KRT32_HOME", home.c_str(), 1);
  setenv("KRT32_BENCH", (Base() / "bench" / "default.json").c_str(), 1);
  std::ofstream((home / "answers.txt").string()) << answers;
  args.insert(args.begin(), {"--virtual-clock", "--answers", (home / "answers.txt").string(), "--report",
                             (home / "report.txt").string()});
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    Run run = RunHost(args);
    if (run.exitCode != 0 || run.simulated < 0) {
      state.SkipWithError(("the run did not pass:\n" + run.output).c_str());
      break;
    }
    simulated += run.simulated;
    wall += run.wall;
  }
  state.counters["simulated_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
  state.counters["wall_s"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
  state.counters["wall_per_simulated"] = simulated > 0 ? wall / simulated : 0;
  state.counters["goal_wall_per_simulated"] = 1.0 / 20;
  std::filesystem::remove_all(home);
}

void BM_ChkDigTD02i(benchmark::State& state) {
  WholeRun(state, {"--board", "5", "--adapter", "5:0", "--cpu", "6:0", "chk_dig"}, "\ny\n");
}
BENCHMARK(BM_ChkDigTD02i)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ChkAinTA01F(benchmark::State& state) { WholeRun(state, {"chk_ain"}, ""); }
BENCHMARK(BM_ChkAinTA01F)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
