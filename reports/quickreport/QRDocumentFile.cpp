// The current form of the document file (version 2), and the reading's
// last steps that every version shares. Chunks are read in any order until
// their group ends; a chunk of an older, shorter form leaves the fields it
// lacks at their defaults (the readers test what the chunk has left), and
// writers always write every field.
#include "reports/quickreport/QRDocumentFile.h"

#include <algorithm>

#include "engine/structure/TableStructureList.h"
#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/IFFFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/system/VStream.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRChunkWords.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QROldDocument.h"
#include "reports/quickreport/QROutput.h"

namespace quickreport {

namespace {

using forms::CIFF_File;
using forms::IFFGroupContext;
using forms::kIFFDamaged;
using forms::kIFFEndOfContext;
using forms::kIFFFormId;
using forms::kIFFOk;
using forms::kIFFPendingSize;
using forms::kIFFStreamFailure;

// The array parameter takes exactly four characters and the terminator, so an id of the wrong
// length does not compile. Every id below starts with an ASCII letter and is therefore positive as
// a signed value, which lets the reading loops tell an id from a negative result code.
constexpr SInt32 Id(const char (&s)[5]) { return SInt32(MakeOSType(s)); }

// This and the next four are group subtypes, told apart in ReadGroup; the rest are chunk ids. The
// trailing blank in the column's and the variable's id is part of the id.
constexpr SInt32 kReport = Id("REPT");
constexpr SInt32 kColumn = Id("Col ");
constexpr SInt32 kBreak = Id("Brek");
constexpr SInt32 kHeader = Id("Head");
constexpr SInt32 kFooter = Id("Futr");
constexpr SInt32 kVersionChunk = Id("Vers");
constexpr SInt32 kMargins = Id("Mrgn");
// The same chunk id means different contents in different groups: the report, a column and a break
// line each have their own layout for this one, and the font and border ids are shared likewise.
// An id can only be understood by the loop of the group it stands in.
constexpr SInt32 kInfo = Id("Info");
constexpr SInt32 kSort = Id("Sort");
constexpr SInt32 kOutput = Id("Outp");
constexpr SInt32 kPrintSettings = Id("PRPS");
constexpr SInt32 kPageFormat = Id("PRPF");
constexpr SInt32 kClassicPrint = Id("PRNT");
constexpr SInt32 kHeight = Id("Heit");
constexpr SInt32 kStrings = Id("Strs");
constexpr SInt32 kPicture = Id("PICT");
constexpr SInt32 kFont = Id("Font");
constexpr SInt32 kTitleFont = Id("Tfon");
constexpr SInt32 kDataFont = Id("Lfon");
constexpr SInt32 kTitleBorders = Id("TBrd");
constexpr SInt32 kBorders = Id("Brdr");
constexpr SInt32 kFieldRef = Id("Fild");
constexpr SInt32 kFormulaRef = Id("Frml");
constexpr SInt32 kVariableRef = Id("Var ");

// The picture's first 20 bytes (its size word and frame) travel as words,
// so a file of the other order carries them turned round.
constexpr SInt32 kPictureHeaderBytes = 20;

// What the current chunk still holds. The readers test it before optional fields, before repeated
// entries and against any stored size.
SInt64 BytesLeft(CIFF_File& file) { return forms::IFFChunkBytesLeft(file.GetCurrent()); }

SInt32 ReadByte(CIFF_File& file, UInt8* out) { return file.ReadBytes(out, 1); }

// A byte when the chunk has one left, else 0.
SInt32 ReadOptionalByte(CIFF_File& file, UInt8* out) {
  *out = 0;
  // An exhausted chunk is a success with the value 0, which is how a shorter form of a chunk is
  // accepted. Fields that every form has go through ReadByte instead.
  return BytesLeft(file) >= 1 ? ReadByte(file, out) : kIFFOk;
}

// The size is known beforehand, so it is given at once instead of being left pending.
SInt32 WriteWholeShort(CIFF_File& file, SInt32 id, SInt16 value) {
  SInt32 result = file.PushChunk(id, 2);
  if (result == kIFFOk) result = file.WriteShort(value);
  if (result == kIFFOk) result = file.PopChunk();
  return result;
}

// The rest of the open chunk in a new handle; null when it cannot be had.
Handle ReadRestOfChunk(CIFF_File& file) {
  // An empty chunk, a size beyond a signed 32-bit count, a failed allocation and a failed read all
  // give null, and the callers then go on without that chunk. Otherwise the caller owns the handle
  // and must dispose of it.
  const SInt64 size = BytesLeft(file);
  if (size <= 0 || size > 0x7FFFFFFF) return nullptr;
  Handle h = NewHandle(Size(size));
  if (h == nullptr) return nullptr;
  // The block must not move while its bare address is in use by the read.
  HLock(h);
  const SInt32 result = file.ReadBytes(*h, SInt32(size));
  HUnlock(h);
  if (result != kIFFOk) {
    DisposeHandle(h);
    return nullptr;
  }
  return h;
}

// A null handle writes no chunk and counts as a success, so an optional piece can be passed
// without a test. The handle stays the caller's.
SInt32 PutHandleChunk(CIFF_File& file, SInt32 id, Handle h) {
  if (h == nullptr) return kIFFOk;
  HLock(h);
  const SInt32 result = file.PutChunk(id, SInt32(GetHandleSize(h)), *h);
  HUnlock(h);
  return result;
}

}  // namespace

void RegisterQuickReportFileType() {
  VSystem* system = Framework().system;
  if (system != nullptr)
    (void)system->RegisterFileType(kQRDocumentFileType, kQRDocumentExtension, kQRDocumentFileType);
}

// ---- The reader.

CQR_DocumentIFFReader::CQR_DocumentIFFReader(VStream* stream, CQR_Document* document)
    : CIFF_File(stream), document_(document) {}

// Groups nest by recursion: ReadGroup runs a group's loop, and a group found inside it comes back
// here. The depth limit bounds the stack a file with endlessly nested groups could use. The count
// is taken back on failure too, as nothing returns between the two steps.
SInt32 CQR_DocumentIFFReader::GetForm(IFFGroupContext* context) {
  if (depth_ >= kQRMaxGroupDepth) return kIFFDamaged;
  ++depth_;
  const SInt32 result = document_->ReadGroup(*this, context);
  --depth_;
  return result;
}

// ---- Break lines.

SInt32 CQR_BreakLine::ReadFromIFF(CIFF_File& reader) {
  // The end of the group is itself a negative result, so it must be tested before the general
  // error test, or every complete group would be reported as a failure. An id with no branch
  // leaves the result at success and the loop goes on to the next chunk.
  for (;;) {
    const SInt32 id = reader.NextChunkOrGroup();
    if (id == kIFFEndOfContext) return kIFFOk;
    if (id < 0) return id;
    SInt32 result = kIFFOk;
    if (id == kFont) {
      result = cellStyle.ReadFromIFF(reader);
    } else if (id == kBorders) {
      result = ReadBorderSetChunk(borders, reader);
    } else if (id == kInfo) {
      SInt16 bits = 0;
      result = reader.ReadString(breakText);
      if (result == kIFFOk) result = ReadChunkShort(reader, &bits);
      if (result == kIFFOk) {
        // The aggregates are stored as a 16-bit word but kept in a byte; bits outside the six
        // known ones are dropped. A stored 71 (64 + 7) becomes 7: sum, average and minimum.
        aggregates = UInt8(bits & kQRAggregateAll);
        result = ReadOptionalByte(reader, &hidden);
      }
      // Cleared first, so a chunk that ends after the hidden flag, or has a single byte left,
      // gives no spacing.
      spacing = 0;
      if (result == kIFFOk && BytesLeft(reader) >= 2) result = ReadChunkShort(reader, &spacing);
    }
    if (result != kIFFOk) return result;
  }
}

// The field order in the info chunk must match ReadFromIFF, which reads by position. A new field
// can only go at the end, behind a test of the bytes left, or existing files would be misread.
SInt32 CQR_BreakLine::WriteToIFF(CIFF_File& writer) const {
  IFFGroupContext group;
  SInt32 result = writer.PushGroup(kIFFFormId, kIFFPendingSize, kBreak, &group);
  if (result != kIFFOk) return result;
  result = cellStyle.WriteToIFF(writer, kFont);
  // The size stays pending until PopChunk because the text's length varies.
  if (result == kIFFOk) result = writer.PushChunk(kInfo, kIFFPendingSize);
  if (result == kIFFOk) result = writer.WriteString(breakText);
  if (result == kIFFOk) result = writer.WriteShort(SInt16(aggregates));
  if (result == kIFFOk) result = writer.WriteByte(hidden);
  if (result == kIFFOk) result = writer.WriteShort(spacing);
  if (result == kIFFOk) result = writer.PopChunk();
  if (result == kIFFOk) result = WriteBorderSetChunk(borders, writer, kBorders);
  // The group is closed even after a failed write, as its context lives in this frame. The earlier
  // error is the one reported; the closing result counts only when everything before it succeeded.
  const SInt32 popped = writer.PopGroup();
  return result != kIFFOk ? result : popped;
}

// ---- Columns.

SInt32 CQR_Column::AddBreakLineFromIFF(CIFF_File& reader) {
  // Lines are appended in file order, which is the order WriteToIFF stored them in, so the grand
  // total comes out last. The count need not fit the sort list yet: FinishLoading evens it out.
  auto line = std::make_unique<CQR_BreakLine>();
  const SInt32 result = line->ReadFromIFF(reader);
  // What was read stays, as with every other part of a damaged file.
  breakLines.Append(std::move(line));
  return result;
}

// Break lines have no case here. They are nested groups, which reach AddBreakLineFromIFF through
// GetForm and ReadGroup while this loop asks for its next chunk; ReadGroup has already made this
// column the last one, so they land in it.
SInt32 CQR_Column::ReadFromIFF(CIFF_File& reader) {
  for (;;) {
    const SInt32 id = reader.NextChunkOrGroup();
    if (id == kIFFEndOfContext) return kIFFOk;
    if (id < 0) return id;
    SInt32 result = kIFFOk;
    // One local per chunk: the three reference kinds only choose which object to make, and the
    // common step after the switch reads it.
    std::unique_ptr<CQR_Data_Ref> ref;
    switch (id) {
      case kTitleFont: result = titleStyle.ReadFromIFF(reader); break;
      case kDataFont: result = dataStyle.ReadFromIFF(reader); break;
      case kTitleBorders: result = ReadBorderSetChunk(titleBorders, reader); break;
      case kBorders: result = ReadBorderSetChunk(detailBorders, reader); break;
      case kInfo:
        result = ReadChunkShort(reader, &width);
        if (result == kIFFOk) result = ReadByte(reader, &autoWidth);
        if (result == kIFFOk) result = ReadByte(reader, &reservedFlag);
        if (result == kIFFOk) result = ReadByte(reader, &repeatValues);
        if (result == kIFFOk) result = ReadByte(reader, &hidden);
        if (result == kIFFOk) result = reader.ReadString(title);
        if (result == kIFFOk) result = reader.ReadString(format);
        // An older chunk ends after the format or after titleHidden.
        if (result == kIFFOk) result = ReadOptionalByte(reader, &titleHidden);
        // Each of the two trailing flags is tested on its own, so a chunk that ends between them
        // gives the stored title flag and a detail flag of 0.
        if (result == kIFFOk) result = ReadOptionalByte(reader, &detailHidden);
        break;
      case kFieldRef: ref = std::make_unique<CQR_Data_Field_Ref>(); break;
      case kFormulaRef:
        ref = std::make_unique<CQR_Data_Formula_Ref>(
            nullptr, document != nullptr ? document->owner : nullptr);
        break;
      case kVariableRef: ref = std::make_unique<CQR_Data_Var_Ref>(); break;
      default: break;
    }
    if (ref != nullptr) {
      result = ref->ReadFromIFF(reader);
      // The column takes the reference only after a complete read; a failed one is destroyed with
      // the local and dataRef stays as it was. A second reference chunk in the same column
      // replaces the first.
      if (result == kIFFOk) dataRef = std::move(ref);
    }
    if (result != kIFFOk) return result;
  }
}

SInt32 CQR_Column::WriteToIFF(CIFF_File& writer) const {
  IFFGroupContext group;
  SInt32 result = writer.PushGroup(kIFFFormId, kIFFPendingSize, kColumn, &group);
  if (result != kIFFOk) return result;
  result = titleStyle.WriteToIFF(writer, kTitleFont);
  if (result == kIFFOk) result = dataStyle.WriteToIFF(writer, kDataFont);
  if (result == kIFFOk) result = writer.PushChunk(kInfo, kIFFPendingSize);
  if (result == kIFFOk) result = writer.WriteShort(width);
  if (result == kIFFOk) result = writer.WriteByte(autoWidth);
  // The value read is not carried over, but the byte must stay in place: the reader goes by
  // position, and without it the repeat flag, the hidden flag and the title would all shift.
  if (result == kIFFOk) result = writer.WriteByte(0);  // reservedFlag
  if (result == kIFFOk) result = writer.WriteByte(repeatValues);
  if (result == kIFFOk) result = writer.WriteByte(hidden);
  if (result == kIFFOk) result = writer.WriteString(title);
  if (result == kIFFOk) result = writer.WriteString(format);
  if (result == kIFFOk) result = writer.WriteByte(titleHidden);
  if (result == kIFFOk) result = writer.WriteByte(detailHidden);
  if (result == kIFFOk) result = writer.PopChunk();
  // The info chunk is closed before the nested break groups start. They go out from index 0 to the
  // grand total, the order the reader appends them in.
  for (SInt32 i = 0; result == kIFFOk && i < breakLines.Count(); ++i)
    result = breakLines.At(i)->WriteToIFF(writer);
  if (result == kIFFOk && dataRef != nullptr) result = dataRef->WriteToIFF(writer);
  if (result == kIFFOk) result = WriteBorderSetChunk(titleBorders, writer, kTitleBorders);
  if (result == kIFFOk) result = WriteBorderSetChunk(detailBorders, writer, kBorders);
  const SInt32 popped = writer.PopGroup();
  return result != kIFFOk ? result : popped;
}

// ---- The document's groups.

SInt32 CQR_Document::WriteHeaderFooter(CIFF_File& writer, bool header) const {
  const VText* texts = header ? headerTexts : footerTexts;
  const VPicture* picture = (header ? headerPicture : footerPicture).get();
  IFFGroupContext group;
  SInt32 result = writer.PushGroup(kIFFFormId, kIFFPendingSize, header ? kHeader : kFooter, &group);
  if (result != kIFFOk) return result;
  result = WriteWholeShort(writer, kHeight, header ? headerHeight : footerHeight);
  if (result == kIFFOk) result = writer.PushChunk(kStrings, kIFFPendingSize);
  for (SInt32 i = 0; result == kIFFOk && i < 3; ++i) result = writer.WriteString(texts[i]);
  if (result == kIFFOk) result = writer.PopChunk();
  // No picture, no image data or an empty image all end in a null handle and size 0, so the
  // picture chunk is left out and the alignment with it.
  const VImageData* image = picture != nullptr ? picture->GetImageData() : nullptr;
  Handle data = image != nullptr && image->HasData() ? image->GetHandle() : nullptr;
  const SInt32 size = data != nullptr ? SInt32(GetHandleSize(data)) : 0;
  // A block too short to hold a picture's header is no picture to keep.
  if (result == kIFFOk && size >= kPictureHeaderBytes) {
    // The layout is the alignment as a word, the byte count as a long, ten words of picture header
    // and then the remaining bytes unchanged.
    result = writer.PushChunk(kPicture, kIFFPendingSize);
    if (result == kIFFOk)
      result = writer.WriteShort(SInt16(header ? headerPictureAlign : footerPictureAlign));
    if (result == kIFFOk) result = writer.WriteLong(size);
    // The writes below work through a bare pointer into the block, so it must stay put until the
    // last of them.
    HLock(data);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*data);
    // Each header word is taken from memory as big-endian and written through WriteShort, which
    // uses the file's order; writing these 20 bytes raw would leave them unturned in a swapped
    // file.
    for (SInt32 i = 0; result == kIFFOk && i < kPictureHeaderBytes; i += 2)
      result = writer.WriteShort(SInt16(platform::ReadBE16(bytes + i)));
    // A picture of exactly 20 bytes has nothing after its header, so no empty write is made.
    if (result == kIFFOk && size > kPictureHeaderBytes)
      result = writer.WriteBytes(bytes + kPictureHeaderBytes, size - kPictureHeaderBytes);
    HUnlock(data);
    if (result == kIFFOk) result = writer.PopChunk();
  }
  if (result == kIFFOk) result = (header ? headerStyle : footerStyle).WriteToIFF(writer, kFont);
  const SInt32 popped = writer.PopGroup();
  return result != kIFFOk ? result : popped;
}

SInt32 CQR_Document::ReadHeaderFooter(CIFF_File& reader, bool header) {
  for (;;) {
    const SInt32 id = reader.NextChunkOrGroup();
    if (id == kIFFEndOfContext) return kIFFOk;
    if (id < 0) return id;
    SInt32 result = kIFFOk;
    if (id == kFont) {
      result = (header ? headerStyle : footerStyle).ReadFromIFF(reader);
    } else if (id == kHeight) {
      result = ReadChunkShort(reader, header ? &headerHeight : &footerHeight);
    } else if (id == kStrings) {
      VText* texts = header ? headerTexts : footerTexts;
      // The three parts are stored left, centre, right, with no index of their own; their position
      // in the chunk is all that tells them apart.
      for (SInt32 i = 0; result == kIFFOk && i < 3; ++i) result = reader.ReadString(texts[i]);
    } else if (id == kPicture) {
      SInt16 alignment = 0;
      SInt32 size = 0;
      result = ReadChunkShort(reader, &alignment);
      if (result == kIFFOk) result = ReadChunkLong(reader, &size);
      if (result == kIFFOk) (header ? headerPictureAlign : footerPictureAlign) = alignment;
      // A size of 0 sets the alignment and leaves the picture alone. Otherwise the size is checked
      // before anything is allocated: with 3000 bytes left, a stored 5000 is damage, and so is 12,
      // for which the length of the part after the header would be negative.
      if (result == kIFFOk && size != 0) {
        // The count is stored data: it must fit what the chunk holds.
        if (size < kPictureHeaderBytes || size > BytesLeft(reader)) return kIFFDamaged;
        Handle block = NewHandle(size);
        if (block == nullptr) return memFullErr;
        HLock(block);
        // Only the header goes through the word reader; the rest is read as plain bytes, the
        // mirror of WriteHeaderFooter.
        result = reader.ReadShorts(*block, kPictureHeaderBytes);
        if (result == kIFFOk)
          result = reader.ReadBytes(reinterpret_cast<UInt8*>(*block) + kPictureHeaderBytes,
                                    size - kPictureHeaderBytes);
        if (result == kIFFOk)
          (header ? headerPicture : footerPicture) = std::make_unique<VPicture>(*block, size, 1);
        HUnlock(block);
        DisposeHandle(block);
      }
    }
    if (result != kIFFOk) return result;
  }
}

SInt32 CQR_Document::ReadReportInfo(CIFF_File& reader) {
  SInt32 kind = 0, table = 0, levels = 0;
  SInt32 result = ReadChunkLong(reader, &kind);
  if (result != kIFFOk) return result;
  // Anything but a cross table is a list (a damaged kind is no third kind).
  // A new kind's made columns go: the file's own columns follow.
  const SInt32 newKind = kind == kQRCrossTable ? kQRCrossTable : kQRListReport;
  const bool changed = newKind != reportKind;
  // A change of kind empties the column array, including columns already read. The writer
  // therefore has to put the report's info chunk ahead of the column groups.
  SetReportKind(newKind);
  if (changed) DeleteAll();
  result = ReadChunkLong(reader, &table);
  if (result != kIFFOk) return result;
  // Tables count from 1. The range is tested on the full 32-bit value, before the narrowing below,
  // where 65537 would turn into table 1. The end-of-context code serves as the answer for an
  // unknown table, and ReadReport and ReadGroup pass it on unchanged.
  if (table < 1 || table > OpenTableStructures().Count()) return kIFFEndOfContext;
  tableNumber = SInt16(table);
  // The level count is read wide and clamped before it is narrowed: 0 becomes 1 and 40000 becomes
  // 32767.
  result = ReadChunkLong(reader, &levels);
  if (result != kIFFOk) return result;
  // Made to agree with the sort list once the reading ends.
  breakLevelCount = SInt16(std::clamp<SInt32>(levels, 1, 32767));
  return ReadByte(reader, &withFrame);
}

// Print settings are gathered in a local record and handed over only after the loop, since the
// output they belong to may come before or after them in the file. The loop is left by break,
// never by return, so that the record is always passed on or disposed of.
SInt32 CQR_Document::ReadReport(CIFF_File& reader) {
  PrintRecord record = nullptr;
  bool fromClassic = false;
  SInt32 result = kIFFOk;
  for (;;) {
    const SInt32 id = reader.NextChunkOrGroup();
    if (id == kIFFEndOfContext) break;
    if (id < 0) {
      result = id;
      break;
    }
    if (id == kMargins) {
      // All four values are read before any is stored, so a chunk that fails half way leaves the
      // old margins together.
      SInt32 m[4] = {0, 0, 0, 0};
      for (SInt32 i = 0; result == kIFFOk && i < 4; ++i) result = ReadChunkLong(reader, &m[i]);
      if (result == kIFFOk) {
        // The words were stored sign-extended; the low 16 bits are the margin.
        marginLeft = SInt16(m[0]);
        marginTop = SInt16(m[1]);
        marginRight = SInt16(m[2]);
        marginBottom = SInt16(m[3]);
      }
    } else if (id == kInfo) {
      result = ReadReportInfo(reader);
      // A table outside the structure ends the reading with -1 as such.
      if (result == kIFFEndOfContext) break;
    } else if (id == kSort) {
      // The chunk has no count; entries run until fewer than two bytes are left, so 7 bytes give
      // three entries. They are not checked here, because the columns they name usually follow
      // later; FinishLoading does that.
      while (result == kIFFOk && BytesLeft(reader) >= 2) {
        SInt16 entry = 0;
        result = ReadChunkShort(reader, &entry);
        if (result == kIFFOk) sortList.push_back(entry);
      }
    } else if (id == kOutput) {
      // The new output belongs to the document from the reset below. None made means the chunk
      // cannot be understood, and the reading of the report stops there.
      CQR_Output* made = NewQuickReportOutput(this, reader);
      if (made == nullptr) {
        result = kIFFDamaged;
        break;
      }
      output.reset(made);
    } else if (id == kClassicPrint) {
      // A classic record of the other order would need turning round
      // field by field; the flattened chunks that come with it carry the
      // same settings, so such a record is left unread.
      if (record == nullptr && !reader.GetCurrent()->swap) {
        // The classic record is used only if no other print chunk came before it. In files of this
        // writer the flattened chunks stand first, so they win and this one is passed over.
        if (Handle h = ReadRestOfChunk(reader)) {
          record = NewPrintRecordFromOldHandle(h);
          DisposeHandle(h);
          fromClassic = record != nullptr;
        }
      }
    } else if (id == kPrintSettings || id == kPageFormat) {
      // The first flattened chunk makes the record and the second fills in the same one. When a
      // classic record came first it is kept as it is, so settings from the two forms are never
      // mixed.
      if (record == nullptr) record = NewPrintRecord();
      if (record != nullptr && !fromClassic) {
        if (Handle h = ReadRestOfChunk(reader)) {
          (void)(id == kPrintSettings ? SetPrintRecordSettingsFlat(record, h)
                                      : SetPrintRecordPageFormatFlat(record, h));
          DisposeHandle(h);
        }
      }
    }
    if (result != kIFFOk) break;
  }
  // The record goes to the output, or is disposed of when the file gave none. This also happens
  // after a failed read.
  if (record != nullptr) {
    if (output != nullptr)
      output->SetPrintRecord(record);
    else
      DisposePrintHandle(&record);
  }
  return result;
}

SInt32 CQR_Document::ReadGroup(CIFF_File& reader, IFFGroupContext* context) {
  // The subtype belongs to the level the caller has just read; the context opened below is a new
  // one inside it.
  const SInt32 subtype = context->subtype;
  // Only the whole file's group is the report: a 'REPT' nested inside a
  // column would change the report's kind, and so its columns, while that
  // column is being read.
  const bool top = context->parent == nullptr;
  IFFGroupContext group;
  SInt32 result = reader.OpenGroupReader(&group);
  if (result != kIFFOk) return result;
  if (subtype == kReport && top) {
    result = ReadReport(reader);
  } else if (subtype == kColumn) {
    // Columns are numbered in 16 bits (the sort list, the older form).
    if (Count() >= 32767) {
      result = kIFFDamaged;
    } else {
      // The column joins the array before it is read, because the break groups inside it are
      // delivered to the last column. A column that fails to read stays in the document.
      Append(std::make_unique<CQR_Column>(this));
      result = Column(Count() - 1)->ReadFromIFF(reader);
    }
  } else if (subtype == kBreak) {
    // A break group ahead of the first column has no owner and is reported as a bad reference.
    result = Count() == 0 ? kQRBadReference : Column(Count() - 1)->AddBreakLineFromIFF(reader);
  } else if (subtype == kHeader || subtype == kFooter) {
    result = ReadHeaderFooter(reader, subtype == kHeader);
  }
  (void)reader.CloseGroupReader();
  // The report's own end-of-context code has to get through, since it tells Load that the table
  // does not exist. For the other groups it is only the end of their chunks and becomes a success.
  return result == kIFFEndOfContext && subtype != kReport ? kIFFOk : result;
}

// ---- Writing.

SInt32 WriteQuickReportDocument(CQR_Document& d, VStream& stream, bool swapped) {
  // The prefix is built byte by byte, high byte first, so it is the same in a swapped file: the
  // magic, then 0 and 2 for version 2. Load decides by it how to read the rest.
  const UInt8 prefix[4] = {UInt8(QRFileMagic >> 8), UInt8(QRFileMagic & 0xFF), 0,
                           UInt8(kQRFileVersion)};
  if (stream.PutData(prefix, 4) != 0) return kIFFStreamFailure;
  CIFF_File writer(&stream);
  // Positions in the IFF part count from behind the prefix. Load sets the same base for the
  // reader.
  writer.SetBaseOffset(stream.GetPos());
  writer.SetWriteSwapped(swapped);
  IFFGroupContext top, report;
  SInt32 result = writer.OpenWriter(&top, kIFFPendingSize);
  if (result == kIFFOk) result = writer.PushGroup(kIFFFormId, kIFFPendingSize, kReport, &report);
  if (result != kIFFOk) return result;
  // ReadReport has no branch for this chunk; the version that selects the reader is the one in the
  // prefix.
  result = writer.PushChunk(kVersionChunk, 4);
  if (result == kIFFOk) result = writer.WriteLong(0x00010000);
  if (result == kIFFOk) result = writer.PopChunk();
  // Margins are 16-bit values written as longs: -18 goes out as FFFFFFEE, and the reader keeps the
  // low half, FFEE, which is -18 again.
  if (result == kIFFOk) result = writer.PushChunk(kMargins, kIFFPendingSize);
  for (SInt16 margin : {d.marginLeft, d.marginTop, d.marginRight, d.marginBottom})
    if (result == kIFFOk) result = writer.WriteLong(margin);
  if (result == kIFFOk) result = writer.PopChunk();
  if (result == kIFFOk) result = d.WriteHeaderFooter(writer, true);
  if (result == kIFFOk) result = d.WriteHeaderFooter(writer, false);
  if (result == kIFFOk) result = writer.PushChunk(kInfo, kIFFPendingSize);
  if (result == kIFFOk) result = writer.WriteLong(d.reportKind);
  if (result == kIFFOk) result = writer.WriteLong(d.tableNumber);
  if (result == kIFFOk) result = writer.WriteLong(d.breakLevelCount);
  if (result == kIFFOk) result = writer.WriteByte(d.withFrame);
  if (result == kIFFOk) result = writer.PopChunk();
  if (result == kIFFOk && !d.sortList.empty()) {
    result = writer.PushChunk(kSort, kIFFPendingSize);
    for (SInt16 entry : d.sortList)
      if (result == kIFFOk) result = writer.WriteShort(entry);
    if (result == kIFFOk) result = writer.PopChunk();
  }
  // The columns' order is part of the data, as the sort entries name columns by their position
  // from 1.
  for (SInt32 c = 0; result == kIFFOk && c < d.Count(); ++c)
    result = d.Column(c)->WriteToIFF(writer);
  if (result == kIFFOk && d.output != nullptr) {
    result = writer.PushChunk(kOutput, kIFFPendingSize);
    if (result == kIFFOk) result = WriteQuickReportOutput(*d.output, writer);
    if (result == kIFFOk) result = writer.PopChunk();
    // The print record is written only behind a complete output chunk; after an error it is not
    // even asked for.
    PrintRecord record = result == kIFFOk ? d.output->GetPrintRecord() : nullptr;
    if (record != nullptr) {
      Handle settings = FlattenPrintSettings(record);
      Handle format = FlattenPageFormat(record);
      // The classic record is made from the other two when it is asked for.
      SyncClassicRecord(record, true);
      Handle classic = CopyOldPrintRecordHandle(record);
      // The flattened chunks must go before the classic one: ReadReport keeps to whichever form it
      // meets first. A piece that could not be made is null and simply gets no chunk.
      result = PutHandleChunk(writer, kPrintSettings, settings);
      if (result == kIFFOk) result = PutHandleChunk(writer, kPageFormat, format);
      if (result == kIFFOk) result = PutHandleChunk(writer, kClassicPrint, classic);
      // These copies are this function's own and are released whether or not the writes succeeded.
      DisposeHandle(settings);
      DisposeHandle(format);
      DisposeHandle(classic);
    }
  }
  const SInt32 popped = writer.PopGroup();
  return result != kIFFOk ? result : popped;
}

SInt32 CQR_Document::Save(VStream& stream) {
  if (stream.DoOpenWriting() != 0) return kIFFStreamFailure;
  SInt32 result = WriteQuickReportDocument(*this, stream, false);
  // The stream is closed after a failed write as well. An error on closing turns an otherwise good
  // save into a failure, but does not hide an earlier one.
  const SInt32 closed = stream.DoCloseWriting(true);
  if (result == kIFFOk && closed != 0) result = kIFFStreamFailure;
  return result;
}

// ---- Reading.

SInt32 CQR_Document::Load(VStream& stream) {
  // Opening comes before the reset, so a stream that cannot be opened leaves the document as it
  // was.
  if (stream.DoOpenReading() != 0) return kIFFStreamFailure;
  Reset();
  loading = 1;
  MarkChanged();
  MarkStructureChanged();
  modified = 0;
  // Starting as a list gives ReadReportInfo a known kind to compare with: only a cross table file
  // then counts as a change and has its made columns removed.
  SetReportKind(kQRListReport);
  // Stays the answer when fewer than four bytes can be read or the stream cannot be set back.
  SInt32 result = kIFFStreamFailure;
  QuickReportFileHeader header;
  SInt32 count = 4;
  if (stream.GetData(header.bytes, &count) == 0 && count == 4) {
    // There are three forms: magic with the current version is the IFF form; magic with any other
    // version goes to the older reader as version 1; no magic means a file without a prefix, so
    // the stream returns to its start and those four bytes are read again as data.
    if (header.Magic() == QRFileMagic && header.Version() == kQRFileVersion) {
      CQR_DocumentIFFReader reader(&stream, this);
      reader.SetBaseOffset(stream.GetPos());
      result = reader.ReadIFF();
    } else if (header.Magic() == QRFileMagic) {
      result = ReadOldDocument(stream, 1);
    } else if (stream.SetPos(0) == 0) {
      result = ReadOldDocument(stream, 0);
    }
  }
  // Runs after a failed reading too, so that whatever columns were read still get matching sort
  // entries and break lines.
  FinishLoading();
  (void)stream.DoCloseReading();
  return result;
}

void CQR_Document::FinishLoading() {
  loading = 0;
  // Formulas without a number are numbered from the last column on, above
  // every number already taken.
  SInt32 counter = 0;
  for (SInt32 c = Count() - 1; c >= 0; --c) {
    CQR_Data_Ref* ref = Column(c)->dataRef.get();
    if (ref == nullptr) continue;
    const SInt16 number = ref->GetFormulaNumber();
    if (number == -1 && counter < 32767)
      ref->SetFormulaNumber(SInt16(++counter));
    else if (number > counter)
      counter = number;
  }
  formulaCounter = SInt16(counter);

  // Every sort entry names a column (a cross table sorts on its first two
  // only), so every entry has its break level. A column sorted on twice
  // and levels past the older form's 20 are damage: each level is a break
  // line in every column, so they would multiply what a small file makes.
  std::vector<SInt16> entries;
  // In a list with three columns, the entries 2, -2, 5, 0, 1 become 2, 1: -2 names column 2 again,
  // 5 is past the last column and 0 names none. The magnitude is taken in 32 bits because -32768
  // has no positive counterpart in 16.
  for (SInt16 entry : sortList) {
    const SInt32 m = entry < 0 ? -SInt32(entry) : entry;
    if (m < 1 || m > Count()) continue;
    if (reportKind == kQRCrossTable && m > 2) continue;
    if (SInt32(entries.size()) >= kQRMaxSortEntries) break;
    bool seen = false;
    for (SInt16 kept : entries) seen = seen || kept == entry || kept == -entry;
    if (!seen) entries.push_back(entry);
  }
  sortList = entries;

  // Every column gets one break line per level: new empty lines go in
  // front, where an older file lacked its inner levels; lines beyond the
  // levels (a damaged file) go from the front too, so the grand total stays
  // last.
  SInt32 levels = SInt32(sortList.size()) + 1;
  if (reportKind == kQRCrossTable) {
    // A cross table has its fixed number of levels whatever its sort list holds. Missing columns
    // are added here, ahead of the loop below, so that they get their break lines as well.
    levels = kQRCrossLevels;
    while (Count() < kQRCrossLevels) {
      auto column = std::make_unique<CQR_Column>(this);
      column->autoWidth = 1;
      Append(std::move(column));
    }
  }
  breakLevelCount = SInt16(levels);
  for (SInt32 c = 0; c < Count(); ++c) {
    // The stash index -1 matches no stashed line, so each insertion makes an empty one. With three
    // levels, a column holding one line gets two empty ones in front and its own becomes the grand
    // total at index 2; a column holding five loses its first two.
    CQR_Column* column = Column(c);
    while (column->GetBreakLineCount() < levels) column->InsertBreakLine(0, -1);
    while (column->GetBreakLineCount() > levels) column->breakLines.Delete(0);
  }

  // Every title gets the height of the highest.
  SInt16 highest = 0;
  // Two passes are needed, as the highest title is known only after every column has been asked.
  // Columns added above for a cross table are included.
  for (SInt32 c = 0; c < Count(); ++c) highest = std::max(highest, GetTitleTextHeight(c));
  for (SInt32 c = 0; c < Count(); ++c) Column(c)->titleHeight = highest;

  // The flag is cleared after the notice, so that a document just loaded counts as unchanged.
  MarkStructureChanged();
  modified = 0;
}

}  // namespace quickreport
