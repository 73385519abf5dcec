// Running an external program and collecting what it printed.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/error/error.hpp"

namespace scrivex_core::util {

struct ProcessOutput {
  bool succeeded = false;  // exited normally with status 0
  bool timed_out = false;  // killed when its time ran out
  std::string standard_output;
  std::string standard_error;
};

// How long a run may take and how much of each output stream is kept
// (more is read and dropped, so the child is never blocked on a full pipe).
struct RunLimits {
  std::chrono::milliseconds timeout{std::chrono::hours(24)};
  std::size_t max_output_bytes = std::size_t{1} << 30;
};

// Starts program (looked up on PATH unless it holds a "/") with the
// arguments passed as a vector, never through a shell, in a process group
// of its own. Standard input is empty; both output streams are read
// concurrently so neither can fill up and block the child. The call ends
// when the child has ended or its time has run out; either way the whole
// process group is then killed, so a grandchild left behind holding the
// pipes cannot keep the call waiting. Fails with the errno value when the
// program cannot be started.
Result<ProcessOutput, int> run_program(const std::string& program, const std::vector<std::string>& arguments,
                                       const RunLimits& limits = {});

}  // namespace scrivex_core::util
