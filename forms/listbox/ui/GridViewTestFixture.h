// The fixture of the grid view's tests: the framework started with the
// program's looks (for goldens with the test font), a shown window, the
// language started from the pack of the application resources, and a
// process of the case's own with its variable tables, so methods make the
// arrays the columns show. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/DrawingGridViewForTests.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/commands/ControlsStartup.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"

namespace listbox::test {

inline constexpr const char* kGridGoldenFolder = "forms/listbox/ui/testdata/golden";

// What an object writes on a new big-endian handle stream.
inline std::vector<UInt8> StreamBytes(const VObject& object) {
  Handle block = nullptr;
  std::vector<UInt8> out;
  {
    VHandleStream stream(&block);
    EXPECT_EQ(stream.DoOpenWriting(), 0);
    EXPECT_EQ(object.WriteToStream(&stream, 0), 0);
    stream.DoCloseWriting(true);
  }
  out.assign(*block, *block + GetHandleSize(block));
  Framework().memoryMgr->DisposeHandle(block);
  return out;
}

// The object read back from bytes; answers the reader's result.
inline SInt32 ReadBytes(VObject* object, const std::vector<UInt8>& bytes) {
  static const UInt8 kNothing = 0;
  VPtrStream stream(bytes.empty() ? &kNothing : bytes.data(), SInt32(bytes.size()));
  stream.DoOpenReading();
  return object->ReadFromStream(&stream, 0);
}

class GridViewTest : public controls::test::ControlsTest {
 protected:
  // The framework started again with the controls' steps too: header
  // titles draw through the styled text boxes' shared frames.
  void BeforeWindow() override {
    TermFramework();
    InstallFrameworkControlsHooks();
    ASSERT_NO_FATAL_FAILURE(StartWithLooks());
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(controls::test::ControlsTest::SetUp());
    process_.mayInteract = 0;
    process_.variables = NewProcessVariableTable();
    platform::gProcessGlobals.processContext = &process_;
    debugger::InitCallChainOwner();
    debugger::InitProcessDebugger(&process_);
    CreateInterprocessVariables();
    SetLocalVariableTable(locals_);
    language::CurrentMethodFrame() = &frame_;
    shell::LanguageErrorCode() = 0;
    language::commands::test::StartPackCommands();
    ResetGridDefaults();
  }
  void TearDown() override {
    delete view_;
    view_ = nullptr;
    language::commands::ResetForTests();
    language::CurrentMethodFrame() = nullptr;
    SetLocalVariableTable(nullptr);
    locals_->Release();
    debugger::ReleaseProcessDebugger(&process_);
    debugger::ResetForTests();
    ReleaseProcessVariableTable(process_.variables);
    process_.variables = nullptr;
    platform::gProcessGlobals.processVariables = nullptr;
    platform::gProcessGlobals.processContext = nullptr;
    EndGridDefaults();
    language::ResetForTests();
    shell::ResetForTests();
    controls::test::ControlsTest::TearDown();
  }

  // Runs one method line, which must succeed.
  void Run(const std::string& line) {
    SCOPED_TRACE(line);
    ASSERT_EQ(language::commands::test::RunPackLine(line, &frame_), 0);
  }

  // A grid view of the size in the window with the columns asked for.
  VGridView* MakeView(SInt32 columns, SInt32 width = 200, SInt32 height = 100) {
    const VRect rect(0, 0, width, height);
    view_ = new VGridView(host_, nullptr, &rect);
    view_->InsertColumns(1, columns, false);
    return view_;
  }

  // A drawing grid view of the size in the window, its header shown.
  DrawingGridView* MakeDrawingView(SInt32 columns, SInt32 width, SInt32 height) {
    const VRect rect(0, 0, width, height);
    auto* view = new DrawingGridView(host_, nullptr, &rect);
    view_ = view;
    view->SetColumnHeaderShown(true, false);
    view->InsertColumns(1, columns, false);
    return view;
  }

  // The view's header strip and body drawn into a world of the view's size.
  GWorldPtr DrawGrid(VGridView* view) {
    GWorldPtr world = MakeWorld(SInt16(view->GetWidth()), SInt16(view->GetHeight()));
    DrawGridInto(view, world);
    return world;
  }

  // Binds the column to the process array of that name, of the column type.
  static void Bind(VGridView* view, SInt32 column, const char* name, UInt8 type) {
    BindGridColumn(view, column, name, type);
  }

  shell::taskuser process_;
  VQ7Variables* locals_ = new VQ7Variables;
  language::MethodFrame frame_;
  VGridView* view_ = nullptr;
};

}  // namespace listbox::test
