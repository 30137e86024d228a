// The fixture of the design-mode grid view's tests: the grid view's
// fixture (looks, a shown window, the language) with a design view in the
// window, an owner that records what the view asks and carries out the
// column operations on the view as the list box object does, and the list
// box's run of chunks written to bytes in either order and read back.
// Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/layout/IFFFile.h"
#include "forms/listbox/GridTestSupport.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"
#include "forms/listbox/layout/ui/VLayoutGridView.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "platform/Memory.h"

namespace listbox::layout::test {

// Carries out the column operations on its view and records the rest.
class RecordingLayoutOwner : public VLayoutGridViewOwner {
 public:
  void InsertGridColumns(SInt32 position, SInt32 count) override {
    calls += "insert " + std::to_string(position) + "," + std::to_string(count) + ";";
    if (view) view->InsertColumns(position, count, false);
  }
  void DeleteGridColumns(SInt32 position, SInt32 count) override {
    calls += "delete " + std::to_string(position) + "," + std::to_string(count) + ";";
    if (view) view->DeleteColumns(position, count, true, true);
  }
  SInt16 NewGridColumnMethodId(SInt32 column) override {
    calls += "newid " + std::to_string(column) + ";";
    return newMethodId;
  }
  void SetGridColumnMethodId(SInt32 column, SInt16 id) override {
    calls += "setid " + std::to_string(column) + "=" + std::to_string(id) + ";";
  }
  void InvalidateGridRect(const VRect& rect) override { invalidated.push_back(rect); }
  void GetGridVisibleRect(VRect& out) override { out = visible; }

  VLayoutGridView* view = nullptr;
  SInt16 newMethodId = 0;
  std::string calls;
  std::vector<VRect> invalidated;
  VRect visible;
};

// The run of chunks `write` puts in a 'FORM' group of type 'LAYO', in the
// program's order or the swapped one; the file's bytes.
inline std::vector<UInt8> GroupBytes(bool swapped,
                                     const std::function<SInt32(forms::IFFGroupContext*)>& write) {
  Handle handle = NewHandle(0);
  forms::IFFFile* file = forms::IFFOpenFile(handle, 0);
  forms::IFFGroupContext top;
  forms::IFFOpenWriter(file, &top);
  top.swap = swapped ? 1 : 0;
  forms::IFFGroupContext group;
  EXPECT_EQ(forms::IFFStartWriteGroup(&top, forms::kIFFFormId, forms::kIFFPendingSize,
                                      SInt32(MakeOSType("LAYO")), &group),
            forms::kIFFOk);
  EXPECT_EQ(write(&group), forms::kIFFOk);
  EXPECT_EQ(forms::IFFEndWriteGroup(&group), forms::kIFFOk);
  forms::IFFCloseFile(file);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*handle),
                           reinterpret_cast<UInt8*>(*handle) + GetHandleSize(handle));
  DisposeHandle(handle);
  return bytes;
}

// Where two byte strings first differ ("same" when they do not), to show
// which field a failed comparison concerns.
inline std::string FirstDifference(const std::vector<UInt8>& a, const std::vector<UInt8>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return "at " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
  return a.size() == b.size()
             ? "same"
             : "sizes " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}

// The ids of the top group's chunks, in order.
inline std::string ChunkIds(const std::vector<UInt8>& bytes) {
  Handle handle = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &handle, Size(bytes.size())), noErr);
  forms::IFFFile* file = forms::IFFOpenFile(handle, 0);
  forms::IFFGroupContext top;
  forms::IFFClientFrame frame;
  std::string ids;
  if (forms::IFFOpenReader(file, &top, &frame) == forms::kIFFOk && forms::IFFNextChunk(&top) > 0) {
    forms::IFFGroupContext group;
    if (forms::IFFOpenGroupReader(&top, &group) == forms::kIFFOk) {
      for (SInt32 id = forms::IFFNextChunk(&group); id > 0; id = forms::IFFNextChunk(&group))
        ids += (ids.empty() ? "" : " ") + forms::test::IdText(id);
      forms::IFFCloseGroupReader(&group);
    }
  }
  forms::IFFCloseFile(file);
  DisposeHandle(handle);
  return ids;
}

class LayoutGridViewTest : public listbox::test::GridViewTest {
 protected:
  // A design view of the size in the window with the columns asked for,
  // its owner the fixture's recording owner (or none).
  VLayoutGridView* MakeLayoutView(SInt32 columns, SInt32 width = 200, SInt32 height = 100,
                                  bool withOwner = true) {
    auto* view = new VLayoutGridView(host_, withOwner ? &owner_ : nullptr);
    delete view_;
    view_ = view;
    view->ResizeTo(width, height, false);
    view->InsertColumns(1, columns, false);
    owner_.view = view;
    return view;
  }
  // Another design view in the window, deleted by the fixture.
  VLayoutGridView* MakeOtherView(SInt32 width = 200, SInt32 height = 100) {
    auto* view = new VLayoutGridView(host_, nullptr);
    others_.emplace_back(view);
    view->ResizeTo(width, height, false);
    return view;
  }
  void TearDown() override {
    others_.clear();
    listbox::test::GridViewTest::TearDown();
  }

  static std::vector<UInt8> RunBytes(VLayoutGridView* view, bool swapped) {
    return GroupBytes(swapped, [&](forms::IFFGroupContext* c) { return view->WriteChunks(c); });
  }
  // Reads the run whose first chunk is the group's first; answers
  // ReadChunks' result (or the taking's negative code).
  static SInt32 ReadRun(VLayoutGridView* view, const std::vector<UInt8>& bytes) {
    const auto read = forms::test::ReadFirstChunk(
        bytes, [&](forms::IFFGroupContext* c) { return view->ReadChunks(nullptr, c); });
    return read.id < 0 ? read.id : read.result;
  }

  RecordingLayoutOwner owner_;
  std::vector<std::unique_ptr<VLayoutGridView>> others_;
};

// The grid view's fixture with the list box makers of the layout installed
// (as q7sample has them), so a form's list box is made as a VLayoutGrid.
class ListBoxMakersTest : public listbox::test::GridViewTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(listbox::test::GridViewTest::SetUp());
    forms::InstallListBoxLayoutObjects(true);
  }
  void TearDown() override {
    forms::InstallListBoxLayoutObjects(false);
    listbox::test::GridViewTest::TearDown();
  }
};

}  // namespace listbox::layout::test
