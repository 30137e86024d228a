// Test support: the server's screen seen from inside. q7server's own
// start-up (app::RunServer, every service it installs) runs in (a fork of)
// the test's process on the virtual clock, serving a sample that `q7sample --methods`
// built from a folder of method texts beside the tests. Once the database is
// open a method runs in a process of its own; when it returns, the server is
// asked to quit. A scripted Responder (platform/ResponderTestSupport.h) can
// then answer a question by calling back, say to save the screen with
// platform::sim::SnapshotScreen while a dialog is up, and answer as the
// daemon would. A test may run code of its own (Body) in the method's place.
// Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "app/MethodRunner.h"
#include "app/ResetForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerSession.h"
#include "app/ServerStartup.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodLookup.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/ResetForTests.h"
#include "shell/AppFolders.h"
#include "shell/CommandLine.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ServerSettings.h"
#include "shell/ShellTestSupport.h"
#include "shell/ui/ResetUiForTests.h"

namespace apptest {

class InProcessServerFixture : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    // The preferences and the list of recent databases the run writes go
    // to a folder of the test's, never to the user's who runs the suite.
    support_ = platform::test::MakeTempFolder("q7support.");
    ASSERT_FALSE(support_.empty());
    shell::CurrentAppFolderPlaces().userSupportRoot = support_;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    const char* conf = getenv("Q7SERVER_CONF");
    savedConf_ = conf ? std::string(1, '=') + conf : std::string();
    platform::SetLogSink([this](platform::LogLevel, std::string_view line) {
      log_.append(line);
      log_ += '\n';
    });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    app::CurrentServerSessionHooks().databaseOpened = nullptr;
    Method() = std::string();
    Body() = nullptr;
    PrepareStructure() = nullptr;
    if (savedConf_.empty())
      unsetenv("Q7SERVER_CONF");
    else
      setenv("Q7SERVER_CONF", savedConf_.c_str() + 1, 1);
    // The server changed the working directory to the database's folder.
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    // What the run left for the next test of this program, as the session's
    // own tests put it back.
    platform::sim::ResetMemoryHooks();
    app::ResetServedSessionForTests();
    SchedulerFixture::TearDown();
    InitPseudoResources();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    platform::test::RemoveTempFolder(support_);
  }

  // Builds the sample with the methods of app/`testMethods` (and the form
  // texts of app/`testForms` when given) and serves it with q7server's
  // start-up; `method` runs once the database is open, then the server
  // quits. Answers the server's exit code (0 after the quit).
  //
  // The server runs in a fork of the test's process: start-up installs
  // program-wide hooks and settings that no test resets, and the copy keeps
  // them from the tests that follow. The test's scripted Responder is copied
  // with it and answers there; its calls' failures, an unexpected question
  // or one never asked end the copy with 99 (and are printed), and the
  // test's own script is then emptied. What the calls leave for the test
  // must go to files.
  int RunMethodInProcess(const std::string& testMethods, const std::string& method,
                         const std::string& testForms = "") {
    EXPECT_TRUE(GenerateFromTestMethods(testMethods, "q7inproc.", &dir_, testForms));
    if (dir_.empty()) return -1;
    if (PrepareStructure()) PrepareStructure()(dir_ + "/Sample.Q7B");
    const std::string conf = dir_ + "/q7server.conf";
    std::ofstream(conf, std::ios::trunc) << "client-server-address = 127.0.0.1\n"
                                         << "client-server-port = 0\n"
                                         << "create-data-file = yes\n"
                                         << "web = off\n";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      platform::SetLogSink(nullptr);
      setenv("Q7SERVER_CONF", conf.c_str(), 1);
      Method() = method;
      app::CurrentServerSessionHooks().databaseOpened = StartMethodProcess;
      shell::CommandLine commandLine;
      commandLine.structurePath = dir_ + "/Sample.Q7B";
      const int code = app::RunServer(commandLine);
      bool failed = ::testing::Test::HasFailure();
      for (const std::string& line : platform::sim::TakeUnexpectedQuestions()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        failed = true;
      }
      if (platform::sim::PendingQuestions() != 0) {
        std::fprintf(stderr, "%zu expected question(s) never asked\n",
                     platform::sim::PendingQuestions());
        failed = true;
      }
      std::fflush(nullptr);
      _exit(failed ? 99 : code);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    // The copy answered for the script.
    if (platform::sim::ResponderScriptActive()) platform::sim::BeginResponderScript();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The method the next run starts.
  static std::string& Method() {
    static std::string method;
    return method;
  }
  // Code the next run starts in the method's place, in a process of the
  // running server (what it leaves for the test must go to files).
  static std::function<void()>& Body() {
    static std::function<void()> body;
    return body;
  }
  // Called with the built sample's structure path before the next run's
  // server opens it (to change what q7sample wrote); none by default.
  static std::function<void(const std::string&)>& PrepareStructure() {
    static std::function<void(const std::string&)> prepare;
    return prepare;
  }

  // Runs the project method of that name in the running process, as a
  // client's run request would; false when there is no such method.
  static bool RunProjectMethod(const std::string& name) {
    Str255 pname;
    pname[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(pname + 1, name.data(), pname[0]);
    const language::ProjectMethodListState& list = language::ProjectMethodList();
    const SInt16 index = language::FindMethodByName(list.table, list.count, pname, true);
    if (index <= 0) return false;
    app::_q7MethodRunner runner;
    runner.kind = index;
    runner.methodId = 0;
    runner.Run(nullptr);
    return true;
  }

  // Runs the project method as a client's run request does, dialogs
  // allowed, and writes "ran 1" (or 0 when there is no such method) and
  // each named interprocess variable as text, a line each, to the file the
  // test reads back once the server has stopped.
  static void RunMethodWritingResults(const std::string& name,
                                      std::initializer_list<const char*> variables,
                                      const std::string& file);

  static void StartMethodProcess() {
    static const unsigned char kName[] = "\012TestMethod";
    shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          if (Body())
            Body()();
          else if (!RunProjectMethod(Method()))
            platform::Logf(platform::LogLevel::kError, "no method %s", Method().c_str());
          // To the server window's process, as a quit signal goes: the menu
          // bar shown may be the method's own by now (a form dialog it ran
          // leaves its process's bar installed).
          SInt16 server = 0;
          for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n)
            if (shell::IsProcessAlive(n) && shell::GetProcessKind(n) == shell::kServerWindowKind)
              server = n;
          if (!app::SessionStopRequested) shell::PostCommandEvent(server, 'QUIT', 0);
        },
        1, 0, kName, 0, shell::kBackgroundProcessKind);
  }

  std::string dir_;
  std::string log_;
  std::string cwd_;
  std::string support_;
  std::string savedConf_;
};

// A server whose test bodies leave files for the test in a folder of the
// case's own (`gOut`, made by the case, removed after it). The bodies run in
// the server's processes, which reach it through the static.
class InProcessServerWithOutputFixture : public InProcessServerFixture {
 protected:
  void TearDown() override {
    InProcessServerFixture::TearDown();
    if (!gOut.empty()) platform::test::RemoveTempFolder(gOut);
    gOut.clear();
  }
  static inline std::string gOut;
  // Sends what the server logs from here on (a test body's own lines too,
  // which the fixture's log does not receive) to "log.txt" in the case's
  // folder; OutputLog reads it back.
  static void LogIntoOutputFolder() {
    platform::SetLogSink([](platform::LogLevel, std::string_view line) {
      std::ofstream(gOut + "/log.txt", std::ios::app) << line << "\n";
    });
  }
  static std::string OutputLog() { return platform::test::ReadWholeFile(gOut + "/log.txt"); }
};

// An interprocess variable of the in-process server as text, read inside a
// test body: a real, a text, or its type.
inline std::string InterprocessText(const char* name) {
  Str255 pname;
  pname[0] = UInt8(std::strlen(name));
  std::memcpy(pname + 1, name, pname[0]);
  LangValue value;
  GetVariableByName(kInterprocessScope, pname, &value, 0);
  std::ostringstream out;
  if (value.type == kRealType)
    out << value.real;
  else if (value.type == kTextType)
    out << language::test::TextOf(value);
  else
    out << "type " << int(value.type);
  // The table's own value, not a copy: nothing to dispose.
  return out.str();
}

inline void InProcessServerFixture::RunMethodWritingResults(
    const std::string& name, std::initializer_list<const char*> variables,
    const std::string& file) {
  shell::CurrentProcessRecord()->dialogsAllowed = 1;
  std::ostringstream out;
  out << "ran " << RunProjectMethod(name) << "\n";
  for (const char* variable : variables)
    out << variable << " " << InterprocessText(variable) << "\n";
  std::ofstream(file) << out.str();
}

}  // namespace apptest
