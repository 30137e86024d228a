// The fixture of the running list box's tests: the grid view's fixture
// (the framework with the program's looks, a shown window, the language
// started from the pack, a process whose methods make the arrays) with a
// VFormGridView in the window and an owner that records the events the
// view raises and posts. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/listbox/GridTestSupport.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VFormGridViewOwner.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "language/core/ArrayVariables.h"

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
    // What a method of the event does (closing the form, say).
    if (onEvent) onEvent(event);
    return answer;
  }
  void PostGridEvent(SInt32 event, SInt32 column) override {
    events.push_back({event, column, false, true});
  }
  bool IsGridCurrentObject() const override { return current; }
  bool IsGridWindowActive() const override { return active; }
  void InvalidateGridObject() override { ++invalidations; }
  std::vector<RecordedGridEvent> events;
  std::function<void(SInt32 event)> onEvent;
  PointerRecord lastPointer{};
  SInt32 answer = 0;
  bool current = false;
  bool active = true;
  SInt32 invalidations = 0;
};

// A name as a length-prefixed string of at most 31 characters.
inline void PascalName(const char* name, Str255 out) {
  VStr<31>(name).ToPString(out, 31, kCharSetMacRoman);
}

// A process array's binding (the caller owns it).
inline VGridVarData* ProcessArrayBinding(const char* name) {
  auto* data = new VGridVarData;
  Str255 ref;
  PascalName(name, ref);
  data->SetArrayName(VStr<31>(name));
  data->SetVariableRef(ref, 1);
  return data;
}

// Elements 1 .. count of a process array as texts joined by commas;
// "undefined" when the variable is no array.
inline std::string ProcessElements(const char* name) {
  Str255 ref;
  PascalName(name, ref);
  const ArrayVariable array = ReadArrayVariable(1, ref);
  if (!array.found || !IsArrayType(array.type)) return "undefined";
  std::unique_ptr<VGridVarData> data(ProcessArrayBinding(name));
  std::string out;
  for (SInt32 i = 1; i <= array.head.count; ++i) {
    if (i > 1) out += ",";
    out += forms::test::TakeValueText(data->GetValue(i));
  }
  return out;
}

// Element i of a process array as a text.
inline std::string ProcessElement(const char* name, SInt32 i) {
  std::unique_ptr<VGridVarData> data(ProcessArrayBinding(name));
  return forms::test::TakeValueText(data->GetValue(i));
}

// The list box variable's rows as 0s and 1s.
inline std::string SelectionBits(const VGridView* view) {
  std::string out;
  for (SInt32 row = 1; row <= view->GetSelectionSize(); ++row)
    out += view->IsRowSelected(row) ? '1' : '0';
  return out;
}

class FormGridViewTest : public GridViewTest {
 protected:
  // The list box variable named and resolved as the form object does it:
  // the process variable of that name.
  static void BindSelection(VFormGridView* view, const char* name) {
    view->SetSelectionVariable(VStr<31>(name), kGridNoScope);
    Str255 ref;
    PascalName(name, ref);
    view->SetSelectionVariableRef(ref, ref[0] + 1);
  }
  // Row array which (0 style, 1 font colour, 2 back colour) named and
  // resolved the same way.
  static void BindRowArray(VFormGridView* view, UInt8 which, const char* name) {
    auto* data = new VGridVarData;
    data->SetArrayName(VStr<31>(name));
    data->SetArrayScope(1);
    view->AdoptRowArray(VGridView::RowArray(which), data);
    Str255 ref;
    PascalName(name, ref);
    view->SetRowArrayRef(which, ref, ref[0] + 1);
  }
  // A new view in place of the case's last one.
  VFormGridView* RemakeFormView(SInt32 columns, SInt32 width = 200, SInt32 height = 100) {
    delete view_;
    view_ = nullptr;
    owner_.events.clear();
    return MakeFormView(columns, width, height);
  }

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
