// The framework's form dialogs in the application. Inside the running
// server a dialog opens its form (a project form the structure holds),
// runs its steps, which the Responder's daemon answers with the default
// button, and ends accepted with the variables its hooks set kept in the
// dialog; a form the structure lacks opens nothing and the run ends on its
// failure path (closed, its owner told, not accepted), the list of open
// dialogs empty again when the server ends; a dock view's tool bars dialog
// runs on the application's form. Through the entry point as the
// application installs it: references the selectors did not hand out and
// routines that are not native are refused, and a scripted toolkit in its
// selectors sees the dialog's calls with their fields intact, as internal
// calls.
#include "app/FormDialogServices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/HostServices.h"
#include "app/InProcessServerForTests.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ui/FormDialogLoop.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogSelectors.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/controls/bars/VToolbarsUserDialog.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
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

// One run of ProbeDialog on a form in the running server: PrepareProbe
// puts it in the method's place, TakeProbeOutcome reads what it left (its
// outcome in lines and the server's log from the run on).
struct ProbeFiles {
  std::string form, results, log;
};
ProbeFiles& Probe() {
  static ProbeFiles files;
  return files;
}
std::string TakeProbeOutcome(std::string* log) {
  const ProbeFiles& p = Probe();
  std::string outcome;
  if (std::ifstream in(p.results); in)
    outcome.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (std::ifstream in(p.log); in)
    log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(p.results.c_str());
  std::remove(p.log.c_str());
  return outcome;
}

class FormDialogServerTest : public apptest::InProcessServerFixture {
 protected:
  static void PrepareProbe(const char* form) {
    ProbeFiles& p = Probe();
    p.form = form;
    p.results = platform::test::TempRoot() + "/q7-form-dialog-results-" + std::to_string(getpid());
    p.log = p.results + ".log";
    std::remove(p.results.c_str());
    std::remove(p.log.c_str());
    // In the server's copy: its log goes to a file from here to its end (the
    // framework's end included), and the outcome of one run to another.
    Body() = [] {
      platform::SetLogSink([](platform::LogLevel, std::string_view line) {
        std::ofstream(Probe().log, std::ios::app) << line << "\n";
      });
      std::ostringstream out;
      VChainListOf<VObject*>* list = OpenDialogList();
      out << "list " << (list != nullptr ? "made" : "none") << " "
          << (list != nullptr ? list->GetCount() : -1) << "\n";
      {
        OwnerFrame owner;
        ProbeDialog dialog(&owner, Probe().form.c_str());
        out << "open " << (list != nullptr ? list->GetCount() : -1) << "\n";
        out << "accepted " << dialog.Run() << "\n";
        for (const std::string& h : dialog.hooks) out << "hook " << h << "\n";
        for (SInt32 m : owner.messages) out << "message " << m << "\n";
        out << "count " << dialog.GetLong("vCount") << "\n";
      }
      out << "after " << (list != nullptr ? list->GetCount() : -1) << "\n";
      std::ofstream(Probe().results) << out.str();
    };
  }
};

TEST_F(FormDialogServerTest, TheServerOpensTheDialogsFormAndTheDaemonsAnswerAcceptsIt) {
  PrepareProbe("Probe Settings");
  EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows", "form-dialog-forms"), 0)
      << log_;
  std::string log;
  const std::string outcome = TakeProbeOutcome(&log);
  EXPECT_EQ(outcome,
            "list made 0\n"
            "open 1\n"
            "accepted 1\n"
            "hook init\n"
            "hook load\n"
            "hook object bOK 1\n"
            "hook validate bOK 1\n"
            "hook accepted\n"
            "hook close\n"
            "message -998\n"
            "message -997\n"
            "count 3\n"
            "after 0\n")
      << log;
  EXPECT_NE(log.find("dialog (Probe Settings): OK"), std::string::npos) << log;
  EXPECT_EQ(log.find("still open"), std::string::npos) << log;
}

TEST_F(FormDialogServerTest, AFormTheStructureLacksOpensNothingAndTheDialogEndsOnItsFailurePath) {
  PrepareProbe("Nowhere");
  EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows", "form-dialog-forms"), 0)
      << log_;
  std::string log;
  const std::string outcome = TakeProbeOutcome(&log);
  EXPECT_EQ(outcome,
            "list made 0\n"
            "open 1\n"
            "accepted 0\n"
            "hook init\n"
            "hook close\n"
            "message -998\n"
            "message -997\n"
            "count 3\n"
            "after 0\n")
      << log;
  EXPECT_EQ(log.find("dialog (Nowhere)"), std::string::npos) << log;
}

// A dialog that accepts itself from its load hook (Accept, selector 425):
// the host's record ends accepted, not cancelled, with result kind 1. (The
// run still takes its first step, which the daemon's answer ends.)
class SelfAcceptingDialog : public ProbeDialog {
 public:
  using ProbeDialog::ProbeDialog;
  bool OnLoad() override {
    ProbeDialog::OnLoad();
    Accept();
    auto* record = forms::LiveFormDialogFromBlock(GetHostDialog());
    if (record != nullptr && record->formContext != nullptr)
      ended = "kind " + std::to_string(forms::FormDialogResultKind(record)) + " cancelled " +
              std::to_string(record->formContext->cancelled) + " closing " +
              std::to_string(record->formContext->closeRequested);
    return true;
  }
  std::string ended = "no record";
};

TEST_F(FormDialogServerTest, ADialogThatAcceptsItselfEndsAcceptedOnTheHostsSide) {
  PrepareProbe("Probe Settings");
  Body() = [] {
    OwnerFrame owner;
    std::ostringstream out;
    {
      SelfAcceptingDialog dialog(&owner, Probe().form.c_str());
      out << "accepted " << dialog.Run() << "\n" << dialog.ended << "\n";
      for (const std::string& h : dialog.hooks) out << "hook " << h << "\n";
    }
    std::ofstream(Probe().results) << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows", "form-dialog-forms"), 0)
      << log_;
  std::string log;
  EXPECT_EQ(TakeProbeOutcome(&log),
            "accepted 1\n"
            "kind 1 cancelled 0 closing 1\n"
            "hook init\n"
            "hook load\n"
            "hook object bOK 1\n"
            "hook validate bOK 1\n"
            "hook accepted\n"
            "hook close\n")
      << log;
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

// A dialog reference the selectors did not hand out (or disposed of) is
// refused with -1 and nothing is touched; a form the structure lacks opens
// nothing and is no error; a step's routine of a kind other than native is
// refused with a log line and the caller's loop is told the dialog ended.
TEST_F(FormDialogEntryPointTest, ReferencesAndRoutinesFromOutsideAreCheckedFirst) {
  std::string log;
  platform::SetLogSink([&log](platform::LogLevel, std::string_view line) {
    log.append(line);
    log += '\n';
  });
  HostParamBlock made;
  CallHost(200, &made);
  ASSERT_EQ(made.error, 0);
  void* const live = made.longAddresses[0];
  ASSERT_NE(live, nullptr);
  HostParamBlock other;
  CallHost(200, &other);
  void* const disposed = other.longAddresses[0];
  CallHost(202, &other);
  ASSERT_EQ(other.error, 0);
  int stranger = 0;

  struct Case {
    const char* what;
    SInt32 selector;
    void* dialog;   // value1 (425: handle)
    void* shared;   // value4 of 201
    SInt32 kind;    // value3 of 203
    void* routine;  // value2 of 203
    SInt16 error;
    bool record;  // 201 answers a record
    const char* logged;
  };
  int routine = 0;
  const Case cases[] = {
      {"a step of a stranger", 203, &stranger, nullptr, 'MACH', nullptr, -1, false, nullptr},
      {"a step of a disposed record", 203, disposed, nullptr, 'MACH', nullptr, -1, false, nullptr},
      {"a dispose of a stranger", 202, &stranger, nullptr, 0, nullptr, -1, false, nullptr},
      {"the end of a stranger", 425, &stranger, nullptr, 0, nullptr, -1, false, nullptr},
      {"a text of a stranger", 212, &stranger, nullptr, 0, nullptr, -1, false, nullptr},
      {"an array of a stranger", 239, &stranger, nullptr, 0, nullptr, -1, false, nullptr},
      {"an open sharing a stranger", 201, nullptr, &stranger, 0, nullptr, -1, false, nullptr},
      {"an open of a missing form", 201, nullptr, nullptr, 0, nullptr, 0, false, nullptr},
      {"a step with a wrapped routine", 203, live, nullptr, 'TVEC', &routine, -2, false,
       "form dialog selector 203: a routine of kind 0x54564543 is not native"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    HostParamBlock b;
    std::strcpy(reinterpret_cast<char*>(b.text), "Nowhere");
    std::strcpy(reinterpret_cast<char*>(b.name), "vName");
    if (c.selector == 425)
      b.handleOrPtr = c.dialog;
    else
      b.longAddresses[0] = c.dialog;
    b.longAddresses[3] = c.shared;
    if (c.selector == 203) {
      b.longAddresses[1] = c.routine;
      b.longs[2] = c.kind;
    }
    CallHost(c.selector, &b);
    EXPECT_EQ(b.error, c.error);
    if (c.selector == 201) {
      EXPECT_EQ(b.longAddresses[0] != nullptr, c.record);
    }
    if (c.selector == 203 && c.error == -2) {
      EXPECT_EQ(b.byte8, 1) << "cancelled";
      EXPECT_EQ(b.byte9, 1) << "finished";
    }
    if (c.logged != nullptr) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("form dialog"), std::string::npos) << log;
    }
  }
  EXPECT_EQ(stranger, 0);
  HostParamBlock end;
  end.longAddresses[0] = live;
  CallHost(202, &end);
  EXPECT_EQ(end.error, 0);
  platform::SetLogSink(nullptr);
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

// A dock view's tool bars dialog (command 33) in the running server: the
// framework's dialog opens the application's form "ToolbarsUser" through
// the toolkit (the structure has no form of that name), with the names of
// the listed bars in its arrays; its plug-in area "vCheckList" starts
// through the dialog's area procedure (registered by selector 221), which
// makes the component view with the check list. A person's click on the
// box of the shown bar reaches the component as an area event of the form
// object and clears its flag. Cancelled, by the daemon (the form's default
// button is its cancel button) or by a person, no bar changes and nobody
// hears of a new arrangement; accepted, each bar takes the flag its check
// box holds (the clicked one hides) and the parents are told.
constexpr SInt32 kToolbarsUserOkItem = 1;

class ArrangementListener : public VView {
 public:
  ArrangementListener() : VView(nullptr) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message == kToolBarMsgArrangementChanged) ++arrangementChanged;
    return VView::HandleMessage(sender, message, param);
  }
  int arrangementChanged = 0;
};

TEST_F(FormDialogServerTest, TheToolBarsDialogRunsOnTheApplicationsFormAndCancelledChangesNoBar) {
  static std::string results;
  static std::string asked;
  static std::string logFile;
  results = platform::test::TempRoot() + "/q7-toolbars-results-" + std::to_string(getpid());
  asked = results + ".question";
  logFile = results + ".log";
  enum class Answer { kDaemon, kPersonCancels, kPersonAccepts };
  struct Case {
    const char* what;
    Answer answer;
    const char* outcome;
  };
  const Case cases[] = {
      {"the daemon", Answer::kDaemon,
       "answered 1\nTools shown 1 enabled 1\nExtra shown 0 enabled 0\narrangement 0\n"},
      {"a person cancels", Answer::kPersonCancels,
       "answered 1\nTools shown 1 enabled 1\nExtra shown 0 enabled 0\narrangement 0\n"},
      {"a person accepts", Answer::kPersonAccepts,
       "answered 1\nTools shown 0 enabled 0\nExtra shown 0 enabled 0\narrangement 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& file : {results, asked, logFile}) std::remove(file.c_str());
    std::optional<platform::test::ScriptedResponder> script;
    if (c.answer != Answer::kDaemon) {
      script.emplace();
      script->ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                             [](const platform::Question&) {});
      // At the question: the dialog's arrays and its empty area.
      const platform::Answer answer = c.answer == Answer::kPersonAccepts
                                          ? platform::ItemAnswer(kToolbarsUserOkItem)
                                          : platform::CancelAnswer();
      platform::sim::ExpectQuestionCall(
          platform::QuestionKind::kModalDialog, "ToolbarsUser",
          [answer](const platform::Question& question) {
            std::ostringstream out;
            out << question.source << " default " << question.defaultItem << " cancel "
                << question.cancelItem << "\n";
            auto* dialog = dynamic_cast<VToolbarsUserDialog*>(OpenDialogList()->GetLast());
            if (dialog != nullptr) {
              for (SInt32 i = 1; i <= dialog->GetNames()->GetCount(); ++i) {
                VStr<255> name;
                dialog->GetNames()->GetString(name, i);
                out << ProbeDialog::Text(name) << " " << dialog->GetFlags()->GetBoolean(i) << "\n";
              }
              out << "check list " << (dialog->GetCheckList() != nullptr ? "made" : "none") << "\n";
              // The box of the first row, through the area's form object
              // in the dialog's form (the host dialog is the toolkit's
              // record).
              forms::FormDialogRecord* record =
                  forms::LiveFormDialogFromBlock(dialog->GetHostDialog());
              Handle area = nullptr;
              if (record != nullptr && record->formContext != nullptr) {
                for (forms::VFormObjectIterator it(record->formContext->form);
                     it.Current() != nullptr; it.Next()) {
                  Str255 variable;
                  forms::VariableObjectRecord::variableName::Get(it.Current(), variable);
                  if (forms::IsExternalAreaObject(it.Current()) &&
                      std::string(reinterpret_cast<const char*>(variable + 1), variable[0]) ==
                          kToolbarsUserArea)
                    area = it.Current();
                }
              }
              if (forms::VFormObject* object = forms::VFormObject::OfRecord(area)) {
                const Rect r = object->GetRectInWindow(-1);
                EventRecord down{};
                down.what = mouseDown;
                down.when = TickCount();
                VClic click(down, dialog->GetWindow());
                click.clickV = r.top + 6;
                click.clickH = r.left + 10;
                object->Click(click);
              }
              out << "after the click Tools " << dialog->GetFlags()->GetBoolean(1) << "\n";
            }
            std::ofstream(asked) << out.str();
            return answer;
          });
    }
    Body() = [] {
      platform::SetLogSink([](platform::LogLevel, std::string_view line) {
        std::ofstream(logFile, std::ios::app) << line << "\n";
      });
      ArrangementListener listener;
      auto* dock = new VDockView(&listener);
      dock->VView::ResizeTo(300, 200, false);
      std::vector<VToolBar*> bars;
      for (const auto& [id, title, shown] :
           {std::tuple<SInt16, const char*, bool>{500, "Tools", true}, {501, "Extra", false}}) {
        // No bar resource: an empty bar of that id, placed here.
        auto* bar = new VToolBar(dock, nullptr, nullptr, id);
        bar->SetSpare(id);
        bar->SetTitle(VStr<255>(title));
        bar->SetVisible(shown);
        bar->SetEnabled(shown);
        dock->InsertToolBar(bar, kToolBarTop, 0, 0, false);
        bars.push_back(bar);
      }
      dock->Layout();
      std::ostringstream out;
      out << "answered " << dock->HandleMessage(dock, kToolBarMsgBarsDialog, 0) << "\n";
      for (VToolBar* bar : bars)
        out << ProbeDialog::Text(*bar->VFrame::GetTitle()) << " shown " << bar->GetOwnVisible()
            << " enabled " << bar->IsEnabled() << "\n";
      out << "arrangement " << listener.arrangementChanged << "\n";
      std::ofstream(results) << out.str();
      delete dock;
    };
    EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows"), 0) << log_;
    EXPECT_EQ(platform::test::ReadWholeFile(results), c.outcome) << log_;
    const std::string log = platform::test::ReadWholeFile(logFile);
    if (c.answer == Answer::kDaemon) {
      EXPECT_NE(log.find("dialog (ToolbarsUser): OK / Cancel / Tool bars shown: -> cancelled (no "
                         "one to answer)"),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(platform::test::ReadWholeFile(asked),
                "ToolbarsUser default 2 cancel 2\nTools 1\nExtra 0\ncheck list made\nafter the "
                "click Tools 0\n");
    }
    log_.clear();
  }
  for (const std::string& file : {results, asked, logFile}) std::remove(file.c_str());
}

}  // namespace
}  // namespace app
