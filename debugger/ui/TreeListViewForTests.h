// Test support for the views built on the tree list: its engine, its rows in
// order and what they show, and an edit in place typed as a person would. Header only: tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/ATreeListView.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/TreeCalls.h"

namespace debugger::test {

inline ATreeView_Mac* TreeEngineOf(ATreeListView* view) {
  return static_cast<ATreeView_Mac*>(view->treeView);
}

// The rows under `parent` (-1: the top-level rows), in display order.
inline std::vector<SInt32> TreeChildRows(ATreeListView* view, SInt32 parent = -1) {
  std::vector<SInt32> rows;
  for (SInt32 r = TreeGetRelatedItem(view->treeView, parent, kTreeFirstChild); r >= 0;
       r = TreeGetRelatedItem(view->treeView, r, kTreeNextSibling))
    rows.push_back(r);
  return rows;
}

// A row's two texts and the rest of what the engine says of it (the text
// pointers cleared).
struct TreeRowRead {
  std::string text, text2;
  TreeItemInfo info;
};
inline TreeRowRead ReadTreeRow(ATreeListView* view, SInt32 row) {
  UInt8 text[256], text2[256];
  TreeItemInfo info;
  info.text = text;
  info.textLength = 255;
  info.text2 = text2;
  info.text2Length = 255;
  EXPECT_TRUE(TreeGetItemInfo(view->treeView, row, &info));
  TreeRowRead read{std::string(reinterpret_cast<char*>(text), size_t(info.textLength)),
                   std::string(reinterpret_cast<char*>(text2), size_t(info.text2Length)), info};
  read.info.text = nullptr;
  read.info.text2 = nullptr;
  return read;
}

// Types `text` into the row's column in place (the whole text replaced),
// then Return; false when the edit would not start.
inline bool EditTreeRow(ATreeListView* view, SInt32 row, bool secondColumn, std::string_view text) {
  ATreeView_Mac* engine = TreeEngineOf(view);
  engine->SelectRow(row, 0, secondColumn);
  if (!engine->BeginEdit(row)) return false;
  for (char c : text) view->HandleKey(SInt16(UInt8(c)), 0);
  view->HandleKey(kReturnKey, 0);
  EXPECT_FALSE(engine->IsEditing());
  return true;
}

}  // namespace debugger::test
