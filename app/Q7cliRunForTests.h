// Test support: a program (q7cli, curl, a browser ...) run as a child
// process, as a person at a terminal would run it, its exit code and both
// outputs kept.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/cli/CliCommandTable.h"
#include "platform/Resources.h"

namespace apptest {

struct ProgramOutcome {
  int exit = -1;
  std::string out;
  std::string err;
};

// Runs a program (found on PATH) to its end with stdin closed; the limit
// keeps a broken peer from hanging the suite.
inline ProgramOutcome RunProgram(const std::vector<std::string>& args, int limitMs = 60000) {
  ProgramOutcome outcome;
  int out[2], err[2];
  if (args.empty() || pipe(out) != 0 || pipe(err) != 0) return outcome;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(0);
    close(out[0]);
    close(err[0]);
    setsid();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || poll(fds, 2, int(left)) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  if (open > 0) kill(-pid, SIGKILL), kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The built q7cli, as a person at a terminal would run it.
using CliOutcome = ProgramOutcome;
inline CliOutcome RunQ7cli(const std::vector<std::string>& args) {
  std::vector<std::string> line{Q7CLI_PATH};
  line.insert(line.end(), args.begin(), args.end());
  return RunProgram(line, 300000);
}

// q7cli's verbs run inside this program: the same code as the built q7cli
// (its main is RunCli), the same requests on a connection of its own, the
// same output and exit code, without a process started for each call (under
// the sanitizers, most of a short call's cost is the process's loading).
// For the tests whose subject is what a method does, not q7cli's program:
// the verbs that follow the server until a signal (--follow) and the tests
// of the program itself run RunQ7cli. What the verbs change of the program
// is given back: the resource globals (the error texts' file, made current)
// and the actions of SIGINT and SIGTERM (run catches them, as q7cli ends
// its wait on them).
inline CliOutcome RunQ7cliHere(const std::vector<std::string>& args) {
  const platform::ResourceGlobals resources = platform::SaveResourceGlobals();
  struct sigaction interrupt {
  }, terminate{};
  sigaction(SIGINT, nullptr, &interrupt);
  sigaction(SIGTERM, nullptr, &terminate);
  std::ostringstream out, err;
  CliOutcome outcome;
  outcome.exit = q7cli::RunCli(args, out, err);
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &terminate, nullptr);
  platform::RestoreResourceGlobals(resources);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// RunQ7cliHere for the calls of the test's main thread that follow nothing;
// the others (calls made side by side from threads of the test, which the
// toolbox globals of one program cannot serve at once) run RunQ7cli.
inline CliOutcome RunQ7cliHereWhenAlone(const std::vector<std::string>& args) {
  const bool follows = std::find(args.begin(), args.end(), "--follow") != args.end();
  if (follows || gettid() != getpid()) return RunQ7cli(args);
  return RunQ7cliHere(args);
}

// The value `q7cli getvar` printed, without its line end; its whole output
// when it printed no value line.
inline std::string GetvarValue(const CliOutcome& got) {
  const size_t at = got.out.find("value: ");
  if (at == std::string::npos) return got.out;
  std::string value = got.out.substr(at + 7);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

// Every record of every table a server serves, read with q7cli (`login`:
// the arguments that reach it and log in): one line per record with its
// fields, the lines of a table sorted. Record numbers are left out: a
// replay may number records otherwise. A call that fails leaves an entry
// "<q7cli ... failed: ...>" in place of the table's lines.
inline std::map<std::string, std::vector<std::string>> AllRecordsThroughQ7cli(
    const std::vector<std::string>& login) {
  const auto cli = [&](std::vector<std::string> rest) {
    std::vector<std::string> args = login;
    args.insert(args.end(), rest.begin(), rest.end());
    return RunQ7cli(args);
  };
  // The values of every "name" key after `from` in q7cli's JSON.
  const auto names = [](const std::string& json, size_t from) {
    std::vector<std::string> out;
    for (size_t at = json.find("\"name\"", from); at != std::string::npos;
         at = json.find("\"name\"", at + 1)) {
      const size_t open = json.find('"', json.find(':', at) + 1);
      out.push_back(json.substr(open + 1, json.find('"', open + 1) - open - 1));
    }
    return out;
  };
  std::map<std::string, std::vector<std::string>> out;
  const CliOutcome tables = cli({"--json", "tables"});
  if (tables.exit != 0) {
    out[""] = {"<q7cli tables failed: " + tables.err + ">"};
    return out;
  }
  for (const std::string& table : names(tables.out, 0)) {
    std::vector<std::string>& lines = out[table];
    const CliOutcome fields = cli({"--json", "fields", table});
    std::vector<std::string> rowsArgs = {"select-all", table, "+", "rows", table};
    for (const std::string& field : names(fields.out, fields.out.find("\"fields\"")))
      rowsArgs.push_back(field);
    const CliOutcome rows = cli(rowsArgs);
    if (fields.exit != 0 || rows.exit != 0) {
      lines = {"<q7cli fields/rows failed: " + fields.err + rows.err + ">"};
      continue;
    }
    std::istringstream in(rows.out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("  record=", 0) != 0) continue;
      const size_t space = line.find(' ', 2);
      lines.push_back(space == std::string::npos ? "" : line.substr(space));
    }
    std::sort(lines.begin(), lines.end());
  }
  return out;
}

}  // namespace apptest
