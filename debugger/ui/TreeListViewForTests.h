// Test support for the views built on the tree list: its engine, and an edit
// in place typed as a person would. Header only: tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/ATreeListView.h"
#include "debugger/ui/ATreeView_Mac.h"

namespace debugger::test {

inline ATreeView_Mac* TreeEngineOf(ATreeListView* view) {
  return static_cast<ATreeView_Mac*>(view->treeView);
}

// Types `text` into the row's column in place (the whole text replaced),
// then Return; false when the edit would not start.
inline bool EditTreeRow(ATreeListView* view, SInt32 row, bool secondColumn,
                        std::string_view text) {
  ATreeView_Mac* engine = TreeEngineOf(view);
  engine->SelectRow(row, 0, secondColumn);
  if (!engine->BeginEdit(row)) return false;
  for (char c : text) view->HandleKey(SInt16(UInt8(c)), 0);
  view->HandleKey(kReturnKey, 0);
  EXPECT_FALSE(engine->IsEditing());
  return true;
}

}  // namespace debugger::test
