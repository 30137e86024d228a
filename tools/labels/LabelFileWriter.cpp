/*
 * Builds label files as byte vectors and puts finished bytes on disk. WriteLabelIffFile nests
 * chunks in either byte order: each body is filled in its own Out, so its length is known before
 * its header is written, and every Out of one file must get the same order flag.
 * WriteLabelSettingsFile instead fills fixed offsets of one big-endian block. Neither touches the
 * disk; SaveLabelFile does that with the bytes it is given.
 */
#include "tools/labels/LabelFileWriter.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Files.h"
#include "shell/ApplicationGlobals.h"

namespace tools::labels {

namespace {

// Bytes in the file's order: words and longs turned for the other order,
// strings and raw bytes as they stand.
class Out {
 public:
  // True gives little-endian words and longs, false big-endian.
  explicit Out(bool other) : other_(other) {}
  void W16(SInt32 v) {
    UInt8 b[2];
    other_ ? platform::WriteLE16(b, UInt16(v)) : platform::WriteBE16(b, UInt16(v));
    bytes_.insert(bytes_.end(), b, b + 2);
  }
  void W32(SInt64 v) {
    UInt8 b[4];
    other_ ? platform::WriteLE32(b, UInt32(v)) : platform::WriteBE32(b, UInt32(v));
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  void Raw(const void* p, std::size_t n) {
    const UInt8* b = static_cast<const UInt8*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // A string of `capacity` bytes, cut to capacity - 1 characters.
  void PStr(const std::string& s, std::size_t capacity) {
    // The capacity includes the length byte and must be 1 to 256 for the length to fit in it. With
    // 42, a 50-character string keeps 41 characters and a 2-character one is followed by 39 zeros.
    const std::size_t n = std::min(s.size(), capacity - 1);
    bytes_.push_back(UInt8(n));
    Raw(s.data(), n);
    Zeros(capacity - 1 - n);
  }
  void RectWords(const Rect& r) {
    W16(r.top);
    W16(r.left);
    W16(r.bottom);
    W16(r.right);
  }
  // An id: four characters, reversed in the other order as the IFF reader
  // reads it back.
  void Id(const char* id) {
    UInt8 b[4];
    std::memcpy(b, id, 4);
    if (other_) std::reverse(b, b + 4);
    Raw(b, 4);
  }
  void Chunk(const char* id, const std::vector<UInt8>& body) {
    Id(id);
    W32(SInt64(body.size()));
    Raw(body.data(), body.size());
    // The pad byte keeps the next chunk at an even offset and is not counted in the size: a
    // 151-byte body takes 160 bytes with its header.
    if (body.size() % 2) Zeros(1);
  }
  std::vector<UInt8>& Bytes() { return bytes_; }

 private:
  bool other_;
  std::vector<UInt8> bytes_;
};

// Nothing marks the fields, so their order and widths are the format: 56 bytes of rectangles, 4 of
// flags, 32 of words, 126 of strings, 16 of longs and a 256-byte string make 490 for any layout.
std::vector<UInt8> BlocBody(const LabelFileLayout& l, bool other) {
  Out b(other);
  const Rect none{0, 0, 0, 0};
  for (const Rect& r : {none, none, l.paperRect, l.pageRect, none, l.labelFrame, none})
    b.RectWords(r);
  const UInt8 flags[4] = {0, 0, UInt8(l.columnsFirst), UInt8(l.methodPerLabel)};
  b.Raw(flags, 4);
  for (SInt32 w : {1, -1, -1, SInt32(l.labelWidth), SInt32(l.labelHeight), SInt32(l.firstLabel),
                   SInt32(l.rows), SInt32(l.columns), SInt32(l.topMargin), SInt32(l.bottomMargin),
                   SInt32(l.leftMargin), SInt32(l.rightMargin), SInt32(l.horizontalGap),
                   SInt32(l.verticalGap), SInt32(l.copies), SInt32(l.labelForm)})
    b.W16(w);
  b.PStr("", 42);
  b.PStr("", 42);
  b.PStr(l.labelMethod, 42);
  for (SInt32 v : {1, 2, 3, 1 + 3}) b.W32(v);
  b.PStr("", 256);
  return b.Bytes();
}

// Comes to 151 bytes whatever the element holds. Only the text's length and the number of
// references go in here; their contents travel in chunks of their own.
std::vector<UInt8> ElemBody(const LabelFileElement& e, bool other) {
  Out b(other);
  b.RectWords(e.bounds);
  b.Raw(e.framePattern, 8);
  b.Raw(e.fillPattern, 8);
  b.Raw(&e.textStyle, 1);
  b.W16(SInt32(std::min<std::size_t>(e.text.size(), 32767)));
  b.PStr(e.displayFormat, 42);
  b.PStr(e.fontName, 42);
  for (SInt32 w :
       {SInt32(e.fontNumber), SInt32(e.frameThickness), SInt32(e.frameColor),
        SInt32(e.frameBackColor), 0, SInt32(e.textSize), SInt32(e.justification), SInt32(e.kind),
        SInt32(e.fillColor), SInt32(e.fillBackColor), 0, SInt32(e.references.size())})
    b.W16(w);
  for (SInt32 v : {1, 2, 3, 4}) b.W32(v);
  return b.Bytes();
}

}  // namespace

std::vector<UInt8> WriteLabelIffFile(const LabelFileLayout& layout,
                                     const std::vector<LabelFileElement>& elements,
                                     bool otherOrder) {
  Out form(otherOrder);
  form.Id("ETIQ");
  {
    Out desc(otherOrder);
    desc.W16(layout.version);
    desc.W16(SInt32(elements.size()));
    form.Chunk("Desc", desc.Bytes());
  }
  form.Chunk("Bloc", BlocBody(layout, otherOrder));
  if (layout.classicPrintRecord.size() == 120) form.Chunk("PRNT", layout.classicPrintRecord);
  // A version 67 reader moves elements 70 right and 18 down: they are
  // written where that puts them back.
  const SInt16 dh = layout.version == 67 ? 70 : 0, dv = layout.version == 67 ? 18 : 0;
  // Taken by copy because the bounds are shifted for the file alone: for version 67, left 100 and
  // top 50 are written as 30 and 32.
  for (LabelFileElement e : elements) {
    e.bounds = Rect{SInt16(e.bounds.top - dv), SInt16(e.bounds.left - dh),
                    SInt16(e.bounds.bottom - dv), SInt16(e.bounds.right - dh)};
    if (e.kind == 6 && !e.picture.empty()) {
      // The picture's size word and frame are words.
      Out pict(otherOrder);
      // The picture is read as big-endian whatever the output order. Ten bytes or more give five
      // words, at offsets 0 to 8.
      for (std::size_t i = 0; i + 1 < std::min<std::size_t>(e.picture.size(), 10); i += 2)
        pict.W16(platform::ReadBE16(&e.picture[i]));
      if (e.picture.size() > 10) pict.Raw(e.picture.data() + 10, e.picture.size() - 10);
      form.Chunk("PICT", pict.Bytes());
    }
    if (e.kind == 7 && !e.references.empty()) {
      Out refs(otherOrder);
      for (const auto& [table, field] : e.references) {
        refs.W16(table);
        refs.W16(field);
      }
      form.Chunk("FFTS", refs.Bytes());
    }
    if (!e.text.empty()) form.Chunk("TEXT", std::vector<UInt8>(e.text.begin(), e.text.end()));
    form.Chunk("Elem", ElemBody(e, otherOrder));
  }
  Out file(otherOrder);
  file.Id("FORM");
  // The size covers the ETIQ id and the chunks, not this 8-byte header.
  file.W32(SInt64(form.Bytes().size()));
  file.Raw(form.Bytes().data(), form.Bytes().size());
  return file.Bytes();
}

std::vector<UInt8> WriteLabelSettingsFile(const LabelSettingsContent& c, bool older) {
  // The zero fill stands for unused lines and fields, and for a print record that is not 120 bytes
  // long.
  std::vector<UInt8> b(986, 0);
  const std::size_t lines = std::min<std::size_t>(c.lines.size(), 20);
  platform::WriteBE16(&b[0], UInt16(lines));
  b[2] = c.pageSetup ? 1 : 0;
  platform::WriteBE16(&b[4], 0xFFFF);
  if (c.classicPrintRecord.size() == 120) std::memcpy(&b[6], c.classicPrintRecord.data(), 120);
  platform::WriteBE16(&b[134], UInt16(c.rows));
  platform::WriteBE16(&b[136], UInt16(c.columns));
  for (std::size_t i = 0; i < lines; ++i) {
    // A line takes 42 bytes: a count, ten words for the pairs' second halves, then ten for the
    // first halves. For i = 1 and k = 2 the line starts at 180 and the halves go to 186 and 206.
    UInt8* line = &b[138 + 42 * i];
    const std::size_t fields = std::min<std::size_t>(c.lines[i].size(), 10);
    platform::WriteBE16(line, UInt16(fields));
    for (std::size_t k = 0; k < fields; ++k) {
      platform::WriteBE16(line + 2 + 2 * k, UInt16(c.lines[i][k].second));
      platform::WriteBE16(line + 22 + 2 * k, UInt16(c.lines[i][k].first));
    }
  }
  platform::WriteBE16(&b[978], UInt16(c.fontNumber));
  platform::WriteBE16(&b[980], UInt16(c.fontSize));
  b[982] = c.fontStyle;
  platform::WriteBE16(&b[984], UInt16(c.copies));
  // The 20 lines end at 138 + 42 * 20 = 978, so the older form is the same block without the font
  // fields and copies.
  if (older) b.resize(978);
  return b;
}

OSErr SaveLabelFile(std::string_view colonPath, const std::vector<UInt8>& bytes) {
  FSRef ref{};
  OSErr err = FSMakeRefFromColonPath(colonPath, &ref);
  if (err != noErr) return err;
  bool isFolder = false;
  if (FSRefExists(ref, &isFolder) == noErr) {
    if (isFolder) return bdNamErr;
    err = FSDeleteObject(ref);
    if (err != noErr) return err;
  }
  err = FSCreateFile(ref, shell::kApplicationCreator, kLabelFileType);
  if (err != noErr) return err;
  SInt16 refNum = 0;
  err = FSOpenFork(ref, fsWrPerm, &refNum);
  if (err != noErr) return err;
  SInt32 count = SInt32(bytes.size());
  err = FSWrite(refNum, &count, bytes.data());
  // Closed even after a failed write, so the fork does not stay open; a write error or short count
  // is reported ahead of a close error.
  const OSErr closed = FSCloseFork(refNum);
  if (err == noErr && count != SInt32(bytes.size())) err = ioErr;
  return err != noErr ? err : closed;
}

}  // namespace tools::labels
