// QuickDraw: graphics ports and the one entry point for drawing.
//
// A port is a drawing environment: its port rectangle (local coordinates,
// top-left 0,0), a clip region, a pen (size, pattern, transfer mode) and
// the bottleneck procedures through which every drawing call goes. Each
// window has one port, made the first time it is asked for and gone with
// the window; its rectangle follows the window's content size. The current
// port is a toolbox global that the process switch saves and restores with
// the other per-process values.
//
// Every port with pixels draws into a pixel map (platform/draw/PixelTypes.h):
// an offscreen world's own, or a window's buffer. The standard bottlenecks
// rasterize into it, clipped to the clip region, the port rectangle, the
// visible region and the pixel map's bounds, and record each operation (its
// kind, verb, rectangle, pen and clip) in the port's bounded draw log,
// which tests read through platform::sim. A program that installs its own
// bottleneck procedures sees every call, as pictures and custom drawing
// expect.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/Devices.h"
#include "platform/draw/PixelTypes.h"
#include "platform/draw/Regions.h"

struct OpaqueGrafPtr;
using GrafPtr = OpaqueGrafPtr*;
using CGrafPtr = GrafPtr;
using GWorldPtr = CGrafPtr;
struct FontInfo;

// What a shape call does with its shape.
enum GrafVerb : SInt16 {
  kQDGrafVerbFrame = 0,
  kQDGrafVerbPaint,
  kQDGrafVerbErase,
  kQDGrafVerbInvert,
  kQDGrafVerbFill
};

struct PenState {
  Point pnLoc;
  Point pnSize;  // h = width, v = height
  SInt16 pnMode;
  Pattern pnPat;
};

// The bottleneck procedures of a port, in the toolbox's order. Every drawing
// call goes through one of them, so a picture being recorded or a program's
// own procedure sees it. Null entries take the standard one.
using QDTextProcPtr = void (*)(SInt16 byteCount, const void* textBuf, Point numer, Point denom);
using QDLineProcPtr = void (*)(Point newPt);
using QDRectProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDRRectProcPtr = void (*)(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
using QDOvalProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDArcProcPtr = void (*)(GrafVerb verb, const Rect* r, SInt16 startAngle, SInt16 arcAngle);
using QDPolyProcPtr = void (*)(GrafVerb verb, PolyHandle poly);
using QDRgnProcPtr = void (*)(GrafVerb verb, RgnHandle rgn);
using QDBitsProcPtr = void (*)(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect,
                               SInt16 mode, RgnHandle maskRgn);
using QDCommentProcPtr = void (*)(SInt16 kind, SInt16 dataSize, Handle dataHandle);
using QDTxMeasProcPtr = SInt16 (*)(SInt16 byteCount, const void* textAddr, Point* numer,
                                   Point* denom, FontInfo* info);
using QDGetPicProcPtr = void (*)(void* dataPtr, SInt16 byteCount);
using QDPutPicProcPtr = void (*)(const void* dataPtr, SInt16 byteCount);
using QDOpcodeProcPtr = void (*)(const Rect* fromRect, const Rect* toRect, UInt16 opcode,
                                 SInt16 version);
using QDSlotProcPtr = void (*)();
struct CQDProcs {
  QDTextProcPtr textProc;
  QDLineProcPtr lineProc;
  QDRectProcPtr rectProc;
  QDRRectProcPtr rRectProc;
  QDOvalProcPtr ovalProc;
  QDArcProcPtr arcProc;
  QDPolyProcPtr polyProc;
  QDRgnProcPtr rgnProc;
  QDBitsProcPtr bitsProc;
  QDCommentProcPtr commentProc;
  QDTxMeasProcPtr txMeasProc;
  QDGetPicProcPtr getPicProc;
  QDPutPicProcPtr putPicProc;
  QDOpcodeProcPtr opcodeProc;
  // The six later slots (glyphs, printer status and reserved ones): kept
  // for the record's shape, never called.
  QDSlotProcPtr newProc1;
  QDSlotProcPtr glyphsProc;
  QDSlotProcPtr printerStatusProc;
  QDSlotProcPtr newProc4;
  QDSlotProcPtr newProc5;
  QDSlotProcPtr newProc6;
};
// Fills *procs with the standard bottlenecks.
void SetStdCProcs(CQDProcs* procs);
// The standard bottlenecks, for custom ones that pass a call on. They draw
// into the current port's pixels and record the call in its draw log.
void StdText(SInt16 byteCount, const void* textBuf, Point numer, Point denom);
void StdLine(Point newPt);
void StdRect(GrafVerb verb, const Rect* r);
void StdRRect(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void StdOval(GrafVerb verb, const Rect* r);
void StdArc(GrafVerb verb, const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void StdPoly(GrafVerb verb, PolyHandle poly);
void StdRgn(GrafVerb verb, RgnHandle rgn);
void StdBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
             RgnHandle maskRgn);
void StdComment(SInt16 kind, SInt16 dataSize, Handle dataHandle);
SInt16 StdTxMeas(SInt16 byteCount, const void* textAddr, Point* numer, Point* denom,
                 FontInfo* info);
void StdGetPic(void* dataPtr, SInt16 byteCount);
void StdPutPic(const void* dataPtr, SInt16 byteCount);
void StdOpcode(const Rect* fromRect, const Rect* toRect, UInt16 opcode, SInt16 version);
// The port keeps the pointer; null restores the standard ones. The record
// must stay alive while installed.
void SetPortGrafProcs(CGrafPtr port, CQDProcs* procs);
CQDProcs* GetPortGrafProcs(CGrafPtr port);

// Ports. A new port has an empty 0,0,0,0 rectangle, a clip region covering
// the whole coordinate space, a 1 x 1 black pen in patCopy and the
// standard bottlenecks. Null when memory is short.
CGrafPtr CreateNewPort();
// The current port is left pointing nowhere if it was this one.
void DisposePort(CGrafPtr port);
void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
// The graphics world: the current port with the current device (a screen
// of Devices.h; the main screen until another is set). SetGWorld makes any
// existing port current (windows' ports and made ones alike; an unknown one
// leaves none current) and keeps the device when gdh is null.
void SetGWorld(CGrafPtr port, GDHandle gdh);
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
bool IsValidPort(CGrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
// Sets a port's rectangle (ports of windows follow their window instead).
void PortSize(SInt16 width, SInt16 height);
// Whether a picture is being recorded into the port.
bool IsPortPictureBeingDefined(CGrafPtr port);

// The pen of the current port.
void PenSize(SInt16 width, SInt16 height);
void PenPat(const Pattern* pat);
void PenMode(SInt16 mode);
// 1 x 1, black, patCopy.
void PenNormal();
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
const Pattern* GetQDGlobalsBlack(Pattern* black);
const Pattern* GetQDGlobalsWhite(Pattern* white);

// The pen location of the current port, in its local coordinates.
void MoveTo(SInt16 h, SInt16 v);
void GetPen(Point* pt);

// The clip region of the current port, in its local coordinates.
void ClipRect(const Rect* r);
// Copies the clip region into rgn.
void GetClip(RgnHandle rgn);
// Copies rgn into the clip region.
void SetClip(RgnHandle rgn);

// The clip region is met by the port rectangle, the visible region and the
// pixel map's bounds on every drawing call.
// The visible region of a port: its rectangle (nothing covers a buffered
// window's own pixels), or the update region between BeginUpdate and
// EndUpdate. The region belongs to the caller.
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);
// Moves the current port's local coordinates so that its rectangle's
// top-left becomes h, v: the pixels stay where they are, the rectangle and
// the pixel map's bounds move, the clip region keeps its coordinates.
void SetOrigin(SInt16 h, SInt16 v);

// Pen moves, in the current port's local coordinates.
void Move(SInt16 dh, SInt16 dv);
// Lines from the pen location (through the line bottleneck); the pen ends
// at the new point.
void LineTo(SInt16 h, SInt16 v);
void Line(SInt16 dh, SInt16 dv);

// Colours of the current port. Fore and back colours colour every 1-bit
// source and pattern (ones take the fore colour, zeros the back colour); the
// op colour weighs blend and pins addPin and subPin; the hilite colour
// replaces the back colour in hilite mode. An indexed port maps each to the
// nearest entry of its colour table.
void ForeColor(SInt32 color);  // one of the eight classic constants
void BackColor(SInt32 color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
void OpColor(const RGBColor* color);
// The current port's op colour (black without a current port).
void GetOpColor(RGBColor* color);
void HiliteColor(const RGBColor* color);
void GetHiliteColor(RGBColor* color);
// The system's highlight mode byte: with bit 7 (pHiliteBit) clear, the next
// invert highlights instead (swapping the back and hilite colours) and sets
// the bit again.
enum : UInt8 { pHiliteBit = 7 };
UInt8 LMGetHiliteMode();
void LMSetHiliteMode(UInt8 value);
// The system's highlight colour.
void LMGetHiliteRGB(RGBColor* color);

// Patterns: the background (erasing) and pixel patterns. A pixel pattern of
// the pen or background wins over the plain pattern until a plain one is
// set again. Patterns are aligned to the port's local origin.
void BackPat(const Pattern* pat);
PixPatHandle NewPixPat();
void DisposePixPat(PixPatHandle pp);
void CopyPixPat(PixPatHandle src, PixPatHandle dst);
// A plain pattern as a pixel pattern (patType 0).
void MakeRGBPat(PixPatHandle pp, const RGBColor* color);
void PenPixPat(PixPatHandle pp);
void BackPixPat(PixPatHandle pp);
const Pattern* GetQDGlobalsGray(Pattern* gray);
const Pattern* GetQDGlobalsLightGray(Pattern* lightGray);
const Pattern* GetQDGlobalsDarkGray(Pattern* darkGray);

// Shapes, drawn in the current port through its bottlenecks. Frame uses the
// pen; Paint the pen's pattern and mode; Erase the background pattern in
// patCopy; Invert inverts every pixel value (or highlights); Fill the
// given pattern in patCopy.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void PaintRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void EraseRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void InvertRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void FillRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight, const Pattern* pat);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);
// Angles in degrees, clockwise from twelve o'clock; the arc angle has
// either sign.
void FrameArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void PaintArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void EraseArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void InvertArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void FillArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle, const Pattern* pat);
// Polygons: OpenPoly starts recording the lines drawn into a new polygon
// (nothing is drawn meanwhile), ClosePoly ends it; filled even-odd.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, SInt16 dh, SInt16 dv);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);
// Regions (local coordinates).
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);
// Between OpenRgn and CloseRgn, lines and frames drawn into the current port
// add their outlines to a region instead of drawing; CloseRgn gives the area
// they enclose (even-odd).
void OpenRgn();
void CloseRgn(RgnHandle dstRgn);
// The region of the ones of a 1-bit bit map; pixel maps of other depths are
// refused (pixmapTooDeepErr).
OSErr BitMapToRegion(RgnHandle region, const BitMap* bMap);
// Pattern fills with a pixel pattern.
void FillCRect(const Rect* r, PixPatHandle pp);
void FillCRgn(RgnHandle rgn, PixPatHandle pp);
void FillCOval(const Rect* r, PixPatHandle pp);
void FillCRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight, PixPatHandle pp);
void FillCArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle, PixPatHandle pp);
void FillCPoly(PolyHandle poly, PixPatHandle pp);

// Draws byteCount bytes of text starting at firstByte through the text
// bottleneck, the pen location being the left end of the baseline, in the
// port's font, size, face and text mode; the pen then moves right by the
// text's width as platform/draw/TextMetrics.h measures it. Nothing for a
// count below 1.
void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount);
// One byte, and a length-prefixed string, the same way.
void DrawChar(SInt16 ch);
void DrawString(ConstStr255Param s);
// The boundary positions of count bytes in the current port's text state:
// charLocs[0] is 0 and charLocs[i] the width of the first i bytes, so the
// last is TextWidth of them all; charLocs holds count + 1 entries.
void MeasureText(SInt16 count, const void* textAddr, SInt16* charLocs);

// Moves what the rectangle holds by dh, dv pixels (what leaves the
// rectangle is lost; within the clip region) and sets updateRgn (when
// given) to the part of the rectangle left uncovered, erased with the
// background, which the caller repaints. Not a bottleneck call: a picture
// being recorded does not see it.
void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn);

// Offscreen graphics worlds: a port with a pixel map of its own at the given
// depth (0: the deepest device meeting the bounds, given in global
// coordinates), with a colour table (null: the standard one of the depth).
// The world's port rectangle and its pixel map's bounds are boundsRect, so
// its local coordinates are those of boundsRect. Pixels are erased to white. Pixel memory comes
// from the platform's handles: a world that does not fit (rows beyond
// kMaxRowBytes, sizes beyond what a handle holds, memory short) is refused
// with cNoMemErr and nothing made. The flags useTempMem, noNewDevice and
// pixelsPurgeable are accepted (pixels are never purged).
OSErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenWorld);
// The pixel map of a world or any port with pixels (a window's: its buffer).
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
PixMapHandle GetPortPixMap(CGrafPtr port);
bool LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
Ptr GetPixBaseAddr(PixMapHandle pm);
SInt32 GetPixRowBytes(PixMapHandle pm);  // without the flag bits
SInt16 GetPixDepth(PixMapHandle pm);
Rect* GetPixBounds(PixMapHandle pm, Rect* bounds);
// What CopyBits is given for a port: its pixel map (as a BitMap whose
// rowBytes has bit 15 set); for a port without pixels a map of none, so a
// copy into it reaches its bits bottleneck (and a picture being recorded)
// and draws nothing; null for no port.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
// The device a world was made for (the main device when none was given).
GDHandle GetGWorldDevice(GWorldPtr offscreenGWorld);

// Pixel maps and colour tables made on their own.
PixMapHandle NewPixMap();
void CopyPixMap(PixMapHandle srcPM, PixMapHandle dstPM);  // the record, not the pixels
void DisposePixMap(PixMapHandle pm);
// The standard table of a depth: ctID 1, 2, 4 or 8 (32 + depth for greys);
// null for another id. The caller disposes of it.
CTabHandle GetCTable(SInt16 ctID);
void DisposeCTable(CTabHandle cTable);
// The index of the current port's table nearest the colour (0 for a port
// of direct pixels), and the colour of an index.
SInt32 Color2Index(const RGBColor* myColor);
void Index2Color(SInt32 index, RGBColor* aColor);
// One pixel of the current port, in local coordinates; outside its pixels
// GetCPixel answers white and SetCPixel does nothing.
void GetCPixel(SInt16 h, SInt16 v, RGBColor* cPix);
void SetCPixel(SInt16 h, SInt16 v, const RGBColor* cPix);

// Copying. Rectangles are in the coordinates of each map's bounds; a
// destination rectangle of another size scales by nearest neighbour
// (source x = left + dx * source width / destination width). The copy goes
// through the current port's bits bottleneck when dstBits is its pixels,
// and is then clipped to its clip and visible regions. A 1-bit source is
// coloured through the current port's fore (ones) and back (zeros)
// colours; a deeper one converts through the colour tables. maskRgn (in
// destination coordinates) limits the copy. Copies within one map are
// correct whichever way the rectangles overlap; what lies outside either
// map is not read or written.
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* dstRect, SInt16 mode, RgnHandle maskRgn);
// Copies where the 1-bit mask (of the source rectangle's size, maskRect in
// its bounds) has ones. Into a port recording a picture, both masked copies
// are recorded as bits with the mask as a region (a deep mask's pixels that
// are not white select).
void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits,
              const Rect* srcRect, const Rect* maskRect, const Rect* dstRect);
// A 1-bit mask selects as CopyMask does; a deeper mask blends each component
// by the mask's darkness: black takes the source, white keeps the
// destination.
void CopyDeepMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits,
                  const Rect* srcRect, const Rect* maskRect, const Rect* dstRect, SInt16 mode,
                  RgnHandle maskRgn);

// Buffered ports: a window's port draws into its own pixel buffer, which
// QDFlushPortBuffer would show; tests read how often it was flushed.
bool QDIsPortBuffered(CGrafPtr port);
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);

// Text state of the current port (font family number, size in points, face
// bits), read by the text measuring calls of platform/draw/TextMetrics.h.
// A new port has font 0 (the system font), size 0 (the default size) and a
// plain face.
using Style = UInt8;
enum : Style {
  normal = 0,
  bold = 1,
  italic = 2,
  underline = 4,
  outline = 8,
  shadow = 16,
  condense = 32,
  extend = 64
};
void TextFont(SInt16 font);
void TextSize(SInt16 size);
void TextFace(Style face);
// srcCopy paints the text's background too; srcOr (a new port's) only the
// glyphs.
void TextMode(SInt16 mode);
SInt16 GetPortTextFont(CGrafPtr port);
SInt16 GetPortTextSize(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
SInt16 GetPortTextMode(CGrafPtr port);
// The port's extra space per blank, kept as set (drawing does not widen
// blanks).
void SpaceExtra(Fixed extra);
Fixed GetPortSpExtra(CGrafPtr port);

// Points between the current port's local coordinates and global ones: a
// port with an owner (a window's) has the owner's global origin at local
// 0,0; a port of no owner (or none current) leaves the point as it is.
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
// The mouse in the current port's local coordinates.
void GetMouse(Point* mouseLoc);

namespace platform {
// A port drawn for something of a layer above (a window's port for its window) asks its owner for
// its rectangle and its place on the screens through these; the owner hears when the port is
// disposed. platform/ui/WindowPorts.cpp gives its windows' ports these hooks. The hooks record must
// outlive the port. A port with an owner needs portBounds and globalOrigin filled; an empty
// portDisposed leaves the owner untold. A port without an owner keeps its own rectangle and origin.
struct PortOwnerHooks {
  // The port rectangle in local coordinates (top-left 0,0).
  void (*portBounds)(void* owner, Rect* local);
  // Where local 0,0 lies in global coordinates.
  Point (*globalOrigin)(void* owner);
  // The port is going (its owner forgets it).
  void (*portDisposed)(void* owner, CGrafPtr port);
};
// Gives a port an owner; a null owner makes it a port of its own again.
void SetPortOwner(CGrafPtr port, void* owner, const PortOwnerHooks* hooks);
// The port's owner if its hooks are `hooks`, else null.
void* GetPortOwner(CGrafPtr port, const PortOwnerHooks* hooks);
// Limits the port's drawing to rgn (local coordinates; copied) besides its
// clip, as a window's update does; null: its whole rectangle again.
void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn);
// Marks a picture as being recorded into the port (the picture calls of the
// drawing layer set and clear it).
void SetPortPictureBeingDefined(CGrafPtr port, bool defined);
}  // namespace platform

namespace platform::sim {

enum class DrawKind : UInt8 {
  kRect,
  kRoundRect,
  kText,
  kScrollRect,
  kLine,
  kOval,
  kArc,
  kPoly,
  kRgn,
  kBits,
  kComment,
};
// The text state a text operation was drawn in.
struct DrawTextState {
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = 0;
  SInt16 mode = 0;
};
// One operation as the standard bottleneck received it. Text: the bytes,
// the pen location where they start (pen.pnLoc, on the baseline), the text
// state and `rect` the box they cover (baseline - ascent to baseline +
// descent). A scroll: `rect` and the distance in scrollH, scrollV. A line:
// from pen.pnLoc to `to`. An arc: its angles in startAngle, arcAngle. A
// polygon or region: `rect` its bounds. Bits: `rect` the destination,
// srcRect the source, `mode` the transfer mode. A comment: its kind in
// `mode`; a run of UTF-16 text (kUnicodeTextComment, UnicodeText.h) also
// its characters as UTF-8 in `text`, its place in pen.pnLoc and the text
// state.
struct DrawOperation {
  DrawKind kind = DrawKind::kRect;
  GrafVerb verb = kQDGrafVerbFrame;
  Rect rect{0, 0, 0, 0};
  SInt16 ovalWidth = 0;
  SInt16 ovalHeight = 0;
  PenState pen{};
  std::vector<Rect> clip;  // the port's clip region (its rectangles) then
  std::string text;
  DrawTextState textState;
  SInt16 scrollH = 0;
  SInt16 scrollV = 0;
  Point to{0, 0};
  SInt16 startAngle = 0;
  SInt16 arcAngle = 0;
  Rect srcRect{0, 0, 0, 0};
  SInt16 mode = 0;
};
// The port's operations since it was made or last cleared; empty for an
// unknown port.
std::vector<DrawOperation> PortDrawLog(CGrafPtr port);
void ClearPortDrawLog(CGrafPtr port);
// Disposes every port that has no owner and clears the current port
// (tests); the hilite mode, op colour and flush counts go back to their
// starting values.
void ResetPorts();
// How often QDFlushPortBuffer was called for the port.
int PortFlushCount(CGrafPtr port);

}  // namespace platform::sim
