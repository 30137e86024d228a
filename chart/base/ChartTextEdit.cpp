/*
 * Runs TextEdit calls on a record whose port, selection and rectangles are changed for the length
 * of the call and then put back. Most wrappers hand a lambda to TEWrapped, which calls
 * ChartTEPrepare, the lambda and ChartTERestore in that order; results come out through captured
 * variables. Faces take a longer way: TESetMaskedFace walks the style runs and needs a record that
 * is already prepared. ChartTESetRangeStyle makes the same preparation by hand, because it also
 * swaps the selection for a range.
 */
#include "chart/base/ChartTextEdit.h"

#include <algorithm>
#include <vector>

#include "platform/Memory.h"

namespace {

constexpr SInt16 kTEFarAway = -32000;
constexpr Style kTEMaskedFaces = 31;  // bold, italic, underline, outline, shadow

GrafPtr TECurrentPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

// Prepares, runs the call, restores: the shape of every wrapper.
template <class Call>
void TEWrapped(TEHandle te, bool whole, bool invisible, Call call) {
  // With a nil record the lambda does not run, so a wrapper that returns something returns the
  // value its local variable began with: false, nil or 0.
  if (!te) return;
  ChartTESavedState saved;
  ChartTEPrepare(te, whole, invisible, &saved);
  call();
  ChartTERestore(te, saved);
}

}  // namespace

void ChartTEPrepare(TEHandle te, bool whole, bool invisible, ChartTESavedState* saved) {
  TERec& r = **te;
  saved->inPort = r.inPort;
  // Set before the call and not just for drawing calls: a record from ChartTEStyleNew still has a
  // nil port here.
  r.inPort = TECurrentPort();
  saved->whole = whole;
  if (whole) {
    saved->selStart = r.selStart;
    saved->selEnd = r.selEnd;
    r.selStart = 0;
    r.selEnd = r.teLength;
  }
  saved->invisible = invisible;
  if (invisible) {
    saved->destRect = r.destRect;
    saved->viewRect = r.viewRect;
    // The destination's width is kept, so the lines break where they did.
    const SInt32 width = SInt32(r.destRect.right) - r.destRect.left;
    // Top and left go to -32000 and the right edge follows the width: a destination from 10 to 90
    // is 80 wide, so right becomes -31920. The bottom stays at 32000, which leaves the rectangle
    // tall.
    const Rect far{kTEFarAway, kTEFarAway, 32000, platform::PinCoordinate(width + kTEFarAway)};
    r.destRect = far;
    r.viewRect = far;
  }
}

void ChartTERestore(TEHandle te, const ChartTESavedState& saved) {
  // The handle is dereferenced anew, since the wrapped call may have moved the record in memory.
  TERec& r = **te;
  if (saved.whole) {
    // The call may have shortened the text, so the old offsets are cut to the new length. After a
    // whole-text delete both become 0.
    r.selStart = std::min<SInt16>(saved.selStart, r.teLength);
    r.selEnd = std::min<SInt16>(saved.selEnd, r.teLength);
  }
  if (saved.invisible) {
    r.destRect = saved.destRect;
    r.viewRect = saved.viewRect;
  }
  r.inPort = saved.inPort;
}

bool ChartTEContinuousStyle(ChartArea*, bool whole, SInt16* mode, TextStyle* style, TEHandle te) {
  bool answer = false;
  TEWrapped(te, whole, false, [&] { answer = TEContinuousStyle(mode, style, te); });
  return answer;
}

StScrpHandle ChartTEGetStyleScrap(ChartArea*, bool whole, TEHandle te) {
  StScrpHandle scrap = nullptr;
  TEWrapped(te, whole, false, [&] { scrap = TEGetStyleScrapHandle(te); });
  return scrap;
}

void ChartTECopy(ChartArea*, bool whole, TEHandle te) {
  TEWrapped(te, whole, false, [&] { TECopy(te); });
}

// Whole mode is off, so the selection is not restored and stays where TECut leaves it.
void ChartTECut(ChartArea*, bool draw, TEHandle te) {
  TEWrapped(te, false, !draw, [&] { TECut(te); });
}

void ChartTEDelete(ChartArea*, bool whole, bool draw, TEHandle te) {
  TEWrapped(te, whole, !draw, [&] { TEDelete(te); });
}

void ChartTEInsert(ChartArea*, bool draw, const void* text, SInt32 length, TEHandle te) {
  // Tested ahead of the wrapper, so an empty insertion does not even change the record's port for
  // a moment.
  if (length <= 0) return;
  TEWrapped(te, false, !draw, [&] { TEInsert(text, length, te); });
}

void ChartTEStyleInsert(ChartArea*, bool draw, const void* text, SInt32 length, StScrpHandle styles,
                        TEHandle te) {
  if (length <= 0) return;
  TEWrapped(te, false, !draw, [&] { TEStyleInsert(text, length, styles, te); });
}

void ChartTEStylePaste(ChartArea*, bool draw, TEHandle te) {
  TEWrapped(te, false, !draw, [&] { TEStylePaste(te); });
}

void ChartTESetAlignment(ChartArea*, bool draw, SInt16 alignment, TEHandle te) {
  TEWrapped(te, false, !draw, [&] {
    TESetAlignment(alignment == teFlushDefault ? SInt16(teFlushLeft) : alignment, te);
    TECalText(te);
  });
}

SInt16 ChartTEGetAlignment(ChartArea*, TEHandle te) {
  // Only a field is read, so no port is needed and the record is not prepared.
  if (!te) return teFlushDefault;
  return (*te)->just == teFlushLeft ? SInt16(teFlushDefault) : (*te)->just;
}

void ChartTESetSelect(ChartArea*, bool draw, SInt32 start, SInt32 end, TEHandle te) {
  TEWrapped(te, false, !draw, [&] { TESetSelect(start, end, te); });
}

namespace {

// The face within a mask on a prepared record. The platform's TESetStyle
// replaces a face with doFace, so the masked faces are set run by run over
// the selection, each run keeping the faces outside the mask; masked
// faces everywhere and plain text take one call.
void TESetMaskedFace(bool draw, Style mask, Style face, TEHandle te) {
  TextStyle style;
  // Plain text needs no merging: face 0 is written over the whole selection in one call, and that
  // takes condense and extend away too.
  if (mask == kTEMaskedFaces && face == 0) {
    style.tsFace = 0;
    TESetStyle(doFace, &style, draw, te);
    return;
  }
  TERec& r = **te;
  const SInt16 from = r.selStart;
  const SInt16 to = r.selEnd;
  auto faceAt = [&](SInt32 offset) {
    TextStyle at;
    SInt16 height = 0;
    SInt16 ascent = 0;
    TEGetStyle(offset, &at, &height, &ascent, te);
    return at.tsFace;
  };
  // Bits outside the mask come from the old face, the others from the new one. Old extend and
  // italic with mask 31 and face underline give extend and underline.
  auto merged = [&](Style old) { return Style((old & ~mask) | (face & mask)); };
  // With no selected characters there are no runs to walk. The old face is then the pending style
  // of the insertion point if one is set, else the style found at that offset.
  if (!r.styleRec || from >= to) {
    style.tsFace = merged(r.styleRec && r.styleRec->nullStyleSet ? r.styleRec->nullStyle.tsFace
                                                                 : faceAt(from));
    TESetStyle(doFace, &style, draw, te);
    return;
  }
  // The runs over the selection, taken before any of them changes.
  struct Segment {
    SInt16 start;
    SInt16 end;
    Style face;
  };
  // Collected in full first, because TESetStyle may split or join runs and so change the vector
  // that the loop below reads.
  std::vector<Segment> segments;
  const std::vector<StyleRun>& runs = r.styleRec->runs;
  // A run ends where the next one starts, so the last entry serves only as an end mark. Runs
  // starting at 0, 4 and 8 with the selection 2 to 6 give the segments 2 to 4 and 4 to 6.
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    const SInt16 start = std::max<SInt16>(runs[i].startChar, from);
    const SInt16 end = std::min<SInt16>(runs[i + 1].startChar, to);
    if (start < end) segments.push_back(Segment{start, end, merged(faceAt(start))});
  }
  for (size_t i = 0; i < segments.size(); ++i) {
    (*te)->selStart = segments[i].start;
    (*te)->selEnd = segments[i].end;
    style.tsFace = segments[i].face;
    // TESetStyle works on the selection, which is why it is moved to one segment after another.
    // Drawing is asked for with the last segment alone, when the other faces are already in place.
    TESetStyle(doFace, &style, draw && i + 1 == segments.size(), te);
  }
  (*te)->selStart = from;
  (*te)->selEnd = to;
}

}  // namespace

void ChartTESetFace(ChartArea*, bool draw, Style mask, Style face, TEHandle te) {
  TEWrapped(te, false, !draw, [&] { TESetMaskedFace(draw, mask, face, te); });
}

void ChartTESetStyle(ChartArea*, bool draw, SInt16 mode, const TextStyle* style, TEHandle te) {
  TEWrapped(te, false, !draw, [&] {
    SInt16 rest = mode;
    // A plain doFace is taken out of the mode and merged by mask; with doToggle the mode goes to
    // TESetStyle unsplit. For doFace with doSize the face is set first without drawing, and the
    // call for the size draws.
    if ((mode & doFace) != 0 && (mode & doToggle) == 0) {
      rest = SInt16(mode & ~doFace);
      TESetMaskedFace(draw && rest == 0, kTEMaskedFaces, style->tsFace, te);
    }
    if (rest != 0) TESetStyle(rest, style, draw, te);
    TECalText(te);
  });
}

void ChartTESetRangeStyle(ChartArea*, bool draw, SInt32 start, SInt32 end, const TextStyle* style,
                          Style face, TEHandle te) {
  if (!te) return;
  TERec& r = **te;
  // Saved here because the preparation below runs without whole mode and so does not keep the
  // selection.
  const SInt16 savedStart = r.selStart;
  const SInt16 savedEnd = r.selEnd;
  r.selStart = SInt16(std::clamp<SInt32>(start, 0, r.teLength));
  // The end is held between the new start and the text length. On 8 characters, 4 to 100 becomes 4
  // to 8, and an end before the start gives an empty range.
  r.selEnd = SInt16(std::clamp<SInt32>(end, r.selStart, r.teLength));
  ChartTESavedState saved;
  ChartTEPrepare(te, false, !draw, &saved);
  TESetMaskedFace(draw, kTEMaskedFaces, face, te);
  TESetStyle(doFont | doSize | doColor, style, draw, te);
  TECalText(te);
  ChartTERestore(te, saved);
  (*te)->selStart = std::min<SInt16>(savedStart, (*te)->teLength);
  (*te)->selEnd = std::min<SInt16>(savedEnd, (*te)->teLength);
}

void ChartTEUseStyleScrap(ChartArea* area, bool draw, SInt32 start, SInt32 end, StScrpHandle styles,
                          TEHandle te) {
  if (!te || !styles || !*styles) return;
  // The scrap is stored bytes: a 16-bit count, then 20-byte elements.
  const Size size = GetHandleSize(styles);
  if (size < kStyleScrapHeaderSize) return;
  const auto* b = reinterpret_cast<const UInt8*>(*styles);
  const SInt32 count = SInt16((b[0] << 8) | b[1]);
  // The count comes from the data, so it is checked against the handle's real size before an
  // element is read. Three runs need 2 + 3 * 20 = 62 bytes.
  if (count < 0 || kStyleScrapHeaderSize + SInt64(count) * kScrpSTElementSize > size) return;
  if (count <= 1) {
    if (count == 0) return;
    // The fields are read byte by byte as big-endian, whatever the host's order, and copied into
    // style before any TextEdit call can move the handle's block.
    const UInt8* e = b + kStyleScrapHeaderSize;
    auto be16 = [](const UInt8* p) { return UInt16((p[0] << 8) | p[1]); };
    TextStyle style;
    style.tsFont = SInt16(be16(e + 8));
    style.tsFace = e[10];
    style.tsSize = SInt16(be16(e + 12));
    style.tsColor = RGBColor{be16(e + 14), be16(e + 16), be16(e + 18)};
    const SInt32 last = std::min<SInt32>(end, (*te)->teLength);
    ChartTESetRangeStyle(area, draw, start, last, &style, style.tsFace, te);
    return;
  }
  TEWrapped(te, false, !draw, [&] {
    TEUseStyleScrap(start, end, styles, draw, te);
    TECalText(te);
  });
}

void ChartTEGetStyle(ChartArea*, SInt32 offset, TextStyle* style, SInt16* lineHeight,
                     SInt16* ascent, TEHandle te) {
  TEWrapped(te, false, false, [&] { TEGetStyle(offset, style, lineHeight, ascent, te); });
}

SInt32 ChartTEGetHeight(ChartArea*, SInt32 endLine, SInt32 startLine, TEHandle te) {
  SInt32 height = 0;
  // --- texted: the module counts lines from 1, the platform's TextEdit from 0 ---
  // (Passed as they are, "lines 1 to 32759" left out a block's first line,
  // and a block of two lines was fitted to one.)
  const SInt32 first = std::max<SInt32>(startLine, 1) - 1;
  const SInt32 last = std::max<SInt32>(endLine, 1) - 1;
  TEWrapped(te, false, false, [&] { height = TEGetHeight(last, first, te); });
  // --- end texted ---
  return height;
}

TEStyleHandle ChartTEGetStyleHandle(ChartArea*, TEHandle te) {
  TEStyleHandle h = nullptr;
  TEWrapped(te, false, false, [&] { h = TEGetStyleHandle(te); });
  return h;
}

CharsHandle ChartTEGetText(ChartArea*, TEHandle te) {
  CharsHandle h = nullptr;
  TEWrapped(te, false, false, [&] { h = TEGetText(te); });
  return h;
}

SInt32 ChartTEGetPoint(ChartArea*, SInt16 offset, TEHandle te) {
  Point pt{0, 0};
  TEWrapped(te, false, false, [&] { pt = TEGetPoint(offset, te); });
  // The casts to UInt16 keep a negative h from spreading its sign into the vertical half. With v =
  // 22 and h = 10 the result is 22 * 65536 + 10 = 1441802.
  return SInt32((UInt32(UInt16(pt.v)) << 16) | UInt16(pt.h));
}

void ChartTEUpdate(ChartArea*, const Rect* update, TEHandle te) {
  TEWrapped(te, false, false, [&] { TEUpdate(update, te); });
}

void ChartTECalText(ChartArea*, TEHandle te) {
  TEWrapped(te, false, false, [&] { TECalText(te); });
}

void ChartTEClick(ChartArea*, Point pt, bool extend, TEHandle te) {
  TEWrapped(te, false, false, [&] { TEClick(pt, extend, te); });
}

void ChartTEKey(ChartArea*, SInt16 key, TEHandle te) {
  TEWrapped(te, false, false, [&] { TEKey(key, te); });
}

void ChartTEIdle(ChartArea*, TEHandle te) {
  TEWrapped(te, false, false, [&] { TEIdle(te); });
}

void ChartTEActivate(ChartArea*, bool activate, TEHandle te) {
  TEWrapped(te, false, false, [&] {
    if (activate) {
      TEActivate(te);
    } else {
      TEDeactivate(te);
    }
  });
}

TEHandle ChartTEStyleNew(ChartArea*, const Rect* destRect, const Rect* viewRect) {
  TEHandle te = TEStyleNew(destRect, viewRect);
  if (te) (*te)->inPort = nullptr;
  return te;
}

void ChartTEDispose(ChartArea*, TEHandle* te) {
  // The record may still have the nil port it was made with, so it gets the current one before
  // TEDispose.
  if (!te || !*te) return;
  (**te)->inPort = TECurrentPort();
  TEDispose(*te);
  *te = nullptr;
}
