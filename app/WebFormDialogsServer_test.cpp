// The program's alerts, confirmations and requests in a process that serves
// browsers, inside the running server: each runs on its application form as
// a page for the browser, whose answer (the posted values, scripted here at
// the browser's step) decides it; nobody is asked on the server.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/FormDialogWebStep.h"
#include "forms/entry/ui/InputFormContext.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"

namespace {

class WebFormDialogsInProcessTest : public apptest::InProcessServerFixture {};

// The browser: it notes the form and its message, types into the request's
// entry, and accepts, except the confirmation, which it cancels.
std::vector<std::string> gPages;
bool BrowserAnswers(forms::FormDialogRecord* record) {
  const std::string form(reinterpret_cast<const char*>(record->formName + 1), record->formName[0]);
  Str255 message;
  forms::GetFormDialogText(record, "mess0", message);
  gPages.push_back(form + ":" + std::string(reinterpret_cast<char*>(message + 1), message[0]));
  if (form == "Ask2") {
    static const unsigned char kTyped[] = "\5typed";
    forms::SetFormDialogText(record, "Ent0", kTyped);
  }
  record->formContext->closeRequested = 1;
  record->formContext->cancelled = form == "doconfirm" ? 1 : 0;
  return true;
}

TEST_F(WebFormDialogsInProcessTest, AlertsAndRequestsOfAWebProcessArePagesTheBrowserAnswers) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7webdialogs.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  gPages.clear();
  Body() = [] {
    shell::taskuser* process = shell::CurrentProcessRecord();
    const forms::FormDialogWebHooks installed = forms::CurrentFormDialogWebHooks();
    forms::CurrentFormDialogWebHooks().waitForBrowser = BrowserAnswers;
    process->webProcess = 1;
    process->dialogsAllowed = 1;
    auto ask = [](const char* form, const char* message, bool entry, std::string* typed) {
      shell::AlertFormRun run;
      run.formName = form;
      run.message = message;
      run.hasEntry = entry;
      run.question.source = form;
      const bool accepted = shell::AskThroughAlertForm(&run);
      if (typed != nullptr) *typed = run.entry;
      return accepted;
    };
    std::string typed;
    std::ofstream out(scratch + "/results.txt");
    out << "alert " << ask("runAlert", "Hello", false, nullptr);
    out << " confirm " << ask("doconfirm", "Sure?", false, nullptr);
    out << " request " << ask("Ask2", "Name?", true, &typed) << " " << typed;
    out << " delete " << shell::AskAreYouSure(nullptr) << "\n";
    // The server runs in a copy of the test: what the browser saw goes to the file.
    for (const std::string& page : gPages) out << page << "\n";
    process->webProcess = 0;
    forms::CurrentFormDialogWebHooks() = installed;
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "alert 1 confirm 0 request 1 typed delete 1\n"
            "runAlert:Hello\ndoconfirm:Sure?\nAsk2:Name?\nareyousur:\n")
      << log_;
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
