// The framework's form dialogs in the application. Inside the running
// server, which shows no form: a dialog's opening is refused with one log
// line naming its form, and the run ends on its failure path (closed, its
// owner told, not accepted) with the list of open dialogs empty again when
// the server ends. Through the entry point as the application installs it,
// with the form dialog toolkit scripted in its selectors: the dialog's calls
// reach the toolkit with their fields intact, as internal calls, and a run
// ends accepted.
#include "app/FormDialogServices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/HostServices.h"
#include "app/InProcessServerForTests.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ui/FormDialogLoop.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Log.h"
#include "platform/ui/Windows.h"
#include "plugins/host/HostEntryPoint.h"

namespace app {
namespace {

// The owner frame: the messages the dialog sends it, in order.
class OwnerFrame : public VFrame {
 public:
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    messages.push_back(message);
    return VFrame::HandleMessage(sender, message, param);
  }
  std::vector<SInt32> messages;
};

// A dialog that writes down its hooks.
class ProbeDialog : public VDialQ7 {
 public:
  ProbeDialog(VFrame* owner, const char* form) : VDialQ7(owner, form, true) {}
  bool OnInit() override {
    hooks.push_back("init");
    SetLong("vCount", 3);
    return true;
  }
  bool OnLoad() override {
    hooks.push_back("load");
    return true;
  }
  void OnObjectEvent(const VString& name, SInt16 page) override {
    hooks.push_back("object " + Text(name) + " " + std::to_string(page));
    SetText("vStatus", VStr<255>("pressed"));
  }
  bool OnValidate(const VString& name, SInt16 page) override {
    hooks.push_back("validate " + Text(name) + " " + std::to_string(page));
    return true;
  }
  void OnAccepted() override { hooks.push_back("accepted"); }
  void OnClose() override { hooks.push_back("close"); }

  static std::string Text(const VString& s) {
    char buffer[256] = {};
    s.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
    return buffer;
  }
  std::vector<std::string> hooks;
};

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += s + "\n";
  return out;
}

class FormDialogServerTest : public apptest::InProcessServerFixture {};

TEST_F(FormDialogServerTest,
       TheServerRefusesTheFormWithOneLogLineAndTheDialogEndsOnItsFailurePath) {
  static std::string results;
  static std::string logFile;
  results = platform::test::TempRoot() + "/q7-form-dialog-results-" + std::to_string(getpid());
  logFile = results + ".log";
  std::remove(results.c_str());
  std::remove(logFile.c_str());
  // In the server's copy: its log goes to a file from here to its end (the
  // framework's end included), and the outcome of one run to another.
  Body() = [] {
    platform::SetLogSink([](platform::LogLevel, std::string_view line) {
      std::ofstream(logFile, std::ios::app) << line << "\n";
    });
    std::ostringstream out;
    VChainListOf<VObject*>* list = OpenDialogList();
    out << "list " << (list != nullptr ? "made" : "none") << " "
        << (list != nullptr ? list->GetCount() : -1) << "\n";
    {
      OwnerFrame owner;
      ProbeDialog dialog(&owner, "Probe Settings");
      out << "open " << (list != nullptr ? list->GetCount() : -1) << "\n";
      out << "accepted " << dialog.Run() << "\n";
      for (const std::string& h : dialog.hooks) out << "hook " << h << "\n";
      for (SInt32 m : owner.messages) out << "message " << m << "\n";
    }
    out << "after " << (list != nullptr ? list->GetCount() : -1) << "\n";
    std::ofstream(results) << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows"), 0) << log_;

  std::ifstream in(results);
  const std::string outcome((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(outcome,
            "list made 0\n"
            "open 1\n"
            "accepted 0\n"
            "hook init\n"
            "hook close\n"
            "message -998\n"
            "message -997\n"
            "after 0\n");
  std::ifstream logIn(logFile);
  std::vector<std::string> named;
  std::string all;
  for (std::string line; std::getline(logIn, line);) {
    all += line + "\n";
    if (line.find("Probe Settings") != std::string::npos) named.push_back(line);
  }
  ASSERT_EQ(named.size(), 1u) << all;
  EXPECT_NE(named[0].find("form dialog \"Probe Settings\" not opened"), std::string::npos)
      << named[0];
  EXPECT_EQ(all.find("still open"), std::string::npos) << all;
  std::remove(results.c_str());
  std::remove(logFile.c_str());
}

// The entry point with the application's services, the toolkit's selectors
// scripted into it.
class FormDialogEntryPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::ResetForTests();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    HostHooks().hostCallback = plugins::HostEntryPoint;
    InstallHostServices();
  }
  void TearDown() override {
    RemoveHostServices();
    plugins::ResetHostSelectorsForTests();
    framework::ResetForTests();
    platform::sim::ResetWindows();
  }
};

TEST_F(FormDialogEntryPointTest, TheUnservedFormAnswersUnknownSelector) {
  std::string log;
  platform::SetLogSink([&log](platform::LogLevel, std::string_view line) {
    log.append(line);
    log += '\n';
  });
  HostParamBlock b;
  std::strcpy(reinterpret_cast<char*>(b.text), "Nowhere");
  int dummy = 0;
  b.longAddresses[0] = &dummy;
  CallHost(kDialogSelOpen, &b);
  platform::SetLogSink(nullptr);
  EXPECT_EQ(b.error, -1);
  EXPECT_EQ(b.longAddresses[0], nullptr);
  EXPECT_NE(log.find("form dialog \"Nowhere\" not opened"), std::string::npos) << log;
}

TEST_F(FormDialogEntryPointTest, AScriptedToolkitInTheEntryPointRunsADialogToItsAcceptance) {
  hosttest::ScriptedHost host(hosttest::ScriptedHost::kNotInstalled);
  hosttest::ScriptedFormToolkit toolkit(host);
  toolkit.AddForm("Probe Settings");
  hosttest::ScriptedFormToolkit::Step step;
  step.object = "bOK";
  step.closing = true;
  toolkit.AddStep(step);
  for (SInt32 s : host.ScriptedSelectors()) plugins::SetHostSelector(s, host.ServiceFor(s));

  OwnerFrame owner;
  bool accepted = false;
  std::vector<std::string> hooks;
  {
    ProbeDialog dialog(&owner, "Probe Settings");
    accepted = dialog.Run();
    hooks = dialog.hooks;
  }
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Joined(hooks), "init\nload\nobject bOK 1\nvalidate bOK 1\naccepted\nclose\n");
  EXPECT_EQ(owner.messages, (std::vector<SInt32>{-998, -997}));
  EXPECT_TRUE(host.Unexpected().empty());

  // Every call came through the entry point as the program's own, and the
  // toolkit's record kept what the hooks set.
  hosttest::ScriptedFormToolkit::Record* record = toolkit.LastRecord();
  ASSERT_NE(record, nullptr);
  for (const hosttest::HostCall& c : host.Calls()) EXPECT_TRUE(c.internal) << c.Describe();
  EXPECT_EQ(record->longs["vCount"], 3);
  EXPECT_EQ(record->texts["vStatus"], "pressed");
  EXPECT_EQ(record->form, "Probe Settings");
  EXPECT_TRUE(record->disposed);
  EXPECT_EQ(record->contextDepth, 0);
  EXPECT_EQ(host.Selectors({234, 226, 227}),
            (std::vector<SInt32>{200, 258, 208, 201, 262, 203, 212, 363, 202}));
}

// A form run as a dialog by the form dialog toolkit inside the running
// server: nobody is at the screen, so its modal step asks the Responder
// once, naming the form, and the daemon's policy takes the default button,
// which accepts it; the window is gone afterwards.
TEST_F(FormDialogServerTest, AFormDialogInTheRunningServerEndsOnTheDaemonsAnswer) {
  static std::string results;
  static std::string logFile;
  results = platform::test::TempRoot() + "/q7-toolkit-results-" + std::to_string(getpid());
  logFile = results + ".log";
  std::remove(results.c_str());
  std::remove(logFile.c_str());
  Body() = [] {
    platform::SetLogSink([](platform::LogLevel, std::string_view line) {
      std::ofstream(logFile, std::ios::app) << line << "\n";
    });
    // A form of the structure named "Choose": a cancel button and the
    // default button, which accepts (the action byte follows the display
    // kind in a variable item).
    namespace ft = forms::test;
    ft::Bytes cancel = ft::VariableItem("bCancel", 2, 12, 0, "Cancel", 10, 30, 3, 0);
    ft::Bytes accept = ft::VariableItem("bOK", 28, 12, 0, "OK", 40, 60, 3, 0);
    cancel.b[35] = 1;
    accept.b[35] = 2;
    const ft::Bytes form = ft::FormHead(1).Append(cancel).Append(accept).Step(0);
    OSErr err = noErr;
    const SInt16 id = AddPseudoResourceUnderNewId('FOQ7', form.b, &err);
    SetPseudoResourceName('FOQ7', id, reinterpret_cast<ConstStr255Param>("\006Choose"));
    std::ostringstream out;
    out << "added " << err << "\n";
    out << "accepted " << forms::RunFormDialogLoop(reinterpret_cast<ConstStr255Param>("\006Choose"))
        << "\n";
    out << "missing " << forms::RunFormDialogLoop(reinterpret_cast<ConstStr255Param>("\004None"))
        << "\n";
    out << "windows " << (FrontWindow() != nullptr ? "left" : "none") << "\n";
    std::ofstream(results) << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows"), 0) << log_;

  std::ifstream in(results);
  const std::string outcome((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(outcome, "added 0\naccepted 1\nmissing 0\nwindows none\n");
  std::ifstream logIn(logFile);
  std::vector<std::string> asked;
  std::string all;
  for (std::string line; std::getline(logIn, line);) {
    all += line + "\n";
    if (line.find("dialog (Choose)") != std::string::npos) asked.push_back(line);
  }
  ASSERT_EQ(asked.size(), 1u) << all;
  EXPECT_NE(asked[0].find("-> item 2"), std::string::npos) << asked[0];
  std::remove(results.c_str());
  std::remove(logFile.c_str());
}

}  // namespace
}  // namespace app
