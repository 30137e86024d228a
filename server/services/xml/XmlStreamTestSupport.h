// Test support of the SAX and XSLT commands: the language's document
// commands over a scratch folder, the XML libraries started, the stream
// commands registered, CLOSE DOCUMENT's XML step installed, and the error
// dialogs the commands ask for captured instead of shown. Header only:
// linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "language/commands/DocumentTestSupport.h"
#include "language/core/InlineCommands.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/SaxDocuments.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlStreamCommands.h"
#include "shell/ErrorReporting.h"

namespace server::xml::test {

// The error dialogs shown during a case: their code line and detail line.
struct ShownXmlError {
  std::string title, detail, codeText, position;
};
inline std::vector<ShownXmlError>& ShownXmlErrors() {
  static std::vector<ShownXmlError> shown;
  return shown;
}

class XmlStreamFixture : public language::commands::test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    InitXmlLibraries();
    RegisterXmlStreamCommands();
    language::InlineCommandSeams().xmlClose = &CloseSaxDocument;
    process_.methodRunning = 1;
    ShownXmlErrors().clear();
    shell::ErrorReports().errorDialogsOn = 1;
    shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
      ShownXmlErrors().push_back({r.lines[0], r.lines[1], r.lines[2], r.lines[3]});
      return shell::ErrorDialogAnswer{};
    };
  }
  void TearDown() override {
    shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
    shell::ErrorReports().errorDialogsOn = 0;
    language::InlineCommandSeams().xmlClose = nullptr;
    ReleaseXmlManager();
    DisposeProcessXmlState(&process_);
    DocumentFixture::TearDown();
  }

  // Runs a line that must raise no language error.
  void Ok(const std::string& line) {
    SCOPED_TRACE(line);
    ASSERT_EQ(Run(line), 0);
  }
  // The method error the last report left, cleared.
  SInt16 TakeXmlError() {
    const SInt16 code = process_.methodError;
    process_.methodError = 0;
    return code;
  }
  std::string TextVariable(const std::string& name) {
    const LangValue v = Get(name);
    if (v.type == kFixedStringType || v.type == kAlphaType)
      return std::string(reinterpret_cast<const char*>(v.string + 1), v.string[0]);
    return language::test::TextOf(v);
  }
  // Exit status of a shell command (xmllint, xsltproc).
  static int Shell(const std::string& command) { return std::system(command.c_str()); }
};

}  // namespace server::xml::test
