// Label documents: the program-wide document, its two stored forms and the
// captions of field blocks. The byte layouts are
// docs/formats/label-documents.md; the header comment of LabelDocuments.h
// says what is checked of a file and why.
#include "reports/printing/LabelDocuments.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/records/DisplayNames.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/IFFFile.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandPaths.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/VolumeFolderIds.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextMetrics.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "shell/ErrorReporting.h"

namespace reports {

namespace {

using forms::IFFGroupContext;

// Chunk ids are compared as signed longs because IFFParseGroup answers the id and its own result
// codes through the same SInt32.
constexpr SInt32 kChunkDesc = SInt32(MakeOSType("Desc"));
constexpr SInt32 kChunkBloc = SInt32(MakeOSType("Bloc"));
constexpr SInt32 kChunkPict = SInt32(MakeOSType("PICT"));
constexpr SInt32 kChunkText = SInt32(MakeOSType("TEXT"));
constexpr SInt32 kChunkFieldRefs = SInt32(MakeOSType("FFTS"));
constexpr SInt32 kChunkElem = SInt32(MakeOSType("Elem"));
constexpr SInt32 kChunkClassic = SInt32(MakeOSType("PRNT"));
constexpr SInt32 kChunkPageFormat = SInt32(MakeOSType("PRPF"));
constexpr SInt32 kChunkSettings = SInt32(MakeOSType("PRPS"));
constexpr SInt32 kTypeLabels = SInt32(MakeOSType("ETIQ"));

// AddLabelFieldElement refuses the element after this one.
constexpr SInt16 kLabelAddLimit = 500;
// The language's symbols: items 2 and 3 are the brackets of "[Table]Field".
constexpr SInt16 kBracketStrings = 104;
// A new field block is framed and filled with the system patterns' item
// 20, the dense 2 x 2 grid the editor showed a block in.
constexpr SInt16 kLabelPatterns = 0;
constexpr SInt16 kFieldBlockPattern = 20;
constexpr SInt16 kReadErrorMessage = 71;

// The handle to the one document, null while there is none. Its block can move when memory is
// allocated or resized, so a pointer from Doc() is good only until the next such call; that is why
// the functions below fetch it again.
Handle gDocument = nullptr;

LabelDocument* Doc() { return gDocument ? reinterpret_cast<LabelDocument*>(*gDocument) : nullptr; }

// The array holds elementCount + 1 entries: index 0 is the template and the document's own
// elements run from 1 to elementCount. Every resize of doc->elements has to count the template in.
LabelElement* Elements(LabelDocument* doc) {
  return doc && doc->elements ? reinterpret_cast<LabelElement*>(*doc->elements) : nullptr;
}

// The alert sound: what the desktop sounded is a line of the log in a
// server that has no one to hear it.
void AlertSound(SInt16 duration) {
  platform::Logf(platform::LogLevel::kInfo, "label documents: SysBeep %d", duration);
}

// Nulling the handle makes a second release harmless and lets a later test for null tell that
// nothing is held.
void DisposeIf(Handle* h) {
  if (*h) DisposeHandle(*h);
  *h = nullptr;
}

// Frees what the element owns but not its slot in the array; the caller lowers elementCount or
// reuses the slot.
void ReleaseElement(LabelElement* e) {
  DisposeIf(&e->text);
  DisposeIf(&e->references);
  DisposeIf(&e->pictureData);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// turn a rectangle inside out.
SInt16 ClampToWord(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

// Copies a length-prefixed string into a field of `capacity` bytes (the
// length byte included), cutting what does not fit.
void CopyPString(unsigned char* target, const unsigned char* source, std::size_t capacity) {
  // One byte of the capacity is the length, so a 42-byte field keeps at most 41 characters. The
  // field is cleared before the copy, so nothing of a longer earlier string stays behind the new
  // one; source and target must not overlap.
  const std::size_t length = std::min<std::size_t>(source[0], capacity - 1);
  std::memset(target, 0, capacity);
  target[0] = UInt8(length);
  std::memcpy(target + 1, source + 1, length);
}

SInt16 LineHeight(SInt16 font, SInt16 size, Style face) {
  FontInfo info{};
  platform::FontMetricsFor(font, size, face, &info);
  // Two pixels are added to the font's own spacing: ascent 9, descent 2 and leading 1 give a line
  // of 14.
  return SInt16(info.ascent + info.descent + info.leading + 2);
}

// A field block's line height in its font and three times its caption's
// width: the room the editor gave it.
struct BlockMeasure {
  SInt64 lineHeight;
  SInt64 width;
};

// An element without text measures zero wide, so the caption has to be in place before a block is
// fitted to it.
BlockMeasure MeasureFieldBlock(const LabelElement& e) {
  const Style face = Style(e.textStyle);
  const SInt64 width =
      e.text ? platform::TextWidthFor(e.fontNumber, e.textSize, face,
                                      reinterpret_cast<const UInt8*>(*e.text), e.textLength)
             : 0;
  return {LineHeight(e.fontNumber, e.textSize, face), 3 * width};
}

// A new block's rectangle, one line high, from `where`.
void FitFieldBlock(LabelElement* e, Point where) {
  // With a line height of 14 and a caption 60 wide, a block at v 20, h 10 gets top 20, bottom 34,
  // left 10 and right 190.
  const BlockMeasure m = MeasureFieldBlock(*e);
  e->bounds.top = where.v;
  e->bounds.bottom = ClampToWord(where.v + m.lineHeight);
  e->bounds.left = where.h;
  e->bounds.right = ClampToWord(where.h + m.width);
}

Pattern FieldBlockPattern() {
  Pattern pattern;
  // The solid pattern is the fallback when the resource is absent or too short.
  std::memset(pattern.pat, 0xFF, sizeof pattern.pat);
  Handle list = GetResource('PAT#', kLabelPatterns);
  if (list && GetHandleSize(list) >= 2) {
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*list);
    const SInt32 count = platform::ReadBE16(bytes);
    // The list is a count word followed by patterns of 8 bytes, so item 20 starts at 2 + 8 * 19 =
    // 154 and needs 162 bytes. The count and the real size are both checked, since a count alone
    // would not prove the bytes are there.
    if (count >= kFieldBlockPattern && GetHandleSize(list) >= 2 + 8 * kFieldBlockPattern)
      std::memcpy(pattern.pat, bytes + 2 + 8 * (kFieldBlockPattern - 1), 8);
  }
  return pattern;
}

// An element stores its font by number and by name; whoever changes fontNumber calls this too, so
// that the two agree.
void SetFontName(LabelElement* e, SInt16 font) {
  Str255 name{};
  GetFontName(font, name);
  CopyPString(e->fontName, name, sizeof e->fontName);
}

// Fills the entry at index 0. It clears the memory without releasing any handles, so it is meant
// for an entry that holds none yet.
void InitTemplateElement(LabelElement* e) {
  std::memset(e, 0, sizeof *e);
  e->bounds = Rect{0, 0, 1, 1};
  std::memset(e->framePattern.pat, 0xFF, 8);
  std::memset(e->fillPattern.pat, 0xFF, 8);
  e->fontNumber = 1;
  SetFontName(e, 1);
  e->textSize = 9;
  e->justification = 2;
  e->kind = kLabelText;
  for (int i = 0; i < 4; ++i) e->keptWords[i] = i + 1;
}

// Removes every element but the template, releasing what they hold.
void ClearElements(LabelDocument* doc) {
  LabelElement* elements = Elements(doc);
  if (!elements) return;
  // The handles are released while the entries still exist; shrinking the array first would lose
  // them. What stays is one entry, the template.
  for (SInt16 i = 1; i <= doc->elementCount; ++i) ReleaseElement(&elements[i]);
  doc->elementCount = 0;
  SetHandleSize(doc->elements, sizeof(LabelElement));
}

// The printer is claimed around reading print settings only when no process
// holds it; on the main fiber nobody can, and nothing is claimed.
class PrinterClaim {
 public:
  PrinterClaim() {
    // A nonzero printingProcess means the printer is already claimed. Then nothing is claimed here
    // and the destructor gives nothing back.
    if (PrintJob().printingProcess != 0) return;
    // The outcome of the claim must not pass for a file error, so the last file error is put back
    // whatever BeginPrintJob did.
    const OSErr saved = LastFileError();
    held_ = BeginPrintJob() == noErr;
    LastFileError() = saved;
  }
  ~PrinterClaim() {
    if (held_) EndPrintJob();
  }
  // A copy would end the same print job twice.
  PrinterClaim(const PrinterClaim&) = delete;
  PrinterClaim& operator=(const PrinterClaim&) = delete;

 private:
  bool held_ = false;
};

// Paper and page rectangles and the printer's margins from the document's
// print settings.
void TakePageGeometry(LabelDocument* doc) {
  // Without settings the rectangles and margins keep their earlier values.
  if (!doc->printSettings) return;
  Rect paper{}, page{};
  GetPrintPaperRect(doc->printSettings, &paper);
  GetPrintPageRect(doc->printSettings, &page);
  doc->paperRect = paper;
  doc->pageRect = page;
  // Each margin is the distance from the paper's edge inward to the page's: a paper top of -18
  // with a page top of 0 gives a top margin of 18.
  doc->topMargin = ClampToWord(SInt64(page.top) - paper.top);
  doc->leftMargin = ClampToWord(SInt64(page.left) - paper.left);
  doc->rightMargin = ClampToWord(SInt64(paper.right) - page.right);
  doc->bottomMargin = ClampToWord(SInt64(paper.bottom) - page.bottom);
}

void ReplaceDocumentSettings(LabelDocument* doc, PrintRecord record) {
  // The document takes ownership of the record, and null is allowed. Passing the record it already
  // holds must not dispose it, hence the comparison.
  if (doc->printSettings && doc->printSettings != record) DisposePrintHandle(&doc->printSettings);
  doc->printSettings = record;
}

// ---- Reading chunks ----

// Reads the fields of one chunk in order while it has bytes left: a shorter
// chunk leaves the later fields as they were.
class ChunkCursor {
 public:
  explicit ChunkCursor(IFFGroupContext* context) : c_(context) {}
  // Counts from the context's own position, so several cursors made on one chunk would continue
  // each other rather than start over.
  SInt32 Left() const { return c_->chunkSize - c_->bytesSoFar; }
  void Bytes(void* out, SInt32 count) {
    // All or nothing: when fewer than `count` bytes are left, none are read and `out` keeps its
    // content.
    if (Left() >= count) (void)forms::IFFReadChunkBytes(c_, out, count);
  }
  void Word(SInt16* out) {
    UInt8 b[2];
    // The target is written only after a successful read, so a caller's preset value serves as the
    // default for a missing field. The bytes are big-endian and become a host word here.
    if (Left() >= 2 && forms::IFFReadChunkShorts(c_, b, 2) == forms::kIFFOk)
      *out = SInt16(platform::ReadBE16(b));
  }
  void UWord(UInt16* out) {
    // Starts from the current value so that a missing word writes the same number back.
    SInt16 v = SInt16(*out);
    Word(&v);
    *out = UInt16(v);
  }
  void Long(SInt32* out) {
    UInt8 b[4];
    if (Left() >= 4 && forms::IFFReadChunkLongs(c_, b, 4) == forms::kIFFOk)
      *out = SInt32(platform::ReadBE32(b));
  }
  void RectWords(Rect* r) {
    // Top, left, bottom, right is the order of the words in the chunk.
    Word(&r->top);
    Word(&r->left);
    Word(&r->bottom);
    Word(&r->right);
  }
  // A length-prefixed string of `capacity` bytes, its length cut to fit.
  void PString(unsigned char* out, std::size_t capacity) {
    // The field takes up its full capacity in the chunk however short the string is, so the whole
    // of it is consumed to keep the following fields aligned. The buffer limits capacity to 256.
    if (Left() < SInt32(capacity)) return;
    unsigned char raw[256] = {};
    (void)forms::IFFReadChunkBytes(c_, raw, SInt32(capacity));
    CopyPString(out, raw, capacity);
  }
  // The rest of the chunk in a new handle (null when empty or memory is short).
  Handle Rest() {
    // The caller owns the handle. A failed read gives null as well, so a handle that comes back
    // holds the full rest of the chunk.
    const SInt32 left = Left();
    if (left <= 0) return nullptr;
    Handle h = NewHandle(left);
    if (!h) return nullptr;
    if (forms::IFFReadChunkBytes(c_, *h, left) != forms::kIFFOk) {
      DisposeHandle(h);
      return nullptr;
    }
    return h;
  }

 private:
  IFFGroupContext* c_;
};

// What one reading of a label file carries between chunks.
struct LabelReading {
  // Decides the layout of 'Elem': 6 carries text and field pairs inside the element, while 65 and
  // 67 bring them in chunks of their own ahead of it.
  SInt16 version = 0;
  SInt16 announced = -1;  // -1 until a good 'Desc'
  bool settingsBrought = false;
  // Pictures, text and field pairs wait here until the next 'Elem' takes them. Until then this
  // structure owns them, and whoever made it must call ReleasePending at the end.
  Handle pendingPicture = nullptr;
  Handle pendingText = nullptr;
  Handle pendingReferences = nullptr;  // host-order pairs

  void ReleasePending() {
    DisposeIf(&pendingPicture);
    DisposeIf(&pendingText);
    DisposeIf(&pendingReferences);
  }
};

// Set by ParseLabelDocument for the length of one parse, so that all groups of the file share one
// state although the handlers get only a context. Null outside a parse; ReadLabelDocument then
// uses a state of its own.
LabelReading* gReading = nullptr;

bool ReadDesc(IFFGroupContext* c, LabelDocument* doc, LabelReading* reading) {
  ChunkCursor in(c);
  // The count starts at -1 so that a chunk too short to hold one is refused like a negative count.
  SInt16 version = 0, count = -1;
  in.Word(&version);
  in.Word(&count);
  if ((version != 6 && version != 65 && version != 67) || count < 0 || count > kLabelMaxElements)
    return true;  // the reading ends, the document as it was
  // Old elements go only after the header has passed its checks, so an unsupported version costs
  // the user nothing. AppendReadElement then counts up from zero towards the announced number.
  ClearElements(doc);
  reading->version = version;
  reading->announced = count;
  return false;
}

bool ReadBloc(IFFGroupContext* c, LabelDocument* doc, const LabelReading& reading) {
  ChunkCursor in(c);
  // The order of this list is the order in the file, not that of the structure. The first two and
  // the last are read only to step over them, since they are reset below.
  Rect* rects[7] = {&doc->reservedRects[0], &doc->reservedRects[1], &doc->paperRect, &doc->pageRect,
                    &doc->reservedRect,     &doc->labelFrame,       &doc->viewArea};
  for (Rect* r : rects) in.RectWords(r);
  // The four flags are read as one run but live in separate members, so they pass through an
  // array. It starts with the current values, which therefore survive a chunk that ends before
  // them.
  UInt8 flags[4] = {doc->flagBytes[0], doc->flagBytes[1], doc->columnsFirst, doc->methodPerLabel};
  in.Bytes(flags, 4);
  doc->flagBytes[0] = flags[0];
  doc->flagBytes[1] = flags[1];
  doc->columnsFirst = flags[2];
  doc->methodPerLabel = flags[3];
  for (SInt16& w : doc->stateWords) in.Word(&w);
  for (SInt16* w :
       {&doc->labelWidth, &doc->labelHeight, &doc->firstLabel, &doc->rows, &doc->columns,
        &doc->topMargin, &doc->bottomMargin, &doc->leftMargin, &doc->rightMargin})
    in.Word(w);
  in.UWord(&doc->horizontalGap);
  in.UWord(&doc->verticalGap);
  in.Word(&doc->copies);
  in.Word(&doc->labelForm);
  in.PString(doc->names[0], 42);
  in.PString(doc->names[1], 42);
  in.PString(doc->labelMethod, 42);
  for (SInt32& l : doc->keptLongs) in.Long(&l);
  // The stored value is 3 more than the one in memory. The preset carries the same offset, so a
  // chunk that ends early restores the number: 1 becomes 4, nothing is read, 4 - 3 gives 1.
  // Unsigned arithmetic keeps the extremes from overflowing.
  SInt32 stored = SInt32(UInt32(doc->keptLong) + 3u);
  in.Long(&stored);
  doc->keptLong = SInt32(UInt32(stored) - 3u);
  in.PString(doc->documentText, 256);
  // The editor's state is never taken from a file.
  doc->reservedRects[0] = doc->reservedRects[1] = doc->viewArea = Rect{};
  doc->scales[0] = doc->scales[1] = 1.0;
  std::memset(doc->stateBytes, 0, sizeof doc->stateBytes);
  // A picture from the document's earlier state would not belong to the layout just read.
  DisposeIf(&doc->picture);
  doc->stateWords[0] = 1;
  doc->stateWords[1] = -1;
  doc->stateWords[2] = -1;
  // True ends the reading, here only when 'Desc' announced zero elements and so no 'Elem' will
  // come to end it. Before any 'Desc' the announced count is -1 and the reading goes on.
  return doc->elementCount == 0 && reading.announced == 0;
}

void ReadPicture(IFFGroupContext* c, LabelReading* reading) {
  // A later picture chunk replaces one that no element has taken.
  DisposeIf(&reading->pendingPicture);
  ChunkCursor in(c);
  const SInt32 size = in.Left();
  if (size <= 0) return;
  Handle h = NewHandleClear(size);
  if (!h) return;
  // The picture's size word and frame are words; the opcodes are bytes.
  SInt32 done = 0;
  UInt8* bytes = reinterpret_cast<UInt8*>(*h);
  // Up to five words go through Word and are written back big-endian, the order a picture has in
  // memory here. For a size of 7, three words are copied, and the last byte is left to the byte
  // read after the loop.
  for (; done + 2 <= std::min<SInt32>(size, 10); done += 2) {
    SInt16 w = 0;
    in.Word(&w);
    platform::WriteBE16(bytes + done, UInt16(w));
  }
  in.Bytes(bytes + done, size - done);
  reading->pendingPicture = h;
}

void ReadFieldReferences(IFFGroupContext* c, LabelReading* reading) {
  DisposeIf(&reading->pendingReferences);
  // Version 6 keeps its pairs inside 'Elem', so a separate chunk is ignored there.
  if (reading->version == 6) return;
  ChunkCursor in(c);
  // A pair is a table word and a field word. Bytes that do not fill a pair are dropped: 10 bytes
  // give 2 pairs.
  const SInt32 pairs = in.Left() / 4;
  if (pairs <= 0) return;
  Handle h = NewHandleClear(pairs * 4);
  if (!h) return;
  SInt16* words = reinterpret_cast<SInt16*>(*h);
  for (SInt32 i = 0; i < pairs * 2; ++i) in.Word(&words[i]);
  reading->pendingReferences = h;
}

void OffsetBounds(Rect* r, SInt16 dh, SInt16 dv) {
  // Each edge is limited on its own, so a rectangle pushed past the range loses width or height
  // instead of wrapping to the other side.
  r->left = ClampToWord(SInt64(r->left) + dh);
  r->right = ClampToWord(SInt64(r->right) + dh);
  r->top = ClampToWord(SInt64(r->top) + dv);
  r->bottom = ClampToWord(SInt64(r->bottom) + dv);
}

// Reads one 'Elem' into `e` (zeroed by the caller); false when memory ran
// out for its handles.
bool ReadElement(IFFGroupContext* c, LabelReading* reading, LabelElement* e) {
  // Fields are read strictly in file order, with the version choosing between inline data and
  // counts at two places. On failure `e` may already own handles, which the caller releases.
  ChunkCursor in(c);
  in.RectWords(&e->bounds);
  in.Bytes(e->framePattern.pat, 8);
  in.Bytes(e->fillPattern.pat, 8);
  in.Bytes(&e->textStyle, 1);
  unsigned char ownText[256] = {};
  if (reading->version == 6) {
    in.PString(ownText, 256);
  } else {
    in.Word(&e->textLength);
  }
  in.PString(e->displayFormat, 42);
  in.PString(e->fontName, 42);
  for (SInt16* w :
       {&e->fontNumber, &e->frameThickness, &e->frameColor, &e->frameBackColor, &e->keptWord,
        &e->textSize, &e->justification, &e->kind, &e->fillColor, &e->fillBackColor, &e->fieldType})
    in.Word(w);
  // Room for the five table and field pairs of a version 6 element; those a short chunk does not
  // reach stay zero and are dropped below.
  SInt16 pairs[10] = {};
  if (reading->version == 6) {
    for (SInt16& p : pairs) in.Word(&p);
  } else {
    in.Word(&e->referenceCount);
  }
  for (SInt32& l : e->keptWords) in.Long(&l);
  e->selected = 0;
  e->editorMark = 0;

  // Other kinds end with a text length of 0 and no text handle, whatever the file says.
  const bool takesText = e->kind == kLabelText || e->kind == kLabelFieldBlock;
  if (reading->version == 6) {
    e->referenceCount = 0;
    // The length byte was cut to 255 when the string was read, so the copy stays inside ownText.
    e->textLength = takesText ? ownText[0] : 0;
    if (e->textLength > 0) {
      e->text = NewHandle(e->textLength);
      if (!e->text) return false;
      std::memcpy(*e->text, ownText + 1, std::size_t(e->textLength));
    }
    SInt16 kept[10];
    SInt16 n = 0;
    // Closes the gaps left by pairs whose table is 0: (2,5), (0,0), (3,1) become (2,5), (3,1) with
    // n = 2. Only the first n pairs of `kept` are set, and only those are copied.
    for (int i = 0; i < 5; ++i)
      if (pairs[2 * i] != 0) {
        kept[2 * n] = pairs[2 * i];
        kept[2 * n + 1] = pairs[2 * i + 1];
        ++n;
      }
    if (e->kind == kLabelFieldBlock && n > 0) {
      e->references = NewHandle(n * 4);
      if (!e->references) return false;
      std::memcpy(*e->references, kept, std::size_t(n) * 4);
      e->referenceCount = n;
    }
    OffsetBounds(&e->bounds, 45, 0);
  } else {
    // The text and references the chunks before brought, no more than the
    // element's own counts announce, and only for the kinds that use them.
    const SInt32 textBytes =
        takesText && reading->pendingText ? GetHandleSize(reading->pendingText) : 0;
    // The stored count is an upper limit, never a promise: 200 announced with 120 bytes present
    // gives 120, and a negative count gives 0. Later code measures and prints textLength bytes, so
    // it must not exceed the handle.
    e->textLength =
        SInt16(std::clamp<SInt32>(e->textLength, 0, std::min<SInt32>(textBytes, 32767)));
    if (e->textLength > 0) {
      // Ownership moves to the element. Nulling the pending handle keeps ReleasePending below from
      // freeing text that is now in use. The resize can only shrink, because of the clamp above.
      e->text = reading->pendingText;
      reading->pendingText = nullptr;
      SetHandleSize(e->text, e->textLength);
    }
    const SInt32 pairsBrought = e->kind == kLabelFieldBlock && reading->pendingReferences
                                    ? SInt32(GetHandleSize(reading->pendingReferences) / 4)
                                    : 0;
    // Same rule as for the text: 5 announced with 3 pairs present gives 3, so that loops over
    // referenceCount stay inside the handle.
    e->referenceCount = SInt16(std::clamp<SInt32>(e->referenceCount, 0, pairsBrought));
    if (e->referenceCount > 0) {
      e->references = reading->pendingReferences;
      reading->pendingReferences = nullptr;
      SetHandleSize(e->references, e->referenceCount * 4);
    }
    // Rectangles of version 67 move 70 horizontally and 18 vertically, those of version 6 moved 45
    // horizontally above, and those of version 65 are taken as stored.
    if (reading->version == 67) OffsetBounds(&e->bounds, 70, 18);
  }
  if (e->kind == kLabelPicture) {
    // Null when no picture chunk came before this element.
    e->pictureData = reading->pendingPicture;
    reading->pendingPicture = nullptr;
  }
  // What this element did not take is dropped here, so that it cannot end up in the next one.
  reading->ReleasePending();
  return true;
}

// Appends the element; answers an IFF result (memFullErr when the element
// handle cannot grow) and sets *done once the announced count is reached.
SInt32 AppendReadElement(IFFGroupContext* c, LabelDocument* doc, LabelReading* reading,
                         bool* done) {
  if (reading->announced < 0) return forms::kIFFOk;  // no 'Desc' yet: no layout known
  LabelElement e{};
  const bool read = ReadElement(c, reading, &e);
  // The template, the elements so far and the new one: with 3 elements present, 5 entries are
  // needed.
  const Size needed = Size(doc->elementCount + 2) * Size(sizeof(LabelElement));
  if (read) SetHandleSize(doc->elements, needed);
  // MemError is looked at only after a resize; when the element itself could not be read, the
  // resize did not take place.
  if (!read || MemError() != noErr) {
    ReleaseElement(&e);
    return memFullErr;
  }
  // The resize may have moved memory, so the pointer passed in is not used again.
  doc = Doc();
  ++doc->elementCount;
  // A plain copy that hands the element's handles to the array. The local `e` must not be released
  // after this.
  Elements(doc)[doc->elementCount] = e;
  *done = doc->elementCount >= reading->announced;
  return forms::kIFFOk;
}

void ReadPrintChunk(IFFGroupContext* c, SInt32 id, LabelDocument* doc, LabelReading* reading) {
  ChunkCursor in(c);
  if (id == kChunkClassic) {
    // A classic record is used only when no settings are present yet, so it never replaces what an
    // earlier chunk of the file brought. ParseLabelDocument clears the document's settings
    // beforehand, which makes this test speak of the file alone.
    if (doc->printSettings || in.Left() < SInt32(kPrintRecordSize)) return;
    Handle classic = in.Rest();
    if (!classic) return;
    doc->printSettings = NewPrintRecordFromOldHandle(classic);
    DisposeHandle(classic);
    if (doc->printSettings) reading->settingsBrought = true;
    return;
  }
  Handle flat = in.Rest();
  if (!flat) return;
  // The page format and the settings arrive in separate chunks in either order. The first to come
  // makes the record and the other is applied to the same one.
  if (!doc->printSettings) doc->printSettings = NewPrintRecord();
  if (doc->printSettings) {
    reading->settingsBrought = true;
    (void)(id == kChunkPageFormat ? SetPrintRecordPageFormatFlat(doc->printSettings, flat)
                                  : SetPrintRecordSettingsFlat(doc->printSettings, flat));
  }
  DisposeHandle(flat);
}

// Groups inside groups recurse through the handlers: a file of nothing but
// nested group headers would otherwise run a process's stack out. No label
// file needs more than a LIST around its FORM.
constexpr int kMaxGroupDepth = 8;
// Shared by the LIST and FORM handlers, as the two can be nested in one another.
int gGroupDepth = 0;

class GroupLevel {
 public:
  // Counting in the constructor and destructor keeps the depth right on every return path.
  GroupLevel() { ++gGroupDepth; }
  ~GroupLevel() { --gGroupDepth; }
  GroupLevel(const GroupLevel&) = delete;
  GroupLevel& operator=(const GroupLevel&) = delete;
  // The constructor has already counted this level, so the eighth group is accepted and the ninth
  // refused.
  bool TooDeep() const { return gGroupDepth > kMaxGroupDepth; }
};

SInt32 ReadListGroup(IFFGroupContext* context) {
  const GroupLevel level;
  if (level.TooDeep()) return forms::kIFFDamaged;
  // Hands on the same client frame, so groups inside the list reach the same handlers.
  return forms::IFFReadList(context, context->clientFrame);
}

SInt32 PropertyGroup(IFFGroupContext*) {
  // Shared properties are not applied: the alert is logged and the parse continues.
  AlertSound(5);
  return forms::kIFFOk;
}

// The whole of a settings file or table record, short records completed.
bool ReadSettingsBytes(SInt16 refNum, SInt32 length, LabelSettingsRecord* record) {
  // Clearing first leaves zeros behind a shorter record. The length must not exceed the record;
  // LoadLabelFile passes only the two known sizes.
  std::memset(record->bytes, 0, sizeof record->bytes);
  SInt32 count = length;
  // FSRead changes count to what it really read, so a short read is a failure even without an
  // error code.
  if (FSRead(refNum, &count, record->bytes) != noErr || count != length) return false;
  // The older size gets the same font, size and copies that InitLabelSettingsRecord gives a new
  // record.
  if (length == SInt32(kOlderLabelSettingsSize)) {
    platform::WriteBE16(record->bytes + kLsFontNumber, 1);
    platform::WriteBE16(record->bytes + kLsFontSize, 9);
    record->bytes[kLsFontStyle] = 0;
    platform::WriteBE16(record->bytes + kLsCopies, 1);
  }
  return true;
}

void StoreTableSettings(SInt16 table, const LabelSettingsRecord& record) {
  TableState* state = GetTableState(table);
  // Keeping the record with the table is not essential to the load: without a table state or
  // memory it is skipped silently.
  if (!state) return;
  if (!state->labelSettings) {
    state->labelSettings = NewHandle(kLabelSettingsSize);
    if (!state->labelSettings) return;
  } else {
    SetHandleSize(state->labelSettings, kLabelSettingsSize);
    // When the handle cannot be resized, its earlier content stays untouched.
    if (MemError() != noErr) return;
  }
  std::memcpy(*state->labelSettings, record.bytes, kLabelSettingsSize);
}

// A settings record's page setup: its classic record becomes the current
// print settings unless validation had to replace them.
void LoadRecordPageSetup(const LabelSettingsRecord& record) {
  // The current settings are copied before the load changes them, because only validation
  // afterwards tells whether the new ones hold.
  PrintRecord previous = JobPrintRecord() ? ClonePrintRecord(JobPrintRecord()) : nullptr;
  LoadFormPrintSettings(record.bytes + kLsPrintRecord, 0);
  // ValidatePrintRecord answers true when it had to change the record. Then the copy goes back and
  // the job owns it; otherwise the copy is disposed below.
  if (JobPrintRecord() && ValidatePrintRecord(JobPrintRecord())) {
    if (previous) ReplaceJobPrintRecord(previous);
  } else if (previous) {
    DisposePrintHandle(&previous);
  }
}

SInt16 FieldTypeOf(SInt16 table, SInt16 field) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  // An unknown table or a field outside 1 to the field count has type 0.
  if (!structure || field < 1 || field > structure->FieldCount()) return 0;
  return structure->Field(field).Type();
}

void Bracket(SInt16 index, std::string* out) {
  Str255 s{};
  GetIndString(s, kBracketStrings, index);
  // Without the string resource a plain bracket is used, so a caption always has both.
  if (s[0] == 0)
    out->append(index == 2 ? "[" : "]");
  else
    out->append(reinterpret_cast<const char*>(s + 1), s[0]);
}

}  // namespace

// ---- The document ----

LabelDocument* CurrentLabelDocument() { return Doc(); }

LabelElement* LabelDocumentElement(SInt16 index) {
  LabelDocument* doc = Doc();
  // Index 0 is valid and gives the template. The result points into the movable array, so it must
  // be fetched again after anything that may allocate.
  if (!doc || index < 0 || index > doc->elementCount) return nullptr;
  return &Elements(doc)[index];
}

void DisposeLabelDocument() {
  LabelDocument* doc = Doc();
  if (!doc) return;
  ClearElements(doc);
  // Fetched again because ClearElements resized the array. The order runs from the inside out:
  // element contents, the array, the other handles, and the document itself last.
  doc = Doc();
  if (LabelElement* elements = Elements(doc)) ReleaseElement(&elements[0]);
  DisposeIf(&doc->elements);
  DisposeIf(&doc->picture);
  DisposeIf(&doc->fileData);
  if (doc->printSettings) DisposePrintHandle(&doc->printSettings);
  DisposeHandle(gDocument);
  gDocument = nullptr;
}

void InitLabelSettingsRecord(LabelSettingsRecord* record) {
  UInt8* b = record->bytes;
  std::memset(b, 0, kLabelSettingsSize);
  b[kLsPageSetupFlag] = 1;
  // Stored as two FF bytes; ConvertLabelSettings reads it back as a signed word, giving -1.
  platform::WriteBE16(b + kLsKeptWord, UInt16(-1));
  // With no current print settings these bytes stay zero.
  if (JobPrintRecord()) GetClassicPrintRecord(JobPrintRecord(), b + kLsPrintRecord);
  platform::WriteBE16(b + kLsRows, 7);
  platform::WriteBE16(b + kLsColumns, 3);
  platform::WriteBE16(b + kLsFontNumber, 1);
  platform::WriteBE16(b + kLsFontSize, 9);
  platform::WriteBE16(b + kLsCopies, 1);
}

bool NewLabelDocument() {
  // The old document goes first, so after a failure there is none at all rather than the earlier
  // one.
  DisposeLabelDocument();
  Handle h = NewHandleClear(sizeof(LabelDocument));
  // Tried only when the first allocation worked, so the failure branch has at most the document
  // handle to free.
  Handle elements = h ? NewHandleClear(sizeof(LabelElement)) : nullptr;
  if (!h || !elements) {
    if (h) DisposeHandle(h);
    LastFileError() = memFullErr;
    return false;
  }
  gDocument = h;
  LabelDocument* doc = Doc();
  doc->elements = elements;
  doc->scales[0] = doc->scales[1] = 1.0;
  doc->stateWords[0] = 1;
  doc->labelWidth = 255;
  doc->labelHeight = 113;
  doc->firstLabel = 1;
  doc->rows = 7;
  doc->columns = 2;
  doc->copies = 1;
  doc->labelForm = -1;
  for (int i = 0; i < 3; ++i) doc->keptLongs[i] = i + 1;
  doc->keptLong = 1;
  // The template must be filled before anything asks for element 0; elementCount stays 0 because
  // it does not count the template.
  InitTemplateElement(&Elements(doc)[0]);
  {
    PrinterClaim claim;
    if (JobPrintRecord()) {
      // The document gets its own copy, which it can change or dispose without touching the
      // current settings. With no current settings, printSettings stays null and the page geometry
      // zero.
      PrintRecord copy = ClonePrintRecord(JobPrintRecord());
      Doc()->printSettings = copy;
      TakePageGeometry(Doc());
    }
  }
  return true;
}

// ---- Settings records ----

void ConvertLabelSettings(const LabelSettingsRecord& record) {
  // Builds a grid of labels from the page and turns each used line of the record into one field
  // block. It works on the existing document, so whatever could carry over from it is reset first.
  if (!Doc() && !NewLabelDocument()) return;
  LabelDocument* doc = Doc();
  const UInt8* b = record.bytes;
  ClearElements(doc);
  doc = Doc();
  // With both gaps at zero, the label size computed below is simply the page divided by rows and
  // columns.
  doc->horizontalGap = doc->verticalGap = 0;
  doc->firstLabel = 1;
  doc->names[0][0] = doc->names[1][0] = doc->labelMethod[0] = 0;
  doc->columnsFirst = doc->methodPerLabel = 0;
  doc->flagBytes[1] = 0;
  doc->labelForm = -1;
  doc->stateWords[0] = 1;
  doc->stateWords[1] = doc->stateWords[2] = 0;
  DisposeIf(&doc->fileData);
  DisposeIf(&doc->picture);
  // Rows and columns divide the page: a record from outside holding 0 or
  // less would divide by zero, so it counts as one.
  doc->rows = std::max<SInt16>(1, SInt16(platform::ReadBE16(b + kLsRows)));
  doc->columns = std::max<SInt16>(1, SInt16(platform::ReadBE16(b + kLsColumns)));
  doc->copies = SInt16(platform::ReadBE16(b + kLsCopies));
  {
    PrinterClaim claim;
    PrintRecord settings = NewPrintRecordFromOld(b + kLsPrintRecord);
    if (settings) (void)ValidatePrintRecord(settings);
    // A null result is stored too; the geometry call then does nothing and the page rectangle
    // stays as it was.
    ReplaceDocumentSettings(Doc(), settings);
    TakePageGeometry(Doc());
  }
  doc = Doc();
  const SInt64 pageHeight = SInt64(doc->pageRect.bottom) - doc->pageRect.top;
  const SInt64 pageWidth = SInt64(doc->pageRect.right) - doc->pageRect.left;
  // A page 770 high with 7 rows gives labels 110 high, and 540 wide with 3 columns gives 180. It
  // must come after the page geometry and the row and column counts above.
  doc->labelHeight =
      ClampToWord((pageHeight - SInt64(doc->verticalGap) * (doc->rows - 1)) / doc->rows);
  doc->labelWidth =
      ClampToWord((pageWidth - SInt64(doc->horizontalGap) * (doc->columns - 1)) / doc->columns);
  doc->labelFrame = Rect{};
  doc->keptLongs[0] = b[kLsPageSetupFlag];
  doc->keptLongs[1] = SInt16(platform::ReadBE16(b + kLsKeptWord));

  const SInt16 font = SInt16(platform::ReadBE16(b + kLsFontNumber));
  const SInt16 size = SInt16(platform::ReadBE16(b + kLsFontSize));
  const Style style = Style(b[kLsFontStyle]);
  const SInt64 lines =
      std::clamp<SInt64>(SInt16(platform::ReadBE16(b + kLsUsedLines)), 0, kLabelSettingsMaxLines);
  const SInt64 j = LineHeight(font, size, style);
  // Spreads the height the lines leave over lines + 1 spaces, adds a line and halves the sum. With
  // height 110, 3 lines and j = 14: 68 * 100 / 4 / 100 = 17, and (14 + 17) / 2 = 15, so the blocks
  // start at 15, 30 and 45. Adding 1 also avoids a division by zero when there are no lines.
  const SInt64 step = (j + ((doc->labelHeight - lines * j) * 100 / (lines + 1)) / 100) / 2;
  const Rect frame = doc->labelFrame;
  for (SInt64 i = 1; i <= lines; ++i) {
    // Each line is a field count word, then the field numbers from offset 2 and their tables from
    // offset 22, matched by position.
    const UInt8* line = b + kLsLines + (i - 1) * kLabelSettingsLineSize;
    const SInt16 fields =
        std::clamp<SInt16>(SInt16(platform::ReadBE16(line)), 0, kLabelSettingsMaxFields);
    SInt16 element = 0;
    for (SInt16 k = 0; k < fields; ++k) {
      const SInt16 field = SInt16(platform::ReadBE16(line + 2 + 2 * k));
      const SInt16 table = SInt16(platform::ReadBE16(line + 22 + 2 * k));
      const SInt16 type = FieldTypeOf(table, field);
      // The first field makes the block and the others are appended to it, so three fields on a
      // line give one element with three references.
      if (k == 0) {
        const Point where{ClampToWord(frame.top + i * step), ClampToWord(SInt64(frame.left) + 10)};
        element = AddLabelFieldElement(nullptr, 0, where, table, field, type);
        // A failure ends the conversion but leaves the blocks already made in the document.
        if (element == 0) return;
        // Fetched by index only now, since adding the element may have moved the array.
        LabelElement* e = LabelDocumentElement(element);
        e->fontNumber = font;
        SetFontName(e, font);
        e->textSize = size;
        e->textStyle = UInt8(style);
        // The block was measured in the new element's font: measured again
        // in the record's, so that its text fits the rectangle it prints in.
        FitFieldBlock(e, where);
      } else if (AddLabelFieldElement(nullptr, element, Point{}, table, field, type) == 0) {
        return;
      }
    }
  }
}

// ---- Field blocks ----

void AppendFieldReferenceName(SInt16 table, SInt16 field, Handle text, bool registered) {
  if (!text) return;
  std::string piece;
  // The sign of the field number is the separator: negative starts a new line in the caption,
  // otherwise '+' joins it to the name before. The first name gets neither, so two fields give
  // "[Clients]Name+[Clients]City".
  if (GetHandleSize(text) > 0) piece.push_back(field < 0 ? '\r' : '+');
  // -32768 has no positive counterpart in a word, so it becomes 0, which fails the range check
  // below and shows as "?".
  const SInt16 number = field < 0 ? SInt16(-SInt32(field) > 32767 ? 0 : -field) : field;
  TableStructureList& tables = OpenTableStructures();
  TableStructure* structure = table >= 1 ? tables.Structure(table) : nullptr;
  std::string tableName = "?", fieldName = "?";
  // An unknown table or field still gives a caption, "[?]?", so the reference stays visible in the
  // block.
  if (structure && number >= 1 && number <= structure->FieldCount()) {
    const DisplayNameRegistration* reg =
        registered ? FindTableRegistration(*structure, 0) : nullptr;
    // Registered display names are used for both parts or for neither; without a registration both
    // come from the structure.
    if (reg && reg->fieldCount >= 0) {
      tableName = GetTableDisplayName(*structure, 0);
      fieldName = GetFieldDisplayName(*structure, number, 0);
    } else {
      tableName = tables.Name(table);
      fieldName = structure->Field(number).Name();
    }
  }
  std::string caption;
  Bracket(2, &caption);
  caption += tableName;
  Bracket(3, &caption);
  caption += fieldName;
  // The limit covers the name alone; the separator in front of it is not counted.
  if (caption.size() > 255) caption.resize(255);
  piece += caption;
  (void)PtrAndHand(piece.data(), text, Size(piece.size()));
}

Handle BuildFieldReferenceText(SInt16 element, SInt16 table, SInt16 field, SInt32* length) {
  Handle text = NewHandle(0);
  if (length) *length = 0;
  if (!text) return nullptr;
  // Element 0 stands for a block not yet described: the name comes from the arguments, with the
  // structure's own names. For any other element the arguments are ignored and its references are
  // listed with registered names. The caller owns the returned handle.
  if (element == 0) {
    AppendFieldReferenceName(table, field, text, false);
  } else if (LabelElement* e = LabelDocumentElement(element); e && e->references) {
    for (SInt16 i = 0; i < e->referenceCount; ++i) {
      // Read afresh on each turn, because appending to the text can move the element array and the
      // references.
      const SInt16* pair =
          reinterpret_cast<const SInt16*>(*LabelDocumentElement(element)->references) + 2 * i;
      AppendFieldReferenceName(pair[0], pair[1], text, true);
    }
  }
  if (length) *length = SInt32(GetHandleSize(text));
  return text;
}

SInt16 AddLabelFieldElement(Handle text, SInt16 extend, Point where, SInt16 table, SInt16 field,
                            SInt16 fieldType) {
  LabelDocument* doc = Doc();
  if (!doc) return 0;
  SInt16 index = extend;
  // With `extend` 0 a new block is made at `where`; otherwise the field joins block `extend`, and
  // `where` is not used. The answer is the block's index, or 0 when nothing was added.
  const bool fresh = extend == 0;
  if (fresh) {
    index = SInt16(doc->elementCount + 1);
    if (index > kLabelAddLimit) {
      AlertSound(10);
      return 0;
    }
    // One more than the index, because the template occupies entry 0.
    SetHandleSize(doc->elements, Size(index + 1) * Size(sizeof(LabelElement)));
    if (MemError() != noErr) {
      AlertSound(10);
      return 0;
    }
    doc = Doc();
    LabelElement* e = &Elements(doc)[index];
    std::memset(e, 0, sizeof *e);
    e->selected = 1;
    e->frameThickness = 1;
    e->framePattern = e->fillPattern = FieldBlockPattern();
    e->frameColor = 255;
    e->fillColor = 271;
    e->fontNumber = 1;
    SetFontName(e, 1);
    e->textSize = 9;
    e->textStyle = bold;
    for (int i = 0; i < 4; ++i) e->keptWords[i] = i + 1;
    e->kind = kLabelFieldBlock;
    // Raised before the lookup below, since LabelDocumentElement refuses an index beyond the
    // count.
    doc->elementCount = index;
  } else if (extend < 1 || extend > doc->elementCount) {
    return 0;
  }
  LabelElement* e = LabelDocumentElement(index);
  const Size refBytes = Size(e->referenceCount) * 4;
  bool grown = false;
  // The count is a signed word and would turn negative after 32767.
  if (e->referenceCount < 32767) {
    if (!e->references) {
      e->references = NewHandle(4);
      grown = e->references != nullptr;
    } else {
      SetHandleSize(e->references, refBytes + 4);
      grown = MemError() == noErr;
    }
  }
  if (!grown) {
    // A new block is undone completely: its entry, its count and the array's size go back to what
    // they were. An extended block simply keeps the references it had.
    if (fresh) {
      ReleaseElement(e);
      --Doc()->elementCount;
      SetHandleSize(Doc()->elements, Size(index) * Size(sizeof(LabelElement)));
    }
    AlertSound(10);
    return 0;
  }
  // The offset is in bytes, counted before the resize, so it points just behind the old pairs:
  // with 2 references the new one starts at byte 8.
  SInt16* pair = reinterpret_cast<SInt16*>(*e->references + refBytes);
  pair[0] = table;
  pair[1] = field;
  ++e->referenceCount;
  e->fieldType = fieldType;

  SInt32 length = 0;
  // The new reference must already be stored here: for an extended block the whole caption is
  // rebuilt from all its references, the new one included.
  Handle caption = fresh ? BuildFieldReferenceText(0, table, field, &length)
                         : BuildFieldReferenceText(index, 0, 0, &length);
  e = LabelDocumentElement(index);
  // When no caption could be built, the block keeps its previous text and length.
  if (caption) {
    DisposeIf(&e->text);
    e->text = caption;
    e->textLength = SInt16(std::min<SInt32>(length, 32767));
    // The caller's handle receives a copy, while the element keeps the caption itself; the two
    // never share a handle.
    if (text) {
      SetHandleSize(text, length);
      if (MemError() == noErr) std::memcpy(*text, *caption, std::size_t(length));
    }
  }
  if (fresh) {
    FitFieldBlock(e, where);
  } else {
    const BlockMeasure m = MeasureFieldBlock(*e);
    // Only a block less than two lines high is refitted, keeping its bottom and left edges. With a
    // line of 14, a block 20 high is cut to 14 and widened or narrowed to its caption, while one
    // 30 high keeps the size it was given.
    if (SInt64(e->bounds.bottom) - e->bounds.top < 2 * m.lineHeight) {
      e->bounds.top = ClampToWord(e->bounds.bottom - m.lineHeight);
      e->bounds.right = ClampToWord(e->bounds.left + m.width);
    }
  }
  return index;
}

// ---- IFF label files ----

SInt32 ReadLabelDocument(IFFGroupContext* context) {
  // Forms of another type are passed over without an error, so they may stand beside a label form
  // in one file.
  if (context->subtype != kTypeLabels) return forms::kIFFOk;
  const GroupLevel level;
  if (level.TooDeep()) return forms::kIFFDamaged;
  LabelReading local;
  LabelReading* reading = gReading ? gReading : &local;
  if (!Doc() && !NewLabelDocument()) return memFullErr;
  IFFGroupContext group;
  SInt32 result = forms::IFFOpenGroupReader(context, &group);
  if (result != forms::kIFFOk) return result;
  bool done = false;
  while (!done) {
    result = forms::IFFParseGroup(&group);
    // Positive results are chunk ids; zero and negative ones end the group, as its normal end or
    // as an error.
    if (result <= 0) break;
    // Fetched on every turn, since the chunk before may have resized or moved things.
    LabelDocument* doc = Doc();
    if (result == kChunkDesc) {
      done = ReadDesc(&group, doc, reading);
    } else if (result == kChunkBloc) {
      done = ReadBloc(&group, doc, *reading);
    } else if (result == kChunkPict) {
      ReadPicture(&group, reading);
    } else if (result == kChunkText) {
      DisposeIf(&reading->pendingText);
      // The newest text chunk wins over one that no element took.
      reading->pendingText = ChunkCursor(&group).Rest();
    } else if (result == kChunkFieldRefs) {
      ReadFieldReferences(&group, reading);
    } else if (result == kChunkElem) {
      result = AppendReadElement(&group, doc, reading, &done);
      // Leaves before the result is reset below, so the memory error reaches the caller.
      if (result != forms::kIFFOk) break;
    } else if (result == kChunkClassic || result == kChunkPageFormat || result == kChunkSettings) {
      ReadPrintChunk(&group, result, doc, reading);
    }
    // The variable still holds the chunk's id; without this reset, a loop ended by `done` would
    // return the id as its result.
    result = forms::kIFFOk;
  }
  // A file that ends before the elements it announced keeps those it held.
  if (result == forms::kIFFEndOfContext) result = forms::kIFFOk;
  forms::IFFCloseGroupReader(&group);
  // Shared state belongs to ParseLabelDocument, which releases it after the last group.
  if (reading == &local) local.ReleasePending();
  return result;
}

namespace {
// Carries the outcome of validating the file's print settings from ParseLabelDocument to
// LoadLabelDocumentFromHandle, as the return value is taken by the IFF result.
bool gLastParseReplacedSettings = false;
}

SInt32 ParseLabelDocument(forms::IFFFile* file) {
  gLastParseReplacedSettings = false;
  if (!Doc() && !NewLabelDocument()) return memFullErr;
  PrinterClaim claim;
  // The settings are set aside so that any present after the parse must be the file's. Then these
  // are disposed; otherwise they go back, also when the parse failed.
  PrintRecord aside = Doc()->printSettings;
  Doc()->printSettings = nullptr;
  LabelReading reading;
  gReading = &reading;
  forms::IFFClientFrame frame;
  frame.listHandler = ReadListGroup;
  frame.propHandler = PropertyGroup;
  frame.formHandler = ReadLabelDocument;
  frame.catHandler = forms::IFFSkipGroup;
  SInt32 result = forms::IFFParseFile(file, &frame);
  // Cleared because it points to a local of this call.
  gReading = nullptr;
  reading.ReleasePending();
  // A stop asked for by a handler counts as a normal end.
  if (result == forms::kIFFStop) result = forms::kIFFOk;
  LabelDocument* doc = Doc();
  if (doc->printSettings) {
    if (aside) DisposePrintHandle(&aside);
    gLastParseReplacedSettings = ValidatePrintRecord(doc->printSettings);
  } else {
    doc->printSettings = aside;
  }
  return result;
}

SInt32 LoadLabelDocumentFromHandle(Handle file) {
  // Answers the file's size on success, -1 when it could not be read, and kLabelSettingsInvalid
  // when the labels were read but their print settings did not hold.
  if (!file) return -1;
  if (!Doc() && !NewLabelDocument()) return -1;
  const SInt32 size = SInt32(GetHandleSize(file));
  const SInt8 state = HGetState(file);
  // The stream reads straight from this handle while the parse allocates, so it must not move. Its
  // earlier state is restored afterwards, as the caller may have locked it already.
  HLock(file);
  SInt32 result = -1;
  if (forms::IFFFile* stream = forms::IFFOpenFile(file, 0)) {
    result = ParseLabelDocument(stream);
    forms::IFFCloseFile(stream);
  }
  HSetState(file, state);
  // The template is marked whether or not the parse succeeded.
  if (LabelElement* templ = LabelDocumentElement(0)) templ->kind = kLabelTemplateLoadedKind;
  if (result != forms::kIFFOk) return -1;
  LabelDocument* doc = Doc();
  if (!doc->printSettings) return size;
  // Settings that had to be replaced are not the file's: the current ones stay.
  if (gLastParseReplacedSettings) return kLabelSettingsInvalid;
  // The job takes ownership of what it is given, so it gets a copy and the document keeps its own.
  PrintRecord copy = ClonePrintRecord(doc->printSettings);
  if (!copy) return size;
  if (ValidatePrintRecord(copy)) {
    DisposePrintHandle(&copy);
    return kLabelSettingsInvalid;
  }
  ReplaceJobPrintRecord(copy);
  return size;
}

// ---- Label files ----

bool LoadLabelFile(unsigned char* name, SInt16 table) {
  // The byte just behind the name tells the caller whether something was loaded, so the buffer
  // needs one byte more than the string: for a name of 5 characters it is name[6].
  unsigned char* loaded = name + 1 + name[0];
  *loaded = 0;
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  // Returns with the flag still 0, as do the path failures below, so true alone does not mean that
  // a document was loaded.
  if (text == ":::") return true;
  // The document dialog in its no-dialog mode finds no file for an empty name.
  if (text.empty()) return false;
  FSSpec spec{};
  FSRef ref{};
  SInt16 refNum = 0;
  if (language::commands::ResolveCommandPath(text, &spec) != noErr ||
      FSpMakeFSRef(spec, &ref) != noErr || FSOpenFork(ref, fsRdPerm, &refNum) != noErr)
    return true;
  SInt32 length = 0;
  bool result = false;
  if (GetEOF(refNum, &length) != noErr) {
    // A length that cannot be read is a read error of the IFF path.
    result = false;
  } else if (length == SInt32(kLabelSettingsSize) || length == SInt32(kOlderLabelSettingsSize)) {
    // The exact length tells the two stored forms apart: a file of one of the two record sizes is
    // a settings record, anything else is read as IFF.
    LabelSettingsRecord record;
    if (ReadSettingsBytes(refNum, length, &record)) {
      ConvertLabelSettings(record);
      // The record's page setup reaches the current print settings only when its flag byte is 1;
      // the document has taken its own copy in the conversion either way.
      if (record.bytes[kLsPageSetupFlag] == 1) LoadRecordPageSetup(record);
      StoreTableSettings(table, record);
      *loaded = 1;
      result = true;
    }
  } else if (!Doc() && !NewLabelDocument()) {
    AlertSound(5);
  } else {
    LabelDocument* doc = Doc();
    // The file's bytes hang on the document while they are parsed, so that disposing the document
    // would also free them.
    if (!doc->fileData)
      doc->fileData = NewHandle(length);
    else
      SetHandleSize(doc->fileData, length);
    doc = Doc();
    if (!doc->fileData || MemError() != noErr) {
      AlertSound(5);
    } else {
      SInt32 count = length;
      const OSErr err = FSRead(refNum, &count, *doc->fileData);
      if (err != noErr || count != length) {
        // A read that ends early without an error code is reported as end of file.
        shell::ShowErrorMessage(kReadErrorMessage, err != noErr ? err : SInt16(eofErr));
      } else {
        const SInt32 read = LoadLabelDocumentFromHandle(doc->fileData);
        // Rejected print settings still count as loaded, because the labels themselves are in the
        // document.
        if (read >= 0 || read == kLabelSettingsInvalid) {
          *loaded = 1;
          result = true;
        } else {
          AlertSound(5);
        }
      }
    }
    // The raw bytes are needed only for the parse and are released on success and failure alike.
    DisposeIf(&Doc()->fileData);
  }
  (void)FSCloseFork(refNum);
  return result;
}

}  // namespace reports
