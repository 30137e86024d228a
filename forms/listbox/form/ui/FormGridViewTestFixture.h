// The fixture of the running list box's tests: the grid view's fixture
// (the framework with the program's looks, a shown window, the language
// started from the pack, a process whose methods make the arrays) with a
// VFormGridView in the window and an owner that records the events the
// view raises and posts. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VFormGridViewOwner.h"
#include "forms/listbox/ui/GridViewTestFixture.h"

namespace listbox::test {

// One event the view gave its owner: its code, its column and whether it
// came with a pointer, and whether it was posted (run later) or raised.
struct RecordedGridEvent {
  SInt32 event = 0;
  SInt32 column = 0;
  bool withPointer = false;
  bool posted = false;
  bool operator==(const RecordedGridEvent&) const = default;
};

class RecordingGridOwner : public VFormGridViewOwner {
 public:
  SInt32 RaiseGridEvent(SInt32 event, SInt32 column, const PointerRecord* pointer) override {
    events.push_back({event, column, pointer != nullptr, false});
    if (pointer) lastPointer = *pointer;
    return answer;
  }
  void PostGridEvent(SInt32 event, SInt32 column) override {
    events.push_back({event, column, false, true});
  }
  bool IsGridCurrentObject() const override { return current; }
  bool IsGridWindowActive() const override { return active; }
  void InvalidateGridObject() override { ++invalidations; }
  std::vector<RecordedGridEvent> events;
  PointerRecord lastPointer{};
  SInt32 answer = 0;
  bool current = false;
  bool active = true;
  SInt32 invalidations = 0;
};

class FormGridViewTest : public GridViewTest {
 protected:
  // A run-time list box view of the size in the window, its header shown,
  // with the columns asked for, owned by the recording owner.
  VFormGridView* MakeFormView(SInt32 columns, SInt32 width = 200, SInt32 height = 100) {
    const VRect rect(0, 0, width, height);
    auto* view = new VFormGridView(host_, &owner_, &rect);
    view_ = view;
    view->SetColumnHeaderShown(true, false);
    view->InsertColumns(1, columns, false);
    return view;
  }

  RecordingGridOwner owner_;
};

}  // namespace listbox::test
