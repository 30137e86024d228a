/*
 * Turns a form's chain of object records into area layouts a page can be written from, and writes
 * two small pieces of HTML for it. The split first collects rectangles as columns, cuts them at
 * the lines and sorts them, and then builds the layout forms, because the number and order of
 * columns fix the page numbers. After that it copies each shown object into the area it falls in,
 * with coordinates relative to that area except on page 0. Whether an object is shown depends on
 * the page in force, so that page must be set before the split or the alignment is asked for. Both
 * layouts must be disposed by the caller, also after a failed split.
 */
#include "server/web/forms/ui/WebFormLayout.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace FormObjectRecord = forms::FormObjectRecord;
namespace FormRecord = forms::FormRecord;

namespace {

// The byte of a picture record where the form editor keeps the picture's
// display mode (2: drawn as the page's background).
using PictureDisplayMode = forms::PictureObjectRecord::pictByte102;
inline constexpr UInt8 kBackgroundPictureMode = 2;

bool DisplayKindShownWhenContextual(UInt8 kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 16:
    case 18:
    case 21:
    case 25:
    case 26:
    case 28: return true;
    default: return false;
  }
}

// Kind 9 records a page counts as buttons.
bool IsButtonObject(Handle record) {
  // Records of other kinds have no displayKind slot, so they are turned away before it is read.
  if (FormObjectRecord::kind::Get(record) != forms::kVariableObject) return false;
  switch (forms::VariableObjectRecord::displayKind::Get(record)) {
    case 2:
    case 7:
    case 8:
    case 18:
    case 28: return true;
    default: return false;
  }
}

// The comparisons are strict: rectangles that merely share an edge, such as 0 to 10 and 10 to 20,
// do not meet. A rectangle of zero height lying strictly inside the other still does.
bool Intersect(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Makes coordinates relative to the point (dh, dv), the horizontal offset coming first. A
// rectangle at top 120, left 60 moved by dh 50 and dv 100 lands at top 20, left 10.
Rect MovedTo(const Rect& r, SInt16 dh, SInt16 dv) {
  return Rect{SInt16(r.top - dv), SInt16(r.left - dh), SInt16(r.bottom - dv), SInt16(r.right - dh)};
}

// A copy of an owned handle, registered as the copy's slot; false when
// memory ran short (the slot is then cleared).
template <typename Slot>
bool CopyOwnedHandle(Handle copy) {
  // The record was copied byte by byte, so at this point the slot still holds the original's
  // handle. An empty slot needs no copy and counts as success.
  Handle h = Slot::GetHandle(copy);
  if (h == nullptr) return true;
  if (HandToHand(&h) != noErr) {
    // Without this the failed copy would keep pointing at the original's handle when it is
    // disposed.
    Slot::Set(copy, nullptr);
    return false;
  }
  Slot::Set(copy, h);
  return true;
}

// Pages 0 and 1 empty, then `columns` pages from 2 on.
bool MakeLayoutForm(WebFormLayout* layout, const std::vector<Rect>& columns) {
  layout->form = forms::NewFormRecord();
  layout->areas.assign(2, Rect{0, 0, 0, 0});
  if (layout->form == nullptr) return false;
  // Three columns give five page entries, numbered 0 to 4, and a stored pageCount of 4: the record
  // keeps the last page number, not the number of entries.
  const SInt32 pages = 2 + SInt32(columns.size());
  SetHandleSize(layout->form,
                Size(FormRecord::kPageTableOffset + forms::kFormPageEntryBytes * pages));
  if (MemError() != noErr) return false;
  // Zeroed entries are empty chains, which AppendToPage relies on to recognise the first record of
  // a page. The handle is dereferenced only now because resizing may have moved its block.
  std::memset(*layout->form + FormRecord::kPageTableOffset, 0,
              size_t(forms::kFormPageEntryBytes) * size_t(pages));
  FormRecord::pageCount::Set(layout->form, SInt16(pages - 1));
  for (const Rect& c : columns) layout->areas.push_back(c);
  return true;
}

// Adds at the end through the page's last pointer, so chains keep the order of the calls. The
// record's own next slot is not touched and must already be null.
void AppendToPage(WebFormLayout* layout, SInt32 page, Handle record) {
  Handle last = FormRecord::PageLast(layout->form, page);
  if (last == nullptr)
    FormRecord::SetPageFirst(layout->form, page, record);
  else
    FormObjectRecord::next::Set(last, record);
  FormRecord::SetPageLast(layout->form, page, record);
}

// The exchange sort of the columns by top: a pass swaps neighbours only when
// the later one starts higher, so equal tops keep their order.
void SortColumnsByTop(std::vector<Rect>* columns) {
  // Written as pass + 1 < size because the size is unsigned: size - 1 would wrap round for an
  // empty list.
  for (size_t pass = 0; pass + 1 < columns->size(); ++pass)
    for (size_t i = 0; i + 1 < columns->size() - pass; ++i)
      if ((*columns)[i + 1].top < (*columns)[i].top) std::swap((*columns)[i], (*columns)[i + 1]);
}

// Splits every column a horizontal line crosses more than 3 pixels inside.
void SplitColumnsAtLine(std::vector<Rect>* columns, const Rect& line) {
  // The line's top alone gives its height on the form, while left and right are put in order
  // because a line may be stored from right to left.
  const SInt16 y = line.top;
  const SInt16 lineLeft = std::min(line.left, line.right);
  const SInt16 lineRight = std::max(line.left, line.right);
  for (size_t i = 0; i < columns->size(); ++i) {
    Rect& c = (*columns)[i];
    // Keeps slivers from being cut off at the edges: a column from 100 to 200 is split for heights
    // 104 to 196. A line at 150 leaves 100 to 150 and 150 to 200.
    if (y <= c.top + 3 || y >= c.bottom - 3) continue;
    if (lineRight <= c.left || lineLeft >= c.right) continue;
    Rect lower = c;
    lower.top = y;
    c.bottom = y;
    // The insertion may move the vector's storage, so `c` must not be used after it.
    columns->insert(columns->begin() + SInt32(i) + 1, lower);
    // Steps over the lower half just inserted, which starts at the line itself. Later lines may
    // still split either half.
    ++i;
  }
}

// The first column (from page 2) that meets the rectangle; -1 for none.
SInt32 FindColumn(const WebFormLayout& layout, const Rect& r) {
  // The answer is a page number and not an index into the columns. Where columns overlap, the one
  // with the lowest page number wins, which after the sort is the one starting highest.
  for (SInt32 page = 2; page < layout.AreaCount(); ++page)
    if (Intersect(layout.areas[size_t(page)], r)) return page;
  return -1;
}

}  // namespace

bool IsObjectShownOnWeb(Handle object) {
  if (object == nullptr) return false;
  if (FormObjectRecord::flags::Get(object) & FormObjectRecord::kHiddenFlag) return false;
  const WebFormPage& page = WebFormPageInForce();
  switch (FormObjectRecord::kind::Get(object)) {
    case forms::kFieldObject:
    case forms::kPictureObject:
    case forms::kGroupBoxObject:
    case forms::kLibraryPictureObject: return page.contextual;
    case forms::kTextObject: return true;
    case forms::kRectObject: return page.browserKind == kBrowserPositioned40 && !page.ListMode();
    case forms::kLineObject: {
      const Rect r = FormObjectRecord::GetRect(object);
      // The absolute value also covers lines stored bottom to top. A line from 100 to 104 passes,
      // one from 100 to 105 does not.
      return page.contextual && std::abs(SInt32(r.bottom) - r.top) < 5;
    }
    case forms::kVariableObject: {
      const UInt8 kind = forms::VariableObjectRecord::displayKind::Get(object);
      return kind == 1 || (page.contextual && DisplayKindShownWhenContextual(kind));
    }
    default: return false;
  }
}

bool IsBareButton(Handle object) {
  const UInt8 kind = FormObjectRecord::kind::Get(object);
  if (kind != forms::kPictureObject && kind != forms::kLibraryPictureObject) return false;
  const Rect r = FormObjectRecord::GetRect(object);
  // Only the exact origin counts, so the test is meant for form coordinates; a record already
  // moved into an area can give another answer.
  return r.top == 0 && r.left == 0 && PictureDisplayMode::Get(object) == kBackgroundPictureMode;
}

Handle CopyFormObjectForWeb(forms::VFormContext* context, Handle object) {
  if (object == nullptr) return nullptr;
  // HandToHand replaces the handle it is given, so it works on a second variable and `object`
  // keeps the original.
  Handle copy = object;
  if (HandToHand(&copy) != noErr) return nullptr;
  // The slots the copy must not share with its original.
  FormObjectRecord::next::Set(copy, nullptr);
  // Cleared before any step that can fail, because DisposeWebFormObject deletes the run-time
  // object found here and would otherwise delete the original's.
  FormObjectRecord::runtimeObject::Set(copy, nullptr);
  bool ok = true;
  switch (FormObjectRecord::kind::Get(copy)) {
    case forms::kFieldObject:
      ok = CopyOwnedHandle<forms::FieldObjectRecord::extraRecord>(copy);
      break;
    case forms::kTextObject:
    case forms::kGroupBoxObject: ok = CopyOwnedHandle<forms::TextObjectRecord::text>(copy); break;
    case forms::kVariableObject:
      ok = CopyOwnedHandle<forms::VariableObjectRecord::extraRecord>(copy) &&
           CopyOwnedHandle<forms::VariableObjectRecord::designData>(copy);
      break;
    case forms::kPictureObject:
      ok = CopyOwnedHandle<forms::PictureObjectRecord::picture>(copy);
      break;
    default: break;
  }
  // Made last, when the record already has its own handles. Without a context the copy stays a
  // bare record.
  if (ok && context != nullptr) ok = forms::MakeFormObject(context, copy, 0) != nullptr;
  if (!ok) {
    DisposeWebFormObject(copy);
    return nullptr;
  }
  return copy;
}

void DisposeWebFormObject(Handle copy) {
  if (copy == nullptr) return;
  // The run-time object is found through the record, so it has to go before the record does.
  // Deleting null does nothing.
  delete forms::VFormObject::OfRecord(copy);
  forms::DisposeObjectRecord(copy);
}

Handle WebFormLayout::AreaObjects(SInt32 page) const {
  if (form == nullptr || page < 0 || page >= AreaCount()) return nullptr;
  return FormRecord::PageFirst(form, page);
}

void DisposeWebFormLayout(WebFormLayout* layout) {
  if (layout->form != nullptr) {
    // One set serves all pages, so a record is visited once even if two chains meet or one loops.
    std::unordered_set<Handle> seen;
    for (SInt32 page = 0; page < layout->AreaCount(); ++page)
      for (Handle r = layout->AreaObjects(page); r != nullptr && seen.insert(r).second;
           r = FormObjectRecord::next::GetHandle(r))
        delete forms::VFormObject::OfRecord(r);
    // The records must stay readable until here, since the walk above reads their next slots and
    // run-time objects.
    forms::DisposeObjectList(layout->form);
  }
  // The layout is left empty, so disposing it a second time does nothing.
  layout->form = nullptr;
  layout->areas.clear();
}

bool SplitFormForWeb(Handle objects, const WebFormMarkers& markers, forms::VFormContext* context,
                     WebFormLayout* rows, WebFormLayout* header) {
  // Columns from rectangles, then split by the lines.
  std::vector<Rect> rowColumns, headerColumns;
  // A record met twice ends the walk, so a looping chain cannot run forever. The set is cleared
  // before each new pass.
  std::unordered_set<Handle> seen;
  for (Handle r = objects; r != nullptr && seen.insert(r).second;
       r = FormObjectRecord::next::GetHandle(r)) {
    if (FormObjectRecord::kind::Get(r) != forms::kRectObject) continue;
    Rect box = FormObjectRecord::GetRect(r);
    // A rectangle across the header line feeds both lists. With the header line at 50 and the
    // detail line at 80, one from 30 to 90 gives a row column from 50 to 90 and a header column
    // from 30 to 50.
    if (box.top < markers.detailLine && box.bottom > markers.headerLine) {
      // Clipped on a copy, because the header test below still needs the rectangle's real top.
      Rect column = box;
      if (column.top < markers.headerLine) column.top = markers.headerLine;
      rowColumns.push_back(column);
    }
    if (box.top < markers.headerLine) {
      if (box.bottom > markers.headerLine) box.bottom = markers.headerLine;
      headerColumns.push_back(box);
    }
  }
  seen.clear();
  for (Handle r = objects; r != nullptr && seen.insert(r).second;
       r = FormObjectRecord::next::GetHandle(r)) {
    if (FormObjectRecord::kind::Get(r) != forms::kLineObject) continue;
    const Rect line = FormObjectRecord::GetRect(r);
    SplitColumnsAtLine(&rowColumns, line);
    SplitColumnsAtLine(&headerColumns, line);
  }
  SortColumnsByTop(&rowColumns);
  SortColumnsByTop(&headerColumns);
  // If the row layout cannot be made, the header layout is not started.
  if (!MakeLayoutForm(rows, rowColumns) || !MakeLayoutForm(header, headerColumns)) return false;

  // The shown objects, in the list's order.
  bool placedBefore = false;
  seen.clear();
  for (Handle r = objects; r != nullptr && seen.insert(r).second;
       r = FormObjectRecord::next::GetHandle(r)) {
    if (!IsObjectShownOnWeb(r)) continue;
    const Rect box = FormObjectRecord::GetRect(r);
    WebFormLayout* target = nullptr;
    SInt32 page = -1;
    Rect placed = box;
    if (box.top < markers.headerLine) {
      const bool bare = IsBareButton(r);
      // A background picture can take a header column only while no other object has been placed;
      // later ones go to page 0 of the row layout.
      const SInt32 column = bare && placedBefore ? -1 : FindColumn(*header, box);
      if (column >= 2) {
        target = header;
        page = column;
        const Rect& c = header->areas[size_t(column)];
        placed = MovedTo(box, c.left, c.top);
      } else {
        // Above the header line but in no column: the object keeps its form coordinates on page 0.
        target = rows;
        page = 0;
      }
    } else if (box.top < markers.detailLine && FindColumn(*rows, box) >= 2) {
      target = rows;
      page = FindColumn(*rows, box);
      const Rect& c = rows->areas[size_t(page)];
      placed = MovedTo(box, c.left, c.top);
    } else if (box.top >= markers.footerTop && box.top < markers.footerBottom) {
      target = rows;
      page = 1;
      // Just the vertical position becomes relative: with the footer at 300, an object at 310 is
      // placed at 10.
      placed = MovedTo(box, 0, markers.footerTop);
    } else {
      // Whatever lies in no column and outside the footer band is left out of both layouts.
      continue;
    }
    Handle copy = CopyFormObjectForWeb(context, r);
    if (copy == nullptr) return false;
    FormObjectRecord::SetRect(copy, placed);
    AppendToPage(target, page, copy);
    // Asks about the original, since a picture moved into the corner of its column would have the
    // copy at the origin and pass for a background.
    if (!IsBareButton(r)) placedBefore = true;
  }

  // The default accept button of a footer without a button.
  bool hasButton = false;
  for (Handle r = rows->AreaObjects(1); r != nullptr && !hasButton;
       r = FormObjectRecord::next::GetHandle(r))
    hasButton = IsButtonObject(r);
  if (!hasButton) {
    Handle button = forms::NewVariableObjectRecord();
    if (button == nullptr) return false;
    forms::VariableObjectRecord::displayKind::Set(button, 2);
    Str255 name;
    // Builds a Pascal string: the length byte, here 7, and then the characters without a closing
    // zero.
    name[0] = UInt8(std::strlen(kDefaultAcceptButtonName));
    std::memcpy(name + 1, kDefaultAcceptButtonName, name[0]);
    FormObjectRecord::name::Set(button, name);
    forms::VariableObjectRecord::variableName::Set(button, name);
    Str255 title;
    GetIndString(title, kDefaultAcceptTitleList, kDefaultAcceptTitleItem);
    forms::VariableObjectRecord::format::Set(button, title);
    // Top, left, bottom and right, relative to the footer area like the other objects of page 1.
    FormObjectRecord::SetRect(button, Rect{5, 5, 50, 50});
    if (context != nullptr && forms::MakeFormObject(context, button, 0) == nullptr) {
      // The button is in no chain yet, so disposing the layout would not reach it.
      forms::DisposeObjectRecord(button);
      return false;
    }
    AppendToPage(rows, 1, button);
  }
  return true;
}

OSErr WriteImageAlign(HandleBuffer* buffer, const Rect& object, const Rect& area) {
  const WebFormPage& page = WebFormPageInForce();
  // The area's first renderable object.
  Handle first = nullptr;
  std::unordered_set<Handle> seen;
  for (Handle r = page.objects; r != nullptr && seen.insert(r).second;
       r = FormObjectRecord::next::GetHandle(r)) {
    if (!IsObjectShownOnWeb(r) || IsBareButton(r)) continue;
    if (!Intersect(FormObjectRecord::GetRect(r), area)) continue;
    first = r;
    break;
  }
  if (first == nullptr) return buffer->error;
  const char* word = "middle";
  // An object starting above the area says little about its place in it, so the area's first
  // object decides. For an area from 100 to 140, a first object with top 101 gives "top", one from
  // 110 to 139 gives "bottom", and one from 110 to 130 gives "middle".
  if (object.top < area.top) {
    const Rect f = FormObjectRecord::GetRect(first);
    if (std::abs(SInt32(f.top) - area.top) <= 2)
      word = "top";
    else if (std::abs(SInt32(area.bottom) - f.bottom) > 2)
      word = "middle";
    else
      word = "bottom";
  } else if (std::abs(SInt32(object.top) - area.top) <= 2) {
    // Top is tested before bottom, so an object filling the whole area is aligned to the top.
    word = "top";
  } else if (std::abs(SInt32(area.bottom) - object.bottom) <= 2) {
    word = "bottom";
  }
  (void)PutBufferCString(buffer, " Align=\"");
  (void)PutBufferCString(buffer, word);
  return PutBufferCString(buffer, "\"");
}

OSErr WriteBooleanFieldInput(HandleBuffer* buffer, ConstStr255Param name, bool checked,
                             ConstStr255Param label) {
  // The search covers exactly the label's length byte, and the first semicolon splits it; further
  // ones stay in the second text.
  const UInt8* semicolon = static_cast<const UInt8*>(std::memchr(label + 1, ';', label[0]));
  auto input = [&](const char* type, const char* value, bool on, const UInt8* text, size_t n) {
    (void)PutBufferCString(buffer, "<INPUT Type=\"");
    (void)PutBufferCString(buffer, type);
    (void)PutBufferCString(buffer, "\" Name=\"");
    (void)PutBufferPStringAs(buffer, name, 3);
    (void)PutBufferCString(buffer, "\"");
    // The check box passes null and so gets no Value attribute.
    if (value != nullptr) {
      (void)PutBufferCString(buffer, " Value=\"");
      (void)PutBufferCString(buffer, value);
      (void)PutBufferCString(buffer, "\"");
    }
    if (on) (void)PutBufferCString(buffer, " checked");
    (void)PutBufferCString(buffer, ">");
    Str255 part;
    // The length fits one byte because each text is part of a Pascal string.
    part[0] = UInt8(n);
    std::memcpy(part + 1, text, n);
    (void)PutBufferPStringAs(buffer, part, 1);
    return PutBufferCString(buffer, "\r\n");
  };
  if (semicolon == nullptr) return input("checkbox", nullptr, checked, label + 1, label[0]);
  const size_t before = size_t(semicolon - (label + 1));
  (void)input("radio", "on", checked, label + 1, before);
  // "Yes;No" has length 6 and 3 characters before the semicolon, which leaves 6 - 3 - 1 = 2 for
  // "No". Negating `checked` marks exactly one button of the pair.
  return input("radio", "off", !checked, semicolon + 1, label[0] - before - 1);
}

}  // namespace server
