// The README's q7cli examples, run as a person would run them from its
// text, so that the README cannot drift from the program: every ```sh block
// that names q7cli is taken line by line and run through bash against the
// real q7server serving a copy of the sample with a TLS port beside its
// plain one (the README's ports 19813 and 19814 become the ports the server
// took).
//
// Each line runs in a scratch folder where build/release/app/q7cli is the
// built q7cli and build/release/sample-run/cert.pem the served copy's
// certificate, with HOME there too (the README writes its password files
// into ~), a pseudo-terminal as its terminal, where each password prompt is
// answered with the sample's published password, and SIGINT once a
// --follow says that it follows. What the README shows is checked: the exit
// code (0 unless the line's comment says "exits N"), the values a comment
// shows ("records: 3" is a line of the output), the "# q7cli: ..." lines
// below a command (lines of its errors; "..." stands for anything), and a
// plain block after a command block (the end of one of its lines' output).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunShForTests.h"
#include "app/SecureServerForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

extern char** environ;

namespace {

// The folder a README test stands in for the checkout (and HOME), gone when
// the test ends.
struct ScratchFolder {
  ~ScratchFolder() { platform::test::RemoveTempFolder(path); }
  std::string path = platform::test::MakeTempFolder("q7readme.");
};

// Whether one of the block's commands ended its output with what the block
// shows after them.
bool SomeOutputEndsWith(const std::vector<std::string>& outputs, const std::string& shown) {
  for (const std::string& out : outputs)
    if (out.size() >= shown.size() &&
        out.compare(out.size() - shown.size(), std::string::npos, shown) == 0)
      return true;
  return false;
}

// A command line of a block and what the README shows of its outcome.
struct ReadmeLine {
  int number = 0;                        // its line in README.md
  std::string prelude;                   // the block's assignments before it
  std::string command;                   // without its comment
  std::string comment;                   // after the "#" on the same line
  std::vector<std::string> shownErrors;  // the "# q7cli: ..." lines below it
};

struct ReadmeBlock {
  std::vector<ReadmeLine> lines;
  // A plain block right after this one: the end of one line's output.
  std::string shownOutput;
};

std::string ReadmeTrim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits a shell line at its comment: a "#" after a blank, outside quotes.
void SplitReadmeComment(const std::string& line, std::string* command, std::string* comment) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
      *command = ReadmeTrim(line.substr(0, i));
      *comment = ReadmeTrim(line.substr(i + 1));
      return;
    }
  }
  *command = ReadmeTrim(line);
  comment->clear();
}

// The ```sh blocks that name `program` (q7cli, curl), with what is shown
// after each; with a `section`, only those under its "## " heading.
std::vector<ReadmeBlock> ReadReadmeBlocks(const std::string& path, const std::string& program,
                                          const std::string& section = "") {
  std::ifstream in(path);
  std::vector<std::string> text;
  for (std::string line; std::getline(in, line);) text.push_back(line);
  static const std::regex kAssignment("^[A-Za-z_][A-Za-z0-9_]*=.*");
  std::vector<ReadmeBlock> blocks;
  bool lastWasProgram = false;
  bool inSection = section.empty();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i].rfind("## ", 0) == 0) inSection = section.empty() || text[i] == "## " + section;
    if (!inSection || text[i].rfind("```", 0) != 0) continue;
    const std::string fence = text[i];
    size_t end = i + 1;
    while (end < text.size() && text[end] != "```") ++end;
    if (fence == "```" && lastWasProgram) {
      std::string shown;
      for (size_t j = i + 1; j < end; ++j) shown += text[j] + "\n";
      blocks.back().shownOutput = shown;
      lastWasProgram = false;
    } else if (fence == "```sh") {
      ReadmeBlock block;
      std::string prelude;
      bool namesProgram = false;
      for (size_t j = i + 1; j < end; ++j) {
        const std::string line = ReadmeTrim(text[j]);
        namesProgram |= line.find(program) != std::string::npos;
        if (line.empty()) continue;
        if (line[0] == '#') {
          if (line.rfind("# q7cli:", 0) == 0 && !block.lines.empty())
            block.lines.back().shownErrors.push_back(line.substr(2));
          continue;
        }
        if (std::regex_match(line, kAssignment)) {
          prelude += line + "\n";
          continue;
        }
        ReadmeLine entry;
        entry.number = int(j) + 1;
        entry.prelude = prelude;
        SplitReadmeComment(line, &entry.command, &entry.comment);
        block.lines.push_back(entry);
      }
      lastWasProgram = namesProgram;
      if (namesProgram) blocks.push_back(block);
    } else {
      lastWasProgram = false;
    }
    i = end;
  }
  return blocks;
}

void ReadmeReplaceEvery(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// A shown error line as a pattern: "..." stands for anything, and so does a
// fingerprint's run of hex pairs ("4A:7C:96:").
std::regex ReadmeShownLinePattern(const std::string& shown) {
  static const std::regex kHexPairs("^(?:[0-9A-F]{2}:)+");
  std::string pattern;
  for (size_t i = 0; i < shown.size();) {
    std::smatch pairs;
    const std::string rest = shown.substr(i);
    if (rest.rfind("...", 0) == 0) {
      pattern += ".*";
      i += 3;
    } else if (std::regex_search(rest, pairs, kHexPairs)) {
      pattern += "(?:[0-9A-F]{2}:)+";
      i += size_t(pairs.length(0));
    } else {
      if (std::string("\\^$.|?*+()[]{}").find(shown[i]) != std::string::npos) pattern += '\\';
      pattern += shown[i++];
    }
  }
  return std::regex(pattern);
}

bool ReadmeHasLine(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);)
    if (each == line) return true;
  return false;
}

bool ReadmeHasLineMatching(const std::string& text, const std::regex& pattern) {
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);)
    if (std::regex_match(each, pattern)) return true;
  return false;
}

// The "key: value" items of a comment that shows output ("records: 3",
// "position: 0, record: 0"); none for a comment that describes.
std::vector<std::string> ReadmeShownValues(const std::string& comment) {
  static const std::regex kItem("[a-z][a-z-]*: [^ ,]+");
  std::vector<std::string> items;
  std::string rest = comment;
  while (!rest.empty()) {
    const size_t comma = rest.find(", ");
    const std::string item = rest.substr(0, comma);
    if (!std::regex_match(item, kItem)) return {};
    items.push_back(item);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 2);
  }
  return items;
}

struct ReadmeOutcome {
  int exit = -1;
  std::string out;
  std::string err;
  std::string typed;  // the passwords typed at prompts, one per line
  bool hung = false;
};

// Runs the script through bash in `folder` with HOME there, a pseudo-
// terminal as its controlling terminal and stdin, stdout and stderr apart.
// A prompt "Password for USER: " is answered with USER's published
// password; with `follow`, SIGINT goes to the line's processes once they say
// that Ctrl-C ends them.
// `extra` holds more "NAME=value" entries of its environment.
ReadmeOutcome RunReadmeScript(const std::string& script, const std::string& folder, bool follow,
                              const std::vector<std::string>& extra = {}) {
  ReadmeOutcome outcome;
  // Everything the child needs is made before the fork.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("HOME=", 0) != 0) environment.push_back(*e);
  environment.push_back("HOME=" + folder);
  environment.insert(environment.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
  int master = -1, slave = -1, out[2], err[2];
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(out) != 0 || pipe(err) != 0)
    return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (const int fd : {master, slave, out[0], out[1], err[0], err[1]}) close(fd);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve("/bin/bash", const_cast<char**>(argv), envp.data());
    _exit(127);
  }
  close(slave);
  close(out[1]);
  close(err[1]);
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {master, POLLIN, 0}};
  std::string terminal;
  size_t answeredUpTo = 0;
  bool interrupted = false;
  // The limit only keeps a line that hangs from holding the suite.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const int ready = poll(fds, 3, 60000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::string* sinks[3] = {&outcome.out, &outcome.err, &terminal};
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else {
        // The terminal's end stays open for the answers until the end.
        if (i < 2) close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    // Each prompt once, after q7cli has turned the echo off (which drops
    // what was typed before).
    static const std::string kPrompt = "Password for ";
    for (size_t at = terminal.find(kPrompt, answeredUpTo); at != std::string::npos;
         at = terminal.find(kPrompt, answeredUpTo)) {
      const size_t colon = terminal.find(": ", at);
      if (colon == std::string::npos) break;
      const std::string user = terminal.substr(at + kPrompt.size(), colon - at - kPrompt.size());
      const std::string password = std::string(apptest::SampleUserPassword(user)) + "\n";
      if (write(master, password.data(), password.size()) != ssize_t(password.size())) break;
      outcome.typed += password;
      answeredUpTo = colon + 2;
    }
    if (follow && !interrupted && outcome.err.find("Ctrl-C ends") != std::string::npos) {
      kill(-pid, SIGINT);
      interrupted = true;
    }
  }
  outcome.hung = fds[0].fd >= 0 || fds[1].fd >= 0;
  for (int i = 0; i < 2; ++i)
    if (fds[i].fd >= 0) close(fds[i].fd);
  if (outcome.hung) kill(-pid, SIGKILL);
  // The terminal closes only once the line has ended: its hang-up would
  // send SIGHUP to whatever of the line is still on its way out.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(master);
  outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (WIFSIGNALED(status))
    outcome.err += "(ended by signal " + std::to_string(WTERMSIG(status)) + ")\n";
  return outcome;
}

// The checkout's README blocks that name `program`; there must be some.
void ReadTheReadmesBlocks(const std::string& program, std::vector<ReadmeBlock>* blocks) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  *blocks = ReadReadmeBlocks(std::string(source) + "/README.md", program);
  ASSERT_FALSE(blocks->empty()) << "no " << program << " block in the README";
}

TEST(ReadmeExamples, Q7cliBlocksRunAsWritten) {
  std::vector<ReadmeBlock> blocks;
  ASSERT_NO_FATAL_FAILURE(ReadTheReadmesBlocks("q7cli", &blocks));

  apptest::SecureListenerServer server(true, apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(server.fixture().ok());
  ASSERT_TRUE(server.Start());
  const std::string plainPort = std::to_string(server.harness().port());
  const std::string tlsPort = std::to_string(server.securePort());

  // The paths the README names, relative to the checkout, in the scratch
  // folder that is also HOME.
  const ScratchFolder scratch;
  const std::string& folder = scratch.path;
  ASSERT_FALSE(folder.empty());
  namespace fs = std::filesystem;
  fs::create_directories(folder + "/build/release/app");
  fs::create_directories(folder + "/build/release/sample-run");
  fs::create_symlink(Q7CLI_PATH, folder + "/build/release/app/q7cli");
  fs::copy_file(server.fixture().certificateFile(), folder + "/build/release/sample-run/cert.pem");

  static const std::regex kExits("exits ([0-9]+)");
  static const std::regex kAsksFor("asks for (.*)");
  static const std::regex kOtherNetwork("discover (?!127\\.)[0-9.]+");
  for (const ReadmeBlock& block : blocks) {
    ASSERT_FALSE(block.lines.empty());
    std::vector<std::string> outputs;
    for (const ReadmeLine& line : block.lines) {
      SCOPED_TRACE("README.md:" + std::to_string(line.number) + ": " + line.command);
      if (std::regex_search(line.command, kOtherNetwork)) continue;
      std::string script = line.prelude + line.command;
      ReadmeReplaceEvery(&script, "--port 19813", "--port " + plainPort);
      ReadmeReplaceEvery(&script, "--port 19814", "--port " + tlsPort);
      const bool follow = line.command.find("--follow") != std::string::npos;
      const ReadmeOutcome outcome = RunReadmeScript(script, folder, follow);
      ASSERT_FALSE(outcome.hung) << outcome.out << outcome.err;
      outputs.push_back(outcome.out);

      std::smatch match;
      const int exit = std::regex_match(line.comment, match, kExits) ? std::stoi(match[1]) : 0;
      EXPECT_EQ(outcome.exit, exit) << outcome.err << server.harness().server().output();
      if (std::regex_match(line.comment, match, kAsksFor)) {
        EXPECT_EQ(outcome.typed, match[1].str() + "\n") << "the password the README says to type";
      }
      for (const std::string& value : ReadmeShownValues(line.comment))
        EXPECT_TRUE(ReadmeHasLine(outcome.out, value)) << value << " in\n" << outcome.out;
      for (std::string shown : line.shownErrors) {
        ReadmeReplaceEvery(&shown, "port 19813", "port " + plainPort);
        ReadmeReplaceEvery(&shown, "port 19814", "port " + tlsPort);
        EXPECT_TRUE(ReadmeHasLineMatching(outcome.err, ReadmeShownLinePattern(shown)))
            << shown << " in\n"
            << outcome.err;
      }
    }
    if (!block.shownOutput.empty()) {
      const bool found = SomeOutputEndsWith(outputs, block.shownOutput);
      EXPECT_TRUE(found) << "no line of the block ends its output with\n" << block.shownOutput;
    }
  }
  EXPECT_TRUE(server.harness().StopWithInterrupt());
}

// The backup section of docs/running.md, run the same way against a served
// copy of the sample (build/release/sample-run): the backup through q7cli,
// the restore by `q7server -d` (its last line the restored folder) and the
// check of the restored copy, which opens by itself, each exiting 0. The
// served copy stops before the first q7server line, as the text says; those
// lines listen on a port the system chooses, as every test server.
TEST(ReadmeExamples, BackupSectionOfRunningRunsAsWritten) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::vector<ReadmeBlock> blocks = ReadReadmeBlocks(std::string(source) + "/docs/running.md",
                                                           "q7server", "Backing up and restoring");
  ASSERT_FALSE(blocks.empty()) << "no q7server block in the backup section of docs/running.md";

  apptest::SecureListenerServer server(true, apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(server.fixture().ok());
  ASSERT_TRUE(server.Start());
  const std::string plainPort = std::to_string(server.harness().port());

  const ScratchFolder scratch;
  const std::string& folder = scratch.path;
  ASSERT_FALSE(folder.empty());
  namespace fs = std::filesystem;
  fs::create_directories(folder + "/build/release/app");
  fs::create_symlink(Q7CLI_PATH, folder + "/build/release/app/q7cli");
  fs::create_symlink(Q7SERVER_PATH, folder + "/build/release/app/q7server");
  fs::create_symlink(server.harness().folder(), folder + "/build/release/sample-run");
  const std::string settings = folder + "/q7server.conf";
  std::ofstream(settings)
      << "client-server-address = 127.0.0.1\nclient-server-port = 0\nweb = off\n";

  static const std::regex kAsksFor("asks for (.*)");
  bool restored = false, stopped = false;
  for (const ReadmeBlock& block : blocks) {
    for (const ReadmeLine& line : block.lines) {
      SCOPED_TRACE("docs/running.md:" + std::to_string(line.number) + ": " + line.command);
      std::string script = line.prelude + line.command;
      ReadmeReplaceEvery(&script, "--port 19813", "--port " + plainPort);
      if (line.command.find("q7server") != std::string::npos && !stopped) {
        ASSERT_TRUE(server.harness().StopWithInterrupt()) << server.harness().server().output();
        stopped = true;
      }
      const ReadmeOutcome outcome =
          RunReadmeScript(script, folder, false, {"Q7SERVER_CONF=" + settings});
      ASSERT_FALSE(outcome.hung) << outcome.out << outcome.err;
      EXPECT_EQ(outcome.exit, 0) << outcome.out << outcome.err
                                 << server.harness().server().output();
      std::smatch match;
      if (std::regex_match(line.comment, match, kAsksFor)) {
        EXPECT_EQ(outcome.typed, match[1].str() + "\n") << "the password the text says to type";
      }
      if (line.command.find("q7server -d") != std::string::npos) {
        restored = true;
        EXPECT_TRUE(outcome.out.ends_with("/Sample[0001].QBK-Restore\n")) << outcome.out;
      }
    }
  }
  EXPECT_TRUE(restored) << "the section restores an archive";
  if (!stopped) {
    EXPECT_TRUE(server.harness().StopWithInterrupt());
  }
}

// The README's web blocks (those that name curl), run the same way against
// the sample as ./run.sh itself serves it (on the programs of this build),
// its web port for the README's 8080 and its scratch checkout the folder
// the lines run in, once the three customers of the README's data block are
// stored: each line exits 0 and the plain block after a command block ends
// one of its outputs.
TEST(ReadmeExamples, WebBlocksRunAsWritten) {
  std::vector<ReadmeBlock> blocks;
  ASSERT_NO_FATAL_FAILURE(ReadTheReadmesBlocks("curl", &blocks));

  apptest::RunShCheckout checkout;
  ASSERT_TRUE(checkout.Start());
  ASSERT_TRUE(checkout.StoreTheReadmesCustomers());
  const std::string address = "127.0.0.1:" + std::to_string(checkout.webPort());

  for (const ReadmeBlock& block : blocks) {
    ASSERT_FALSE(block.lines.empty());
    std::vector<std::string> outputs;
    for (const ReadmeLine& line : block.lines) {
      SCOPED_TRACE("README.md:" + std::to_string(line.number) + ": " + line.command);
      std::string script = line.prelude + line.command;
      ReadmeReplaceEvery(&script, "127.0.0.1:8080", address);
      const ReadmeOutcome outcome = RunReadmeScript(script, checkout.folder(), false);
      ASSERT_FALSE(outcome.hung) << outcome.out << outcome.err;
      EXPECT_EQ(outcome.exit, 0) << outcome.err << checkout.run().output();
      outputs.push_back(outcome.out);
    }
    if (!block.shownOutput.empty()) {
      const bool found = SomeOutputEndsWith(outputs, block.shownOutput);
      EXPECT_TRUE(found) << "no line of the block ends its output with\n"
                         << block.shownOutput << "outputs:\n"
                         << (outputs.empty() ? "" : outputs.back());
    }
  }
  checkout.run().Signal(SIGINT);
  EXPECT_EQ(checkout.run().Exit(), 0) << checkout.run().output();
}

}  // namespace
