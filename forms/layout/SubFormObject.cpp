/*
 * Loads, stores, copies and converts a subform area. Data comes in through ReadChunk or the
 * compact ReadFromBlock, and both turn to ConvertOlderSubformWord when flags and scroll options
 * are packed in one 32-bit word. WriteChunks writes only the newer layout, and MakeObjectRecord
 * carries the fields over to a runtime record. The object owns its data handle until that is
 * replaced or the object is destroyed.
 */
#include "forms/layout/SubFormObject.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/LayoutObjectIFF.h"
#include "forms/runtime/FormRecords.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {

namespace {

constexpr SInt32 kSubformBlockBytes = 48;
constexpr UInt16 kAlwaysSetFlag = 0x0200;

void CopyFormName(Str31 out, ConstStr255Param name) {
  const UInt8 n = std::min(name[0], kLayoutNameLimit);
  out[0] = n;
  std::memcpy(out + 1, name + 1, n);
}

// A length-prefixed string stored in a slot of `width` bytes.
void ReadSlotString(const UInt8* p, Size width, Str255 out) {
  // The stored length is limited to the slot, so a 16-byte slot gives at most 15 characters
  // whatever its first byte says.
  const UInt8 n = std::min<UInt8>(p[0], UInt8(width - 1));
  out[0] = n;
  std::memcpy(out + 1, p + 1, n);
}

}  // namespace

SubFormObject::SubFormObject(const SubFormObject& other)
    : LayoutObject(other),
      subformFlags(other.subformFlags),
      subformTable(other.subformTable),
      autoOption(other.autoOption),
      scrollOptionA(other.scrollOptionA),
      scrollOptionB(other.scrollOptionB),
      pagingFlag(other.pagingFlag) {
  // HandToHand replaces the variable with a duplicate handle, so the two objects do not dispose
  // the same block. If it fails, the copy has no data.
  if (other.data_ != nullptr) {
    Handle copy = other.data_;
    if (HandToHand(&copy) == noErr) data_ = copy;
  }
  std::memcpy(detailFormName_, other.detailFormName_, sizeof detailFormName_);
  std::memcpy(listFormName_, other.listFormName_, sizeof listFormName_);
}

SubFormObject::~SubFormObject() {
  if (data_ != nullptr) DisposeHandle(data_);
}

UInt8 SubFormObject::GetRecordKind() const { return kSubformObject; }
LayoutObject* SubFormObject::Clone() const { return new SubFormObject(*this); }

void SubFormObject::GetRect(Rect* out) const {
  *out = Bounds();
  // The sum is made in 32 bits, so a bottom of 32760 becomes 32767 instead of wrapping to a
  // negative value.
  out->bottom = SInt16(std::min<SInt32>(SInt32(out->bottom) + 16, 32767));
}

void SubFormObject::SetDataHandle(Handle h) {
  // Passing the handle already held must not dispose it, hence the comparison.
  if (data_ != nullptr && data_ != h) DisposeHandle(data_);
  data_ = h;
}
void SubFormObject::SetDetailFormName(ConstStr255Param name) {
  CopyFormName(detailFormName_, name);
}
void SubFormObject::SetListFormName(ConstStr255Param name) { CopyFormName(listFormName_, name); }
void SubFormObject::GetDetailFormName(Str255 out) const {
  // Copies the length byte and the characters alone; the rest of the caller's buffer is left as it
  // was.
  std::memcpy(out, detailFormName_, size_t(detailFormName_[0]) + 1);
}
void SubFormObject::GetListFormName(Str255 out) const {
  std::memcpy(out, listFormName_, size_t(listFormName_[0]) + 1);
}

void SubFormObject::ConvertOlderSubformWord(UInt32 w) {
  // The word's top three bits become the flag byte's top three, and the added 2 turns into 0x0200
  // after the final shift. A word of 0xA0000000 gives the byte 0xA2 and the flags 0xA200.
  UInt8 flagByte = UInt8((((w >> 29) & 7) << 5) + 2);
  // Bit 27 is tested first, so bit 26 has no effect when both are set. Bit 28 switches the scroll
  // options on in either case: 12 and 14 with bit 27, 30 and 0 with bit 26.
  if (w & (1u << 27)) {
    flagByte |= 0x18;
    const bool both = (w & (1u << 28)) != 0;
    scrollOptionA = both ? 12 : 0;
    scrollOptionB = both ? 14 : 0;
    pagingFlag = 0;
  } else if (w & (1u << 26)) {
    scrollOptionA = (w & (1u << 28)) != 0 ? 30 : 0;
    scrollOptionB = 0;
    pagingFlag = 1;
  } else {
    scrollOptionA = 0;
    scrollOptionB = 0;
    pagingFlag = 0;
  }
  subformFlags = UInt16(flagByte << 8);
}

// ---- Chunks.

SInt32 SubFormObject::ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) {
  bool complete = false;
  if (SInt32 err = ReadChunkHead(in, true, &complete); err != kLayoutChunkOk) return err;
  Str255 text;
  // The flag word and the table, kept to be read again as one older word.
  const UInt8* older = complete ? in.Take(4) : nullptr;
  if (older != nullptr) {
    subformFlags = platform::Read16(older, in.Order());
    subformTable = SInt16(platform::Read16(older + 2, in.Order()));
    for (Str31* name : {&detailFormName_, &listFormName_}) {
      const SInt32 result = in.PString(text, kLayoutNameLimit);
      if (result == kLayoutChunkDamaged) return result;
      // A result that is neither good nor damaged ends the names early without failing the chunk.
      if (result != kLayoutChunkOk) break;
      CopyFormName(*name, text);
    }
    (void)in.BytesWhileLeft({&recordOptionA, &autoOption, &layer, &recordOptionB});
    // A body that ends here has no scroll options, so its first four bytes are decoded again as
    // one word. The word 0x18000003 gives options 12 and 14 and table 3. The table is taken again
    // from the word because in little-endian order its low half comes first.
    if (in.Left() == 0) {
      const UInt32 w = platform::Read32(older, in.Order());
      ConvertOlderSubformWord(w);
      subformTable = SInt16(w & 0xFFFF);
    } else {
      (void)in.Byte(&scrollOptionA);
      // Values outside the allowed set fall back to the usual one: 7 becomes 12, while 0 stays 0.
      if (scrollOptionA != 0 && scrollOptionA != 12 && scrollOptionA != 30) scrollOptionA = 12;
      if (in.Byte(&scrollOptionB) && scrollOptionB != 0 && scrollOptionB != 14) scrollOptionB = 14;
      (void)in.BytesWhileLeft({&pagingFlag, &hidden, &designOptionC});
    }
  }
  // A related table past the database's tables reads as the first table.
  if (state.tableCount > 0 && subformTable < 0 && -SInt32(subformTable) > state.tableCount)
    subformTable = 1;
  // This also covers a body whose head ended early and gave no flags.
  subformFlags |= kAlwaysSetFlag;
  return kLayoutChunkOk;
}

SInt32 SubFormObject::WriteChunks(LayoutWriteState&, LayoutChunkSink& sink) const {
  ChunkBodyWriter out(sink.Order());
  WriteChunkHead(out, true);
  out.Word(SInt16(subformFlags));
  out.Word(subformTable);
  out.PString(detailFormName_, kLayoutNameLimit);
  out.PString(listFormName_, kLayoutNameLimit);
  // The order must match ReadChunk. The bytes after recordOptionB are what make it take this as
  // the newer layout.
  out.Bytes({recordOptionA, autoOption, layer, recordOptionB, scrollOptionA, scrollOptionB,
             pagingFlag, hidden, designOptionC});
  return sink.PutChunk(ChunkId(), out.Data());
}

// ---- Compact block and record.

SInt32 SubFormObject::ReadFromBlock(const UInt8* data, SInt32 size) {
  // The block size is returned whether or not the block was read, so a caller detects a short
  // block by comparing the result with the size it passed.
  if (size < kSubformBlockBytes) return kSubformBlockBytes;
  ReadBlockRect(data);
  ConvertOlderSubformWord(platform::ReadBE32(data + 8));
  subformFlags |= kAlwaysSetFlag;
  subformTable = SInt16(platform::ReadBE16(data + 12));
  Str255 text;
  // The block holds the list form's name before the detail form's, the reverse of the chunk. The
  // slots fill bytes 14 to 29 and 30 to 47.
  ReadSlotString(data + 14, 16, text);
  SetListFormName(text);
  ReadSlotString(data + 30, 18, text);
  SetDetailFormName(text);
  return kSubformBlockBytes;
}

Handle SubFormObject::MakeObjectRecord() {
  Handle record = NewSubformObjectRecord();
  if (record == nullptr) return nullptr;
  FillRecordHeader(record, false);
  if (HasLook()) {
    SubformObjectRecord::lookHandler::Set(record, GetLookHandler());
    SubformObjectRecord::lookNumber::Set(record, GetLookOption());
  }
  // The record keeps the flag byte, the table, the two scroll options, the
  // paging flag as a 32-bit word, and the two form names.
  SubformObjectRecord::subformFlags::Set(record, UInt8(subformFlags >> 8));
  SubformObjectRecord::source::Set(record, subformTable);
  SubformObjectRecord::rowDoubleClickAction::Set(record, scrollOptionA);
  SubformObjectRecord::emptyDoubleClickAction::Set(record, scrollOptionB);
  // Any non-zero paging flag becomes 1 in the record.
  SubformObjectRecord::selectionMode::Set(record, pagingFlag != 0 ? 1 : 0);
  SubformObjectRecord::listFormName::Set(record, listFormName_);
  SubformObjectRecord::secondFormName::Set(record, detailFormName_);
  return record;
}

}  // namespace forms
