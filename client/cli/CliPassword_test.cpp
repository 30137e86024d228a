// Where q7cli's password comes from when a file names it.
#include "client/cli/CliPassword.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/TestTempFolder.h"

namespace q7cli {
namespace {

// Each test works in a folder of its own, made before it and removed after it.
class CliPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = platform::test::MakeTempFolder("q7cli."); }
  void TearDown() override { platform::test::RemoveTempFolder(folder_); }

  // The unnamed stream closes at the end of its statement, so the text is written before chmod.
  // Setting the mode afterwards makes it independent of the umask and lets a file of mode 0000
  // still have content. The default 0600 raises no warning.
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
    return path;
  }

  std::string folder_;
};

TEST_F(CliPasswordTest, TakesTheFirstLineWithoutItsEnd) {
  // The last case is exactly 31 bytes, the longest password accepted.
  struct {
    const char* text;
    const char* password;
  } const kCases[] = {
      {"design\n", "design"},
      {"design", "design"},
      {"clerk\r\nsecond line\n", "clerk"},
      {"", ""},  // a user without a password
      {"\n", ""},
      {" spaced out \n", " spaced out "},
      {"1234567890123456789012345678901\n", "1234567890123456789012345678901"},
  };
  for (const auto& c : kCases) {
    const std::string path = Write("pw", c.text);
    // The starting value shows that an empty password was really assigned.
    std::string password = "unchanged", message, warning;
    EXPECT_TRUE(ReadPasswordFile(path, &password, &message, &warning)) << c.text << message;
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(warning, "");
  }
}

TEST_F(CliPasswordTest, ExplainsAFileItCannotUse) {
  mkdir((folder_ + "/dir").c_str(), 0700);
  // The long case is 32 bytes, one more than the limit.
  struct {
    std::string path;
    const char* messagePart;
  } const kCases[] = {
      {folder_ + "/missing", "No such file or directory"},
      {folder_ + "/dir", "is a folder"},
      // Opens, but every read fails, even for root.
      {"/proc/self/mem", "cannot read the password file /proc/self/mem"},
      {Write("long", std::string(32, 'x') + "\n"), "longer than 31 bytes"},
  };
  for (const auto& c : kCases) {
    std::string password = "unchanged", message, warning;
    EXPECT_FALSE(ReadPasswordFile(c.path, &password, &message, &warning)) << c.path;
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    EXPECT_EQ(password, "unchanged");
  }
  // Root may open a file whatever its mode, so the case would not fail there.
  if (geteuid() != 0) {
    const std::string locked = Write("locked", "secret\n", 0000);
    std::string password, message, warning;
    EXPECT_FALSE(ReadPasswordFile(locked, &password, &message, &warning));
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
  }
}

TEST_F(CliPasswordTest, ReadsADeviceOrAPipeToo) {
  std::string password = "unchanged", message, warning;
  EXPECT_TRUE(ReadPasswordFile("/dev/null", &password, &message, &warning)) << message;
  EXPECT_EQ(password, "");
  // Others may read /dev/null, but it is no regular file and so brings no warning.
  EXPECT_EQ(warning, "");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Six bytes fit in the pipe's buffer, so the write does not wait for a reader.
  ASSERT_EQ(write(fds[1], "clerk\n", 6), 6);
  close(fds[1]);
  EXPECT_TRUE(ReadPasswordFile("/dev/fd/" + std::to_string(fds[0]), &password, &message, &warning))
      << message;
  close(fds[0]);
  EXPECT_EQ(password, "clerk");
}

TEST_F(CliPasswordTest, WarnsWhenOthersMayReadTheFile) {
  // 0644 sets the read bit of both the group and the others; either one is enough for the warning,
  // and the password is still taken.
  const std::string path = Write("shared", "admin\n", 0644);
  std::string password, message, warning;
  EXPECT_TRUE(ReadPasswordFile(path, &password, &message, &warning));
  EXPECT_EQ(password, "admin");
  EXPECT_EQ(warning, "the password file " + path + " may be read by other users");
}

}  // namespace
}  // namespace q7cli
