/*
 * Turns an area's chart document into a big-endian byte stream and back, either in a memory block
 * or in a file, and also embeds such a document in a larger block, finds it there and cuts it out.
 * For the length of one read or write a stream record hangs in the area, and the byte, integer and
 * blob primitives work through it. The first error sticks in that record, so the section readers
 * can run several primitives and test the result once. Sections follow a fixed order: settings and
 * print record, then objects, then links, because links name objects by ID. A read builds a
 * separate document and replaces the area's own one after the whole stream has been accepted.
 */
#include "chart/area/ChartDocument.h"

#include <cstring>
#include <vector>

#include "chart/area/ChartDocumentData.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/engine/core/ChartRecord.h"
#include "engine/data/base/ByteSwap.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace chartdocument {
namespace {

// The I/O state of one read or write, hung in the area for its duration.
struct DocumentStream {
  // Sticky: once set, further reads return it without touching the stream. The write error below
  // works the same way, apart from this one.
  OSErr readError = noErr;
  OSErr writeError = noErr;
  Handle handle = nullptr;  // nil: the file
  SInt16 fileRef = 0;
  // Counted in 64 bits so that adding a 32-bit count to it cannot overflow before the bounds
  // check.
  SInt64 position = 0;
  SInt64 size = 0;      // reading: the block's size or the file's end
  // Size the target handle has been grown to. It may run ahead of position, so a writer trims the
  // handle to position at the end.
  SInt64 capacity = 0;  // writing into a block
  bool swapped = false;
  // Holds the current version until a header has been read, and the stored document's version from
  // then on.
  SInt32 version = kChartDocumentVersion;
};

// Yields nil when no read or write is under way in the area; the primitives turn that into
// paramErr, zero or a default.
DocumentStream* DocumentStreamOf(ChartArea* area) {
  return area ? static_cast<DocumentStream*>(area->documentStream) : nullptr;
}

// Puts a stream in the area for one read or write and takes it out again.
class DocumentStreamScope {
 public:
  // Keeps whatever stream the area already had, so a read or write nested in another gives the
  // outer one its stream back. The area must not be nil and must outlive the scope, as must the
  // stream.
  DocumentStreamScope(ChartArea* area, DocumentStream* stream)
      : area_(area), saved_(area->documentStream) {
    area_->documentStream = stream;
  }
  // Runs on every return path, so the area is not left pointing at a stream on a finished
  // function's stack. The global swap flag falls back to false, not to an earlier value.
  ~DocumentStreamScope() {
    area_->documentStream = saved_;
    ChartDocumentSwapped = false;
  }
  // A copy would restore the saved pointer a second time, perhaps after another stream had been
  // hung in the area.
  DocumentStreamScope(const DocumentStreamScope&) = delete;
  DocumentStreamScope& operator=(const DocumentStreamScope&) = delete;

 private:
  ChartArea* area_;
  void* saved_;
};

// Assembles the value from single bytes, so the result does not depend on the host's byte order or
// on alignment: 0x12, 0x34 gives 0x1234.
UInt16 DocGet16(const UInt8* p) { return UInt16((p[0] << 8) | p[1]); }
UInt32 DocGet32(const UInt8* p) {
  return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}
void DocPut16(UInt8* p, UInt16 v) {
  p[0] = UInt8(v >> 8);
  p[1] = UInt8(v);
}
void DocPut32(UInt8* p, UInt32 v) {
  p[0] = UInt8(v >> 24);
  p[1] = UInt8(v >> 16);
  p[2] = UInt8(v >> 8);
  p[3] = UInt8(v);
}

}  // namespace

// Byte reversal of stored fields (the stored form is big-endian; a
// reversed document has them little-endian).
void DocSwap16At(UInt8* base, Size offset) { Swap16InPlace(base + offset); }
void DocSwap32At(UInt8* base, Size offset) { Swap32InPlace(base + offset); }
// The byte at offset is the paint's kind; the 16-bit field six bytes further on is turned around
// for kind 1 and left alone otherwise. Being a single byte, the kind reads the same in both
// orders.
void DocSwapPaintAt(UInt8* base, Size offset) {
  if (base[offset] == 1) DocSwap16At(base, offset + 6);
}
// A pen begins with a paint and has one more 16-bit field at byte 14, so it covers 16 bytes: a pen
// at 30 changes bytes 44 and 45, and a paint may follow at 46.
void DocSwapPenAt(UInt8* base, Size offset) {
  DocSwapPaintAt(base, offset);
  DocSwap16At(base, offset + 14);
}

}  // namespace chartdocument

using namespace chartdocument;

// ---------------------------------------------------------------------------
// Primitives.

OSErr ChartReadBytes(ChartArea* area, SInt32 count, void* destination) {
  DocumentStream* s = DocumentStreamOf(area);
  if (s == nullptr) return paramErr;
  // A stuck error ends the call before the destination is touched, so callers that ignore results
  // must start from initialised buffers or test the error before using the bytes.
  if (s->readError != noErr) return s->readError;
  // A zero count is an error and sticks, which is why callers with a possibly empty block test its
  // length before calling.
  if (count <= 0) return s->readError = kChartDocEmptyRead;
  if (s->handle != nullptr) {
    // Two limits apply: size is the end of the section being read, which for an embedded block can
    // lie well before the end of the handle, and the handle's present size guards the copy itself.
    if (s->position + count > s->size || s->position + count > GetHandleSize(s->handle))
      return s->readError = kChartDocPastEnd;
    std::memcpy(destination, *s->handle + s->position, size_t(count));
    s->position += count;
    return noErr;
  }
  // FSRead replaces n with the number of bytes it delivered, which is what position advances by.
  SInt32 n = count;
  const OSErr err = FSRead(s->fileRef, &n, destination);
  // A short read reported without an error still counts as end of file, so noErr means that all
  // requested bytes arrived.
  if (err == noErr && n != count) return s->readError = eofErr;
  s->position += n;
  return s->readError = err;
}

OSErr ChartWriteBytes(ChartArea* area, SInt32 count, const void* source) {
  DocumentStream* s = DocumentStreamOf(area);
  if (s == nullptr) return paramErr;
  if (s->writeError != noErr) return s->writeError;
  if (count <= 0) return s->writeError = kChartDocEmptyWrite;
  // A nil handle selects the file. FSWrite writes at the file's own mark, and position merely
  // keeps count alongside it.
  if (s->handle == nullptr) {
    SInt32 n = count;
    s->writeError = FSWrite(s->fileRef, &n, source);
    s->position += n;
    return s->writeError;
  }
  if (s->position + count > s->capacity) {
    // The new size is worked out in 64 bits, in steps of 1024, so that small writes do not resize
    // the handle each time. With capacity 100, position 100 and a count of 2000, it goes from 100
    // to 1124 to 2148, the first value that holds 2100 bytes.
    SInt64 capacity = s->capacity;
    while (s->position + count > capacity) capacity += 1024;
    // Handle sizes are signed 32-bit values here, so a larger capacity is refused before the cast
    // could cut it short.
    if (capacity > 0x7FFFFFFF) return s->writeError = memFullErr;
    SetHandleSize(s->handle, Size(capacity));
    if (const OSErr err = MemError(); err != noErr) return s->writeError = err;
    s->capacity = capacity;
  }
  // The handle is dereferenced after any resize, because SetHandleSize may move the block and make
  // an earlier pointer stale.
  std::memcpy(*s->handle + s->position, source, size_t(count));
  s->position += count;
  return noErr;
}

OSErr ChartReadError(ChartArea* area) {
  DocumentStream* s = DocumentStreamOf(area);
  return s ? s->readError : OSErr(paramErr);
}

OSErr ChartWriteError(ChartArea* area) {
  DocumentStream* s = DocumentStreamOf(area);
  return s ? s->writeError : OSErr(paramErr);
}

// The first error wins: a later one, often just a consequence of it, does not replace it. Without
// a stream the call does nothing.
void ChartSetReadError(ChartArea* area, OSErr err) {
  if (DocumentStream* s = DocumentStreamOf(area); s && s->readError == noErr) s->readError = err;
}

void ChartSetWriteError(ChartArea* area, OSErr err) {
  if (DocumentStream* s = DocumentStreamOf(area); s && s->writeError == noErr) s->writeError = err;
}

// Bytes left before the stream's end, or 0 after an error. Readers compare a stored count or
// length with this before allocating, so a damaged count cannot ask for more memory than the
// stream could fill.
SInt64 ChartReadRemaining(ChartArea* area) {
  DocumentStream* s = DocumentStreamOf(area);
  if (s == nullptr || s->readError != noErr) return 0;
  return s->size > s->position ? s->size - s->position : 0;
}

bool ChartReadingSwapped(ChartArea* area) {
  DocumentStream* s = DocumentStreamOf(area);
  return s != nullptr && s->swapped;
}

SInt32 ChartReadVersion(ChartArea* area) {
  DocumentStream* s = DocumentStreamOf(area);
  return s ? s->version : kChartDocumentVersion;
}

// Returns 0 on failure, which is also a valid value, so a caller must look at the stream's error
// before acting on the result. Bytes of a reversed document are turned to big-endian first and
// then decoded as usual.
SInt16 ChartReadInt16(ChartArea* area) {
  UInt8 b[2] = {0, 0};
  if (ChartReadBytes(area, 2, b) != noErr) return 0;
  if (ChartReadingSwapped(area)) std::swap(b[0], b[1]);
  return SInt16(DocGet16(b));
}

SInt32 ChartReadInt32(ChartArea* area) {
  UInt8 b[4] = {0, 0, 0, 0};
  if (ChartReadBytes(area, 4, b) != noErr) return 0;
  if (ChartReadingSwapped(area)) Swap32InPlace(b);
  return SInt32(DocGet32(b));
}

// Output is big-endian whatever the host or the document last read; no reversed form is written. A
// failure stays in the stream's write error for the caller to collect.
void ChartWriteInt16(ChartArea* area, SInt16 value) {
  UInt8 b[2];
  DocPut16(b, UInt16(value));
  (void)ChartWriteBytes(area, 2, b);
}

void ChartWriteInt32(ChartArea* area, SInt32 value) {
  UInt8 b[4];
  DocPut32(b, UInt32(value));
  (void)ChartWriteBytes(area, 4, b);
}

// Reads a 32-bit length and that many bytes into a new handle owned by the caller. Length -1
// stands for a nil handle and gives noErr with a nil result, whereas length 0 gives an empty
// handle, so callers must allow for both.
OSErr ChartReadBlob(ChartArea* area, Handle* out) {
  *out = nullptr;
  const SInt32 length = ChartReadInt32(area);
  DocumentStream* s = DocumentStreamOf(area);
  if (s == nullptr) return paramErr;
  if (s->readError != noErr) return s->readError;
  if (length == -1) return noErr;
  // A length the stream cannot hold is refused before anything is made.
  if (length < 0 || SInt64(length) > ChartReadRemaining(area))
    return s->readError = kChartDocBadTag;
  Handle h = NewHandle(length);
  if (h == nullptr) return s->readError = memFullErr;
  // An empty blob skips the read, because ChartReadBytes treats a count of 0 as an error.
  if (length > 0 && ChartReadBytes(area, length, *h) != noErr) {
    // The result is still nil at this point, so the handle has to be freed here or nobody could
    // reach it.
    DisposeHandle(h);
    return s->readError;
  }
  *out = h;
  return noErr;
}

// Counterpart of ChartReadBlob: a nil handle becomes length -1 with no bytes after it, an empty
// one becomes length 0. The handle stays with the caller.
void ChartWriteBlob(ChartArea* area, Handle h) {
  if (h == nullptr) {
    ChartWriteInt32(area, -1);
    return;
  }
  const Size length = GetHandleSize(h);
  ChartWriteInt32(area, SInt32(length));
  if (length > 0) {
    // The bytes are passed by plain pointer while ChartWriteBytes may resize the target handle,
    // which can move unlocked blocks in memory.
    HLock(h);
    (void)ChartWriteBytes(area, SInt32(length), *h);
    HUnlock(h);
  }
}

// ---------------------------------------------------------------------------
// Linked records.

namespace {

ChartDocumentLink* LinkHead(Handle link) { return PublicationOf(link); }

}  // namespace

SInt16 ChartLinkObjectCount(Handle link) {
  ChartDocumentLink* head = LinkHead(link);
  return head != nullptr ? ObjectArrayCount(head->objects) : 0;
}

Handle ChartLinkObjectAt(Handle link, SInt16 index) {
  ChartDocumentLink* head = LinkHead(link);
  return head != nullptr ? ObjectArrayAt(head->objects, index) : nullptr;
}

void SetChartLinkObject(Handle link, SInt16 index, Handle object) {
  if (ChartDocumentLink* head = LinkHead(link)) SetObjectArrayAt(head->objects, index, object);
}

// Makes a link with count object slots, owned by the caller. If anything fails the partly built
// record is disposed and the result stays nil; a nil name leaves the name the new record came
// with.
OSErr NewChartDocumentLink(OSType dataKind, ConstStr255Param name, SInt16 count, Handle* out) {
  *out = nullptr;
  if (count < 0) return paramErr;
  Handle h = nullptr;
  if (const OSErr err = NewLinkRecord(nullptr, kChartMaxLinkName, &h); err != noErr) return err;
  if (const OSErr err = SetObjectArrayCount(nullptr, count, LinkHead(h)->objects); err != noErr) {
    DisposeLink(nullptr, &h);
    return err;
  }
  // Slots start as nil so that a link whose IDs have been resolved only in part holds no stray
  // handles when it is disposed.
  for (SInt16 j = 0; j < count; ++j) SetChartLinkObject(h, j, nullptr);
  // The head is looked up again rather than kept from before, since the allocations above may have
  // moved the record.
  LinkHead(h)->dataKind = dataKind;
  if (name != nullptr) SetLinkName(nullptr, name, h);
  *out = h;
  return noErr;
}

void DisposeChartDocumentLinks(Handle* chain) {
  Handle link = *chain;
  // Caps the walk at 1,000,000 links, so a damaged chain cannot keep it running forever.
  SInt32 guard = 0;
  while (link != nullptr && guard++ < 1000000) {
    ChartDocumentLink* head = LinkHead(link);
    // The next link is fetched before DisposeLink frees the record that holds it.
    Handle next = head ? head->next : nullptr;
    DisposeLink(nullptr, &link);
    link = next;
  }
  *chain = nullptr;
}

// Empties the area of its document but leaves the settings block as it is. Links go before the
// objects they refer to, and the pointers are set to nil, so calling this on an already emptied
// area does no harm.
void DisposeChartDocument(ChartArea* area) {
  if (area->printRecord) DisposeHandle(area->printRecord);
  area->printRecord = nullptr;
  DisposeChartDocumentLinks(&area->links);
  if (area->objects) DisposeObjectArray(area, &area->objects);
  area->objects = nullptr;
  if (area->zoomHistory) DisposeHandle(area->zoomHistory);
  area->zoomHistory = nullptr;
  // The text edit and the selection are cleared without being freed here, so neither is left set
  // once the objects are gone.
  area->textEdit = nullptr;
  area->selection = nullptr;
}

// ---------------------------------------------------------------------------
// The pieces of a document.

namespace {

// Settings fields converted in reversed order.
void SwapSettings(UInt8* b) {
  for (Size at : {1, 3, 5}) DocSwap16At(b, at);
  for (Size at : {7, 11, 15, 19, 23, 29, 33, 37, 41, 45, 49}) DocSwap32At(b, at);
  for (Size at : {53, 55, 57, 59}) DocSwap16At(b, at);
  for (Size at : {61, 65, 69, 73, 77, 81, 107, 111, 115}) DocSwap32At(b, at);
  DocSwap16At(b, 119);
  for (Size at : {123, 125, 127}) DocSwap16At(b, at);
  // The pen takes bytes 133 to 148 and the paint begins right after it at 149; what is swapped
  // inside them depends on their kind bytes.
  DocSwapPenAt(b, 133);
  DocSwapPaintAt(b, 149);
  DocSwap32At(b, 163);
  DocSwap32At(b, 169);
  DocSwap16At(b, 173);
  DocSwap32At(b, 175);
  DocSwap32At(b, 179);
  for (Size at = 183; at <= 209; at += 2) DocSwap16At(b, at);
  for (Size at : {739, 743, 747, 751}) DocSwap32At(b, at);
}

// Swaps the 16-bit words in bytes 0 to 23 and 32 to 53; bytes 24 to 31 and those from 54 on stay
// as they were stored.
void SwapPrintRecord(UInt8* b) {
  for (Size at = 0; at <= 22; at += 2) DocSwap16At(b, at);
  for (Size at = 32; at <= 52; at += 2) DocSwap16At(b, at);
}

// Each object entry needs at least its size word and a header.
constexpr SInt64 kSmallestObjectEntry = 4 + SInt64(chartobj::kHeaderSize);
// Bounds the recursion between ReadObjectArray and ReadObjectEntry. The top array has depth 0, so
// 64 groups may sit inside one another; a group found at depth 64 is refused before the stack
// grows further.
constexpr int kDeepestGroup = 64;

// Declared ahead because a group entry reads an array and an array reads entries.
OSErr ReadObjectArray(ChartArea* area, int depth, Handle* out);

// Turns an object image to big-endian before an object is made from it. The length is the fixed
// size of the image's kind, and each kind's fields are touched if that size reaches past them.
void SwapObjectImage(UInt8* b, Size length) {
  auto has = [length](Size end) { return end <= length; };
  // These fields and the word at 28 belong to the part all kinds share. They are swapped without a
  // length test, so the caller must have an image of at least 30 bytes.
  for (Size at : {4, 8, 12, 16, 20, 24}) DocSwap32At(b, at);
  DocSwap16At(b, 28);
  switch (b[0]) {
    case kChartRotatedImageObject:
      if (has(74))
        for (Size at : {62, 64, 66, 68, 70, 72}) DocSwap16At(b, at);
      break;
    // The pen and fill of a polygon, the frame of a text block and the
    // field of a picture are multi-byte fields as well: turned around like
    // the other kinds', or the object would keep them in the wrong order.
    case kChartPolygonObject:
      if (has(60)) {
        DocSwapPenAt(b, 30);
        DocSwapPaintAt(b, 46);
      }
      break;
    case kChartTextObject:
      if (has(76)) DocSwapPenAt(b, chartobj::kFramePen);
      break;
    case kChartPictureObject:
      if (has(62)) {
        DocSwap16At(b, chartobj::kFieldTable);
        DocSwap16At(b, chartobj::kFieldNumber);
      }
      break;
    case kChartRectObject:
    case kChartArcObject:
      // Rectangles and arcs share the layout up to byte 64: a pen at 30, a paint at 46 and a
      // 32-bit field at 60. An arc then goes on with fields of its own up to byte 80.
      if (has(64)) {
        DocSwapPenAt(b, 30);
        DocSwapPaintAt(b, 46);
        DocSwap32At(b, 60);
      }
      if (b[0] == kChartArcObject && has(80)) {
        for (Size at : {64, 68, 72}) DocSwap32At(b, at);
        DocSwap16At(b, 76);
        DocSwap16At(b, 78);
      }
      break;
    case kChartLineObject:
      if (has(64)) {
        DocSwapPenAt(b, 30);
        for (Size at : {48, 52, 56, 60}) DocSwap32At(b, at);
      }
      break;
    default: break;
  }
}

// The fields are stored as top, left, bottom, right; separate statements keep the reads in that
// order. After a read error the remaining fields come out as 0, and the caller finds out from the
// stream's error.
Rect ReadDocumentRect(ChartArea* area) {
  Rect r;
  r.top = ChartReadInt16(area);
  r.left = ChartReadInt16(area);
  r.bottom = ChartReadInt16(area);
  r.right = ChartReadInt16(area);
  return r;
}

void WriteDocumentRect(ChartArea* area, const Rect& r) {
  ChartWriteInt16(area, r.top);
  ChartWriteInt16(area, r.left);
  ChartWriteInt16(area, r.bottom);
  ChartWriteInt16(area, r.right);
}

// Bytes one style run takes in a stored scrap, after the 16-bit run count: two runs need 2 + 2 *
// 20 = 42 bytes.
constexpr Size kStyleRunSize = 20;

// Reads what WriteTextBlock writes, in the same order: two single bytes, two rectangles, the text,
// the style scrap and the field references. The text record is built after all of it has been
// read, so a damaged stream leaves the object without one. Text and styles are temporary and are
// freed here on every path.
OSErr ReadTextBlock(ChartArea* area, Handle object) {
  DocumentStream* s = DocumentStreamOf(area);
  SInt8 justification = 0;
  SInt8 crOnly = 0;
  (void)ChartReadBytes(area, 1, &justification);
  (void)ChartReadBytes(area, 1, &crOnly);
  const Rect dest = ReadDocumentRect(area);
  const Rect view = ReadDocumentRect(area);
  Handle text = nullptr;
  Handle styles = nullptr;
  if (ChartReadBlob(area, &text) != noErr) return s->readError;
  if (ChartReadBlob(area, &styles) != noErr) {
    if (text) DisposeHandle(text);
    return s->readError;
  }
  if (styles != nullptr) {
    // A scrap is a run count and its runs; one that does not hold them is
    // dropped (the text keeps the record's style).
    const Size size = GetHandleSize(styles);
    UInt8* b = reinterpret_cast<UInt8*>(*styles);
    // The count must be turned around before it is used to check the scrap's size.
    if (size >= 2 && s->swapped) DocSwap16At(b, 0);
    const SInt64 runs = size >= 2 ? SInt16(DocGet16(b)) : -1;
    // A count of 2 in a scrap of 41 bytes is one byte short of 42 and is dropped. That is no read
    // error, so the document still opens. An empty blob ends here too, because it has no count and
    // runs is -1.
    if (runs < 0 || 2 + runs * SInt64(kStyleRunSize) > size) {
      DisposeHandle(styles);
      styles = nullptr;
    } else if (s->swapped) {
      // Turns around the four 16-bit fields of each run; the other bytes of a run are left in
      // their stored order.
      for (SInt64 k = 0; k < runs; ++k)
        for (Size at : {4, 6, 8, 12}) DocSwap16At(b, Size(2 + k * kStyleRunSize) + at);
    }
  }
  // The field references: a count and that many sized handles.
  const SInt16 refCount = ChartReadInt16(area);
  Handle refs = nullptr;
  if (s->readError == noErr && refCount > 0) {
    // Every reference takes at least its 2-byte length word, so a count above half the remaining
    // bytes cannot be true. It is refused before the list is allocated.
    if (SInt64(refCount) * 2 > ChartReadRemaining(area)) {
      s->readError = kChartDocBadTag;
    } else if ((refs = NewHandleClear(Size(sizeof(SInt16)) +
                                      Size(refCount) * Size(sizeof(Handle)))) == nullptr) {
      s->readError = memFullErr;
    } else {
      const SInt16 zero = 0;
      // The list's count begins at 0 and grows as each reference is stored, so the clean-up after
      // a failure sees exactly the entries that are filled.
      std::memcpy(*refs, &zero, sizeof zero);
      for (SInt16 k = 0; k < refCount && s->readError == noErr; ++k) {
        const SInt16 length = ChartReadInt16(area);
        if (s->readError != noErr) break;
        // Unlike a blob, a reference has no form for nil or empty, so a length of 0 is an error as
        // well.
        if (length <= 0 || length > ChartReadRemaining(area)) {
          s->readError = kChartDocBadTag;
          break;
        }
        Handle ref = NewHandle(length);
        if (ref == nullptr) {
          s->readError = memFullErr;
          break;
        }
        if (ChartReadBytes(area, length, *ref) != noErr) {
          DisposeHandle(ref);
          break;
        }
        UInt8* b = reinterpret_cast<UInt8*>(*ref);
        if (s->swapped && length >= SInt16(kChartFieldRefHeaderSize)) {
          // Six 16-bit header words are swapped first, because the source length at byte 8 is
          // needed in the right order just below.
          for (Size at = 0; at < 12; at += 2) DocSwap16At(b, at);
          // The source text is a tokenised formula of the other order: the
          // host turns it around in place.
          const SInt16 source = SInt16(DocGet16(b + 8));
          // The source bytes must lie within this reference, header included; otherwise they are
          // left unconverted and the reference is kept.
          if (source > 0 && SInt64(kChartFieldRefHeaderSize) + source <= length) {
            // The host converts a separate handle, and the result is copied back if it succeeded
            // and kept its length. A result of another length would not fit the space and the
            // length word already read.
            Handle tokens = NewHandle(source);
            if (tokens != nullptr) {
              std::memcpy(*tokens, b + kChartFieldRefHeaderSize, size_t(source));
              if (ChartHostConvertFormula(tokens) == noErr && GetHandleSize(tokens) == source)
                std::memcpy(*ref + kChartFieldRefHeaderSize, *tokens, size_t(source));
              DisposeHandle(tokens);
            }
          }
        }
        // Slot k lies after the 2-byte count, so it may not be aligned for a pointer; memcpy
        // avoids a direct store through such an address.
        std::memcpy(*refs + sizeof(SInt16) + size_t(k) * sizeof(Handle), &ref, sizeof ref);
        const SInt16 count = SInt16(k + 1);
        std::memcpy(*refs, &count, sizeof count);
      }
    }
  }
  if (s->readError != noErr) {
    if (refs) {
      // FieldRefAt counts from 1, unlike the 0-based slot index used while filling the list.
      for (SInt16 k = 1; k <= FieldRefCount(refs); ++k)
        if (Handle r = FieldRefAt(refs, k)) DisposeHandle(r);
      DisposeHandle(refs);
    }
    if (text) DisposeHandle(text);
    if (styles) DisposeHandle(styles);
    return s->readError;
  }
  TEHandle te = ChartTEStyleNew(area, &dest, &view);
  if (te == nullptr) {
    s->readError = memFullErr;
  } else {
    ChartTESetAlignment(area, false, justification, te);
    (**te).crOnly = crOnly;
    const SInt32 length = text ? SInt32(GetHandleSize(text)) : 0;
    if (length > 0) {
      HLock(text);
      // The styles may be nil here, when none were stored or the scrap was dropped.
      ChartTEStyleInsert(area, false, *text, length, reinterpret_cast<StScrpHandle>(styles), te);
      HUnlock(text);
    }
    ChartTECalText(area, te);
    // From here the object owns the text record, so disposing the object is enough if a later step
    // fails.
    SetObjectData(object, reinterpret_cast<Handle>(te));
    if (ChartObjectSide* side = ChartObjectSidePart(object)) {
      side->fieldRefs = refs;
      // The list now belongs to the object's side part; clearing the local keeps the disposal
      // below from freeing it a second time.
      refs = nullptr;
      (void)DropDamagedFieldRefs(area, length, &side->fieldRefs);
    }
  }
  if (refs) DisposeHandle(refs);
  if (text) DisposeHandle(text);
  if (styles) DisposeHandle(styles);
  return s->readError;
}

// Must keep the field order of ReadTextBlock. An object without a text record still writes every
// field, with zeros and empty rectangles, so the reader stays in step.
void WriteTextBlock(ChartArea* area, Handle object) {
  TEHandle te = reinterpret_cast<TEHandle>(ObjectData(object));
  SInt8 justification = 0;
  SInt8 crOnly = 0;
  Rect dest{0, 0, 0, 0};
  Rect view{0, 0, 0, 0};
  if (te != nullptr) {
    justification = SInt8(ChartTEGetAlignment(area, te));
    crOnly = SInt8((**te).crOnly);
    dest = (**te).destRect;
    view = (**te).viewRect;
  }
  (void)ChartWriteBytes(area, 1, &justification);
  (void)ChartWriteBytes(area, 1, &crOnly);
  WriteDocumentRect(area, dest);
  WriteDocumentRect(area, view);
  Handle text = te ? reinterpret_cast<Handle>(ChartTEGetText(area, te)) : nullptr;
  // A record whose text handle is shorter than its length writes no text
  // rather than a length without its bytes.
  SInt32 length = te ? (**te).teLength : 0;
  if (length < 0 || text == nullptr || GetHandleSize(text) < length) length = 0;
  ChartWriteInt32(area, length);
  if (length > 0) (void)ChartWriteBytes(area, length, *text);
  StScrpHandle scrap = te ? ChartTEGetStyleScrap(area, true, te) : nullptr;
  if (scrap == nullptr) {
    // Written as length 0, not -1: the reader then gets an empty handle, finds no run count in it
    // and drops it, with the same outcome as no scrap.
    ChartWriteInt32(area, 0);
  } else {
    ChartWriteBlob(area, reinterpret_cast<Handle>(scrap));
    // The scrap was fetched for this write alone, so it is freed as soon as its bytes are out.
    DisposeHandle(reinterpret_cast<Handle>(scrap));
  }
  ChartObjectSide* side = ChartObjectSidePart(object);
  Handle refs = side ? side->fieldRefs : nullptr;
  const SInt16 count = FieldRefCount(refs);
  ChartWriteInt16(area, count);
  for (SInt16 k = 1; k <= count; ++k) {
    Handle ref = FieldRefAt(refs, k);
    const Size size = ref ? GetHandleSize(ref) : 0;
    ChartWriteInt16(area, SInt16(size));
    if (size > 0) (void)ChartWriteBytes(area, SInt32(size), *ref);
  }
}

// Reads a 16-bit count and that many points, y before x, each coordinate 32 bits. The list is
// handed to the object when complete and freed here otherwise.
OSErr ReadPolygon(ChartArea* area, Handle object) {
  DocumentStream* s = DocumentStreamOf(area);
  const SInt16 count = ChartReadInt16(area);
  if (s->readError != noErr) return s->readError;
  // A point takes 8 bytes, so 100 points need 800 bytes left in the stream.
  if (count < 0 || SInt64(count) * 8 > ChartReadRemaining(area))
    return s->readError = kChartDocBadTag;
  Handle list = nullptr;
  if (const OSErr err = ChartNewPointList(count, &list); err != noErr) return s->readError = err;
  for (SInt16 k = 0; k < count && s->readError == noErr; ++k) {
    ChartDocPoint p;
    p.y = ChartReadInt32(area);
    p.x = ChartReadInt32(area);
    ChartSetPoint(list, k, p);
  }
  if (s->readError != noErr) {
    DisposeHandle(list);
    return s->readError;
  }
  SetObjectData(object, list);
  return noErr;
}

// An entry is a 32-bit size, the object's image of that size, and then data that depends on the
// kind. The result is a finished object owned by the caller, or nil with the error in the stream.
OSErr ReadObjectEntry(ChartArea* area, int depth, Handle* out) {
  *out = nullptr;
  DocumentStream* s = DocumentStreamOf(area);
  const SInt32 size = ChartReadInt32(area);
  if (s->readError != noErr) return s->readError;
  if (size < SInt32(chartobj::kHeaderSize) || SInt64(size) > ChartReadRemaining(area))
    return s->readError = kChartDocBadTag;
  // Using a vector frees the image on each of the returns below.
  std::vector<UInt8> image(size_t(size), 0);
  if (ChartReadBytes(area, size, image.data()) != noErr) return s->readError;
  const UInt8 kind = image[0];
  // A fixed size of 0 means a kind that is not known. The stored image may be longer than the
  // fixed size but not shorter, since the swap and the object's fields rely on those bytes.
  const SInt16 fixed = ChartObjectSize(kind);
  if (fixed == 0 || fixed > size) return s->readError = kChartDocBadTag;
  if (s->swapped) SwapObjectImage(image.data(), Size(fixed));
  Handle object = nullptr;
  // A paramErr from the factory is put down to the stored image and reported as bad document data;
  // other errors, such as lack of memory, go through unchanged.
  if (const OSErr err = NewChartObjectFromImage(area, image.data(), size, &object); err != noErr)
    return s->readError = (err == paramErr ? kChartDocBadTag : err);
  switch (kind) {
    // Results are ignored in this switch because each reader leaves its error in the stream, which
    // is tested once after the switch.
    case kChartTextObject: (void)ReadTextBlock(area, object); break;
    case kChartPictureObject: {
      Handle picture = nullptr;
      if (ChartReadBlob(area, &picture) == noErr && picture != nullptr) {
        // The first five 16-bit words of a picture, ten bytes, are turned around; a shorter
        // picture is left as it is.
        if (s->swapped && GetHandleSize(picture) >= 10)
          for (Size at = 0; at <= 8; at += 2) DocSwap16At(reinterpret_cast<UInt8*>(*picture), at);
        SetObjectData(object, picture);
      }
      break;
    }
    case kChartGraphObject: {
      ChartRecordHandle chart = nullptr;
      if (ReadChartData(area, &chart) == noErr) SetObjectData(object, AsHandle(chart));
      break;
    }
    case kChartRotatedImageObject: {
      // The rotated image is made again from its source at the next draw;
      // the stored image data is read past.
      Handle data = nullptr;
      if (ChartReadBlob(area, &data) == noErr && data != nullptr) DisposeHandle(data);
      ObjSet8(object, 60, 0);
      ObjSet16(object, 62, 1);
      break;
    }
    case kChartPolygonObject: (void)ReadPolygon(area, object); break;
    case kChartGroupObject: {
      Handle members = nullptr;
      // Tested before descending, so data nested too deeply ends as an ordinary read error and not
      // as a stack overflow.
      if (depth >= kDeepestGroup) {
        s->readError = kChartDocBadTag;
      } else if (ReadObjectArray(area, depth + 1, &members) == noErr) {
        SetObjectData(object, members);
      }
      break;
    }
    default: break;
  }
  if (s->readError != noErr) {
    // Disposing the object also covers data already attached to it by SetObjectData.
    DisposeChartObject(area, &object);
    return s->readError;
  }
  *out = object;
  return noErr;
}

// Reads a 16-bit count and its entries. The count is checked against the object limit and against
// the smallest space the entries could take, so a false count is refused before the array is made.
OSErr ReadObjectArray(ChartArea* area, int depth, Handle* out) {
  *out = nullptr;
  DocumentStream* s = DocumentStreamOf(area);
  const SInt16 count = ChartReadInt16(area);
  if (s->readError != noErr) return s->readError;
  if (count < 0 || count > kChartMaxObjects ||
      SInt64(count) * kSmallestObjectEntry > ChartReadRemaining(area))
    return s->readError = kChartDocBadTag;
  Handle array = nullptr;
  if (const OSErr err = NewObjectArray(area, count, &array); err != noErr)
    return s->readError = err;
  for (SInt16 k = 0; k < count; ++k) {
    Handle object = nullptr;
    // A failed entry has set the stream's error, so leaving the loop is enough; the test below
    // frees the array.
    if (ReadObjectEntry(area, depth, &object) != noErr) break;
    SetObjectArrayAt(array, k, object);
  }
  if (s->readError != noErr) {
    // Entries not read yet are nil; the array frees what it holds.
    DisposeObjectArray(area, &array);
    return s->readError;
  }
  *out = array;
  return noErr;
}

void WriteObjectArray(ChartArea* area, Handle array);

// Mirrors ReadObjectEntry: size, image, then the data for the kind. Any change to what a kind
// writes has to be matched there, because nothing in the stream marks where that data ends.
void WriteObjectEntry(ChartArea* area, Handle object) {
  const Size size = ChartObjectImageSize(object);
  ChartWriteInt32(area, SInt32(size));
  if (size > 0) (void)ChartWriteBytes(area, SInt32(size), ChartObjectImage(object));
  switch (ObjectKind(object)) {
    case kChartTextObject: WriteTextBlock(area, object); break;
    case kChartPictureObject: ChartWriteBlob(area, ObjectData(object)); break;
    case kChartGraphObject: {
      // The object keeps its chart; WriteChartData is given the handle just to write it out.
      ChartRecordHandle chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
      if (chart != nullptr) {
        WriteChartData(area, chart);
      } else {
        // A chart object always carries a chart; one without is written as
        // an empty 2D record so the stream stays readable.
        ChartRecordHandle empty = nullptr;
        if (NewChartRecord(area, kChartTypeColumn, 0, Rect{0, 0, 0, 0}, 0, 0, 0, 0, nullptr,
                           nullptr, nullptr, &empty) == noErr) {
          WriteChartData(area, empty);
          DisposeChartRecord(area, &empty);
        } else if (DocumentStream* s = DocumentStreamOf(area)) {
          s->writeError = memFullErr;
        }
      }
      break;
    }
    // Length -1 is a nil blob. The reader throws stored image data away in any case and has the
    // image made again.
    case kChartRotatedImageObject: ChartWriteInt32(area, -1); break;
    case kChartPolygonObject: {
      Handle list = ObjectData(object);
      const SInt16 count = list ? ChartPointCount(list) : 0;
      ChartWriteInt16(area, count);
      for (SInt16 k = 0; k < count; ++k) {
        const ChartDocPoint p = ChartGetPoint(list, k);
        ChartWriteInt32(area, p.y);
        ChartWriteInt32(area, p.x);
      }
      break;
    }
    case kChartGroupObject: WriteObjectArray(area, ObjectMembers(object)); break;
    default: break;
  }
}

void WriteObjectArray(ChartArea* area, Handle array) {
  // An object without members is written as count 0, which reads back as an empty array.
  const SInt16 count = array ? ObjectArrayCount(array) : 0;
  ChartWriteInt16(area, count);
  for (SInt16 k = 0; k < count; ++k)
    if (Handle object = ObjectArrayAt(array, k)) WriteObjectEntry(area, object);
}

// Links name objects of the array (members of groups included).
OSErr ReadLinks(ChartArea* area, Handle objects, Handle* chain) {
  *chain = nullptr;
  // Links are resolved against the array passed in, not against the area's present objects, so the
  // new objects must have been read completely before this runs.
  DocumentStream* s = DocumentStreamOf(area);
  const SInt16 count = ChartReadInt16(area);
  if (s->readError != noErr) return s->readError;
  // The smallest link is its fixed head plus a 2-byte ID count with no IDs after it.
  if (count < 0 || SInt64(count) * (kChartLinkEntryHeadSize + 2) > ChartReadRemaining(area))
    return s->readError = kChartDocBadTag;
  Handle last = nullptr;
  for (SInt16 k = 0; k < count && s->readError == noErr; ++k) {
    UInt8 head[kChartLinkEntryHeadSize];
    if (ChartReadBytes(area, SInt32(kChartLinkEntryHeadSize), head) != noErr) break;
    const SInt16 ids = ChartReadInt16(area);
    if (s->readError != noErr) break;
    if (ids < 0 || SInt64(ids) * 4 > ChartReadRemaining(area)) {
      s->readError = kChartDocBadTag;
      break;
    }
    UInt8 name[32] = {};
    std::memcpy(name, head + 4, 32);
    // The name is a Pascal string in 32 bytes, one for the length and 31 for characters. A stored
    // length of 200 is cut to 31 so that later copies stay inside the buffer.
    if (name[0] > 31) name[0] = 31;
    Handle link = nullptr;
    if (const OSErr err = NewChartDocumentLink(OSType(DocGet32(head)), name, ids, &link);
        err != noErr) {
      s->readError = err;
      break;
    }
    for (SInt16 j = 0; j < ids; ++j) {
      const SInt32 id = ChartReadInt32(area);
      if (s->readError != noErr) break;
      // The stream holds object IDs because handles mean nothing after saving. An ID without an
      // object fails the whole read.
      Handle object = FindObjectById(area, true, id, objects);
      if (object == nullptr) {
        s->readError = kChartDocMissingObject;
        break;
      }
      SetChartLinkObject(link, j, object);
    }
    // The link joins the chain even if its IDs failed halfway; that way the disposal below reaches
    // it along with the earlier ones.
    if (last == nullptr)
      *chain = link;
    else
      LinkHead(last)->next = link;
    last = link;
  }
  if (s->readError != noErr) DisposeChartDocumentLinks(chain);
  return s->readError;
}

// Walks the chain twice, since the count comes first in the stream. Counting stops at 32767, the
// largest value a signed 16-bit count can hold.
void WriteLinks(ChartArea* area, Handle chain) {
  SInt16 count = 0;
  for (Handle l = chain; l != nullptr && count < 32767;
       l = LinkHead(l) ? LinkHead(l)->next : nullptr)
    ++count;
  ChartWriteInt16(area, count);
  Handle link = chain;
  for (SInt16 k = 0; k < count && link != nullptr; ++k) {
    ChartDocumentLink* head = LinkHead(link);
    UInt8 bytes[kChartLinkEntryHeadSize] = {};
    DocPut32(bytes, head->dataKind);
    std::memcpy(bytes + 4, head->name, 32);
    (void)ChartWriteBytes(area, SInt32(kChartLinkEntryHeadSize), bytes);
    const SInt16 ids = ChartLinkObjectCount(link);
    ChartWriteInt16(area, ids);
    // IDs are written in slot order, so the reader puts every object back into the slot it had.
    for (SInt16 j = 0; j < ids; ++j) ChartWriteInt32(area, ObjectId(ChartLinkObjectAt(link, j)));
    link = LinkHead(link)->next;
  }
}

// What a read builds before it replaces the area's document.
struct DocumentBeingRead {
  // Starts cleared, so a shorter settings block from the stream leaves zeros behind its end
  // instead of leftover bytes.
  UInt8 settings[kChartSettingsSize] = {};
  Handle printRecord = nullptr;
  Handle objects = nullptr;
  Handle links = nullptr;
  // Frees a read that did not complete, in the order DisposeChartDocument uses: links before
  // objects. Parts not read yet are nil and are passed over.
  void Dispose(ChartArea* area) {
    if (printRecord) DisposeHandle(printRecord);
    printRecord = nullptr;
    DisposeChartDocumentLinks(&links);
    if (objects) DisposeObjectArray(area, &objects);
  }
};

// DocumentStream items 4 to 7.
OSErr ReadSettingsSection(ChartArea* area, DocumentBeingRead* doc) {
  DocumentStream* s = DocumentStreamOf(area);
  const SInt32 length = ChartReadInt32(area);
  if (s->readError != noErr) return s->readError;
  // More than the block holds would write past it; fewer than its 762
  // bytes leave the rest cleared.
  if (length <= 0 || length > SInt32(kChartSettingsSize)) return s->readError = kChartDocBadTag;
  if (ChartReadBytes(area, length, doc->settings) != noErr) return s->readError;
  if (s->swapped) SwapSettings(doc->settings);
  const SInt16 printLength = ChartReadInt16(area);
  if (s->readError != noErr) return s->readError;
  if (printLength <= 0) {
    // A document without one prints on the page a new area gets.
    NewAreaPrintRecord(area, &doc->printRecord);
  } else {
    // A stored print record has exactly one accepted size; another size would leave the reader
    // unsure what the bytes are, so the read fails.
    if (printLength != SInt16(kChartPrintRecordSize)) return s->readError = kChartDocBadTag;
    doc->printRecord = NewHandleClear(kChartPrintRecordSize);
    if (doc->printRecord == nullptr) return s->readError = memFullErr;
    // On failure the handle stays in doc, and the caller's Dispose frees it.
    if (ChartReadBytes(area, printLength, *doc->printRecord) != noErr) return s->readError;
    if (s->swapped) SwapPrintRecord(reinterpret_cast<UInt8*>(*doc->printRecord));
  }
  // Catches the case where NewAreaPrintRecord above produced nothing.
  if (doc->printRecord == nullptr) return s->readError = memFullErr;
  return noErr;
}

// --- areacmds: the page and the document's extent in the settings block ---
// The area keeps its printable page and its document bounds in host order
// (docs/formats/chart-document.md, offsets 61 to 81 of the block): they are
// put into the block as it is written and taken back from a block that
// holds them, so a document read again lies on the page it was saved on.
constexpr Size kSettingsPageWidth = 61;
constexpr Size kSettingsPageHeight = 65;
constexpr Size kSettingsBounds = 69;  // top, left, bottom, right
// Writes into the block it is given, not into the area's own settings. WriteSettingsSection passes
// a copy.
void PutPageIntoSettings(const ChartArea* area, UInt8* b) {
  DocPut32(b + kSettingsPageWidth, UInt32(area->pageWidth));
  DocPut32(b + kSettingsPageHeight, UInt32(area->pageHeight));
  DocPut32(b + kSettingsBounds, UInt32(area->docBounds.top));
  DocPut32(b + kSettingsBounds + 4, UInt32(area->docBounds.left));
  DocPut32(b + kSettingsBounds + 8, UInt32(area->docBounds.bottom));
  DocPut32(b + kSettingsBounds + 12, UInt32(area->docBounds.right));
}
}  // namespace

// Takes the page and the bounds from the area's settings block, which must be big-endian already.
// Both parts are checked separately, and one that is not usable leaves the area's present values
// alone, as with a short block whose end was cleared.
void ChartTakePageFromSettings(ChartArea* area) {
  const UInt8* b = area->settings;
  const SInt32 width = SInt32(DocGet32(b + kSettingsPageWidth));
  const SInt32 height = SInt32(DocGet32(b + kSettingsPageHeight));
  if (width > 0 && height > 0) {
    area->pageWidth = width;
    area->pageHeight = height;
  }
  const ChartDocRect bounds{
      SInt32(DocGet32(b + kSettingsBounds)), SInt32(DocGet32(b + kSettingsBounds + 4)),
      SInt32(DocGet32(b + kSettingsBounds + 8)), SInt32(DocGet32(b + kSettingsBounds + 12))};
  // Document y grows upwards, so top must be the larger value: top 100, bottom -200, left 0, right
  // 300 is taken, while top -200 with bottom 100 is ignored. Empty bounds are ignored as well.
  if (bounds.top > bounds.bottom && bounds.right > bounds.left) area->docBounds = bounds;
}

namespace {
// --- end areacmds ---

void WriteSettingsSection(ChartArea* area) {
  // The whole block is written, preceded by its length, whatever length the document had when it
  // was read.
  ChartWriteInt32(area, SInt32(kChartSettingsSize));
  // The print record's reference slot is rewritten on reading.
  UInt8 settings[kChartSettingsSize];
  // Works on a copy, so clearing the slot and putting in the page do not alter the area's live
  // settings.
  std::memcpy(settings, area->settings, sizeof settings);
  std::memset(settings + 755, 0, 4);
  PutPageIntoSettings(area, settings);  // areacmds
  (void)ChartWriteBytes(area, SInt32(kChartSettingsSize), settings);
  // A missing or too short record is written as length 0, and the reader then gives the document a
  // new area's print record.
  if (area->printRecord != nullptr &&
      GetHandleSize(area->printRecord) >= Size(kChartPrintRecordSize)) {
    ChartWriteInt16(area, SInt16(kChartPrintRecordSize));
    (void)ChartWriteBytes(area, SInt32(kChartPrintRecordSize), *area->printRecord);
  } else {
    ChartWriteInt16(area, 0);
  }
}

// Tag (either order) and version.
OSErr ReadTagAndVersion(ChartArea* area) {
  DocumentStream* s = DocumentStreamOf(area);
  UInt8 tag[4];
  // Read as raw bytes, because the byte order is not known until the tag has been recognised.
  if (ChartReadBytes(area, 4, tag) != noErr) return s->readError;
  if (DocGet32(tag) != kChartDocumentTag) {
    Swap32InPlace(tag);
    if (DocGet32(tag) != kChartDocumentTag) return s->readError = kChartDocBadTag;
    // Has to be set before the version is read, since ChartReadInt32 consults it. The global flag
    // carries the same news to code that does not see the stream.
    s->swapped = true;
    ChartDocumentSwapped = true;
  }
  const SInt32 version = ChartReadInt32(area);
  if (s->readError != noErr) return s->readError;
  if (version < kChartDocumentOldestVersion) return s->readError = kChartDocTooOld;
  if (version > kChartDocumentVersion) return s->readError = kChartDocTooNew;
  s->version = version;
  return noErr;
}

// Moves the parts of a completed read into the area after freeing the old document. It must not
// run before the read has succeeded, because the old document cannot be brought back.
void InstallReadDocument(ChartArea* area, DocumentBeingRead* doc, bool settings) {
  DisposeChartDocument(area);
  if (settings) {
    std::memcpy(area->settings, doc->settings, kChartSettingsSize);
    // Must follow the copy, as it reads the area's settings and not those in doc.
    ChartTakePageFromSettings(area);  // areacmds
  }
  area->printRecord = doc->printRecord;
  area->objects = doc->objects;
  area->links = doc->links;
  // Ownership has passed to the area; with these set to nil, a later Dispose of doc frees none of
  // them.
  doc->printRecord = doc->objects = doc->links = nullptr;
  area->zoomHistory = NewHandleClear(0);
  area->pasteOffset.active = 0;
  area->pasteOffset.h = 0;
  area->pasteOffset.v = 0;
}

}  // namespace

// Reads from source, or from the file if source is nil. Until InstallReadDocument runs the area's
// document is untouched, so a failed read leaves the old one in place.
OSErr ReadChartDocument(ChartArea* area, Handle source, SInt16 fileRef) {
  if (area == nullptr) return paramErr;
  DocumentStream stream;
  stream.handle = source;
  stream.fileRef = fileRef;
  if (source != nullptr) {
    stream.size = GetHandleSize(source);
  } else {
    SInt32 position = 0;
    SInt32 end = 0;
    // A file is read from its present mark, not from the start, and its end serves as the limit
    // for the size checks.
    if (const OSErr err = GetFPos(fileRef, &position); err != noErr) return err;
    if (const OSErr err = GetEOF(fileRef, &end); err != noErr) return err;
    stream.position = position;
    stream.size = end;
  }
  DocumentStreamScope scope(area, &stream);
  DocumentBeingRead doc;
  if (ReadTagAndVersion(area) == noErr) {
    // Reads past the three words that WriteChartDocument puts after the version. An error here
    // stays in the stream and stops the next section.
    for (int k = 0; k < 3; ++k) (void)ChartReadInt16(area);
    if (ReadSettingsSection(area, &doc) == noErr && ReadObjectArray(area, 0, &doc.objects) == noErr)
      (void)ReadLinks(area, doc.objects, &doc.links);
  }
  if (stream.readError != noErr) {
    doc.Dispose(area);
    return stream.readError;
  }
  area->documentVersion = stream.version;
  InstallReadDocument(area, &doc, true);
  return noErr;
}

// Writes to target, or to the file if target is nil, replacing the content from the start in both
// cases. The area's document is read but not changed.
OSErr WriteChartDocument(ChartArea* area, Handle target, SInt16 fileRef) {
  if (area == nullptr) return paramErr;
  DocumentStream stream;
  stream.handle = target;
  stream.fileRef = fileRef;
  SInt32 oldEnd = 0;
  Size formerSize = 0;
  if (target != nullptr) {
    formerSize = GetHandleSize(target);
    // An existing block is reused: bytes go into its present space first, and it grows when that
    // is full.
    stream.capacity = formerSize;
  } else {
    if (const OSErr err = GetEOF(fileRef, &oldEnd); err != noErr) return err;
    if (const OSErr err = SetFPos(fileRef, fsFromStart, 0); err != noErr) return err;
  }
  DocumentStreamScope scope(area, &stream);
  ChartWriteInt32(area, SInt32(kChartDocumentTag));
  ChartWriteInt32(area, kChartDocumentVersion);
  ChartWriteInt16(area, 1);
  ChartWriteInt16(area, 0);
  ChartWriteInt16(area, 0);
  if (stream.writeError == noErr) {
    WriteSettingsSection(area);
    WriteObjectArray(area, area->objects);
    WriteLinks(area, area->links);
  }
  if (target != nullptr) {
    // Trims the spare space left by growing in steps of 1024, or gives the block its former size
    // back after an error.
    SetHandleSize(target, stream.writeError == noErr ? Size(stream.position) : formerSize);
    return stream.writeError;
  }
  if (stream.writeError != noErr) return stream.writeError;
  SInt32 position = 0;
  if (const OSErr err = GetFPos(fileRef, &position); err != noErr) return err;
  // Cuts off the rest of a longer earlier document: if the file had 9000 bytes and 7000 were
  // written, it now ends at 7000.
  if (position < oldEnd)
    if (const OSErr err = SetEOF(fileRef, position); err != noErr) return err;
  return FlushVolumes();
}

// ---------------------------------------------------------------------------
// Embedded blocks.

namespace {

// The first place of the tag in either order; -1 when none. *swapped says
// which order was found (the straight one is looked for first).
SInt64 FindDocumentTag(Handle holder, bool* swapped) {
  *swapped = false;
  // Checks the master pointer too, because a handle can exist without a block behind it.
  if (holder == nullptr || *holder == nullptr) return -1;
  const Size size = GetHandleSize(holder);
  const UInt8* b = reinterpret_cast<const UInt8*>(*holder);
  // The whole holder is searched for the straight tag before the reversed one is tried, so a
  // straight tag near the end is preferred to a reversed one near the start.
  for (int order = 0; order < 2; ++order) {
    const UInt8 tag[4] = {'C', 'T', 'D', 'C'};
    UInt8 want[4];
    for (int k = 0; k < 4; ++k) want[k] = order == 0 ? tag[k] : tag[3 - k];
    for (Size at = 0; at + 4 <= size; ++at)
      if (std::memcmp(b + at, want, 4) == 0) {
        *swapped = order == 1;
        return at;
      }
  }
  return -1;
}

// Sixteen 32-bit words, 64 bytes. Word 0 is the tag, 1 the version and 2 the block's total length;
// 3 and 4 give offset and length of the settings, 5 and 6 of the objects, 7 and 8 of the links.
// The writer leaves the others 0.
constexpr int kHeaderWords = 16;

}  // namespace

OSErr ReadEmbeddedChartDocument(ChartArea* area, Handle holder, ChartArea** targetArea,
                                Handle* objects) {
  *objects = nullptr;
  // With a target area and a settings section the document is installed there. Otherwise the
  // objects alone are returned and *targetArea becomes nil, which tells the caller that no area
  // was filled. A holder without a tag is not an error: both results are nil.
  ChartArea* target = targetArea ? *targetArea : nullptr;
  bool swapped = false;
  const SInt64 at = FindDocumentTag(holder, &swapped);
  if (at < 0) {
    if (targetArea) *targetArea = nullptr;
    return noErr;
  }
  const SInt64 holderSize = GetHandleSize(holder);
  auto fail = [&](OSErr err) {
    if (targetArea) *targetArea = nullptr;
    return err;
  };
  if (at + SInt64(kChartEmbeddedHeaderSize) > holderSize) return fail(kChartDocBadTag);
  UInt32 words[kHeaderWords];
  for (int k = 0; k < kHeaderWords; ++k) {
    UInt8 w[4];
    std::memcpy(w, *holder + at + 4 * k, 4);
    if (swapped) Swap32InPlace(w);
    words[k] = DocGet32(w);
  }
  const SInt32 version = SInt32(words[1]);
  if (version < kChartDocumentOldestVersion) return fail(kChartDocTooOld);
  if (version > kChartDocumentVersion) return fail(kChartDocTooNew);
  // Each section must lie inside the block and the block inside the holder.
  const SInt64 blockEnd = holderSize - at;
  // Offsets count from the tag, and an empty section passes with any offset. The sum is made in 64
  // bits: in 32 bits, offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 and seem to fit.
  auto fits = [blockEnd](UInt32 offset, UInt32 length) {
    return length == 0 ||
           (offset >= kChartEmbeddedHeaderSize && SInt64(offset) + SInt64(length) <= blockEnd);
  };
  if (!fits(words[3], words[4]) || !fits(words[5], words[6]) || !fits(words[7], words[8]))
    return fail(kChartDocBadTag);
  DocumentStream stream;
  stream.handle = holder;
  stream.swapped = swapped;
  stream.version = version;
  // The stream hangs in the area that the section readers are given, which is the target if there
  // is one.
  ChartArea* ioArea = target ? target : area;
  DocumentStreamScope scope(ioArea, &stream);
  // Set by hand because ReadTagAndVersion is not used here; the scope clears it again on leaving.
  ChartDocumentSwapped = swapped;
  auto section = [&](UInt32 offset, UInt32 length) {
    // Narrows the stream to one section, so that no count or length in it can reach into the next
    // section or the data behind the block.
    stream.position = at + offset;
    stream.size = at + offset + length;
  };
  DocumentBeingRead doc;
  const bool withSettings = target != nullptr && words[4] > 0;
  if (withSettings) {
    section(words[3], words[4]);
    (void)ReadSettingsSection(ioArea, &doc);
  }
  if (stream.readError == noErr && words[6] > 0) {
    section(words[5], words[6]);
    (void)ReadObjectArray(ioArea, 0, &doc.objects);
  }
  // Links are read just when a whole document is being installed; without its objects their IDs
  // could not be resolved.
  if (stream.readError == noErr && withSettings && doc.objects != nullptr && words[8] > 0) {
    section(words[7], words[8]);
    (void)ReadLinks(ioArea, doc.objects, &doc.links);
  }
  if (stream.readError != noErr) {
    const OSErr err = stream.readError;
    doc.Dispose(ioArea);
    return fail(err);
  }
  if (withSettings) {
    // Remembered first, because InstallReadDocument sets doc.objects to nil. The area owns this
    // array, so the caller must not dispose it.
    Handle read = doc.objects;
    InstallReadDocument(target, &doc, true);
    target->documentVersion = version;
    // The array belongs to the area now; the caller sees it.
    *objects = read;
  } else {
    if (targetArea) *targetArea = nullptr;
    *objects = doc.objects;
    // Here the caller becomes the owner of the array; clearing the field keeps Dispose from
    // freeing it.
    doc.objects = nullptr;
    doc.Dispose(ioArea);
  }
  return noErr;
}

void StripEmbeddedChartDocument(ChartArea*, Handle holder) {
  bool swapped = false;
  const SInt64 at = FindDocumentTag(holder, &swapped);
  // Leaves the holder alone when there is no tag, and also when the tag is its very first byte.
  if (at <= 0) return;
  const SInt64 size = GetHandleSize(holder);
  if (at + SInt64(kChartEmbeddedHeaderSize) > size) return;
  UInt8 w[4];
  // Byte 8 is header word 2, the total length with header and padding included.
  std::memcpy(w, *holder + at + 8, 4);
  if (swapped) Swap32InPlace(w);
  const SInt64 length = DocGet32(w);
  // A length smaller than the header or reaching past the holder's end would make the move below
  // go wrong, so the holder is left unchanged.
  if (length < SInt64(kChartEmbeddedHeaderSize) || at + length > size) return;
  // Closes the gap with what follows the block: in a 500-byte holder with a 300-byte block at 100,
  // the 100 bytes from 400 move to 100 and 200 bytes remain. The ranges may overlap, hence
  // memmove.
  std::memmove(*holder + at, *holder + at + length, size_t(size - at - length));
  SetHandleSize(holder, Size(size - length));
}

// Adds a block behind the holder's present content. With whole set it carries the settings and,
// where possible, the links; otherwise just the given objects. The area's document and the objects
// stay with their owners.
OSErr AppendEmbeddedChartDocument(ChartArea* area, bool whole, Handle objects, Handle holder) {
  if (area == nullptr || holder == nullptr) return paramErr;
  const Size former = GetHandleSize(holder);
  DocumentStream stream;
  stream.handle = holder;
  stream.position = former;
  stream.capacity = former;
  DocumentStreamScope scope(area, &stream);
  UInt32 words[kHeaderWords] = {};
  words[0] = kChartDocumentTag;
  words[1] = UInt32(kChartDocumentVersion);
  UInt8 header[kChartEmbeddedHeaderSize] = {};
  DocPut32(header, words[0]);
  DocPut32(header + 4, words[1]);
  (void)ChartWriteBytes(area, SInt32(kChartEmbeddedHeaderSize), header);
  auto offset = [&] { return UInt32(stream.position - former); };
  if (whole) {
    words[3] = offset();
    WriteSettingsSection(area);
    words[4] = offset() - words[3];
  }
  if (objects != nullptr) {
    words[5] = offset();
    WriteObjectArray(area, objects);
    words[6] = offset() - words[5];
  }
  if (whole && area->links != nullptr && objects == area->objects) {
    words[7] = offset();
    WriteLinks(area, area->links);
    words[8] = offset() - words[7];
  }
  if ((stream.position - former) % 2 != 0) {
    const UInt8 pad = 0;
    (void)ChartWriteBytes(area, 1, &pad);
  }
  words[2] = offset();
  if (stream.writeError != noErr) {
    SetHandleSize(holder, former);
    return stream.writeError;
  }
  SetHandleSize(holder, Size(stream.position));
  for (int k = 0; k < kHeaderWords; ++k)
    DocPut32(reinterpret_cast<UInt8*>(*holder) + former + 4 * k, words[k]);
  return noErr;
}
