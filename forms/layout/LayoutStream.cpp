/*
 * Parses a chunked layout stream into one of two results: design-time layout objects collected per
 * page, or a run-time form record with linked object records. Both readers go through
 * ParseLayoutStream, which passes one LayoutStreamState down as the client frame, and they share
 * the form-level chunks and the creation of objects. Objects gather in a current list until a PAGE
 * chunk closes that list into the next page slot, so PAG# has to come before the first object or
 * PAGE. Vers, FLAG, DRAW and FONT leave their values in the state, where objects read later pick
 * them up. A group's children arrive as a nested form right after the group, and are read into an
 * empty list while the outer list is set aside.
 */
#include "forms/layout/LayoutStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/structure/PseudoResources.h"
#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/ImageObject.h"
#include "forms/layout/LayoutObjectClasses.h"
#include "forms/layout/LayoutObjectIFF.h"
#include "forms/layout/ObjectExtraChunks.h"
#include "forms/layout/SubFormObject.h"
#include "forms/layout/TextObject.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ProcessContextTable.h"

namespace forms {

namespace {

// Takes exactly four characters plus the terminating zero, so a shorter id needs its padding
// space, as in "VAR ". The result is signed so that it compares directly with what IFFParseGroup
// returns.
constexpr SInt32 Id(const char (&s)[5]) { return SInt32(MakeOSType(s)); }

constexpr SInt32 kVersChunk = Id("Vers");
constexpr SInt32 kFlagChunk = Id("FLAG");
constexpr SInt32 kPageCountChunk = Id("PAG#");
constexpr SInt32 kPageChunk = Id("PAGE");
constexpr SInt32 kLayerChunk = Id("Layr");
constexpr SInt32 kKhprChunk = Id("KhPr");
constexpr SInt32 kNameCountersChunk = Id("Nam#");
constexpr SInt32 kThemeChunk = Id("Thm#");
constexpr SInt32 kStreamDrawChunk = Id("DRAW");
constexpr SInt32 kStreamFontChunk = Id("FONT");
constexpr SInt32 kExtraChunk = Id("SATT");
constexpr SInt32 kDefaultStringsChunk = Id("DfSt");
constexpr SInt32 kListBoxChunk = Id("GDTL");

// Before version 2 the first mask word held no events above these.
constexpr UInt32 kOldMaskWord1 = 0x1EBD27FFu;
constexpr UInt32 kOldMaskWord2 = 0xFFFFF9C0u;
// The event mask word FLAG item 9 may carry: two 32-bit words.
constexpr SInt32 kFullMaskBytes = 8;
constexpr SInt16 kLayerNamesList = 374;
constexpr SInt16 kLayerNameItem = 88;
// Nam#: 21 counters of 32 bits.
constexpr Size kNameCounterBytes = 84;
// A form-level limit: a stream announcing more pages is refused before the
// page table is made (the form record keeps its page count in 16 bits).
constexpr SInt32 kMaxPageCount = 32767;

// The cast holds because ParseLayoutStream hands the LayoutStreamState itself to IFFParseFile as
// the client frame. A context started with another kind of frame must not reach the handlers here.
LayoutStreamState* StateOf(IFFGroupContext* context) {
  return static_cast<LayoutStreamState*>(context->clientFrame);
}

// Reads the open chunk's data and hands it to `read`.
template <typename F>
SInt32 WithChunkBody(IFFGroupContext* context, F read) {
  return ReadObjectChunk(context, [&](ChunkBodyReader& in) { return read(in); });
}

// Cuts a Pascal string to kLayoutNameLimit characters. The limit has to fit a Str31 beside its
// length byte, and bytes of `out` after the copied text keep their old contents.
void CopyCut(Str31 out, ConstStr255Param text) {
  const UInt8 n = std::min<UInt8>(text[0], kLayoutNameLimit);
  out[0] = n;
  std::memcpy(out + 1, text + 1, n);
}

SInt32 ReadPageCount(ChunkBodyReader& in, SInt32* count) {
  SInt16 n = 0;
  // The word is signed, so a stored 0x8001 arrives as -32767 and is refused below instead of being
  // taken as a large count.
  if (!in.Word(&n)) return kIFFDamaged;
  if (n < 0 || n > kMaxPageCount) return kIFFDamaged;
  *count = n;
  return kIFFOk;
}

SInt32 ReadVersion(ChunkBodyReader& in, SInt16* version, SInt32* value) {
  if (!in.Word(version)) return kIFFDamaged;
  SInt32 v = 0;
  *value = in.Long(&v) ? v : 0;
  return kIFFOk;
}

// The form-level chunks both readers take alike; *handled false for
// another id.
SInt32 ReadSharedFormChunk(IFFGroupContext* context, LayoutStreamState& state, SInt32 id,
                           bool* handled) {
  *handled = true;
  if (id == kVersChunk)
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      return ReadVersion(in, &state.version, &state.properties.versionValue);
    });
  if (id == kFlagChunk)
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      // The stream version decides how the event mask is read, so Vers has to stand before FLAG.
      // With FLAG first, the version the state started with is used.
      const SInt32 err = ReadFormFlags(in, state.version, &state.properties);
      // A process in form-compatibility mode shows every form in look 6.
      if (state.runTime && shell::ProcessFormCompatibility()) state.properties.look = 6;
      return err;
    });
  if (id == kStreamDrawChunk)
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      return ReadDrawChunkBody(in, &state.objectState.draw);
    });
  if (id == kStreamFontChunk)
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      // Only the first six words mean anything; more is passed over.
      const Size n = std::min<Size>(in.Left(), 12);
      // The second reader gets the byte order of the first, so the words decode alike. A body of
      // 20 bytes gives it 12 and leaves 8 unread.
      ChunkBodyReader first(in.Take(n), n, in.Order());
      return ReadFontChunkBody(first, &state.objectState.font);
    });
  if (id == kExtraChunk)
    return WithChunkBody(
        context, [&](ChunkBodyReader& in) { return ReadExtraChunk(state.objectState, in); });
  *handled = false;
  return kIFFOk;
}

// Records the page table's start; the model's limits on PAG#.
SInt32 TakePageCount(IFFGroupContext* context, LayoutStreamState& state) {
  // PAG# may come once and must come first: a second one, or one after a page or an object, would
  // reset currentPage and replace the table already being filled.
  if (state.pageCount >= 0 || state.pageSeen || state.objectSeen) return kIFFDamaged;
  SInt32 count = 0;
  if (SInt32 err =
          WithChunkBody(context, [&](ChunkBodyReader& in) { return ReadPageCount(in, &count); });
      err != kIFFOk)
    return err;
  state.pageCount = count;
  state.currentPage = 0;
  return kIFFOk;
}

// An object or PAGE may only stand within the announced pages.
bool PageAllowed(const LayoutStreamState& state) {
  return state.pageCount >= 0 && state.currentPage <= state.pageCount;
}

void LogUnreadableOnce(SInt16 formId, SInt32 id) {
  // The list lives as long as the program, so a form that is loaded repeatedly logs each kind of
  // object once. The pair is the key, so another form with the same kind still gets its own line.
  static std::vector<std::pair<SInt16, SInt32>> logged;
  if (std::find(logged.begin(), logged.end(), std::make_pair(formId, id)) != logged.end()) return;
  logged.emplace_back(formId, id);
  // The id is taken apart from its highest byte down, which gives the characters in reading order
  // whatever the byte order of the machine.
  const char name[5] = {char(UInt32(id) >> 24), char(UInt32(id) >> 16), char(UInt32(id) >> 8),
                        char(id), 0};
  platform::Logf(platform::LogLevel::kError,
                 "form %d: a '%s' object, which no reader loads yet (error -9)", formId, name);
}

// Reads one object chunk into a new object; null with *err on failure,
// null with *err 0 for a chunk that names no object.
LayoutObject* ReadOneObject(IFFGroupContext* context, LayoutStreamState& state, SInt32 id,
                            SInt32* err) {
  *err = kIFFOk;
  bool known = false;
  LayoutObject* object = NewLayoutObjectForChunk(OSType(id), state.layout, &known);
  // An unknown id is no error: *err is still kIFFOk, so both readers pass over the chunk and go
  // on. This is also how the run-time reader gets past Layr and Thm#, which it has no case for.
  if (!known) return nullptr;
  if (object == nullptr) {
    if (id == kListBoxChunk || id == Id("FILD") || id == Id("VAR ")) {
      // Nothing here can read the object, nor know where its chunks end.
      LogUnreadableOnce(state.formId, id);
      *err = kIFFDamaged;
    } else {
      *err = kLayoutStreamMemory;
    }
    return nullptr;
  }
  // Set even when the page check below fails, and from here on TakePageCount refuses a PAG#.
  state.objectSeen = true;
  if (!PageAllowed(state)) {
    delete object;
    *err = kIFFDamaged;
    return nullptr;
  }
  if (!state.runTime && object->IsVariable()) {
    // A variable read at design time starts with a fresh name of its own.
    Str255 name;
    NewVariableName(name);
    static_cast<VarObject*>(object)->SetVariableName(name);
  }
  *err = object->ReadFromIFF(state.objectState, context);
  if (*err != kIFFOk) {
    delete object;
    return nullptr;
  }
  // Comes after the object has read its data and uses the version known at this point, so a Vers
  // chunk after the object has no effect on it.
  object->ApplyVersion(state.version);
  return object;
}

// ---- Design time.

void AppendToList(LayoutStreamState& state, LayoutObject* object) {
  object->SetPrevious(state.lastObject);
  object->SetNext(nullptr);
  if (state.lastObject != nullptr)
    state.lastObject->SetNext(object);
  else
    state.listHead = object;
  state.lastObject = object;
}

// Deletes a list that belongs to no page yet.
void DeleteList(LayoutObject* head) {
  for (LayoutObject* o = head; o != nullptr;) {
    // The link is read before the delete, since it is stored in the object that goes away.
    LayoutObject* next = o->GetNext();
    delete o;
    o = next;
  }
}

// Handles one chunk for the design-time reader. Thm# and DfSt belong to the object read last, so
// they must follow it directly or with only form-level chunks between.
SInt32 DesignChunk(IFFGroupContext* context, LayoutStreamState& state, SInt32 id) {
  bool handled = false;
  if (SInt32 err = ReadSharedFormChunk(context, state, id, &handled); handled) return err;
  if (id == kPageCountChunk) {
    if (SInt32 err = TakePageCount(context, state); err != kIFFOk) return err;
    // One slot more than announced, because page 0 is stored besides pages 1 to pageCount: a count
    // of 2 makes slots 0, 1 and 2.
    state.pages.assign(size_t(state.pageCount) + 1, LayoutPage{});
    return kIFFOk;
  }
  if (id == kPageChunk) {
    state.pageSeen = true;
    if (!PageAllowed(state) || size_t(state.currentPage) >= state.pages.size()) return kIFFDamaged;
    // The page takes over the current list and the state lets go of it. Without clearing both
    // pointers, the next page's objects would be linked behind this page's, and the final
    // DeleteList would free objects the page still holds.
    LayoutPage& page = state.pages[size_t(state.currentPage)];
    page.head = state.listHead;
    page.tail = state.lastObject;
    state.listHead = nullptr;
    state.lastObject = nullptr;
    ++state.currentPage;
    return kIFFOk;
  }
  if (id == kLayerChunk)
    return WithChunkBody(
        context, [&](ChunkBodyReader& in) { return ReadLayerTable(in, &state.properties); });
  if (id == kKhprChunk)
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      // A short chunk is accepted: reading stops at the first missing word, without an error.
      for (SInt16& v : state.properties.khpr)
        if (!in.Word(&v)) break;
      return kIFFOk;
    });
  if (id == kNameCountersChunk) {
    // These are the same counters that SetDefaultObjectName gets below, either the layout's own or
    // the program's when there is no layout.
    LayoutNameCounters* counters =
        state.layout != nullptr ? &state.layout->nameCounters : &ProgramNameCounters();
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      // Whole counters only, and no more than 21: a body of 10 bytes sets two of them and leaves
      // the others as they were.
      const Size n = std::min(in.Left(), kNameCounterBytes) / 4;
      for (Size i = 0; i < n; ++i) (void)in.Long(&counters->byKind[i]);
      return kIFFOk;
    });
  }
  if (id == kThemeChunk) {
    // Themes with no object before them are passed over without an error. After a group's
    // children, lastObject is the group again, so a Thm# there goes to the group and not to its
    // last child.
    if (state.lastObject == nullptr) return kIFFOk;
    LayoutObject* object = state.lastObject;
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      SInt32 count = 0;
      if (!in.Long(&count)) return SInt32(kIFFOk);
      // The product is formed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
      // and pass the check. Testing against the bytes left also bounds the loop below.
      if (count < 0 || SInt64(count) * 4 > SInt64(in.Left())) return SInt32(kIFFDamaged);
      for (SInt32 i = 0; i < count; ++i) {
        SInt32 theme = 0;
        (void)in.Long(&theme);
        if (object->Themes().GetThemes().AddLong(theme) < 0) return kLayoutStreamMemory;
      }
      return SInt32(kIFFOk);
    });
  }
  if (id == kDefaultStringsChunk) {
    // Only a variable keeps default strings.
    if (state.lastObject == nullptr || !state.lastObject->IsVariable()) return kIFFOk;
    auto* variable = static_cast<VarObject*>(state.lastObject);
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      Handle list = nullptr;
      const SInt32 err = ReadDefaultStringsChunk(in, &list);
      if (err == kIFFOk) variable->SetDefaultStrings(list);
      return err;
    });
  }
  // Method code and the font table are the design environment's; this
  // program keeps neither.
  SInt32 err = kIFFOk;
  // Any id not taken above is tried as an object. A null result with kIFFOk means a chunk to pass
  // over, and anything else ends the parse.
  LayoutObject* object = ReadOneObject(context, state, id, &err);
  if (object == nullptr) return err;
  AppendToList(state, object);
  SetDefaultObjectName(
      object, object->GetRecordKind(),
      state.layout != nullptr ? &state.layout->nameCounters : &ProgramNameCounters());
  return kIFFOk;
}

// Feeds a group's chunks one by one to `chunk` until the group ends or something fails. Nested
// forms are handled inside IFFParseGroup through the state's form handler, which is how a group's
// children come in between two chunks.
SInt32 ParseGroupChunks(IFFGroupContext* nested, LayoutStreamState& state,
                        SInt32 (*chunk)(IFFGroupContext*, LayoutStreamState&, SInt32)) {
  for (;;) {
    const SInt32 id = IFFParseGroup(nested);
    // Tested before the check for negative values, because the end of the group is itself a
    // negative code and would otherwise be returned as a failure.
    if (id == kIFFEndOfContext) return kIFFOk;
    if (id < 0) return id;
    if (id == 0) continue;  // a nested group, handled
    if (SInt32 err = chunk(nested, state, id); err != kIFFOk) return err;
  }
}

// ---- Run time.

void LinkRecord(LayoutStreamState& state, Handle record) {
  if (state.lastRecord != nullptr)
    FormObjectRecord::next::Set(state.lastRecord, record);
  else
    state.listHeadRecord = record;
  state.lastRecord = record;
}

SInt32 RunTimeChunk(IFFGroupContext* context, LayoutStreamState& state, SInt32 id) {
  bool handled = false;
  if (SInt32 err = ReadSharedFormChunk(context, state, id, &handled); handled) return err;
  if (id == kPageCountChunk) {
    if (SInt32 err = TakePageCount(context, state); err != kIFFOk) return err;
    Handle form = NewFormRecord();
    if (form == nullptr) return kLayoutStreamMemory;
    // The page entries are stored in the form record's own handle, after its fixed part. The
    // resize may move the block, so *form is read afresh afterwards.
    SetHandleSize(form, kFormRecordBytes + Size(state.pageCount) * kFormPageEntryBytes);
    if (MemError() != noErr) {
      // The state does not know the form yet, so FreeRunTimeState would not find it, and it has to
      // be freed here.
      DisposeObjectList(form);
      return kLayoutStreamMemory;
    }
    // A grown handle has undefined contents in its new bytes. Zeroing them makes a page that
    // receives no records read as empty.
    std::memset(*form + kFormRecordBytes, 0, Size(state.pageCount) * kFormPageEntryBytes);
    FormRecord::pageCount::Set(form, SInt16(state.pageCount));
    state.formRecord = form;
    return kIFFOk;
  }
  if (id == kDefaultStringsChunk) {
    // Only the variable just read keeps them: its record holds the list
    // (the items a list-fed variable offers), replacing one before.
    Handle record = state.lastVariableRecord;
    if (record == nullptr) return kIFFOk;
    return WithChunkBody(context, [&](ChunkBodyReader& in) {
      Handle list = nullptr;
      const SInt32 err = ReadDefaultStringsChunk(in, &list);
      if (err != kIFFOk) return err;
      // The old list is reported to ForgetFormSlotObject while its handle is still valid, and
      // disposed of only then. With several DfSt chunks after one variable, the last one stays.
      if (Handle old = VariableObjectRecord::designData::GetHandle(record)) {
        ForgetFormSlotObject(old);
        DisposeHandle(old);
      }
      VariableObjectRecord::designData::Set(record, list);
      return SInt32(kIFFOk);
    });
  }
  // Reached by PAGE, objects and unknown chunks, so default strings after any of these find no
  // variable and are ignored. The shared form chunks return earlier and do not break the link.
  state.lastVariableRecord = nullptr;
  if (id == kPageChunk) {
    state.pageSeen = true;
    if (!PageAllowed(state) || state.formRecord == nullptr) return kIFFDamaged;
    // An empty page keeps its zeroed entry, and currentPage still moves on, so the pages after it
    // keep their numbers.
    if (state.listHeadRecord != nullptr) {
      FormRecord::SetPageFirst(state.formRecord, state.currentPage, state.listHeadRecord);
      FormRecord::SetPageLast(state.formRecord, state.currentPage, state.lastRecord);
    }
    state.listHeadRecord = nullptr;
    state.lastRecord = nullptr;
    ++state.currentPage;
    return kIFFOk;
  }
  SInt32 err = kIFFOk;
  LayoutObject* object = ReadOneObject(context, state, id, &err);
  if (object == nullptr) return err;
  if (state.formRecord == nullptr) {
    delete object;
    return kIFFDamaged;
  }
  // The record is made from the object and the object is then deleted, so its name and look must
  // be final before MakeObjectRecord.
  SetDefaultObjectName(object, object->GetRecordKind(), &ProgramNameCounters());
  // A look of 0 counts as not set: such an object takes the form's look, while one with its own
  // keeps it. Only a FLAG chunk that came before the object counts here.
  if (state.properties.look != 0 && object->GetLook() == 0)
    SetObjectLook(object, state.properties.look);
  Handle record = object->MakeObjectRecord();
  // Both answers are taken now because the object is gone when they are needed.
  const bool group = object->IsGroup();
  const bool variable = object->IsVariable();
  delete object;
  if (record == nullptr) return kLayoutStreamMemory;
  LinkRecord(state, record);
  if (group) state.lastObject = nullptr;
  if (variable) state.lastVariableRecord = record;
  return kIFFOk;
}

// The records of a group's children take the group's place in its list
// (its record is kept holding them when the run time keeps groups), as the
// compact reader leaves them; the scrollable areas among them share the
// tallest line and one height.
void SpliceGroupRecords(LayoutStreamState& state, Handle group, Handle before, Handle membersHead,
                        Handle membersTail) {
  using namespace VariableObjectRecord;
  Handle chain = nullptr;
  Handle previousArea = nullptr;
  for (Handle r = membersHead; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (FormObjectRecord::kind::Get(r) != kVariableObject ||
        displayKind::Get(r) != kScrollableAreaKind)
      continue;
    groupFirst::Set(r, 0);
    // Each area points back to the one before it, so the chain starts at the last area of the
    // group and ends at the first. The start alone gets groupFirst.
    groupNext::Set(r, previousArea);
    previousArea = r;
    chain = r;
  }
  if (chain != nullptr) {
    groupFirst::Set(chain, 1);
    SInt16 tallest = 0;
    SInt16 height = 0;
    for (Handle r = chain; r != nullptr; r = groupNext::GetHandle(r)) {
      FontInfo info{};
      platform::FontMetricsFor(fontNumber::Get(r), SInt16(std::abs(fontSize::Get(r))),
                               Style(fontStyle::Get(r)), &info);
      const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
      if (line > tallest) {
        tallest = line;
        const Rect box = FormObjectRecord::GetRect(r);
        height = SInt16(box.bottom - box.top);
      }
    }
    // If that box has no positive height, the areas keep their own boxes and line heights.
    if (height > 0)
      for (Handle r = chain; r != nullptr; r = groupNext::GetHandle(r)) {
        groupLineHeight::Set(r, tallest);
        Rect box = FormObjectRecord::GetRect(r);
        box.bottom = SInt16(box.top + height);
        FormObjectRecord::SetRect(r, box);
      }
  }
  if (FormsRuntime().keepFormGroups) {
    GroupObjectRecord::groupMembers::Set(group, membersHead);
    return;
  }
  // The group's record leaves the list; its members stand in its place.
  FormObjectRecord::next::Set(group, nullptr);
  DisposeObjectRecord(group);
  // An empty group vanishes: the list ends at the record before it, or becomes empty when the
  // group stood first.
  if (membersHead == nullptr) {
    if (before != nullptr)
      FormObjectRecord::next::Set(before, nullptr);
    else
      state.listHeadRecord = nullptr;
    state.lastRecord = before;
    return;
  }
  // With A before the group and members X and Y, the list becomes A, X, Y. lastRecord moves to Y,
  // so that the next record is linked behind the members.
  if (before != nullptr)
    FormObjectRecord::next::Set(before, membersHead);
  else
    state.listHeadRecord = membersHead;
  state.lastRecord = membersTail;
}

// Opens the stream's top form or a group's children, and lets other form types pass without
// reading them. Children are accepted only when the last linked record is a group's.
SInt32 RunTimeFormHandler(IFFGroupContext* context) {
  LayoutStreamState& state = *StateOf(context);
  const SInt32 type = context->subtype;
  if (type != SInt32(kLayoutStreamType) && type != SInt32(kGroupChildrenType)) return kIFFOk;
  const bool children = type == SInt32(kGroupChildrenType);
  if (children && state.lastRecord == nullptr) return kIFFDamaged;
  Handle group = state.lastRecord;
  if (children && FormObjectRecord::kind::Get(group) != kGroupObject) return kIFFDamaged;
  // The group's record was linked last; find what stands before it.
  Handle before = nullptr;
  // The list is linked one way only, so the predecessor is found by walking from the head. It
  // stays null when the group stands first.
  for (Handle r = state.listHeadRecord; r != nullptr && r != group;
       r = FormObjectRecord::next::GetHandle(r))
    before = r;
  Handle savedHead = state.listHeadRecord;
  if (children) {
    state.listHeadRecord = nullptr;
    state.lastRecord = nullptr;
  }
  IFFGroupContext nested;
  SInt32 err = IFFOpenGroupReader(context, &nested);
  if (err == kIFFOk) err = ParseGroupChunks(&nested, state, RunTimeChunk);
  (void)IFFCloseGroupReader(&nested);
  if (!children) return err;
  Handle membersHead = state.listHeadRecord;
  Handle membersTail = state.lastRecord;
  // The outer list is put back before the error check, so that on failure the state again holds
  // everything FreeRunTimeState must free.
  state.listHeadRecord = savedHead;
  state.lastRecord = group;
  if (err != kIFFOk) {
    // The members belong to the group's record until spliced, so a failure
    // frees them with the form.
    GroupObjectRecord::groupMembers::Set(group, membersHead);
    return err;
  }
  SpliceGroupRecords(state, group, before, membersHead, membersTail);
  return kIFFOk;
}

// Parses the stream `file` (closed here) reads.
SInt32 ParseLayoutStream(IFFFile* file, LayoutStreamState& state, IFFGroupHandler formHandler) {
  state.listHandler = [](IFFGroupContext* c) { return IFFReadList(c, c->clientFrame); };
  state.propHandler = [](IFFGroupContext*) { return SInt32(0); };
  state.formHandler = formHandler;
  state.catHandler = IFFSkipGroup;
  if (file == nullptr) return kLayoutStreamMemory;
  SInt32 err = IFFParseFile(file, &state);
  // VersionOnlyHandler ends a parse early with kIFFStop once it has its answer, which is a success
  // for the caller.
  if (err == kIFFStop) err = kIFFOk;
  // Extra attributes with no field or variable after them go.
  DisposeWaitingExtraRecord(&state.objectState);
  const SInt32 closed = IFFCloseFile(file);
  // A parse error takes precedence; the result of closing counts only when the parse went well.
  return err != kIFFOk ? err : closed;
}

SInt32 ParseLayoutStream(Handle data, LayoutStreamState& state, IFFGroupHandler formHandler) {
  return ParseLayoutStream(IFFOpenFile(data, 0), state, formHandler);
}

// What a page without announced pages leaves: a run-time form always has
// its record, so a stream whose PAG# never came fails.
void FillFormRecord(Handle form, const LayoutFormProperties& p) {
  FormRecord::eventMask1::Set(form, p.eventMask[0]);
  FormRecord::eventMask2::Set(form, p.eventMask[1]);
  FormRecord::fixedWidth::Set(form, p.fixedWidth);
  FormRecord::fixedHeight::Set(form, p.fixedHeight);
  // The auto flags: A follows the window, B lets the form resize.
  FormRecord::sizeFollowsWindow::Set(form, p.autoA);
  FormRecord::resizable::Set(form, p.autoB);
  FormRecord::directionOption::Set(form, p.optionB);
  FormObjectRecord::name::Set(form, p.formName);
  FormRecord::minWidth::Set(form, p.minWidth);
  FormRecord::maxWidth::Set(form, p.maxWidth);
  FormRecord::minHeight::Set(form, p.minHeight);
  FormRecord::maxHeight::Set(form, p.maxHeight);
  FormRecord::widthProperty::Set(form, p.widthSetting);
  FormRecord::heightProperty::Set(form, p.heightSetting);
  FormRecord::sizeObjectName::Set(form, p.sizeObjectName);
  if (auto lookHandler = GetLayoutObjectHooks().lookHandler; lookHandler != nullptr && p.look != 0)
    FormRecord::formLook::Set(form, lookHandler(p.look));
  // The form starts out with page 1 as its linked object list, not with page 0.
  FormObjectRecord::next::Set(form, FormRecord::PageFirst(form, 1));
}

// Frees what a run-time parse built and did not hand out.
void FreeRunTimeState(LayoutStreamState& state) {
  Handle form = state.formRecord;
  // The current list's records are in no page yet.
  if (state.listHeadRecord != nullptr) {
    bool inPage = false;
    if (form != nullptr)
      for (SInt32 i = 0; i < FormRecord::PageEntries(form); ++i)
        if (FormRecord::PageFirst(form, i) == state.listHeadRecord) inPage = true;
    if (!inPage) DisposeObjectList(state.listHeadRecord);
  }
  if (form != nullptr) DisposeObjectList(form);
  state.formRecord = nullptr;
  state.listHeadRecord = nullptr;
  state.lastRecord = nullptr;
}

// Looks only for Vers in the top form and makes no objects. A stream without one ends normally and
// leaves the value as the caller set it.
SInt32 VersionOnlyHandler(IFFGroupContext* context) {
  LayoutStreamState& state = *StateOf(context);
  if (context->subtype != SInt32(kLayoutStreamType)) return kIFFOk;
  IFFGroupContext nested;
  SInt32 err = IFFOpenGroupReader(context, &nested);
  while (err == kIFFOk) {
    const SInt32 id = IFFNextChunk(&nested);
    if (id < 0) {
      err = id == kIFFEndOfContext ? kIFFOk : id;
      break;
    }
    if (id == kVersChunk) {
      err = WithChunkBody(&nested, [&](ChunkBodyReader& in) {
        return ReadVersion(in, &state.version, &state.properties.versionValue);
      });
      if (err == kIFFOk) err = kIFFStop;
      break;
    }
  }
  (void)IFFCloseGroupReader(&nested);
  return err;
}

// Holds the last number given out by NewVariableName, which counts up first, so the first name is
// "Variable1".
struct VariableCounter {
  SInt32 next = 0;
};
VariableCounter& Variables() {
  static VariableCounter counter;
  return counter;
}

}  // namespace

// ---- Form properties.

void InitLayerTable(LayoutFormProperties* properties) {
  properties->currentLayer = 0;
  Str255 format;
  if (!GetIndStringItem(format, kLayerNamesList, kLayerNameItem) || format[0] == 0) {
    static const char kFallback[] = "Layer %d";
    format[0] = UInt8(sizeof(kFallback) - 1);
    std::memcpy(format + 1, kFallback, format[0]);
  }
  std::string pattern(reinterpret_cast<const char*>(format + 1), format[0]);
  // Only one number is formatted: a stored format with any other conversion
  // is taken as plain text followed by the number.
  const size_t at = pattern.find("%d");
  for (SInt32 i = 0; i < kLayoutLayerCount; ++i) {
    LayoutLayer& layer = properties->layers[i];
    layer.flagA = 1;
    layer.flagB = 1;
    // Only the first "%d" is replaced: "Layer %d" gives "Layer 1" for the first layer, and a
    // stored "Level" without a number mark gives "Level1".
    std::string name = at == std::string::npos
                           ? pattern + std::to_string(i + 1)
                           : pattern.substr(0, at) + std::to_string(i + 1) + pattern.substr(at + 2);
    const UInt8 n = UInt8(std::min<size_t>(name.size(), kLayoutNameLimit));
    layer.name[0] = n;
    std::memcpy(layer.name + 1, name.data(), n);
  }
}

LayoutFormProperties DefaultFormProperties(bool runTime) {
  LayoutFormProperties p;
  // These values stand for sizes that the stream does not give, since ReadFormFlags leaves a field
  // alone when the chunk ends before it.
  const SInt16 low = runTime ? -5 : 0;
  p.minWidth = low;
  p.minHeight = low;
  p.widthSetting = low;
  p.heightSetting = low;
  p.maxWidth = 32767;
  p.maxHeight = 32767;
  InitLayerTable(&p);
  return p;
}

// The items come in a fixed order and the chunk may end after any of them. A clean end returns
// kIFFOk and keeps the earlier values of everything not reached, so *p must be filled with
// defaults beforehand.
SInt32 ReadFormFlags(ChunkBodyReader& in, SInt16 streamVersion, LayoutFormProperties* p) {
  // 1, 2: option A and the first mask word.
  if (!in.Byte(&p->optionA)) return kIFFOk;
  SInt32 word = 0;
  if (!in.Long(&word)) return kIFFOk;
  p->eventMask[0] = UInt32(word);
  p->eventMask[1] = 0;
  if (streamVersion < 2) {
    p->eventMask[0] &= kOldMaskWord1;
    p->eventMask[1] &= kOldMaskWord2;
  }
  // 3: the six sizes.
  SInt16* sizes[] = {&p->minWidth,  &p->maxWidth,     &p->minHeight,
                     &p->maxHeight, &p->widthSetting, &p->heightSetting};
  for (SInt16* s : sizes)
    if (!in.Word(s)) return kIFFOk;
  // 4: the sizing mode and the fixed flags.
  UInt8 mode = 0;
  if (!in.Byte(&mode)) return kIFFOk;
  (void)in.BytesWhileLeft({&p->fixedWidth, &p->fixedHeight});
  // Stands after the two fixed flags are read because mode 0 overrides them with 1. Modes 1 and 2
  // set only the auto flags, and a higher mode changes nothing.
  switch (mode) {
    case 0:
      p->fixedWidth = 1;
      p->fixedHeight = 1;
      p->autoA = 0;
      p->autoB = 0;
      break;
    case 1:
      p->autoA = 0;
      p->autoB = 1;
      break;
    case 2:
      p->autoA = 1;
      p->autoB = 1;
      break;
    default: break;
  }
  // 5: the size object's name; a length beyond the limit ends the reading.
  if (!in.HasLeft(1)) return kIFFOk;
  {
    const UInt8* length = in.Take(1);
    if (*length > kLayoutNameLimit) {
      p->sizeObjectName[0] = 0;
      return kIFFOk;
    }
    const UInt8* chars = in.Take(*length);
    if (chars == nullptr) return kIFFDamaged;
    p->sizeObjectName[0] = *length;
    std::memcpy(p->sizeObjectName + 1, chars, *length);
  }
  // 6: the form name.
  Str255 text;
  SInt32 err = in.PString(text, kLayoutNameLimit);
  // A negative result is a failure; a positive one ends the reading quietly with the items taken
  // so far.
  if (err != 0) return err < 0 ? err : kIFFOk;
  CopyCut(p->formName, text);
  // 7: the default look.
  if (!in.Long(&word)) return kIFFOk;
  // Only the low 16 bits count: 0x00010006 gives look 6.
  p->look = SInt16(word & 0xFFFF);
  // 8: a value and a text.
  if (!in.Word(&p->secondValue)) return kIFFOk;
  err = in.PString(text, kLayoutNameLimit);
  if (err != 0) return err < 0 ? err : kIFFOk;
  CopyCut(p->secondText, text);
  // 9: the full mask, replacing item 2's.
  SInt32 count = 0;
  if (!in.Long(&count)) return kIFFOk;
  if (count < 0 || !in.HasLeft(Size(count))) return kIFFDamaged;
  // Takes at most two whole words and passes over the rest, so that option B is read from the
  // right place. A count of 12 reads 8 bytes and skips 4; a count of 4 reads one word and clears
  // the second.
  const SInt32 words = std::min(count, kFullMaskBytes) / 4;
  UInt32 mask[2] = {0, 0};
  for (SInt32 i = 0; i < words; ++i) {
    (void)in.Long(&word);
    mask[i] = UInt32(word);
  }
  (void)in.Take(Size(count - words * 4));
  p->eventMask[0] = mask[0];
  p->eventMask[1] = mask[1];
  // 10: option B.
  (void)in.Byte(&p->optionB);
  return kIFFOk;
}

SInt32 ReadLayerTable(ChunkBodyReader& in, LayoutFormProperties* p) {
  SInt16 passed = 0;
  if (!in.Word(&passed)) return kIFFOk;
  UInt8 current = 0;
  if (!in.Byte(&current)) return kIFFOk;
  // A layer number outside the table falls back to the first layer, so currentLayer can serve as
  // an index.
  p->currentLayer = current < kLayoutLayerCount ? current : 0;
  for (LayoutLayer& layer : p->layers) {
    // A table that ends early leaves the remaining layers with the names and flags they had.
    if (!in.Byte(&layer.flagA) || !in.Byte(&layer.flagB)) return kIFFOk;
    Str255 name;
    const SInt32 err = in.PString(name, kLayoutNameLimit);
    if (err != 0) return err < 0 ? err : kIFFOk;
    CopyCut(layer.name, name);
  }
  return kIFFOk;
}

// ---- Object classes by chunk id.

LayoutObject* NewLayoutObjectForChunk(OSType id, Layout* layout, bool* known) {
  *known = true;
  const SInt32 i = SInt32(id);
  if (i == Id("RECT")) return new RectObject(layout);
  if (i == Id("RRCT")) return new RoundRectObject(layout);
  if (i == Id("OVAL")) return new OvalObject(layout);
  if (i == Id("LINE")) return new LineObject(layout);
  if (i == Id("GRID")) return new MatrixObject(layout);
  if (i == Id("PICT")) return new ImageObject(layout);
  if (i == Id("SPIC")) return new LibraryImageObject(layout);
  if (i == Id("TEXT")) return new TextObject(layout);
  if (i == Id("GRPB")) return new GroupBoxObj(layout);
  if (i == Id("GRUP")) return new GroupObject(layout);
  if (i == Id("MULT")) return new SubFormObject(layout);
  if (i == Id("FILD")) return NewObjectIfComplete<FieldObject>(layout);
  if (i == Id("VAR ")) return NewObjectIfComplete<VarObject>(layout);
  if (i == kListBoxChunk) {
    auto make = GetLayoutListBoxMakers().newListBox;
    return make != nullptr ? make(layout) : nullptr;
  }
  *known = false;
  return nullptr;
}

// Returns the one shared table by reference, so a caller can fill it in. While newListBox is null,
// a GDTL chunk makes no object and the load fails as damaged.
LayoutListBoxMakers& GetLayoutListBoxMakers() {
  static LayoutListBoxMakers makers;
  return makers;
}

// ---- The design-time reader.

SInt32 LoadLayoutObjects(IFFGroupContext* context) {
  LayoutStreamState& state = *StateOf(context);
  const SInt32 type = context->subtype;
  const bool children = type == SInt32(kGroupChildrenType);
  if (type != SInt32(kLayoutStreamType) && type != SInt32(kLooseObjectsType) && !children)
    return kIFFOk;
  GroupObject* group = nullptr;
  LayoutObject* savedHead = state.listHead;
  LayoutObject* savedLast = state.lastObject;
  if (children) {
    // Children must follow their group directly, because the group is found only as the object
    // read last.
    if (state.lastObject == nullptr || !state.lastObject->IsGroup()) return kIFFDamaged;
    group = static_cast<GroupObject*>(state.lastObject);
    state.listHead = nullptr;
    state.lastObject = nullptr;
  }
  IFFGroupContext nested;
  SInt32 err = IFFOpenGroupReader(context, &nested);
  if (err == kIFFOk) err = ParseGroupChunks(&nested, state, DesignChunk);
  (void)IFFCloseGroupReader(&nested);
  if (children) {
    // The children read so far are the group's, whatever the result.
    for (LayoutObject* o = state.listHead; o != nullptr;) {
      // Taken before AppendChild, which is free to change the links of the object it receives.
      LayoutObject* next = o->GetNext();
      group->AppendChild(o);
      o = next;
    }
    // The group becomes the last object again, and the objects after it are linked behind it in
    // the outer list.
    state.listHead = savedHead;
    state.lastObject = savedLast;
  }
  return err == kIFFEndOfContext ? kIFFOk : err;
}

// On success the caller gets the pages and the updated properties. On failure *pages is empty,
// *properties is unchanged and the objects read so far are freed.
SInt32 ReadLayoutObjectsFromStream(Handle data, std::vector<LayoutPage>* pages,
                                   LayoutFormProperties* properties, SInt16 formId) {
  pages->clear();
  LayoutStreamState state;
  state.properties = *properties;
  state.formId = formId;
  SInt32 err = ParseLayoutStream(data, state, LoadLayoutObjects);
  // A list not ended by a PAGE belongs to no page.
  DeleteList(state.listHead);
  state.listHead = nullptr;
  // A stream that parses well but never announced its pages still fails, since none of its objects
  // can belong to a page.
  if (err == kIFFOk && state.pageCount < 0) err = kIFFDamaged;
  if (err != kIFFOk) {
    DisposePageTable(&state.pages);
    return err;
  }
  *properties = state.properties;
  *pages = std::move(state.pages);
  return kIFFOk;
}

// ---- The run-time reader.

namespace {

// The run-time reader over the stream `file` (closed here) reads.
Handle ReadLayoutStreamFile(IFFFile* file, OSErr* err, SInt16 formId) {
  LayoutStreamState state;
  state.runTime = true;
  state.formId = formId;
  state.properties = DefaultFormProperties(true);
  SInt32 result = ParseLayoutStream(file, state, RunTimeFormHandler);
  if (result == kIFFOk && state.formRecord == nullptr) result = kIFFDamaged;
  if (result != kIFFOk) {
    FreeRunTimeState(state);
    *err = OSErr(result);
    return nullptr;
  }
  // Records after the last PAGE belong to no page.
  if (state.listHeadRecord != nullptr) DisposeObjectList(state.listHeadRecord);
  Handle form = state.formRecord;
  FillFormRecord(form, state.properties);
  *err = noErr;
  return form;
}

}  // namespace

Handle ReadLayoutStream(Handle data, OSErr* err, SInt16 formId) {
  return ReadLayoutStreamFile(IFFOpenFile(data, 0), err, formId);
}

Handle ReadLayoutStreamBytes(const UInt8* data, Size length, OSErr* err) {
  // Read in place: a copy of a large form into a handle cost as much as a
  // tenth of the reading.
  IFFFile* file = IFFOpenBytes(data, SInt32(length));
  if (file == nullptr) {
    *err = memFullErr;
    return nullptr;
  }
  return ReadLayoutStreamFile(file, err, 0);
}

// ---- The version.

SInt32 GetFormStreamVersion(Handle data) {
  if (data == nullptr || GetHandleSize(data) < 4) return 0;
  LayoutStreamState state;
  state.properties.versionValue = 0;
  if (ParseLayoutStream(data, state, VersionOnlyHandler) != kIFFOk) return 0;
  return state.properties.versionValue;
}

SInt32 GetFormStreamVersion(SInt16 formId) {
  if (formId == 0) return 0;
  Handle data = GetPseudoResource(kFormResourceType, formId, true);
  if (data == nullptr) return 0;
  // The data stays locked for the whole parse, and the single path below unlocks it whatever the
  // result.
  LockPseudoResource(data);
  const SInt32 value = GetFormStreamVersion(data);
  UnlockPseudoResource(data);
  return value;
}

// ---- Names and themes.

SInt32 WriteThemeList(LayoutChunkSink& sink, const LayoutObject& object) {
  return PutThemeList(sink, object);
}

LayoutNameCounters& ProgramNameCounters() {
  static LayoutNameCounters counters;
  return counters;
}

void NewVariableName(Str255 out) {
  const SInt32 n = ++Variables().next;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "Variable%d", int(n));
  out[0] = UInt8(std::min<int>(length, kLayoutNameLimit));
  std::memcpy(out + 1, text, out[0]);
}

// Restarts the program's numbering, so names given out earlier can come up again. Counters kept by
// a layout itself are not touched.
void ClearNameCounters() {
  ProgramNameCounters() = LayoutNameCounters{};
  Variables().next = 0;
}

}  // namespace forms
