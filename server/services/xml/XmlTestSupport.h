// Test support of the XML commands: a process with the English pack's
// commands and the DOM commands registered, the XML libraries started, a
// temporary folder for files, and the XML errors the commands report read
// back as the running method's error and the dialog's detail line. Header
// only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "language/commands/CommandTestSupport.h"
#include "platform/TestTempFolder.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XmlCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ErrorReporting.h"

namespace server::xml::test {

class XmlCommandFixture : public language::commands::test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    InitXmlLibraries();
    RegisterXmlDomCommands();
    process_.methodRunning = 1;
    current_ = this;
    shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
      current_->details.push_back(r.lines[1]);
      return shell::ErrorDialogAnswer{};
    };
    shell::ErrorReports().errorDialogsOn = 1;
    dir_ = platform::test::MakeTempFolder("q7xml");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    DisposeProcessXmlState(&process_);
    ReleaseXmlManager();
    shell::ErrorReports().errorDialogsOn = 0;
    shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
    current_ = nullptr;
    platform::test::RemoveTempFolder(dir_);
    PackCommandFixture::TearDown();
  }

  // Runs the line, which must raise no language error.
  void Line(const std::string& text) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Run(text), 0);
  }
  // The XML error the last command reported (cleared for the next).
  SInt16 TakeError() {
    const SInt16 code = process_.methodError;
    process_.methodError = 0;
    return code;
  }
  SInt32 OK() { return ProcessOKValue(); }
  // A text, fixed-length string or alpha variable's characters.
  std::string Text(std::string_view name) {
    LangValue v = Get(name);
    std::string s;
    if (v.type == kTextType)
      s = language::test::TextOf(v);
    else if (v.type == kFixedStringType || v.type == kAlphaType)
      s.assign(reinterpret_cast<const char*>(v.string + 1), v.string[0]);
    return s;
  }
  SInt32 Long(std::string_view name) {
    LangValue v = Get(name);
    const SInt32 n = v.type == kRealType ? SInt32(v.real) : v.longint;
    return n;
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Puts a text into a process variable.
  void PutText(std::string_view name, const std::string& text) {
    Put(name, language::test::MakeText(text));
  }

  std::vector<std::string> details;
  std::string dir_;

 private:
  static inline XmlCommandFixture* current_ = nullptr;
};

}  // namespace server::xml::test
