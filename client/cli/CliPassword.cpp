/*
 * Gets a password from a named file or from the terminal by one common path: ReadPasswordBytes
 * collects input up to a newline, the end or a limit, FirstLineOf cuts out the first line, and the
 * length is checked last. The password is assigned only on success, so the caller's string stays
 * as it was after a failure.
 */
#include "client/cli/CliPassword.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace q7cli {

namespace {

std::string FirstLineOf(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  // One carriage return goes too, so "clerk\r\n" gives "clerk"; blanks belong to the password and
  // stay.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Reads up to `limit` bytes of an open descriptor; false on a read error.
bool ReadPasswordBytes(int fd, size_t limit, std::string* text) {
  char buf[256];
  while (text->size() < limit) {
    const ssize_t n = read(fd, buf, sizeof buf);
    // A signal that interrupts the wait is no failure, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    text->append(buf, size_t(n));
    // Without this stop, a pipe left open by its writer would be waited on for more than the one
    // line needed.
    if (text->find('\n') != std::string::npos) break;
  }
  return true;
}

}  // namespace

bool ReadPasswordFile(const std::string& path, std::string* password, std::string* message,
                      std::string* warning) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *message = "cannot open the password file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // A pipe (a shell's <(...)) or /dev/null (no password) serves as well.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    *message = "the password file " + path + " is a folder";
    return false;
  }
  // Only regular files are judged: /dev/null is readable by everyone and would otherwise warn each
  // time.
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)) != 0)
    *warning = "the password file " + path + " may be read by other users";
  std::string text;
  const bool read = ReadPasswordBytes(fd, 4096, &text);
  // Saved at once, because close may change errno before the message is made.
  const int readErrno = errno;
  close(fd);
  if (!read) {
    *message = "cannot read the password file " + path + ": " + std::strerror(readErrno);
    return false;
  }
  std::string line = FirstLineOf(text);
  if (line.size() > kCliMaxPasswordLength) {
    *message = "the password in " + path + " is longer than " +
               std::to_string(kCliMaxPasswordLength) + " bytes";
    return false;
  }
  *password = std::move(line);
  return true;
}

bool PromptPassword(const std::string& prompt, std::string* password, std::string* message) {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *message = "no terminal to ask the password on: use --password-file F";
    return false;
  }
  termios saved{};
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // With ECHO off, the newline that ends the input is still shown, so later output starts on a
    // fresh line.
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  if (write(fd, prompt.data(), prompt.size()) < 0) {
    // Without the prompt the read below still works.
  }
  std::string text;
  const bool read = ReadPasswordBytes(fd, 4096, &text);
  // Restored before the result is looked at, so a failed read also gets its echo back.
  if (isTerminal) tcsetattr(fd, TCSAFLUSH, &saved);
  close(fd);
  if (!read) {
    *message = "the password could not be read from the terminal";
    return false;
  }
  std::string line = FirstLineOf(text);
  if (line.size() > kCliMaxPasswordLength) {
    *message = "a password is at most " + std::to_string(kCliMaxPasswordLength) + " bytes";
    return false;
  }
  *password = std::move(line);
  return true;
}

}  // namespace q7cli
