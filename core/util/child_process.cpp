#include "core/util/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>

extern char** environ;

namespace scrivex_core::util {
namespace {

// A pipe whose ends are closed when it goes out of scope.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  ~Pipe() {
    close_write();
    if (read_end >= 0) ::close(read_end);
  }
};

// Own the spawn attribute objects for the duration of one start.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

using Clock = std::chrono::steady_clock;

// How often the child's end is looked for while its pipes stay open: a
// grandchild may hold them open long after the child itself has ended.
constexpr std::chrono::milliseconds kExitCheckInterval{50};

// The child has ended (it is left unreaped, so its id and process group
// cannot be reused until wait_for).
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Reads both pipes, keeping up to the cap of each, until both are closed or
// the deadline has passed (then false). Once the child has ended, its group
// is killed, so the pipes close when what is left in them has been read.
bool drain(pid_t pid, Pipe& out, Pipe& err, ProcessOutput& result, const RunLimits& limits) {
  const Clock::time_point deadline = Clock::now() + limits.timeout;
  std::array<pollfd, 2> fds{{{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.standard_output, &result.standard_error};
  int open_count = 2;
  bool ended = false;
  char buffer[1 << 16];
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (!ended && has_ended(pid)) {
      ended = true;
      ::kill(-pid, SIGKILL);
    }
    const int ready =
        ::poll(fds.data(), fds.size(), static_cast<int>(std::min(left, kExitCheckInterval).count()));
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      std::string& sink = *sinks[i];
      const std::size_t room = limits.max_output_bytes - std::min(limits.max_output_bytes, sink.size());
      sink.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
  }
  return true;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

Result<ProcessOutput, int> run_program(const std::string& program, const std::vector<std::string>& arguments,
                                       const RunLimits& limits) {
  Pipe out, err;
  if (!out.open() || !err.open()) return errno;
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write_end, 1);
  posix_spawn_file_actions_adddup2(&spawn.actions, err.write_end, 2);
  // A group of its own, led by the child, so everything it starts can be
  // killed with it.
  SpawnAttributes attributes;
  posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes.attributes, 0);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // An empty name would otherwise be searched for as a file in each PATH folder.
  const int started = program.empty() ? ENOENT
                                      : posix_spawnp(&pid, program.c_str(), &spawn.actions,
                                                     &attributes.attributes, argv.data(), environ);
  if (started != 0) return started;
  out.close_write();
  err.close_write();
  ProcessOutput result;
  result.timed_out = !drain(pid, out, err, result, limits);
  // The child is not reaped yet, so the group id still names its group.
  ::kill(-pid, SIGKILL);
  const int status = wait_for(pid);
  result.succeeded = !result.timed_out && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace scrivex_core::util
