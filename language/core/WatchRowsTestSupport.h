// A watch list without a screen for the tests of watch items and
// categories: rows in a forest, each holding its item id as a list row
// does, expanded and collapsed through the item's own operations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "language/core/WatchItems.h"

namespace language::test {

class FakeWatchRows : public AWatchRows {
 public:
  // The item behind a row's id, with one use taken for the caller; null
  // when the id names nothing. The default knows object ids only.
  using Decoder = AWatch* (*)(UInt32 id);

  struct Row {
    SInt32 parent = -1;
    UInt32 id = 0;
    AWatch* item = nullptr;  // one use held
    WatchRow record;
    bool alive = false;
  };

  explicit FakeWatchRows(MethodFrame* frame = nullptr, Decoder decoder = nullptr)
      : frame_(frame), decoder_(decoder) {}
  ~FakeWatchRows() override { Clear(); }

  SInt32 InsertRow(SInt32 parent, SInt32 after, AWatch* item) override {
    const UInt32 id = item->MakeItemID();
    if (id == 0) return -1;
    Row row;
    row.parent = parent;
    row.id = id;
    row.item = Decode(id, item);
    item->FillRow(&row.record, frame_);
    row.alive = true;
    rows_.push_back(row);
    const SInt32 index = SInt32(rows_.size() - 1);
    std::vector<SInt32>& siblings = Children(parent);
    auto at = siblings.begin();
    if (after >= 0) {
      at = std::find(siblings.begin(), siblings.end(), after);
      if (at != siblings.end()) ++at;
    }
    siblings.insert(at, index);
    if (rows_[size_t(index)].item) rows_[size_t(index)].item->BuildChildren(this, index);
    return index;
  }
  void DeleteChildren(SInt32 row) override {
    std::vector<SInt32> children = Children(row);
    for (SInt32 child : children) Delete(child);
    Children(row).clear();
  }
  SInt32 FirstChild(SInt32 row) override {
    const std::vector<SInt32>& c = Children(row);
    return c.empty() ? -1 : c.front();
  }
  SInt32 NextSibling(SInt32 row) override {
    const std::vector<SInt32>& c = Children(rows_[size_t(row)].parent);
    auto at = std::find(c.begin(), c.end(), row);
    return at == c.end() || at + 1 == c.end() ? -1 : *(at + 1);
  }
  bool IsExpanded(SInt32 row) override {
    return (rows_[size_t(row)].record.flags & kWatchRowExpanded) != 0;
  }
  void SetExpanded(SInt32 row, bool expanded) override {
    Row& r = rows_[size_t(row)];
    if (expanded == IsExpanded(row)) return;
    if (expanded) {
      r.record.flags |= kWatchRowExpanded;
      if (r.item) r.item->OnExpand(this, row);
    } else {
      rows_[size_t(row)].record.flags &= ~kWatchRowExpanded;
      if (rows_[size_t(row)].item) rows_[size_t(row)].item->OnCollapse(this, row);
    }
  }
  UInt32 GetRowFlags(SInt32 row) override { return rows_[size_t(row)].record.flags; }
  void SetRowFlags(SInt32 row, UInt32 flags) override { rows_[size_t(row)].record.flags = flags; }
  MethodFrame* Frame() override { return frame_; }
  bool SortsByName() override { return sortByName; }

  // A top-level row for the item (a copy; the item stays the caller's).
  SInt32 Add(AWatch* item) {
    const std::vector<SInt32>& top = Children(-1);
    return InsertRow(-1, top.empty() ? -1 : top.back(), item);
  }
  // Refreshes the row and, when it answers so, its children.
  void Refresh(SInt32 row, bool rebuild = false) {
    if (!Item(row)->Refresh(this, row, rebuild)) return;
    std::vector<SInt32> children = Children(row);
    for (SInt32 child : children) Refresh(child, rebuild);
  }
  AWatch* Item(SInt32 row) { return rows_[size_t(row)].item; }
  UInt32 Id(SInt32 row) const { return rows_[size_t(row)].id; }
  const WatchRow& Record(SInt32 row) const { return rows_[size_t(row)].record; }
  std::vector<SInt32> ChildRows(SInt32 row) { return Children(row); }
  std::string Label(SInt32 row, SInt32 flags = 0) {
    Str255 text;
    Item(row)->GetLabel(text, 256, frame_, flags);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
  }
  std::string Value(SInt32 row, SInt32 flags = 0) {
    Str255 text;
    Item(row)->GetValueText(text, 256, frame_, flags);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
  }
  std::vector<std::string> ChildLabels(SInt32 row, SInt32 flags = 0) {
    std::vector<std::string> labels;
    for (SInt32 child : Children(row)) labels.push_back(Label(child, flags));
    return labels;
  }
  void Clear() {
    std::vector<SInt32> top = Children(-1);
    for (SInt32 row : top) Delete(row);
    Children(-1).clear();
  }

  bool sortByName = false;

 private:
  AWatch* Decode(UInt32 id, AWatch* templateItem) {
    if (decoder_ != nullptr) return decoder_(id);
    AWatch* item = FindLiveWatchItem(id);
    if (item == nullptr) {
      // A compact id: an item of its own, as a decoder would make.
      item = templateItem->NewInstance();
    }
    item->AddUse();
    return item;
  }
  void Delete(SInt32 row) {
    Row& r = rows_[size_t(row)];
    if (!r.alive) return;
    DeleteChildren(row);
    r.alive = false;
    if (r.item) r.item->ReleaseUse();
    r.item = nullptr;
    ReleaseWatchItemID(r.id);
  }
  std::vector<SInt32>& Children(SInt32 row) {
    if (row < 0) return top_;
    if (children_.size() <= size_t(row)) children_.resize(size_t(row) + 1);
    return children_[size_t(row)];
  }

  MethodFrame* frame_;
  Decoder decoder_;
  std::vector<Row> rows_;
  std::vector<SInt32> top_;
  std::vector<std::vector<SInt32>> children_;
};

}  // namespace language::test
