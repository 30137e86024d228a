// What the tests of the report editor window and its views set up alike:
// the language (field references parse against a table [T] of four
// fields), the framework over the fake host, the test font, and an editor
// window made without a setup record (no dock: its views have no parent and
// no cell editor). Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VCommand.h"
#include "language/core/LanguageTestSupport.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport::test {

class QRBuilderLanguageAndFramework : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
};

class QRBuilderTest : public QRScreenTestOn<QRBuilderLanguageAndFramework> {
 protected:
  void SetUp() override {
    QRScreenTestOn::SetUp();
    auto table = std::make_unique<TableStructure>();
    table->AddField("City", kFieldAlpha);
    table->AddField("Name", kFieldAlpha);
    table->AddField("Amount", kFieldReal);
    table->AddField("A", kFieldLongint);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "T"), 1);
  }
  void TearDown() override {
    window_.reset();
    OpenTableStructures().Clear();
    QRScreenTestOn::TearDown();
  }

  // A window without dock over an empty list report.
  CQR_BuilderPlugin& MakeWindow() {
    window_ = std::make_unique<CQR_BuilderPlugin>(Text("QR"), nullptr);
    return *window_;
  }
  // A window over a cross table of the three sources (columns of the
  // report, its rows, the data crossed).
  CQR_BuilderPlugin& MakeCrossWindow(const char* columns = "[T]City", const char* rows = "[T]Name",
                                     const char* data = "[T]Amount") {
    CQR_BuilderPlugin& window = MakeWindow();
    CQR_Document& doc = *window.GetDocument();
    doc.SetReportKind(kQRCrossTable);
    doc.SetColumnSource(0, Text(columns));
    doc.SetColumnSource(1, Text(rows));
    doc.SetColumnSource(2, Text(data));
    return window;
  }
  // The window's command, made when its table lacks it, with a long value.
  VCommand* CommandWithValue(SInt32 number, SInt32 value) {
    VCommand* command = window_->FindWindowCommand(number);
    if (command == nullptr) command = window_->AddWindowCommand(number, Text("test"));
    if (command != nullptr) command->SetLongValue(nullptr, value, 0);
    return command;
  }

  static std::string Std(const VString& text) {
    char bytes[256] = {};
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return bytes;
  }

  std::unique_ptr<CQR_BuilderPlugin> window_;
};

}  // namespace quickreport::test
