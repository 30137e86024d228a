/*
 * Turns a form's stored bytes into design-time objects, page by page, and hands out each page's
 * list. LoadForm fetches the resource and passes it to LoadFormData, which picks a reader by the
 * first bytes: the chunk stream, the paged compact format or a single compact list. Both compact
 * readers go through ReadList, which reports damage only by a negative remaining count, so they
 * must check that count and free the partial list. GetPageObjects answers null until a load has
 * made a table and set hasTable_.
 */
#include "forms/layout/LayoutEditor.h"

#include <cstring>
#include <type_traits>

#include "engine/structure/PseudoResources.h"
#include "forms/layout/DrawingObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/ImageObject.h"
#include "forms/layout/LayoutObjectClasses.h"
#include "forms/layout/SubFormObject.h"
#include "forms/layout/TextObject.h"
#include "forms/runtime/FormResources.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ProcessContextTable.h"

namespace forms {

namespace {

// Form events 11 and 12 are always on at design time.
constexpr UInt32 kDesignEventBits = 0x1800;
// Contains both design bits (0x1800) already, so LoadCompact can assign this mask outright without
// losing them.
constexpr UInt32 kCompactEventMask = 0x1EBD3FFF;
constexpr SInt64 kCompactHeadBytes = 4;

SInt32& LiveEditors() {
  static SInt32 count = 0;
  return count;
}

// The editor that made the last invalid page request.
const LayoutEditor*& LastInvalidRequester() {
  static const LayoutEditor* editor = nullptr;
  return editor;
}

// The object a compact kind makes; null for a kind with no object, or whose
// class cannot read its block yet.
LayoutObject* NewCompactObject(UInt8 kind, Layout* layout, bool* known) {
  *known = true;
  // A kind not listed clears *known, and ReadList ends the list there without an error. A listed
  // kind that gives no object counts as damage instead, because nothing can then tell how long its
  // block is.
  switch (kind) {
    case 1: return NewObjectIfComplete<FieldObject>(layout);
    case 2: return new RectObject(layout);
    case 3: return new RoundRectObject(layout);
    case 4: return new OvalObject(layout);
    case 5: return new TextObject(layout);
    case 6: return new LineObject(layout);
    case 9: return NewObjectIfComplete<VarObject>(layout);
    case 10: return new ImageObject(layout);
    case 11: return new SubFormObject(layout);
    case 18: return new GroupObject(layout);
    case 19: return new MatrixObject(layout);
    case 20: return new GroupBoxObj(layout);
    case 22: {
      // The list box layout object reads the item whole; without it the
      // placeholder steps over it.
      auto make = GetLayoutListBoxMakers().newListBox;
      return make != nullptr ? make(layout) : new ListBoxPlaceholder(layout);
    }
    default: *known = false; return nullptr;
  }
}

// Each step is two bytes, the first being the kind, followed by the object's block. A group takes
// the list after it as its children, up to that list's own end step, and this level then goes on:
// group, rectangle, 0, line gives a group holding the rectangle, with the line as the group's
// neighbour.
LayoutObject* ReadList(const UInt8** cursor, SInt64* remaining, Layout* layout, LayoutObject** last,
                       SInt32 depth) {
  LayoutObject* head = nullptr;
  LayoutObject* tail = nullptr;
  auto damaged = [&] { *remaining = -1; };
  LayoutNameCounters* counters = layout != nullptr ? &layout->nameCounters : &ProgramNameCounters();
  while (*remaining >= 2) {
    const UInt8 kind = (*cursor)[0];
    if (kind == 0) {
      *cursor += 2;
      *remaining -= 2;
      break;
    }
    bool known = false;
    LayoutObject* object = NewCompactObject(kind, layout, &known);
    if (!known) {
      *cursor += 2;
      *remaining -= 2;
      break;
    }
    if (object == nullptr) {
      damaged();
      break;
    }
    const SInt64 left = *remaining - 2;
    const SInt32 used =
        object->ReadFromBlock(*cursor + 2, SInt32(std::min<SInt64>(left, 0x7FFFFFFF)));
    // A block that is too small answers the size it needs, so an answer above `left` means the
    // data ends early: with 6 bytes left and an answer of 8 the object is dropped.
    if (used < 0 || used > left) {
      delete object;
      damaged();
      break;
    }
    *cursor += 2 + used;
    *remaining -= 2 + used;
    // Done before the children are read, so an outer group takes a lower default number than the
    // groups inside it.
    SetDefaultObjectName(object, object->GetRecordKind(), counters);
    if (object->IsGroup()) {
      // The nesting comes from the data, so this bounds the recursion.
      if (depth >= kMaxCompactGroupDepth) {
        delete object;
        damaged();
        break;
      }
      auto* group = static_cast<GroupObject*>(object);
      LayoutObject* childLast = nullptr;
      LayoutObject* child = ReadList(cursor, remaining, layout, &childLast, depth + 1);
      while (child != nullptr) {
        // Taken before AppendChild, which gets the child with its links and may change them.
        LayoutObject* next = child->GetNext();
        group->AppendChild(child);
        child = next;
      }
    }
    // The object is linked even when reading its children failed, so the caller receives one list
    // that reaches everything still allocated and can free it.
    object->SetPrevious(tail);
    object->SetNext(nullptr);
    if (tail != nullptr)
      tail->SetNext(object);
    else
      head = object;
    tail = object;
    if (*remaining < 0) break;
  }
  // A single byte left over cannot hold a step. It counts as used, so it is not taken for damage
  // or for another page's list.
  if (*remaining >= 0 && *remaining < 2 && *remaining != 0) *remaining = 0;
  *last = tail;
  return head;
}

}  // namespace

LayoutObject* ReadCompactObjectList(const UInt8** cursor, SInt64* remaining, Layout* layout,
                                    LayoutObject** last) {
  return ReadList(cursor, remaining, layout, last, 0);
}

LayoutEditor::LayoutEditor(SInt16 formId, SInt16 formIdAlias)
    : formId_(formId),
      formIdAlias_(formIdAlias != 0 ? formIdAlias : formId),
      properties_(DefaultFormProperties(false)) {
  // A new Layout already has page 0; the editor starts with no pages at all until a load makes
  // them.
  layout_.pages.clear();
  ++LiveEditors();
}

LayoutEditor::~LayoutEditor() {
  --LiveEditors();
  // Otherwise a later editor allocated at the same address would be taken for this one and its
  // first invalid request would not be logged.
  if (LastInvalidRequester() == this) LastInvalidRequester() = nullptr;
  DisposePageTable(&layout_.pages);
}

SInt32 LayoutEditor::LiveCount() { return LiveEditors(); }

SInt32 LayoutEditor::GetPageCount() const {
  return hasTable_ ? SInt32(layout_.pages.size()) - 1 : -1;
}

SInt32 LayoutEditor::LoadForm() {
  if (formId_ == 0) return 1;
  Handle data = nullptr;
  if (shell::ProcessUsesApplicationForms()) {
    data = GetResource(kFormResourceType, formId_);
    if (data == nullptr) return 1;
    // The reader allocates objects while it holds a pointer into the handle, so the block must not
    // be purged until it is done.
    HNoPurge(data);
    (void)LoadFormData(data);
    HPurge(data);
    return 1;
  }
  data = GetPseudoResource(kFormResourceType, formId_, true);
  if (data == nullptr) return 1;
  LockPseudoResource(data);
  (void)LoadFormData(data);
  UnlockPseudoResource(data);
  return 1;
}

SInt32 LayoutEditor::LoadFormData(Handle data) {
  DisposePageTable(&layout_.pages);
  hasTable_ = false;
  currentPage_ = 0;
  if (data == nullptr || *data == nullptr) return 1;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*data);
  const SInt64 length = GetHandleSize(data);
  properties_.eventMask[0] |= kDesignEventBits;
  if (length >= 4 && (std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "MROF", 4) == 0)) {
    // The stream is read into copies, which replace the members only on success; a failed read
    // leaves no table, and GetPageCount answers -1.
    LayoutFormProperties properties = properties_;
    InitLayerTable(&properties);
    std::vector<LayoutPage> pages;
    if (ReadLayoutObjectsFromStream(data, &pages, &properties, formId_) == 0) {
      // Every layer is shown.
      for (LayoutLayer& layer : properties.layers) layer.flagA = layer.flagB = 1;
      properties_ = properties;
      layout_.pages = std::move(pages);
      hasTable_ = true;
      currentPage_ = 1;
      if (auto lookHandler = GetLayoutObjectHooks().lookHandler)
        lookHandler_ = lookHandler(properties_.look);
    }
    return 1;
  }
  // Data of length 0 also goes to LoadSingleList, which then makes an empty page 1.
  if (length >= 1 && bytes[0] == kCompactFormVersion)
    LoadCompact(bytes, length);
  else
    LoadSingleList(bytes, length);
  return 1;
}

void LayoutEditor::LoadCompact(const UInt8* data, SInt64 length) {
  properties_.eventMask[0] = kCompactEventMask;
  properties_.eventMask[1] = 0;
  properties_.fixedWidth = properties_.fixedHeight = 0;
  properties_.autoA = properties_.autoB = 0;
  properties_.optionB = 0;
  if (length < kCompactHeadBytes) {
    layout_.pages.assign(2, LayoutPage{});
    hasTable_ = true;
    currentPage_ = 1;
    return;
  }
  const SInt16 count = SInt16(platform::ReadBE16(data + 2));
  // Each page's list takes at least its end step.
  const SInt64 pages = count < 0 ? 0 : std::min<SInt64>(count, (length - kCompactHeadBytes) / 2);
  // Page 0 gets an entry but no objects, since the lists start at page 1. With a count of 5 and 8
  // bytes of data, only (8 - 4) / 2 = 2 lists can be present: the table is cut to 3 entries for
  // reading and grown back to 6 afterwards. A count of 0 or less leaves page 0 alone.
  layout_.pages.assign(size_t(std::max<SInt64>(count, 0)) + 1, LayoutPage{});
  if (SInt64(count) > pages) layout_.pages.resize(size_t(pages) + 1);
  const UInt8* cursor = data + kCompactHeadBytes;
  SInt64 remaining = length - kCompactHeadBytes;
  for (SInt64 page = 1; page <= pages && remaining > 0; ++page) {
    LayoutObject* last = nullptr;
    LayoutObject* first = ReadCompactObjectList(&cursor, &remaining, &layout_, &last);
    layout_.pages[size_t(page)].head = first;
    layout_.pages[size_t(page)].tail = last;
    if (remaining < 0) break;
  }
  if (remaining < 0) {
    // Damaged: nothing read is kept; an empty one-page layout remains.
    DisposePageTable(&layout_.pages);
    layout_.pages.assign(2, LayoutPage{});
  } else if (SInt64(count) > pages) {
    // The pages the bytes could not hold stay empty.
    layout_.pages.resize(size_t(count) + 1);
  }
  hasTable_ = true;
  currentPage_ = 1;
}

void LayoutEditor::LoadSingleList(const UInt8* data, SInt64 length) {
  layout_.pages.assign(2, LayoutPage{});
  const UInt8* cursor = data;
  SInt64 remaining = length;
  LayoutObject* last = nullptr;
  LayoutObject* first = ReadCompactObjectList(&cursor, &remaining, &layout_, &last);
  // The objects read so far belong to no page yet, so a temporary table lets DisposePageTable
  // delete them. The layout keeps its two empty pages.
  if (remaining < 0) {
    LayoutPage page{first, last};
    std::vector<LayoutPage> lost{page};
    DisposePageTable(&lost);
  } else {
    layout_.pages[1] = LayoutPage{first, last};
  }
  hasTable_ = true;
  currentPage_ = 1;
}

LayoutObject* LayoutEditor::GetPageObjects(SInt16 page) {
  const SInt32 wanted = page == -1 ? currentPage_ : page;
  if (hasTable_ && wanted >= 0 && wanted < SInt32(layout_.pages.size()))
    return layout_.pages[size_t(wanted)].head;
  // A valid request does not reset the requester, so the same editor is logged again only after
  // another editor has made an invalid request.
  if (LastInvalidRequester() != this) {
    LastInvalidRequester() = this;
    platform::Logf(platform::LogLevel::kDebug, "Page is invalid!");
  }
  return nullptr;
}

}  // namespace forms
