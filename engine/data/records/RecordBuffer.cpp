/*
 * Holds one record in memory and converts it to and from its stored image. Fixed-size values sit
 * big-endian in one byte area laid out by the table's RecordLayout, so that area goes into an
 * image unchanged; texts, pictures and blobs are handles, and subtables are chains of further
 * buffers. The large and subrecord vectors run parallel to the layout's fields, at index field -
 * 1. Setters record changes in bit sets and flag the table when the buffer is its current record.
 * Decoding relies on CheckRecordImage having passed first, since the walkers below it read without
 * bounds checks.
 */
#include "engine/data/records/RecordBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordImage.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "platform/AddressSanitizer.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;
using platform::WriteBE16;
using platform::WriteBE32;
using platform::WriteBE64;

namespace {

void SetLastError(OSErr err) { platform::gProcessGlobals.lastFileError = err; }

// Buffers let go of, kept for the next ones made: a scan makes and drops a
// buffer, with its value areas, for every record it loads. A sanitizer build
// keeps none, so a buffer used after its disposal is still caught there.
#if Q7_ADDRESS_SANITIZER
constexpr std::size_t kSpareBuffers = 0;
#else
// Beyond this number a returned buffer is deleted, which bounds the memory held by idle ones.
constexpr std::size_t kSpareBuffers = 8;
#endif

// Never destroyed: buffers may still be let go of while the program ends.
std::vector<RecordBuffer*>& SpareBuffers() {
  static auto* kept = new std::vector<RecordBuffer*>();
  return *kept;
}

// Answers a blank buffer, or null when memory is refused. A spare one was cleared when it was
// given back, and the callers then set its structure, layout and areas.
RecordBuffer* TakeBuffer() {
  // A request for memory whether or not a spare buffer serves it, so that
  // the failure hook reaches every buffer made.
  if (!platform::MayServeAllocation()) return nullptr;
  std::vector<RecordBuffer*>& kept = SpareBuffers();
  if (kept.empty()) return new (std::nothrow) RecordBuffer;
  RecordBuffer* b = kept.back();
  kept.pop_back();
  return b;
}

// Expects the handles and subrecords to be disposed of already: Clear merely forgets the pointers,
// so anything still owned would be lost.
void GiveBackBuffer(RecordBuffer* b) {
  std::vector<RecordBuffer*>& kept = SpareBuffers();
  if (kept.size() < kSpareBuffers) {
    b->Clear();
    kept.push_back(b);
    return;
  }
  delete b;
}

void DisposeChain(RecordBuffer* first) {
  while (first) {
    // The link is read first because disposing clears or deletes the buffer that holds it.
    RecordBuffer* next = first->NextSubrecord();
    DisposeRecordBuffer(first);
    first = next;
  }
}

// A copy of a chain; false in *ok (and the part copied so far) when memory runs out.
RecordBuffer* CopyChain(const RecordBuffer* first, bool* ok) {
  RecordBuffer* head = nullptr;
  RecordBuffer* last = nullptr;
  for (const RecordBuffer* r = first; r; r = r->NextSubrecord()) {
    RecordBuffer* copy = CopyRecordBuffer(*r);
    if (!copy) {
      *ok = false;
      break;
    }
    if (last)
      last->SetNextSubrecord(copy);
    else
      head = copy;
    last = copy;
  }
  return head;
}

// The one range check for field numbers. A slot found here also makes field - 1 a valid index into
// the large vector, and for a subtable field into the subrecords.
const FieldSlot* SlotOf(const RecordBuffer& b, SInt16 field) {
  if (!b.layout || field < 1 || size_t(field) > b.layout->fields.size()) return nullptr;
  return &b.layout->fields[size_t(field - 1)];
}

bool IsLargeType(UInt8 type) {
  return type == kFieldText || type == kFieldPicture || type == kFieldPictureLike ||
         type == kFieldBlob;
}

void MarkTableModified(const RecordBuffer& b) {
  if (b.table < 1) return;
  // The address is compared because subrecords and copies carry the same table number; changing
  // one of those does not flag the table's current record.
  if (TableState* state = GetTableState(b.table); state && state->record == &b) state->modified = 1;
}

// Appends a 32-bit big-endian count.
void Append32(std::vector<UInt8>& out, SInt64 v) {
  // An offset, since the resize may move the vector's bytes.
  size_t at = out.size();
  out.resize(at + 4);
  WriteBE32(out.data() + at, UInt32(v));
}

}  // namespace

// Returns the buffer to its blank state without freeing what it pointed to; DisposeRecordBuffer
// does that beforehand. Clearing the vectors leaves their capacity, which is what makes a spare
// buffer cheaper than a new one.
void RecordBuffer::Clear() {
  recordNumber = -1;
  std::memset(changes, 0, sizeof changes);
  std::memset(changes2, 0, sizeof changes2);
  fieldCount = 0;
  flags = 0;
  stamp = 0;
  table = 0;
  structure = nullptr;
  layout.reset();
  fixed.clear();
  large.clear();
  subrecords.clear();
  next_ = nullptr;
  nextSelected_ = nullptr;
}

// Gives a buffer with zeroed fixed values, null handles and no subrecords. On failure it answers
// null and leaves memFullErr as the last file error.
RecordBuffer* NewRecordBuffer(const TableStructure& structure, bool newRecord) {
  RecordBuffer* b = TakeBuffer();
  if (!b) {
    SetLastError(memFullErr);
    return nullptr;
  }
  b->structure = &structure;
  b->layout = GetRecordLayout(structure);
  b->fieldCount = SInt16(b->layout->fields.size());
  b->table = structure.TableNumber();
  b->stamp = NextRecordStamp();
  b->fixed.assign(b->layout->fixedSize, 0);
  b->large.assign(b->layout->fields.size(), nullptr);
  // Left empty for a table without subtables, so check the slot's type before indexing it.
  if (b->layout->hasSubtables) b->subrecords.resize(b->layout->fields.size());
  if (newRecord) {
    b->flags |= kRecordBufferNew;
    // Bit 0 belongs to no field, as these are numbered from 1. It marks a new record, and
    // ClearFieldChangeBits preserves it.
    b->changes[0] |= 1;
    b->changes2[0] |= 1;
  }
  return b;
}

// Frees what the buffer owns: its large values and both chains of each subtable, the deleted one
// included. Subrecords come back through this function, so deeper levels go the same way.
void DisposeRecordBuffer(RecordBuffer* b) {
  if (!b) return;
  for (Handle h : b->large) DisposeHandle(h);
  for (SubrecordChain& chain : b->subrecords) {
    DisposeChain(chain.first);
    DisposeChain(chain.deleted);
  }
  GiveBackBuffer(b);
}

// Makes a deep copy with its own handles and subrecords but the same stamp, record number and
// change bits. Links to neighbouring records and the subselection are not carried over.
RecordBuffer* CopyRecordBuffer(const RecordBuffer& src) {
  RecordBuffer* b = TakeBuffer();
  if (!b) {
    SetLastError(memFullErr);
    return nullptr;
  }
  b->recordNumber = src.recordNumber;
  std::memcpy(b->changes, src.changes, sizeof b->changes);
  std::memcpy(b->changes2, src.changes2, sizeof b->changes2);
  b->fieldCount = src.fieldCount;
  b->flags = src.flags;
  b->stamp = src.stamp;
  b->table = src.table;
  b->structure = src.structure;
  b->layout = src.layout;
  b->fixed = src.fixed;
  // Nulls first, so that a copy abandoned halfway holds just its own handles when it is disposed
  // of and never those of src.
  b->large.assign(src.large.size(), nullptr);
  b->subrecords.resize(src.subrecords.size());
  bool ok = true;
  for (size_t i = 0; i < src.large.size() && ok; ++i) {
    if (!src.large[i]) continue;
    // HandToHand replaces the handle in its argument by the duplicate, hence the local variable:
    // src keeps its own.
    Handle h = src.large[i];
    if (HandToHand(&h) != noErr) {
      ok = false;
      break;
    }
    b->large[i] = h;
  }
  for (size_t i = 0; i < src.subrecords.size() && ok; ++i) {
    // The part of a chain copied before memory ran out is stored too, so the disposal below frees
    // it.
    b->subrecords[i].first = CopyChain(src.subrecords[i].first, &ok);
    if (ok) b->subrecords[i].deleted = CopyChain(src.subrecords[i].deleted, &ok);
  }
  if (!ok) {
    DisposeRecordBuffer(b);
    SetLastError(memFullErr);
    return nullptr;
  }
  return b;
}

// Fills just the member of v that belongs to the field's type. Large values are lent: v gets the
// buffer's own handle, valid until the field is set again or the buffer is disposed of.
OSErr GetRecordFieldValue(const TableStructure&, const RecordBuffer& b, SInt16 field,
                          FieldValue* v) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot) return kErrFieldOutOfRange;
  const UInt8* p = b.fixed.data() + slot->offset;
  switch (slot->type) {
    case kFieldAlpha: {
      // The first byte is the length; it is held to the slot's room, so a slot of 21 bytes yields
      // at most 20 characters.
      UInt8 n = std::min<UInt8>(p[0], UInt8(slot->size - 1));
      v->alpha[0] = n;
      std::memcpy(v->alpha + 1, p + 1, n);
      break;
    }
    case kFieldReal: {
      extended80 x;
      std::memcpy(x.bytes, p, 10);
      v->real = platform::X80ToDouble(x);
      break;
    }
    case kFieldDate:
      v->day = SInt16(ReadBE16(p));
      v->month = SInt16(ReadBE16(p + 2));
      v->year = SInt16(ReadBE16(p + 4));
      break;
    case kFieldBoolean:
    case kFieldInteger: v->word = SInt16(ReadBE16(p)); break;
    case kFieldLongint:
    case kFieldTime: v->longValue = SInt32(ReadBE32(p)); break;
    case kFieldInteger64: v->wide = SInt64(ReadBE64(p)); break;
    case kFieldSubtable: return kErrFieldTypeMismatch;
    default: {
      Handle h = b.large[size_t(field - 1)];
      Size size = h ? GetHandleSize(h) : 0;
      v->handle = h;
      // The size member has 16 bits: 500 bytes give 500, while 40000 give -1 and the true size
      // must be asked of the handle.
      v->size = size > 32767 ? SInt16(-1) : SInt16(size);
      break;
    }
  }
  return noErr;
}

// Stores a value in the form GetRecordFieldValue reads, then marks the field and perhaps the
// table. Each failure returns before the marks, leaving the old value and the change bits as they
// were.
OSErr SetRecordFieldValue(const TableStructure& structure, RecordBuffer& b, SInt16 field,
                          const FieldValue& v) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot) return kErrFieldOutOfRange;
  UInt8* p = b.fixed.data() + slot->offset;
  switch (slot->type) {
    case kFieldAlpha: {
      UInt8 n = std::min<UInt8>(v.alpha[0], UInt8(slot->size - 1));
      // Clears the whole slot, so a shorter text leaves no remains of a longer one in the bytes
      // that later go into the image.
      std::memset(p, 0, size_t(slot->size));
      p[0] = n;
      std::memcpy(p + 1, v.alpha + 1, n);
      break;
    }
    case kFieldReal: {
      extended80 x = platform::DoubleToX80(v.real);
      std::memcpy(p, x.bytes, 10);
      break;
    }
    case kFieldDate:
      WriteBE16(p, UInt16(v.day));
      WriteBE16(p + 2, UInt16(v.month));
      WriteBE16(p + 4, UInt16(v.year));
      break;
    // Any nonzero word is stored as 1, so equal truth values have equal bytes.
    case kFieldBoolean: WriteBE16(p, UInt16(v.word != 0)); break;
    case kFieldInteger: WriteBE16(p, UInt16(v.word)); break;
    case kFieldLongint:
    case kFieldTime: WriteBE32(p, UInt32(v.longValue)); break;
    case kFieldInteger64: WriteBE64(p, UInt64(v.wide)); break;
    case kFieldSubtable: return kErrFieldTypeMismatch;
    case kFieldText: {
      Handle& own = b.large[size_t(field - 1)];
      // Setting a text to the buffer's own handle needs no copy. Otherwise the copy is made before
      // the old text is freed, so a shortage of memory keeps the old one.
      if (v.handle != own) {
        Size size = v.handle ? GetHandleSize(v.handle) : 0;
        Handle copy = NewHandle(size);
        if (!copy) return memFullErr;
        if (size) std::memcpy(*copy, *v.handle, size_t(size));
        DisposeHandle(own);
        own = copy;
      }
      break;
    }
    default:
      if (!IsLargeType(slot->type)) return kErrFieldTypeMismatch;
      // Here the handle itself is taken over, where a text is copied: the buffer owns it from now
      // on and the caller must not dispose of it.
      b.large[size_t(field - 1)] = v.handle;
      break;
  }
  (void)structure;
  MarkFieldChanged(b, field);
  MarkTableModified(b);
  return noErr;
}

OSErr SetFieldValueExactType(const TableStructure& structure, RecordBuffer& b, SInt16 field,
                             UInt8 type, const FieldValue& v) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot) return kErrFieldOutOfRange;
  // No conversion is tried; a different type answers -1 and changes nothing.
  if (slot->type != type) return -1;
  return SetRecordFieldValue(structure, b, field, v);
}

// Field n is bit n & 7 of byte n >> 3: field 10 is bit 2 of byte 1, mask 4. Both sets get the
// mark. Numbers outside the sets are ignored, and field 0 is refused because its bit means a new
// record.
void MarkFieldChanged(RecordBuffer& b, SInt16 field) {
  if (field < 1 || field >= kFieldChangeSetBytes * 8) return;
  b.changes[field >> 3] |= UInt8(1 << (field & 7));
  b.changes2[field >> 3] |= UInt8(1 << (field & 7));
}

void ClearFieldChanged(RecordBuffer& b, SInt16 field) {
  if (field < 1 || field >= kFieldChangeSetBytes * 8) return;
  // The second set keeps its mark, so it still tells that the field was changed at some time since
  // the sets were last cleared.
  b.changes[field >> 3] &= UInt8(~(1 << (field & 7)));
}

bool IsFieldChanged(const RecordBuffer& b, SInt16 field) {
  if (field < 1 || field >= kFieldChangeSetBytes * 8) return false;
  return b.changes[field >> 3] & (1 << (field & 7));
}

bool HasModifiedFields(const RecordBuffer& b) {
  // The mask leaves out bit 0, so a new record with no field set does not count as modified.
  if (b.changes[0] & 0xFE) return true;
  for (SInt32 i = 1; i < kFieldChangeSetBytes; ++i)
    if (b.changes[i]) return true;
  return false;
}

// Forgets the field changes of the record and of its live subrecords at each level, but not
// whether they are new. Subrecords in the deleted chain keep their bits.
void ClearFieldChangeBits(const TableStructure& structure, RecordBuffer& b) {
  UInt8 keep = b.changes[0] & 1, keep2 = b.changes2[0] & 1;
  std::memset(b.changes, 0, sizeof b.changes);
  std::memset(b.changes2, 0, sizeof b.changes2);
  b.changes[0] = keep;
  b.changes2[0] = keep2;
  for (size_t i = 0; i < b.subrecords.size(); ++i) {
    const TableStructure* sub = structure.Subtable(SInt16(i + 1));
    for (RecordBuffer* r = b.subrecords[i].first; r; r = r->NextSubrecord())
      ClearFieldChangeBits(sub ? *sub : *r->structure, *r);
  }
}

// Lends the head of the live chain, which stays owned by b. A subtable without subrecords gives
// null and noErr.
OSErr GetSubrecordList(const RecordBuffer& b, SInt16 field, RecordBuffer** first) {
  const FieldSlot* slot = SlotOf(b, field);
  *first = nullptr;
  if (!slot) return kErrFieldOutOfRange;
  if (slot->type != kFieldSubtable) return kErrFieldTypeMismatch;
  *first = b.subrecords[size_t(field - 1)].first;
  return noErr;
}

// Replaces the live chain and takes ownership of the new one. The old subrecords are not freed but
// put before those already deleted: with A, B live and X deleted, setting C leaves C live and A,
// B, X deleted. A null head thus deletes them all.
OSErr SetSubrecordList(RecordBuffer& b, SInt16 field, RecordBuffer* first) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot) return kErrFieldOutOfRange;
  if (slot->type != kFieldSubtable) return kErrFieldTypeMismatch;
  SubrecordChain& chain = b.subrecords[size_t(field - 1)];
  // Passing the present head again must not move it, or the same chain would be both live and
  // deleted.
  if (chain.first && chain.first != first) {
    RecordBuffer* last = chain.first;
    while (last->NextSubrecord()) last = last->NextSubrecord();
    last->SetNextSubrecord(chain.deleted);
    chain.deleted = chain.first;
  }
  chain.first = first;
  // The old subselection may lead to subrecords that have just been deleted, so it is dropped.
  chain.selected = nullptr;
  chain.subselection = false;
  MarkFieldChanged(b, field);
  MarkTableModified(b);
  return noErr;
}

// Appends a blank new subrecord at the end of the live chain and lends it to the caller; b owns
// it. A subselection in force does not gain it.
RecordBuffer* AddSubrecord(RecordBuffer& b, SInt16 field) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot || slot->type != kFieldSubtable || !b.structure) return nullptr;
  const TableStructure* sub = b.structure->Subtable(field);
  if (!sub) return nullptr;
  RecordBuffer* r = NewRecordBuffer(*sub, true);
  if (!r) return nullptr;
  // Subrecords carry the number of the table they belong to, in place of the one NewRecordBuffer
  // took from the subtable's structure.
  r->table = b.table;
  SubrecordChain& chain = b.subrecords[size_t(field - 1)];
  RecordBuffer** at = &chain.first;
  RecordBuffer* last = nullptr;
  for (RecordBuffer* x = chain.first; x; x = x->NextSubrecord()) last = x;
  if (last)
    last->SetNextSubrecord(r);
  else
    *at = r;
  MarkFieldChanged(b, field);
  MarkTableModified(b);
  return r;
}

// Moves a subrecord from the live chain to the front of the deleted one, so the pointer stays
// valid until b is disposed of. One that is not in the live chain gives kErrNoSuchRecord and
// changes nothing.
OSErr DeleteSubrecord(RecordBuffer& b, SInt16 field, RecordBuffer* subrecord) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot) return kErrFieldOutOfRange;
  if (slot->type != kFieldSubtable) return kErrFieldTypeMismatch;
  SubrecordChain& chain = b.subrecords[size_t(field - 1)];
  RecordBuffer* prev = nullptr;
  for (RecordBuffer* r = chain.first; r; prev = r, r = r->NextSubrecord()) {
    if (r != subrecord) continue;
    if (prev)
      prev->SetNextSubrecord(r->NextSubrecord());
    else
      chain.first = r->NextSubrecord();
    // The same link serves both chains, so the neighbours had to be joined before it is
    // overwritten.
    r->SetNextSubrecord(chain.deleted);
    chain.deleted = r;
    // A deleted subrecord leaves the subselection too.
    if (chain.subselection && chain.selected == r) {
      chain.selected = r->NextSelectedSubrecord();
    } else if (chain.subselection) {
      for (RecordBuffer* s = chain.selected; s; s = s->NextSelectedSubrecord())
        if (s->NextSelectedSubrecord() == r) {
          s->SetNextSelectedSubrecord(r->NextSelectedSubrecord());
          break;
        }
    }
    // Cleared last, since the steps above still needed it to close the gap in the subselection.
    r->SetNextSelectedSubrecord(nullptr);
    MarkFieldChanged(b, field);
    MarkTableModified(b);
    return noErr;
  }
  return kErrNoSuchRecord;
}

// Without a subselection the whole live chain counts as selected; a subselection that is set but
// empty gives an empty result. The pointers are lent.
std::vector<RecordBuffer*> GetSubselection(const RecordBuffer& b, SInt16 field) {
  std::vector<RecordBuffer*> out;
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot || slot->type != kFieldSubtable) return out;
  const SubrecordChain& chain = b.subrecords[size_t(field - 1)];
  if (chain.subselection) {
    for (RecordBuffer* r = chain.selected; r; r = r->NextSelectedSubrecord()) out.push_back(r);
  } else {
    for (RecordBuffer* r = chain.first; r; r = r->NextSubrecord()) out.push_back(r);
  }
  return out;
}

// Links the given subrecords in the order of the vector. They must belong to this field's live
// chain, and each may come once, as a subrecord has a single selection link: A, B, A would end
// after the first A. No field is marked changed.
OSErr SetSubselection(RecordBuffer& b, SInt16 field, const std::vector<RecordBuffer*>& subrecords) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot) return kErrFieldOutOfRange;
  if (slot->type != kFieldSubtable) return kErrFieldTypeMismatch;
  SubrecordChain& chain = b.subrecords[size_t(field - 1)];
  chain.selected = subrecords.empty() ? nullptr : subrecords.front();
  for (size_t i = 0; i < subrecords.size(); ++i)
    subrecords[i]->SetNextSelectedSubrecord(i + 1 < subrecords.size() ? subrecords[i + 1]
                                                                      : nullptr);
  // Set for an empty vector too, which tells "none selected" from "no subselection".
  chain.subselection = true;
  return noErr;
}

OSErr SelectAllSubrecords(RecordBuffer& b, SInt16 field) {
  const FieldSlot* slot = SlotOf(b, field);
  if (!slot) return kErrFieldOutOfRange;
  if (slot->type != kFieldSubtable) return kErrFieldTypeMismatch;
  SubrecordChain& chain = b.subrecords[size_t(field - 1)];
  // Every subselection link equals its chain link again.
  for (RecordBuffer* r = chain.first; r; r = r->NextSubrecord())
    r->SetNextSelectedSubrecord(r->NextSubrecord());
  chain.selected = chain.first;
  chain.subselection = false;
  return noErr;
}

SInt32 CountSubrecords(const RecordBuffer* first) {
  SInt32 n = 0;
  for (; first; first = first->NextSubrecord()) ++n;
  return n;
}

// Counts the bytes AppendRecordImage would write, so the two must change together. A tail value
// costs 4 bytes for its length or count even when empty: a text of 5 bytes adds 9.
SInt32 RecordImageSize(const RecordBuffer& b) {
  // Summed in 64 bits so that a total beyond the 32-bit range is noticed and answered with -1.
  SInt64 size = kRecordImageHeaderSize + SInt64(b.fieldCount) * kRecordDirectoryEntrySize +
                SInt64(b.fixed.size());
  for (size_t i = 0; i < b.layout->fields.size(); ++i) {
    const FieldSlot& slot = b.layout->fields[i];
    if (!slot.inTail) continue;
    size += 4;
    if (slot.type == kFieldSubtable) {
      for (const RecordBuffer* r = b.subrecords[i].first; r; r = r->NextSubrecord())
        size += 4 + RecordImageSize(*r);
    } else if (b.large[i]) {
      size += GetHandleSize(b.large[i]);
    }
  }
  return size > 0x7FFFFFFF ? -1 : SInt32(size);
}

// Appends header, directory, fixed area and then the tail values in field order, leaving what out
// already holds. Deleted subrecords are not written. After an error out keeps the part appended so
// far.
OSErr AppendRecordImage(const RecordBuffer& b, std::vector<UInt8>& out) {
  const RecordLayout& layout = *b.layout;
  size_t start = out.size();
  size_t head = kRecordImageHeaderSize + layout.fields.size() * kRecordDirectoryEntrySize;
  out.resize(start + head);
  // Valid until out grows again; the header and directory are therefore finished before the fixed
  // area is inserted.
  UInt8* h = out.data() + start;
  WriteBE16(h + kImgMarker, 1);
  WriteBE16(h + kImgFixedLength, UInt16(b.fixed.size()));
  WriteBE16(h + kImgFieldCount, UInt16(layout.fields.size()));
  h[kImgHasLarge] = layout.hasLarge;
  h[kImgHasSubrecords] = layout.hasSubtables;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldSlot& slot = layout.fields[i];
    UInt8* e = h + kRecordImageHeaderSize + i * kRecordDirectoryEntrySize;
    e[0] = slot.type;
    e[1] = slot.inTail ? kTailValue : 0;
    // A fixed value's entry holds its offset in the fixed area, a tail value's its ordinal;
    // readers find tail values by walking them in order.
    WriteBE16(e + 2, slot.inTail ? UInt16(slot.ordinal) : slot.offset);
  }
  out.insert(out.end(), b.fixed.begin(), b.fixed.end());
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldSlot& slot = layout.fields[i];
    if (!slot.inTail) continue;
    if (slot.type == kFieldSubtable) {
      Append32(out, CountSubrecords(b.subrecords[i].first));
      for (const RecordBuffer* r = b.subrecords[i].first; r; r = r->NextSubrecord()) {
        // The subrecord's length is known only after it is written, so its place is kept as an
        // offset, which survives out growing, and filled in afterwards.
        size_t lengthAt = out.size();
        Append32(out, 0);
        OSErr err = AppendRecordImage(*r, out);
        if (err) return err;
        // The length leaves out its own 4 bytes: a place at 100 and an end at 160 give 56.
        WriteBE32(out.data() + lengthAt, UInt32(out.size() - lengthAt - 4));
      }
    } else {
      Handle value = b.large[i];
      Size size = value ? GetHandleSize(value) : 0;
      Append32(out, size);
      if (size) out.insert(out.end(), (UInt8*)*value, (UInt8*)*value + size);
    }
  }
  return noErr;
}

namespace {

// Where each field's value starts in an image already checked by
// CheckRecordImage: its place in the fixed area, or its tail item (a
// 32-bit length or count first).
std::vector<const UInt8*> ImageValues(const UInt8* image) {
  const SInt32 fields = SInt16(ReadBE16(image + kImgFieldCount));
  const SInt32 fixedLength = ReadBE16(image + kImgFixedLength);
  const UInt8* fixedArea = image + kRecordImageHeaderSize + fields * kRecordDirectoryEntrySize;
  std::vector<const UInt8*> values;
  // The tail begins right behind the fixed area and has no index, so each tail value is passed
  // over to reach the next.
  const UInt8* at = fixedArea + fixedLength;
  for (SInt32 f = 0; f < fields; ++f) {
    const UInt8* e = image + kRecordImageHeaderSize + f * kRecordDirectoryEntrySize;
    if (!(e[1] & kTailValue)) {
      values.push_back(fixedArea + ReadBE16(e + 2));
      continue;
    }
    values.push_back(at);
    SInt32 n = SInt32(ReadBE32(at));
    at += 4;
    if (e[0] != kFieldSubtable) {
      at += n;
      continue;
    }
    // Each subrecord is its length and then its image: two of 50 and 60 bytes move at by 54 and
    // 64.
    for (SInt32 s = 0; s < n; ++s) at += 4 + ReadBE32(at);
  }
  return values;
}

// Decodes an image already checked by CheckRecordImage.
[[nodiscard]] OSErr Decode(const TableStructure& structure, const UInt8* image, RecordBuffer** out,
                           SInt16 table) {
  RecordBuffer* b = NewRecordBuffer(structure, false);
  if (!b) return memFullErr;
  // The table number is handed down the recursion, so subrecords get that of the outermost record,
  // as in AddSubrecord.
  b->table = table;
  const RecordLayout& layout = *b->layout;
  SInt32 fields = SInt16(ReadBE16(image + kImgFieldCount));
  const std::vector<const UInt8*> values = ImageValues(image);
  OSErr err = noErr;
  for (SInt32 f = 0; f < fields && err == noErr; ++f) {
    const UInt8* e = image + kRecordImageHeaderSize + f * kRecordDirectoryEntrySize;
    const UInt8* item = values[size_t(f)];
    // An image may have more fields than the structure; the surplus is ignored.
    if (size_t(f) >= layout.fields.size()) continue;
    const FieldSlot& slot = layout.fields[size_t(f)];
    // A field whose stored type or place differs from the layout is passed over and keeps the
    // blank value of a new buffer. This also ensures that the bytes at item have the form read
    // below.
    if (slot.type != e[0] || slot.inTail != bool(e[1] & kTailValue)) continue;
    if (!slot.inTail) {
      UInt8* dest = b->fixed.data() + slot.offset;
      if (slot.type == kFieldAlpha) {
        // A stored length beyond the slot's room is cut, so the copy cannot run into the next
        // field.
        UInt8 n = std::min<UInt8>(item[0], UInt8(slot.size - 1));
        dest[0] = n;
        std::memcpy(dest + 1, item + 1, n);
      } else {
        std::memcpy(dest, item, size_t(slot.size));
      }
      continue;
    }
    SInt32 n = SInt32(ReadBE32(item));
    item += 4;
    if (slot.type != kFieldSubtable) {
      // An empty value stays a null handle; AppendRecordImage writes both as length 0.
      if (n == 0) continue;
      Handle h = NewHandle(n);
      if (!h) {
        err = memFullErr;
        break;
      }
      std::memcpy(*h, item, size_t(n));
      b->large[size_t(f)] = h;
      continue;
    }
    const TableStructure* sub = structure.Subtable(SInt16(f + 1));
    if (!sub) continue;
    RecordBuffer* last = nullptr;
    for (SInt32 s = 0; s < n; ++s) {
      SInt32 length = SInt32(ReadBE32(item));
      RecordBuffer* r = nullptr;
      err = Decode(*sub, item + 4, &r, table);
      if (err) break;
      if (last)
        last->SetNextSubrecord(r);
      else
        b->subrecords[size_t(f)].first = r;
      last = r;
      // Advances by the stored length, whatever the subrecord's decoding made use of.
      item += 4 + length;
    }
  }
  if (err) {
    // Subrecords were linked in as soon as they were decoded, so this frees them along with the
    // record.
    DisposeRecordBuffer(b);
    return err;
  }
  *out = b;
  return noErr;
}

// RecordImageMisfit below the checks of the whole image, for a subrecord
// at `depth` too.
std::string ValuesMisfit(const TableStructure& structure, const UInt8* image, SInt32 depth) {
  const std::shared_ptr<const RecordLayout> layout = GetRecordLayout(structure);
  const SInt32 fields = SInt16(ReadBE16(image + kImgFieldCount));
  const std::vector<const UInt8*> values = ImageValues(image);
  for (SInt32 f = 0; f < fields && size_t(f) < layout->fields.size(); ++f) {
    const FieldSlot& slot = layout->fields[size_t(f)];
    const UInt8* item = values[size_t(f)];
    const std::string field =
        "field " + std::to_string(f + 1) + " (" + structure.Field(SInt16(f + 1)).Name() + ")";
    // With a slot of 21 bytes a length byte of 30 is reported as 30 characters where the field
    // holds 20. Decode would cut such a value silently.
    if (slot.type == kFieldAlpha && item[0] > slot.size - 1)
      return "in its " + field + " an alpha value of " + std::to_string(item[0]) +
             " characters, where the field holds " + std::to_string(slot.size - 1);
    if (slot.type != kFieldSubtable) continue;
    const TableStructure* sub = structure.Subtable(SInt16(f + 1));
    const SInt32 count = SInt32(ReadBE32(item));
    const UInt8* at = item + 4;
    for (SInt32 n = 0; n < count; ++n) {
      const SInt32 length = SInt32(ReadBE32(at));
      // The subrecord's directory is compared with its structure before its values are looked at.
      // A missing structure gives a reason at once, which also keeps the next line from using the
      // null pointer.
      std::string why = sub == nullptr ? std::string("a subtable the structure does not load")
                                       : ImageFieldsMisfit(*sub, at + 4, length);
      if (why.empty() && depth < kMaxImageDepth) why = ValuesMisfit(*sub, at + 4, depth + 1);
      if (!why.empty())
        return "in subrecord " + std::to_string(n + 1) + " of its " + field + " " + why;
      at += 4 + length;
    }
  }
  return {};
}

}  // namespace

// Answers an empty string when the image fits, else the first reason found. The checks build on
// each other: the walk through the values needs lengths and offsets that hold together.
std::string RecordImageMisfit(const TableStructure& structure, const UInt8* image, SInt32 length) {
  if (CheckRecordImage(image, length) != noErr)
    return "no record image: its lengths and offsets do not hold together";
  if (std::string why = ImageFieldsMisfit(structure, image, length); !why.empty()) return why;
  return ValuesMisfit(structure, image, 0);
}

// Checks and decodes; on success the caller owns *out and must dispose of it, on failure it is
// null.
OSErr DecodeRecordImage(const TableStructure& structure, const UInt8* image, SInt32 length,
                        RecordBuffer** out) {
  *out = nullptr;
  OSErr err = CheckRecordImage(image, length);
  if (err) return err;
  return Decode(structure, image, out, structure.TableNumber());
}

// Takes the image by value because one in foreign byte order is swapped in place before the
// checks, which read big-endian.
OSErr DecodeReceivedRecordImage(const TableStructure& structure, std::vector<UInt8> image,
                                RecordBuffer** out) {
  *out = nullptr;
  // Comes first: the marker can be read only if a header is there, and the size must fit the
  // signed 32-bit length used from here on.
  if (image.size() < size_t(kRecordImageHeaderSize) || image.size() > size_t(INT32_MAX))
    return kErrDamagedRecord;
  const auto length = SInt32(image.size());
  if (ReadBE16(image.data()) == kForeignImageMarker &&
      SwapRecordBytes(image.data(), length, kSwapFromForeign) != noErr)
    return kErrDamagedRecord;
  // Stricter than DecodeRecordImage, which ignores surplus fields: a received record with more
  // fields than the table has is refused, one with fewer is accepted.
  if (CheckRecordImage(image.data(), length) != noErr ||
      SInt16(ReadBE16(image.data() + kImgFieldCount)) > structure.FieldCount())
    return kErrDamagedRecord;
  return DecodeRecordImage(structure, image.data(), length, out);
}

SInt32 GetFieldRefCode(const TableStructure& structure, SInt16 field) {
  // Table in the high half, field in the low: table 2, field 5 give 0x00020005. The 16-bit casts
  // keep a negative field number from spilling its sign into the table's half.
  return SInt32((UInt32(UInt16(structure.TableNumber())) << 16) | UInt16(field));
}

SInt32 GetFieldRefCode(const RecordBuffer* buffer, SInt16 field) {
  if (!buffer) return 0;
  // Uses the buffer's own table number, so a subrecord yields the code of the table it belongs to.
  return SInt32((UInt32(UInt16(buffer->table)) << 16) | UInt16(field));
}
