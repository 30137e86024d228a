// Test support of the XML commands: a process with the English pack's
// commands over a scratch database folder (bare names and ':' paths land
// there), the XML libraries started, the DOM, SAX and XSLT commands
// registered, CLOSE DOCUMENT's XML step installed, and the error dialogs the
// commands ask for captured instead of shown, with the code the running
// method was left. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "language/commands/DocumentTestSupport.h"
#include "language/core/InlineCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/SaxDocuments.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XmlCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlStreamCommands.h"
#include "shell/ErrorReporting.h"

namespace server::xml::test {

// The error dialogs shown during a case: their four lines.
struct ShownXmlError {
  std::string title, detail, codeText, position;
};
inline std::vector<ShownXmlError>& ShownXmlErrors() {
  static std::vector<ShownXmlError> shown;
  return shown;
}

class XmlCommandFixture : public language::commands::test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    InitXmlLibraries();
    RegisterXmlDomCommands();
    RegisterXmlStreamCommands();
    language::InlineCommandSeams().xmlClose = &CloseSaxDocument;
    process_.methodRunning = 1;
    ShownXmlErrors().clear();
    shell::ErrorReports().errorDialogsOn = 1;
    shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
      ShownXmlErrors().push_back({r.lines[0], r.lines[1], r.lines[2], r.lines[3]});
      return shell::ErrorDialogAnswer{};
    };
    dir_ = posix_;
  }
  void TearDown() override {
    shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
    shell::ErrorReports().errorDialogsOn = 0;
    language::InlineCommandSeams().xmlClose = nullptr;
    DisposeProcessXmlState(&process_);
    ReleaseXmlManager();
    DocumentFixture::TearDown();
  }

  // Runs the line, which must raise no language error.
  void Line(const std::string& text) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Run(text), 0);
  }
  // The XML error the last report left the running method, cleared.
  SInt16 TakeError() {
    const SInt16 code = process_.methodError;
    process_.methodError = 0;
    return code;
  }
  SInt32 OK() { return ProcessOKValue(); }
  // The detail lines of the dialogs shown so far.
  std::vector<std::string> Details() const {
    std::vector<std::string> lines;
    for (const ShownXmlError& e : ShownXmlErrors()) lines.push_back(e.detail);
    return lines;
  }
  // A text, fixed-length string or alpha variable's characters.
  std::string Text(std::string_view name) {
    const LangValue v = Get(name);
    if (v.type == kFixedStringType || v.type == kAlphaType)
      return std::string(reinterpret_cast<const char*>(v.string + 1), v.string[0]);
    return v.type == kTextType ? language::test::TextOf(v) : std::string();
  }
  SInt32 Long(std::string_view name) {
    const LangValue v = Get(name);
    return v.type == kRealType ? SInt32(v.real) : v.longint;
  }
  void PutText(std::string_view name, const std::string& text) {
    Put(name, language::test::MakeText(text));
  }
  // Writes the file into the scratch folder and answers its POSIX path.
  std::string WritePath(const std::string& name, const std::string& bytes) {
    WriteFile(name, bytes);
    return Posix(name);
  }
  // Exit status of a shell command (xmllint, xsltproc).
  static int Shell(const std::string& command) { return std::system(command.c_str()); }

  std::string dir_;  // the scratch folder's POSIX path
};

}  // namespace server::xml::test
