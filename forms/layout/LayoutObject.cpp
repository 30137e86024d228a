/*
 * Holds what the design-time form objects share: their links, rectangle, colours, look and name,
 * the default answers of the virtual operations, and the page lists that own them. Reading fills
 * an object through the chunk or block helpers, a layout links it into a page, and
 * FillRecordHeader copies its common part into a run-time record. The write helpers emit fields in
 * the order in which the read helpers take them, so the two must change together. Names are made
 * unique by walking the layout's lists with LayoutObjectIterator, which keeps a stack instead of
 * recursing.
 */
#include "forms/layout/LayoutObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "forms/layout/GroupObject.h"
#include "forms/layout/LayoutObjectIFF.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/system/PStrings.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace forms {

namespace {

constexpr SInt16 kNoTextBaseline = 32000;
constexpr SInt16 kDefaultNamesList = 803;
constexpr char kListBoxNamePrefix[] = "ListBox";
// Lies beyond the 21 entries of LayoutNameCounters::byKind, so it must never be used as an index
// there.
constexpr UInt8 kListBoxKind = 22;

// Division truncates toward zero, so 101 at 50 percent gives 50 and -101 gives -50. A result out
// of range is pinned: 30000 at 200 percent gives 32767, not a wrapped negative value.
SInt16 Scaled(SInt16 coordinate, SInt16 percent) {
  const SInt64 value = SInt64(coordinate) * percent / 100;
  return SInt16(std::clamp<SInt64>(value, -32768, 32767));
}

// Writes only the length byte and the characters kept, so a 32-byte Str31 is large enough for
// `out`.
void CopyName(Str255 out, ConstStr255Param name) {
  const UInt8 n = std::min(name[0], kLayoutNameLimit);
  out[0] = n;
  std::memcpy(out + 1, name + 1, n);
}

// Appends text to a name, cutting it so that both fit in 31 characters.
void AppendCut(Str255 name, const std::string& text) {
  // The number has priority over the stem: a 31-character name with "12" appended is first cut to
  // 29 characters. `text` itself must not exceed 31 characters; the callers pass decimal numbers,
  // which are at most 11.
  const Size room = kLayoutNameLimit - std::min<Size>(text.size(), kLayoutNameLimit);
  if (name[0] > room) name[0] = UInt8(room);
  std::memcpy(name + 1 + name[0], text.data(), text.size());
  name[0] = UInt8(name[0] + text.size());
}

// Whether an object of the layout other than `self` has the name.
bool NameTaken(ConstStr255Param name, const LayoutObject* self, const Layout& layout) {
  auto search = [&](LayoutObject* root) {
    for (LayoutObjectIterator it(root, true, true); it.Current() != nullptr; it.Next()) {
      // An object already linked into the layout would otherwise clash with its own name.
      if (it.Current() == self) continue;
      Str255 other;
      it.Current()->GetName(other);
      if (ComparePStringsBinary(other, name) == 0) return true;
    }
    return false;
  };
  for (const LayoutPage& page : layout.pages)
    if (search(page.head)) return true;
  return search(layout.extraHead);
}

}  // namespace

LayoutObjectHooks& GetLayoutObjectHooks() {
  // One instance for the whole program. Objects ask for their look handler when the look is read
  // or set, so a hook installed later does not reach objects that already exist.
  static LayoutObjectHooks hooks;
  return hooks;
}

// ---- Layouts and their pages.

Layout::~Layout() {
  DisposePageTable(&pages);
  for (LayoutObject* o = extraHead; o != nullptr;) {
    // Read before the delete, which takes the link with it.
    LayoutObject* next = o->GetNext();
    delete o;
    o = next;
  }
}

void Layout::AppendToPage(SInt32 page, LayoutObject* object) {
  // The object stays unlinked here, and the caller still owns it.
  if (page < 0) return;
  if (size_t(page) >= pages.size()) pages.resize(size_t(page) + 1);
  // The reference is taken after the resize, which may move the entries.
  LayoutPage& p = pages[size_t(page)];
  object->SetPrevious(p.tail);
  object->SetNext(nullptr);
  if (p.tail != nullptr)
    p.tail->SetNext(object);
  else
    p.head = object;
  p.tail = object;
}

void Layout::RemoveFromPage(SInt32 page, LayoutObject* object) {
  if (page < 0 || size_t(page) >= pages.size()) return;
  LayoutPage& p = pages[size_t(page)];
  // Without a neighbour on one side, that end of the page is moved only if it really is this
  // object, so an unlinked object that is not on the page leaves the page as it was.
  if (object->GetPrevious() != nullptr)
    object->GetPrevious()->SetNext(object->GetNext());
  else if (p.head == object)
    p.head = object->GetNext();
  if (object->GetNext() != nullptr)
    object->GetNext()->SetPrevious(object->GetPrevious());
  else if (p.tail == object)
    p.tail = object->GetPrevious();
  // Cleared last, because both branches above still read the links. The object can then be
  // appended elsewhere.
  object->SetNext(nullptr);
  object->SetPrevious(nullptr);
}

Handle CopyOwnedHandle(Handle h) {
  if (h == nullptr) return nullptr;
  // HandToHand replaces the handle in its argument by a new one, so it is given a local variable
  // and `h` keeps its contents and owner.
  Handle copy = h;
  return HandToHand(&copy) == noErr ? copy : nullptr;
}

void DisposePageTable(std::vector<LayoutPage>* pages) {
  // The test comes before the decrement, so the unsigned index counts down to 0 and stops without
  // wrapping.
  for (size_t i = pages->size(); i-- > 0;) {
    for (LayoutObject* o = (*pages)[i].head; o != nullptr;) {
      LayoutObject* next = o->GetNext();
      delete o;
      o = next;
    }
  }
  // With the table empty, a second call finds nothing to delete; the Layout destructor relies on
  // this after an editor has already disposed of its pages.
  pages->clear();
}

// ---- Themes.

CThemesEditable::~CThemesEditable() { delete themes_; }

SInt32 CThemesEditable::Count() const { return themes_ != nullptr ? themes_->GetCount() : 0; }

VLongArray& CThemesEditable::GetThemes() {
  if (themes_ == nullptr) themes_ = new VLongArray(1);
  return *themes_;
}

bool CThemesEditable::CopyFrom(const CThemesEditable& other) {
  // An empty source makes no list here. Past this test the source has at least one id, so its
  // themes_ pointer is not null.
  if (other.Count() == 0) {
    if (themes_ != nullptr) themes_->RemoveAll();
    return true;
  }
  return GetThemes().CopyFrom(*other.themes_);
}

// ---- The object.

LayoutObject::LayoutObject(Layout* layout) : layout_(layout) {
  // Without a layout the layer stays 0.
  if (layout != nullptr) layer = layout->currentLayer;
}

// The links and the group are left out of the list, so they start null and the copy belongs to no
// list until someone links it.
LayoutObject::LayoutObject(const LayoutObject& other)
    : VObject(),
      recordOptionA(other.recordOptionA),
      designFlagA(other.designFlagA),
      recordOptionB(other.recordOptionB),
      designFlagB(other.designFlagB),
      hidden(other.hidden),
      designOptionC(other.designOptionC),
      reserved(other.reserved),
      rect_(other.rect_),
      foreColor_(other.foreColor_),
      backColor_(other.backColor_),
      lookHandler_(other.lookHandler_),
      look_(other.look_),
      lookOption_(other.lookOption_),
      layout_(other.layout_) {
  layer = layout_ != nullptr ? layout_->currentLayer : 0;
  std::memcpy(name_, other.name_, sizeof name_);
  (void)themes_.CopyFrom(other.themes_);
  // Because this runs in the base constructor, SetName resolves to the base version even when a
  // derived class overrides it. If the original is in the layout, its name counts as taken and the
  // copy gets a number.
  if (layout_ != nullptr) MakeUniqueObjectName(other.name_, this, layout_);
}

LayoutObject::~LayoutObject() = default;

// Binds the virtual ReadChunk to the chunk calls, so a class normally needs to override only
// ReadChunk; WriteToIFF does the same with WriteChunks.
SInt32 LayoutObject::ReadFromIFF(LayoutReadState& state, IFFGroupContext* context) {
  return ReadObjectChunk(context, [&](ChunkBodyReader& in) { return ReadChunk(state, in); });
}
SInt32 LayoutObject::WriteToIFF(LayoutWriteState& state, IFFGroupContext* context) {
  return WriteObjectChunks(context,
                           [&](LayoutChunkSink& sink) { return WriteChunks(state, sink); });
}
SInt32 LayoutObject::ReadChunk(const LayoutReadState&, ChunkBodyReader&) { return -6; }
SInt32 LayoutObject::WriteChunks(LayoutWriteState&, LayoutChunkSink&) const { return -6; }

void LayoutObject::GetColors(SInt32* fore, SInt32* back) const {
  *fore = foreColor_;
  *back = backColor_;
}
void LayoutObject::GetColors3(SInt32* fore, SInt32* back, SInt32* third) const {
  // The virtual call lets a class that overrides GetColors answer here too.
  GetColors(fore, back);
  *third = 0;
}
LayoutObject* LayoutObject::GetNext() const { return next_; }
LayoutObject* LayoutObject::GetPrevious() const { return previous_; }
SInt16 LayoutObject::GetBaseline() const { return kNoTextBaseline; }
void LayoutObject::GetRect(Rect* out) const { *out = rect_; }
// Copies only the length byte and the characters in use; the rest of `out` is left as it was.
void LayoutObject::GetName(Str255 out) const { std::memcpy(out, name_, size_t(name_[0]) + 1); }
void LayoutObject::SetName(ConstStr255Param name) { CopyName(name_, name); }
void LayoutObject::ApplyVersion(SInt32) {}

bool LayoutObject::IsGroup() const { return false; }
bool LayoutObject::IsMatrix() const { return false; }
bool LayoutObject::IsEditable() const { return false; }
bool LayoutObject::IsField() const { return false; }
bool LayoutObject::IsVariable() const { return false; }
bool LayoutObject::IsSubForm() const { return false; }
bool LayoutObject::IsReserved() const { return false; }
bool LayoutObject::IsFrame() const { return false; }

void LayoutObject::GetTextMetrics(SInt16* lineHeight, SInt16* baseline) const {
  *lineHeight = -1;
  *baseline = -1;
}
void LayoutObject::RemapFont(const UInt8*, Size) {}
void LayoutObject::SetColors(SInt32 fore, SInt32 back) {
  foreColor_ = fore;
  backColor_ = back;
}
void LayoutObject::SetColors2(SInt32 fore, SInt32 back) { SetColors(fore, back); }
// Writes neither output, so a caller must look at the answer before it uses the pattern.
SInt32 LayoutObject::GetFillPattern(UInt8[8], UInt8*) const { return 0; }
void LayoutObject::SetFillPattern(const UInt8[8], UInt8) {}
void LayoutObject::SetBorderPattern(const UInt8[8], UInt8) {}
void LayoutObject::SetPenSize(SInt16, SInt16) {}
void LayoutObject::SetSubFormOption(UInt8) {}
void LayoutObject::SetTextFace(SInt16, SInt16) {}
void LayoutObject::SetFont(SInt16) {}
void LayoutObject::SetTextSize(SInt16) {}
void LayoutObject::SetJustification(SInt16) {}
void LayoutObject::SetTextStyle(SInt16) {}

void LayoutObject::ScaleRect(SInt16 percent, bool) {
  // Each edge is scaled on its own, so equal widths can come out different: at 50 percent, 1 to 4
  // becomes 0 to 2, while 2 to 5 becomes 1 to 2.
  rect_ = Rect{Scaled(rect_.top, percent), Scaled(rect_.left, percent),
               Scaled(rect_.bottom, percent), Scaled(rect_.right, percent)};
}

bool LayoutObject::HasListContents() const { return false; }
bool LayoutObject::Reserved2() const { return false; }
SInt32 LayoutObject::Reserved3() const { return -1; }
void LayoutObject::FrameAttach() {}
void LayoutObject::FrameDetach() {}
void LayoutObject::ClearValue(SInt32* value) { *value = 0; }
LayoutObject* LayoutObject::GetFirstChild() const { return nullptr; }

void LayoutObject::FillRecordHeader(Handle record, bool ordered) const {
  // Ordering works on a copy; the object keeps its edges as they were given.
  Rect r = rect_;
  if (ordered) {
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
  }
  FormObjectRecord::SetRect(record, r);
  FormObjectRecord::name::Set(record, name_);
  FormObjectRecord::resizeOptions::Set(record, recordOptionA);
  FormObjectRecord::rowCondition::Set(record, recordOptionB);
  // Read, changed and written back, so that the record's other flag bits survive.
  UInt8 flags = FormObjectRecord::flags::Get(record);
  flags = hidden != 0 ? UInt8(flags | FormObjectRecord::kHiddenFlag)
                      : UInt8(flags & ~FormObjectRecord::kHiddenFlag);
  FormObjectRecord::flags::Set(record, flags);
}

SInt32 LayoutObject::ReadChunkName(ChunkBodyReader& in, bool* more) {
  Str255 name;
  const SInt32 result = in.PString(name, kLayoutNameLimit);
  *more = result == kLayoutChunkOk;
  // Damage is an error, but a chunk that ends before the name is not: the object keeps its name
  // and the caller learns from *more that nothing follows.
  if (result == kLayoutChunkDamaged) return result;
  if (*more) SetName(name);
  return kLayoutChunkOk;
}

void LayoutObject::WriteChunkName(ChunkBodyWriter& out) const {
  out.PString(name_, kLayoutNameLimit);
}

SInt32 LayoutObject::ReadChunkHead(ChunkBodyReader& in, bool withLook, bool* more) {
  *more = false;
  Rect r;
  if (SInt32 err = ReadChunkRect(in, &r); err != kLayoutChunkOk) return err;
  rect_ = r;
  // Also returns kLayoutChunkOk when the chunk ended before the name. The rectangle is already
  // stored by then and is kept.
  if (SInt32 err = ReadChunkName(in, more); err != kLayoutChunkOk || !*more) return err;
  if (withLook) *more = ReadLook(in);
  return kLayoutChunkOk;
}

void LayoutObject::WriteChunkHead(ChunkBodyWriter& out, bool withLook) const {
  WriteChunkRect(out, rect_);
  WriteChunkName(out);
  if (withLook) WriteLook(out);
}

void LayoutObject::ReadBlockRect(const UInt8* data) {
  // The order is top, left, bottom, right, big-endian whatever the machine. There is no length
  // here, so the caller must have made sure of 8 bytes.
  rect_ = Rect{SInt16(platform::ReadBE16(data)), SInt16(platform::ReadBE16(data + 2)),
               SInt16(platform::ReadBE16(data + 4)), SInt16(platform::ReadBE16(data + 6))};
}

void LayoutObject::ReadBlockColors(const UInt8* indexes) {
  // Without a palette hook both colours become -1. The 4 bytes at `indexes` must be present.
  SInt32 fore = -1, back = -1;
  if (auto palette = GetFormLoadingHooks().paletteColor)
    palette(SInt16(platform::ReadBE16(indexes)), SInt16(platform::ReadBE16(indexes + 2)), &fore,
            &back);
  SetColors(fore, back);
}

bool LayoutObject::ReadLook(ChunkBodyReader& in) {
  SInt32 look = 0;
  // Nothing changes when the look is missing. When only the option is missing, the look and its
  // handler are already stored although the answer is false.
  if (!in.Long(&look)) return false;
  look_ = SInt16(look);
  auto handler = GetLayoutObjectHooks().lookHandler;
  lookHandler_ = handler != nullptr ? handler(look_) : nullptr;
  return in.Word(&lookOption_);
}

void LayoutObject::WriteLook(ChunkBodyWriter& out) const {
  out.Long(look_);
  out.Word(lookOption_);
}

void SetObjectLook(LayoutObject* object, SInt16 look) {
  // An equal number returns before the handler lookup, so after SetStoredLook a call with that
  // same number does not fetch a handler.
  if (object->look_ == look) return;
  if (object->lookOption_ < 0) object->lookOption_ = 0;
  object->look_ = look;
  auto handler = GetLayoutObjectHooks().lookHandler;
  object->lookHandler_ = handler != nullptr ? handler(look) : nullptr;
}

// ---- Names.

SInt16 DefaultNameItem(UInt8 recordKind) {
  // The highest kind with an item is 20, which keeps SetDefaultObjectName inside the 21 entries of
  // byKind. A case above 20 would need a larger array.
  switch (recordKind) {
    case 1: return 33;
    case 2: return 34;
    case 3: return 42;
    case 4: return 41;
    case 5: return 35;
    case 6: return 36;
    case 9: return 37;
    case 10: return 38;
    case 11: return 39;
    case 18: return 43;
    case 19: return 40;
    case 20: return 44;
    default: return 0;
  }
}

void SetDefaultObjectName(LayoutObject* object, UInt8 recordKind, LayoutNameCounters* counters) {
  Str255 name;
  object->GetName(name);
  if (name[0] != 0) return;
  SInt32 number = 0;
  if (recordKind == kListBoxKind) {
    // The counter is raised only for an object that will be named, so already named objects leave
    // no gaps: the third unnamed list box becomes "ListBox3".
    number = ++counters->listBox;
    name[0] = UInt8(sizeof kListBoxNamePrefix - 1);
    std::memcpy(name + 1, kListBoxNamePrefix, name[0]);
  } else {
    const SInt16 item = DefaultNameItem(recordKind);
    // Tested before the counter is touched, because a kind without an item may also be too large
    // an index for byKind.
    if (item == 0) return;
    number = ++counters->byKind[recordKind];
    // GetIndString gives an empty string when the item is missing; the name is then the number
    // alone.
    GetIndString(name, kDefaultNamesList, item);
  }
  if (name[0] > kLayoutNameLimit) name[0] = kLayoutNameLimit;
  AppendCut(name, std::to_string(number));
  object->SetName(name);
}

void MakeUniqueObjectName(ConstStr255Param name, LayoutObject* object, Layout* layout) {
  Str255 clean;
  clean[0] = 0;
  for (UInt8 i = 1; i <= name[0] && clean[0] < kLayoutNameLimit; ++i)
    if (name[i] >= 32 && name[i] != 127) clean[++clean[0]] = name[i];
  if (layout != nullptr && NameTaken(clean, object, *layout)) {
    // The old number is dropped, not counted on from: a taken "Field9" tries "Field1", then
    // "Field2". A name of digits only has an empty stem and becomes a plain number.
    UInt8 stem = clean[0];
    while (stem > 0 && clean[stem] >= '0' && clean[stem] <= '9') --stem;
    for (SInt32 counter = 1;; ++counter) {
      // AppendCut changed the length in the round before, so the stem is restored. Characters it
      // overwrote in a long stem lie in the part that is cut again, as later numbers are never
      // shorter.
      clean[0] = stem;
      AppendCut(clean, std::to_string(counter));
      if (!NameTaken(clean, object, *layout)) break;
    }
  }
  object->SetName(clean);
}

// ---- Iterators.

LayoutObjectIterator::LayoutObjectIterator(LayoutObject* root, bool intoGroups,
                                           bool intoListContents)
    : intoGroups_(intoGroups), intoListContents_(intoListContents), current_(root) {
  // The walk is always one step ahead; when the current object is a group to be entered, next_ is
  // already its first child.
  next_ = root != nullptr ? Step(root) : nullptr;
}

LayoutObject* LayoutObjectIterator::Step(LayoutObject* from) {
  LayoutObject* candidate = from->GetNext();
  const bool enter =
      (intoGroups_ && from->IsGroup()) || (intoListContents_ && from->HasListContents());
  if (enter && from->GetFirstChild() != nullptr) {
    // The neighbour waits on the stack while the children are walked, so group G with children a
    // and b, followed by h, gives G, a, b, h. A null neighbour may be pushed too; the loop below
    // discards it and goes on to the outer level.
    stack_.push_back(candidate);
    candidate = from->GetFirstChild();
  }
  while (candidate == nullptr && !stack_.empty()) {
    candidate = stack_.back();
    stack_.pop_back();
  }
  return candidate;
}

void LayoutObjectIterator::Next() {
  current_ = next_;
  next_ = current_ != nullptr ? Step(current_) : nullptr;
}

// With both flags off the stack stays empty, so the walk ends at the first null link; the last
// child's next link must therefore be null.
LayoutGroupIterator::LayoutGroupIterator(const GroupObject& group)
    : LayoutObjectIterator(group.GetFirstChild(), false, false) {}

}  // namespace forms
