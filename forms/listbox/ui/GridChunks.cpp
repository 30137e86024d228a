// The chunks of a form's layout stream that the columns, headers and
// formats of a list box write and read ('GCLM', 'GHDR', 'GFOR'). Numbers
// go through the IFF calls' 16-bit and 32-bit transfers, which swap them
// for a file in the other byte order; strings through the IFF strings.
// Groups of fields marked optional are read only while the chunk holds
// more bytes: older writers ended their chunks before them.
#include <algorithm>

#include "forms/layout/IFFFile.h"
#include "forms/listbox/VGridData.h"
#include "forms/listbox/ui/GridChunkFields.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "platform/Endian.h"

namespace {

using namespace gridchunk;

// The ids are used by the three WriteChunk methods alone. The ReadChunk methods neither enter nor
// leave a chunk and check no id: the caller must already stand in the right chunk, as they read on
// from the context's present position. No field carries a tag, so each reader must take the fields
// in the order and sizes its writer puts them.
constexpr SInt32 kColumnChunkId = SInt32(MakeOSType("GCLM"));
constexpr SInt32 kHeaderChunkId = SInt32(MakeOSType("GHDR"));
constexpr SInt32 kFormatChunkId = SInt32(MakeOSType("GFOR"));

// Stored headers bind process and interprocess variables only.
SInt32 ChunkScope(UInt8 byte) { return byte == 2 ? 2 : 1; }

}  // namespace

// -- 'GFOR' --

SInt32 VGridFormat::WriteChunk(forms::IFFGroupContext* context) const {
  // The strings make the length variable, so the chunk is opened with its size pending. Each later
  // step runs only while the result is still good, so the first error is the one returned.
  SInt32 result = forms::IFFPushChunk(context, kFormatChunkId, forms::kIFFPendingSize);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fTextFormat);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fNumberFormat);
  // One byte for each code, in the same order as the list in ReadChunk; the two lists must change
  // together.
  for (UInt8 code : {fDateFormat, fTimeFormat, fPictureFormat, fBooleanDisplay})
    if (result == forms::kIFFOk) result = PutChunkByte(context, code);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fTrueText);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fFalseText);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fCheckBoxTitle);
  if (result == forms::kIFFOk) result = forms::IFFPopChunk(context);
  return result;
}

// Fields are replaced as they are read: after an error the earlier ones hold the chunk's values
// and the later ones their old values.
SInt32 VGridFormat::ReadChunk(forms::IFFGroupContext* context) {
  SInt32 result = forms::IFFReadString(context, fTextFormat);
  if (result == forms::kIFFOk) result = forms::IFFReadString(context, fNumberFormat);
  for (UInt8* code : {&fDateFormat, &fTimeFormat, &fPictureFormat, &fBooleanDisplay})
    if (result == forms::kIFFOk) result = TakeChunkByte(context, code);
  if (result == forms::kIFFOk) result = forms::IFFReadString(context, fTrueText);
  if (result == forms::kIFFOk) result = forms::IFFReadString(context, fFalseText);
  // A chunk that ends after the false text is valid and leaves the check box title as it was.
  if (result == forms::kIFFOk && ChunkHoldsMore(context))
    result = forms::IFFReadString(context, fCheckBoxTitle);
  return result;
}

// -- 'GHDR' --

SInt32 VGridHeader::WriteChunk(forms::IFFGroupContext* context) const {
  SInt32 result = forms::IFFPushChunk(context, kHeaderChunkId, forms::kIFFPendingSize);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fHeaderName);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fVariableName);
  // Comes back through ChunkScope, so any byte but 2 is read as 1: a stored 0 or 3 gives scope 1.
  if (result == forms::kIFFOk) result = PutChunkByte(context, UInt8(fVariableScope));
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fTitle);
  // Fills the byte that ReadChunk takes and drops; without it the picture position and all that
  // follows would be read one byte off.
  if (result == forms::kIFFOk) result = PutChunkByte(context, 0);
  if (result == forms::kIFFOk) result = PutChunkByte(context, fPicturePosition);
  if (result == forms::kIFFOk) result = PutChunkByte(context, fPictureKind);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fPictureRef);
  if (result == forms::kIFFOk) result = PutChunkByte(context, UInt8(fPictureVariableScope));
  for (SInt16 word : {fTipId, fTipListId, fTipItem})
    if (result == forms::kIFFOk) result = PutChunkWord(context, word);
  if (result == forms::kIFFOk) result = forms::IFFPopChunk(context);
  return result;
}

SInt32 VGridHeader::ReadChunk(forms::IFFGroupContext* context) {
  DisposeOwned();
  UInt8 byte = 0;
  SInt32 result = forms::IFFReadString(context, fHeaderName);
  if (result == forms::kIFFOk) result = forms::IFFReadString(context, fVariableName);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &byte);
  // Taken before the next byte is read, because the reserved byte goes into the same variable.
  if (result == forms::kIFFOk) fVariableScope = ChunkScope(byte);
  if (result == forms::kIFFOk) result = forms::IFFReadString(context, fTitle);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &byte);  // reserved
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &fPicturePosition);
  // Only the start of the group is tested, so a chunk holds the kind, the reference and the scope
  // together or none of them.
  if (result == forms::kIFFOk && ChunkHoldsMore(context)) {
    result = TakeChunkByte(context, &fPictureKind);
    if (result == forms::kIFFOk) result = forms::IFFReadString(context, fPictureRef);
    if (result == forms::kIFFOk) result = TakeChunkByte(context, &byte);
    // Kept as stored, not passed through ChunkScope: a 0 stays 0 here, where the header variable's
    // scope would become 1.
    if (result == forms::kIFFOk) fPictureVariableScope = byte;
  }
  if (result == forms::kIFFOk && ChunkHoldsMore(context)) {
    result = TakeChunkWord(context, &fTipId);
    if (result == forms::kIFFOk) result = TakeChunkWord(context, &fTipListId);
    if (result == forms::kIFFOk) result = TakeChunkWord(context, &fTipItem);
  }
  // Depends on the result alone, so the count also goes up for a chunk that ended before the
  // picture fields.
  if (result == forms::kIFFOk) ++fPictureChanged;
  return result;
}

// -- 'GCLM' --

SInt32 VGridColumn::WriteChunk(forms::IFFGroupContext* context, SInt16 width) const {
  SInt32 result = forms::IFFPushChunk(context, kColumnChunkId, forms::kIFFPendingSize);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fName);
  if (result == forms::kIFFOk) result = PutChunkByte(context, fDesignVisible ? 1 : 0);
  // The width is the caller's argument, not the column's own GetWidth(); the limits are the
  // column's own.
  for (SInt16 word : {width, GetMinimumWidth(), GetMaximumWidth()})
    if (result == forms::kIFFOk) result = PutChunkWord(context, word);
  if (result == forms::kIFFOk) result = PutChunkByte(context, fResizable ? 1 : 0);
  if (result == forms::kIFFOk) result = PutChunkByte(context, fEnterable ? 1 : 0);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fEntryFilter);
  for (SInt16 word : {fChoiceListId, fRequiredListId, fExcludedListId})
    if (result == forms::kIFFOk) result = PutChunkWord(context, word);
  // The byte length of the event mask, the two longs that follow; ReadChunk uses it to step over a
  // mask of another length.
  if (result == forms::kIFFOk) result = PutChunkLong(context, 8);
  if (result == forms::kIFFOk) result = PutChunkLong(context, SInt32(fEventMask[0]));
  if (result == forms::kIFFOk) result = PutChunkLong(context, SInt32(fEventMask[1]));
  if (result == forms::kIFFOk) result = PutChunkWord(context, fMethodId);
  if (result == forms::kIFFOk) result = PutChunkByte(context, fNumberDisplay);
  if (result == forms::kIFFOk) result = forms::IFFPopChunk(context);
  return result;
}

SInt32 VGridColumn::ReadChunk(forms::IFFGroupContext* context) {
  DisposeOwned();
  // Starting from the present values lets the setters below run whatever the result: a number that
  // could not be read is set back to what it was.
  SInt16 width = GetWidth(), minimum = GetMinimumWidth(), maximum = GetMaximumWidth();
  SInt32 result = forms::IFFReadString(context, fName);
  if (result == forms::kIFFOk) result = TakeChunkFlag(context, &fDesignVisible);
  if (result == forms::kIFFOk) result = TakeChunkWord(context, &width);
  if (result == forms::kIFFOk) result = TakeChunkWord(context, &minimum);
  if (result == forms::kIFFOk) result = TakeChunkWord(context, &maximum);
  SetWidth(width);
  SetWidthLimits(minimum, maximum);
  if (result == forms::kIFFOk) result = TakeChunkFlag(context, &fResizable);
  if (result == forms::kIFFOk) result = TakeChunkFlag(context, &fEnterable);
  if (result == forms::kIFFOk && ChunkHoldsMore(context)) {
    result = forms::IFFReadString(context, fEntryFilter);
    if (result == forms::kIFFOk) result = TakeChunkWord(context, &fChoiceListId);
    if (result == forms::kIFFOk) result = TakeChunkWord(context, &fRequiredListId);
    if (result == forms::kIFFOk) result = TakeChunkWord(context, &fExcludedListId);
  }
  if (result == forms::kIFFOk && ChunkHoldsMore(context)) {
    // As in the stream form: the mask's 8 bytes of whatever length is
    // stored, the rest skipped, a length the chunk cannot hold refused.
    SInt32 length = 0;
    result = TakeChunkLong(context, &length);
    // Compared with what is left after the length itself: with 20 bytes left, a length of 24 is
    // refused. This also keeps the skips below inside the chunk.
    if (result == forms::kIFFOk &&
        (length < 0 || length > context->chunkSize - context->bytesSoFar))
      result = forms::kIFFDamaged;
    // Read into locals so that the mask changes only once all its bytes are read or skipped; a
    // word the chunk lacks becomes 0.
    UInt32 words[2] = {0, 0};
    // Whole words only: a length of 6 gives one word, a length of 3 none.
    for (int i = 0; i < 2 && result == forms::kIFFOk && length >= 4 * (i + 1); ++i) {
      SInt32 word = 0;
      result = TakeChunkLong(context, &word);
      words[i] = UInt32(word);
    }
    if (result == forms::kIFFOk && length > 8) result = forms::IFFSkipBytes(context, length - 8);
    // Skips the odd bytes of a short mask: 2 for a length of 6, 3 for a length of 3. The test for
    // less than 8 keeps a length of 10 from being skipped twice, as the line above has already
    // passed its last 2 bytes.
    if (result == forms::kIFFOk && length % 4 != 0 && length < 8)
      result = forms::IFFSkipBytes(context, length % 4);
    if (result == forms::kIFFOk) {
      fEventMask[0] = words[0];
      fEventMask[1] = words[1];
      // Belongs to the mask's group, so it is read without asking whether the chunk holds more.
      result = TakeChunkWord(context, &fMethodId);
    }
  }
  if (result == forms::kIFFOk && ChunkHoldsMore(context))
    result = TakeChunkByte(context, &fNumberDisplay);
  return result;
}
