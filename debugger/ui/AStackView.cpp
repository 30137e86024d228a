/*
 * Shows the running call chain as a two-column tree: one row per level, with the level's
 * parameters beneath it. Row ids encode level and parameter number, and every later action
 * (showing a value, editing, opening, dragging) decodes the id and looks the frame up again in the
 * chain, so the view keeps no frame pointers. The chain's stamp at the last rebuild tells whether
 * the rows still fit; values are neither read nor set while they do not. Tree events arrive
 * through Notify, and double use of rows goes to the owner as messages.
 */
#include "debugger/ui/AStackView.h"

#include <algorithm>
#include <cstring>

#include "debugger/ACodeDesc.h"
#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/WatchItems.h"
#include "platform/Events.h"
#include "platform/Memory.h"

namespace debugger {

namespace {

// A parameter row's label: the language's parameter prefix and the number.
void StackParameterLabel(SInt16 number, StringPtr out, SInt16 size) {
  language::AWatchParameter item(number);
  item.GetName(out, size, nullptr);
}

// Copies a length-prefixed text into a cell's buffer of `capacity` bytes.
SInt16 FillStackCell(UInt8* buffer, SInt16 capacity, ConstStr255Param text) {
  if (!buffer || capacity <= 0) return 0;
  // Text longer than the buffer is cut: 40 bytes into a capacity of 31 copies 31. No end mark is
  // written, so the caller must pass on the returned length.
  const SInt16 n = std::min<SInt16>(text[0], capacity);
  std::memcpy(buffer, text + 1, size_t(n));
  return n;
}

// A row's id; false for no row.
bool StackRowReference(ATreeView* tree, SInt32 row, SInt32* id) {
  TreeItemInfo info;
  // The row is tested first because -1, the answer for no row, stands for the root in other tree
  // calls.
  if (row < 0 || !TreeGetItemInfo(tree, row, &info)) return false;
  *id = info.reference;
  return true;
}

// The edited text of an ended edit (the column edited is the second one:
// the first is never edited here).
void StackEditedText(const TreeNotification* data, Str255 out) {
  const TreeItemInfo& info = data->info;
  const UInt8* text = info.text2 ? info.text2 : info.text;
  const SInt16 length = info.text2 ? info.text2Length : info.textLength;
  // The length byte holds at most 255, so longer text is cut there; a missing text becomes an
  // empty one.
  out[0] = text ? UInt8(std::clamp<SInt16>(length, 0, 255)) : 0;
  if (out[0]) std::memcpy(out + 1, text, out[0]);
}

}  // namespace

AStackView::AStackView() : ATreeListView(Notify, 2, kStackListOptions, true) {}

AStackView::~AStackView() { RemoveAllRows(); }

AStack* AStackView::Chain() const { return RunningCallChain(); }

bool AStackView::RowsAreStale() const {
  AStack* chain = Chain();
  // Without a chain the rows always count as stale, so nothing looks for a frame through them.
  return !built_ || !chain || chain->Stamp() != builtStamp_;
}

// Null when there is no chain, no such level, or a level without a frame; callers must test for
// it.
language::MethodFrame* AStackView::LevelFrame(SInt32 level) const {
  AStack* chain = Chain();
  AStackEntry entry;
  if (!chain || !chain->GetEntry(level, &entry)) return nullptr;
  return entry.frame;
}

bool AStackView::Create(ConstStr255Param title, const AItemStyle* style) {
  // The base has to make the tree first, since RebuildRows inserts nothing without one.
  if (!ATreeListView::Create(title, style)) return false;
  RebuildRows();
  return true;
}

void AStackView::RemoveAllRows() {
  if (!treeView) return;
  // Nothing is drawn meanwhile: the window may be going too.
  TreeSetVisible(treeView, false);
  TreeDeleteItem(treeView, -1);
  TreeSetVisible(treeView, true);
}

// Replaces all rows with the chain's present levels, the highest level first. The tree is hidden
// throughout, so that it is drawn once at the end and not for every insertion.
void AStackView::RebuildRows() {
  AStack* chain = Chain();
  builtStamp_ = chain ? chain->Stamp() : 0;
  built_ = true;
  if (!treeView) return;
  StViewWindowPort port(this);
  TreeSetVisible(treeView, false);
  TreeDeleteItem(treeView, -1);
  SInt32 afterLevel = -1;
  for (SInt32 level = chain ? chain->Count() - 1 : -1; level >= 0; --level) {
    AStackEntry entry;
    if (!chain->GetEntry(level, &entry)) break;
    Str255 name = {0};
    SInt16 icon = 0;
    // A level without a descriptor still gets its row, with an empty name and icon 0.
    if (entry.descriptor) {
      entry.descriptor->GetDisplayName(name, sizeof(name), false);
      icon = entry.descriptor->GetIconId();
    }
    TreeItemInfo info;
    info.text = name + 1;
    info.textLength = name[0];
    info.flags = kTreeInfoSingleColumn | kTreeInfoExpandable;
    info.reference = StackLevelRowId(level);
    info.collapsedIcon = info.expandedIcon = icon;
    const SInt32 row = TreeInsertItem(treeView, -1, afterLevel, &info);
    // A level that could not be inserted is left out with its parameters; afterLevel keeps the
    // last good row, so the next level follows that one.
    if (row < 0) continue;
    afterLevel = row;
    // Without a frame there is no parameter count, so the level stays without rows beneath it.
    if (!entry.frame) continue;
    const SInt16 count = std::max<SInt16>(entry.frame->parameterCount, 0);
    SInt32 afterParameter = -1;
    // Number 0 has a row as well: a count of 2 gives the rows 0, 1 and 2, and a count of 0, or a
    // negative one, gives row 0 alone.
    for (SInt16 number = 0; number <= count; ++number) {
      Str255 label = {0};
      StackParameterLabel(number, label, sizeof(label));
      TreeItemInfo parameter;
      parameter.text = label + 1;
      parameter.textLength = label[0];
      // The value is asked for whenever the row is drawn.
      parameter.text2 = nullptr;
      parameter.reference = StackParameterRowId(level, number);
      const SInt32 added = TreeInsertItem(treeView, row, afterParameter, &parameter);
      if (added >= 0) afterParameter = added;
    }
  }
  TreeSetVisible(treeView, true);
  TreeDraw(treeView);
}

bool AStackView::RefreshIfChanged() {
  AStack* chain = Chain();
  const UInt32 stamp = chain ? chain->Stamp() : 0;
  // Differs from RowsAreStale in that a missing chain is no reason to rebuild if the rows were
  // built without one.
  if (built_ && stamp == builtStamp_) return false;
  RebuildRows();
  return true;
}

void AStackView::CollectLevelLabels(std::vector<std::string>* out) {
  if (!out) return;
  out->clear();
  for (SInt32 row = TreeGetRelatedItem(treeView, -1, kTreeFirstChild); row >= 0;
       row = TreeGetRelatedItem(treeView, row, kTreeNextSibling)) {
    UInt8 buffer[256];
    TreeItemInfo info;
    info.text = buffer;
    // On the way in the length tells the buffer's capacity; on the way out it is the length of the
    // label.
    info.textLength = 255;
    if (!TreeGetItemInfo(treeView, row, &info)) break;
    out->emplace_back(reinterpret_cast<const char*>(buffer),
                      size_t(std::clamp<SInt16>(info.textLength, 0, 255)));
  }
}

// Leaves an empty text for a level row, stale rows or a level without a frame, so a cell drawn
// between a change of the chain and the next rebuild shows no value from the wrong frame.
void AStackView::GetParameterValueText(SInt32 rowId, StringPtr text, SInt16 size) {
  if (!text || size <= 0) return;
  text[0] = 0;
  const SInt16 number = StackRowParameter(rowId);
  if (number < 0 || RowsAreStale()) return;
  language::MethodFrame* frame = LevelFrame(StackRowLevel(rowId));
  if (!frame) return;
  language::AWatchParameter item(number);
  item.GetValueText(text, std::min<SInt16>(size, 256), frame, 0);
}

bool AStackView::IsRowValueEditable(SInt32 rowId) {
  AStack* chain = Chain();
  if (StackRowParameter(rowId) < 0 || RowsAreStale() || !chain) return false;
  // Only the highest level's parameters may be edited: with three levels in the chain, those of
  // level 2.
  return StackRowLevel(rowId) == chain->Count() - 1 && LevelFrame(StackRowLevel(rowId));
}

bool AStackView::SetParameterFromText(SInt32 rowId, ConstStr255Param text) {
  // Tested again here because the chain may have changed between the start of the edit and its
  // end.
  if (!IsRowValueEditable(rowId)) return false;
  language::AWatchParameter item(StackRowParameter(rowId));
  return item.SetValueFromText(text, LevelFrame(StackRowLevel(rowId)));
}

// The meaning of the result depends on the code: for the two edit questions true forbids the edit,
// and for wanted texts it says that the cells were filled.
bool AStackView::Notify(ATreeView* tree, SInt16 code, TreeNotification* data) {
  auto* view = static_cast<AStackView*>(TreeGetOwnerView(tree));
  switch (code) {
    case kTreeEditFirst: return true;
    case kTreeEditSecond: return !view || !data || !view->IsRowValueEditable(data->info.reference);
    case kTreeTextsWanted: {
      if (!view || !data) return false;
      const SInt32 id = data->info.reference;
      const SInt16 number = StackRowParameter(id);
      if (number < 0) return false;
      TreeItemInfo& info = data->info;
      Str255 label = {0}, value = {0};
      StackParameterLabel(number, label, sizeof(label));
      view->GetParameterValueText(id, value, sizeof(value));
      // Both length fields come in as buffer capacities and go back as the lengths written.
      info.textLength = FillStackCell(info.text, info.textLength, label);
      info.text2Length = FillStackCell(info.text2, info.text2Length, value);
      return true;
    }
    case kTreeTextEdited: {
      if (!view || !data) return true;
      Str255 text = {0};
      StackEditedText(data, text);
      // The result is not needed: whether the text was taken or refused, the cell is filled again
      // from the parameter itself.
      view->SetParameterFromText(data->info.reference, text);
      // The cell shows the parameter's value as it now is, asked for anew.
      return false;
    }
    case kTreeDividerMoved:
      if (view) view->InvalidateHeader();
      return false;
    default: return false;
  }
}

bool AStackView::DragsStartedRow() {
  SInt32 id = 0;
  return DragRowId(&id) && StackRowParameter(id) >= 0;
}

bool AStackView::OpenItem(Point, UInt16) {
  SInt32 id = 0;
  if (!StackRowReference(treeView, GetFirstSelectedRow(), &id)) return true;
  const SInt32 level = StackRowLevel(id);
  const SInt16 number = StackRowParameter(id);
  // A level row opens its level, if it has a frame; a parameter row becomes a new watch item.
  if (number < 0) {
    if (language::MethodFrame* frame = LevelFrame(level); frame && owner)
      owner->DoMessage(kShowStackLevelCommand, reinterpret_cast<MsgWord>(frame), level);
    return true;
  }
  auto* item = new language::AWatchParameter(number);
  // Ownership passes with the message: an owner that answers true keeps the item, otherwise it is
  // deleted here.
  if (!owner || !owner->DoMessage(kAddStackWatchCommand, reinterpret_cast<MsgWord>(item)))
    delete item;
  return true;
}

bool AStackView::DragRowId(SInt32* id) {
  return StackRowReference(treeView, TreeGetRelatedItem(treeView, -1, kTreeDragRow), id);
}

// Hands over data that the caller must give back to DisposeDragData with the same flavor. When it
// returns false, neither data nor size has been set.
bool AStackView::GetDragData(OSType flavor, Ptr* data, SInt32* size) {
  if (!data || !size) return false;
  SInt32 id = 0;
  if (!DragRowId(&id)) return false;
  if (flavor == kStackWatchRefFlavor) {
    const SInt16 number = StackRowParameter(id);
    // A level row has no parameter to watch, so this flavor has nothing to offer for it.
    if (number < 0) return false;
    auto* ref = new language::AWatchRef(new language::AWatchParameter(number));
    *data = reinterpret_cast<Ptr>(ref);
    *size = SInt32(sizeof(language::AWatchRef));
    return true;
  }
  if (flavor == kTextFlavor) {
    UInt8 buffer[256];
    TreeItemInfo info;
    info.text = buffer;
    info.textLength = 255;
    if (!TreeGetItemInfo(treeView, TreeGetRelatedItem(treeView, -1, kTreeDragRow), &info))
      return false;
    const SInt16 n = std::clamp<SInt16>(info.textLength, 0, 255);
    // An empty label still gets a one-byte block, while the size reported for it is 0.
    Ptr block = NewPtr(std::max<Size>(n, 1));
    if (!block) return false;
    std::memcpy(block, buffer, size_t(n));
    *data = block;
    *size = n;
    return true;
  }
  return false;
}

void AStackView::DisposeDragData(OSType flavor, Ptr data) {
  if (!data) return;
  // Each flavor is released the way GetDragData made it: the watch reference with delete, the text
  // block with DisposePtr. Mixing the two would corrupt memory.
  if (flavor == kStackWatchRefFlavor)
    delete reinterpret_cast<language::AWatchRef*>(data);
  else
    DisposePtr(data);
}

void AStackView::BeginDrag(Point point, ADropDataHandler* drag) {
  SInt32 id = 0;
  // Dragging a level row adds no flavor, though the outline is still started.
  if (drag && DragRowId(&id) && StackRowParameter(id) >= 0) {
    drag->AddFlavor(kStackWatchRefFlavor);
    drag->AddFlavor(kTextFlavor);
  }
  TreeBeginDragOutline(treeView, point);
}

void AStackView::GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) {
  if (capacity <= 0) return;
  // The second column's title is an empty text, and only the first is looked up.
  if (second) second[0] = 0;
  GetDisplayWord(first, kStackTitleItem, capacity);
}

}  // namespace debugger
