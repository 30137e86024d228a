#include "server/clients/RequestLogger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "framework/system/AppResourcesFixture.h"
#include "platform/Clock.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

std::string gStructurePath;

class RequestLoggerTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7reqlog");
    ASSERT_FALSE(folder_.empty());
    gStructurePath = folder_ + "/Base.Q7S";
    std::ofstream(gStructurePath) << "structure";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gStructurePath};
      return true;
    };
    // Saturday 14 March 2026, 20:09:26 UTC, shown five hours west of it.
    clock_.SetUnixSeconds(1773518966);
    clock_.SetLocalOffsetSeconds(-5 * 3600);
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    DeleteRequestLogger();
    platform::SetClock(nullptr);
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
    platform::test::RemoveTempFolder(folder_);
    AppResourcesTest::TearDown();
  }

  std::string LogPath(int number) const {
    return folder_ + "/Q7RequestsLog_" + std::to_string(number) + ".txt";
  }
  std::string ReadLog(int number) const {
    std::ifstream in(LogPath(number), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static constexpr const char* kColumns =
      "time\tpid\tuid\tcid\trequest\tbytes in\tbytes out\tduration\trequest name\n";

  std::string folder_;
  platform::ManualClock clock_;
};

TEST_F(RequestLoggerTest, OpeningColumnAndRequestLinesByteForByte) {
  CreateRequestLogger();
  SetRequestLogParameter(1);
  ASSERT_TRUE(RequestLogIsOpen());

  shell::taskuser process;
  process.processNumber = 7;
  process.connectionWord = 0x0A000002;  // the node
  process.connectionRef = 31;
  // A request with no body (length 0 or a negative length), a short one
  // with a body, and codes without a name.
  LogClientRequest(process, 34, 0, 8, 999);
  clock_.AdvanceMicroseconds(61 * 1000000ULL);
  LogClientRequest(process, 44, 36, 22, 12999);
  LogClientRequest(process, 2, -1, 6, 0);
  LogClientRequest(process, 202, 4, 6, 1000);
  LogClientRequest(process, 0, 0, 6, 0);
  DeleteRequestLogger();

  EXPECT_EQ(ReadLog(1), std::string("1 nth log opened on Saturday, March 14, 2026 03:09:26 PM\n") +
                            kColumns +
                            "03/14/26, 15:09:26\t7\t167772162\t31\t34\t0\t8\t0\tCheck protocol\n"
                            "03/14/26, 15:10:27\t7\t167772162\t31\t44\t36\t22\t12\tLog in\n"
                            "03/14/26, 15:10:27\t7\t167772162\t31\t2\t0\t6\t0\tLoad record\n"
                            "03/14/26, 15:10:27\t7\t167772162\t31\t202\t4\t6\t1\t\n"
                            "03/14/26, 15:10:27\t7\t167772162\t31\t0\t0\t6\t0\t\n");
}

TEST_F(RequestLoggerTest, NothingIsWrittenWhileOffOrWithoutLogger) {
  shell::taskuser process;
  // No logger: the parameter reads 0 and setting it makes nothing.
  SetRequestLogParameter(3);
  EXPECT_EQ(GetRequestLogParameter(), 0);
  EXPECT_FALSE(RequestLogIsOpen());
  LogClientRequest(process, 34, 0, 8, 0);

  // A logger that was never switched on writes no file.
  CreateRequestLogger();
  EXPECT_FALSE(RequestLogIsOpen());
  LogClientRequest(process, 34, 0, 8, 0);
  EXPECT_FALSE(std::filesystem::exists(LogPath(1)));
  EXPECT_FALSE(std::filesystem::exists(LogPath(3)));
}

TEST_F(RequestLoggerTest, PastTenMegabytesTheNextLineStartsTheNextFile) {
  CreateRequestLogger();
  SetRequestLogParameter(1);
  shell::taskuser process;
  process.processNumber = 5;
  process.connectionWord = 2;
  process.connectionRef = 3;
  // The longest name keeps the number of lines down.
  const std::string line =
      "03/14/26, 15:09:26\t5\t2\t3\t9\t0\t6\t0\tDelete record and clear selection\n";
  const std::string heading =
      std::string("1 nth log opened on Saturday, March 14, 2026 03:09:26 PM\n") + kColumns;
  // Enough lines to go past the limit by less than one line: the file
  // passes it with the last of them and stays open until the next request.
  const size_t lines = (kRequestLogRotateBytes - heading.size()) / line.size() + 1;
  for (size_t i = 0; i < lines; ++i) LogClientRequest(process, 9, 0, 6, 0);
  ASSERT_GT(heading.size() + lines * line.size(), size_t(kRequestLogRotateBytes));
  EXPECT_EQ(GetRequestLogParameter(), 1);
  EXPECT_FALSE(std::filesystem::exists(LogPath(2)));

  LogClientRequest(process, 1, 0, 6, 0);
  EXPECT_EQ(GetRequestLogParameter(), 2);
  EXPECT_EQ(std::filesystem::file_size(LogPath(1)), heading.size() + lines * line.size());
  EXPECT_EQ(ReadLog(2), std::string("2 nth log opened on Saturday, March 14, 2026 03:09:26 PM\n") +
                            kColumns +
                            "03/14/26, 15:09:26\t5\t2\t3\t1\t0\t6\t0\tClose connection\n");
}

TEST_F(RequestLoggerTest, ParameterSwitchesTheLogAndEmptiesTheFileItStarts) {
  std::ofstream(LogPath(5)) << "an older run's lines\n";
  CreateRequestLogger();
  const std::string heading5 =
      std::string("5 nth log opened on Saturday, March 14, 2026 03:09:26 PM\n") + kColumns;

  struct Step {
    SInt32 set;       // the value given to the parameter
    SInt32 expected;  // what the parameter reads afterwards
  };
  // Starting with 5 while off opens file 5 emptied; a negative value changes
  // nothing; 0 closes; starting 5 again empties it again.
  const Step steps[] = {{5, 5}, {-1, 5}, {0, 0}, {-3, 0}, {5, 5}};
  for (const Step& step : steps) {
    SetRequestLogParameter(step.set);
    EXPECT_EQ(GetRequestLogParameter(), step.expected) << "after setting " << step.set;
    EXPECT_EQ(RequestLogIsOpen(), step.expected != 0) << "after setting " << step.set;
  }
  EXPECT_EQ(ReadLog(5), heading5);

  // A new number while a file is open closes that file and continues in the
  // new one; the old file keeps its lines.
  shell::taskuser process;
  LogClientRequest(process, 0, 0, 6, 0);
  SetRequestLogParameter(8);
  EXPECT_EQ(GetRequestLogParameter(), 8);
  EXPECT_EQ(ReadLog(5), heading5 + "03/14/26, 15:09:26\t0\t0\t0\t0\t0\t6\t0\t\n");
  EXPECT_EQ(ReadLog(8).substr(0, 2), "8 ");
}

TEST_F(RequestLoggerTest, AFileThatCannotBeMadeLeavesTheLogOff) {
  CreateRequestLogger();
  // No structure open: the log has no folder.
  shell::CurrentAppFolderHooks().structureFile = nullptr;
  SetRequestLogParameter(2);
  EXPECT_FALSE(RequestLogIsOpen());
  EXPECT_EQ(GetRequestLogParameter(), 0);

  // A folder in the way of the file's name.
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{gStructurePath};
    return true;
  };
  std::filesystem::create_directory(LogPath(2));
  SetRequestLogParameter(2);
  EXPECT_FALSE(RequestLogIsOpen());
  EXPECT_EQ(CurrentRequestLogger()->GetRequestLogPath(), std::filesystem::path(LogPath(2)));
}

}  // namespace
}  // namespace server
