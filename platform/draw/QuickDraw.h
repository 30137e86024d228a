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
// There are no pixels yet: they arrive with the drawing layer, which will
// put a rasterizer behind the standard bottlenecks. Until then the standard
// bottlenecks record each operation (its kind, verb, rectangle, pen and
// clip) in the port's draw log, which tests read through platform::sim. A
// program that installs its own bottleneck procedures sees every call, as
// pictures and custom drawing expect.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Regions.h"

struct OpaqueGrafPtr;
using GrafPtr = OpaqueGrafPtr*;
using CGrafPtr = GrafPtr;

struct Pattern {
  UInt8 pat[8];
};

// Transfer modes of text (TextMode).
enum : SInt16 { srcCopy = 0, srcOr = 1, srcXor = 2, srcBic = 3 };

// Transfer modes of the pen.
enum : SInt16 {
  patCopy = 8,
  patOr = 9,
  patXor = 10,
  patBic = 11,
  notPatCopy = 12,
  notPatOr = 13,
  notPatXor = 14,
  notPatBic = 15,
};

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

// The bottleneck procedures of a port. Null entries take the standard one.
using QDRectProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDRRectProcPtr = void (*)(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
// Text: byteCount bytes at textBuf, drawn from the pen location.
using QDTextProcPtr = void (*)(SInt16 byteCount, const void* textBuf);
struct QDProcs {
  QDRectProcPtr rectProc;
  QDRRectProcPtr rRectProc;
  QDTextProcPtr textProc;
};
// Fills *procs with the standard bottlenecks.
void SetStdProcs(QDProcs* procs);
// The standard bottlenecks, for custom ones that pass a call on.
void StdRect(GrafVerb verb, const Rect* r);
void StdRRect(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void StdText(SInt16 byteCount, const void* textBuf);
// The port keeps the pointer; null restores the standard ones. The record
// must stay alive while installed.
void SetPortGrafProcs(CGrafPtr port, QDProcs* procs);
QDProcs* GetPortGrafProcs(CGrafPtr port);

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

// Shapes, drawn in the current port through its bottlenecks.
void FrameRect(const Rect* r);
void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
// Fills the rectangle with the port's background.
void EraseRect(const Rect* r);

// Draws byteCount bytes of text starting at firstByte through the text
// bottleneck, the pen location being the left end of the baseline, in the
// port's font, size, face and text mode; the pen then moves right by the
// text's width as platform/draw/TextMetrics.h measures it. Nothing for a
// count below 1.
void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount);

// Moves what the rectangle holds by dh, dv pixels (what leaves the
// rectangle is lost) and sets updateRgn (when given) to the part of the
// rectangle left uncovered, which the caller repaints. Not a bottleneck
// call: a picture being recorded does not see it.
void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn);

// Text state of the current port (font family number, size in points, face
// bits), read by the text measuring calls of platform/draw/TextMetrics.h.
// A new port has font 0 (the system font), size 0 (the default size) and a
// plain face.
using Style = UInt8;
enum : Style { normal = 0, bold = 1, italic = 2, underline = 4, outline = 8, shadow = 16 };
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

// Points between the current port's local coordinates and global ones: a
// port with an owner (a window's) has the owner's global origin at local
// 0,0; a port of no owner (or none current) leaves the point as it is.
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
// The mouse in the current port's local coordinates.
void GetMouse(Point* mouseLoc);

namespace platform {
// A port drawn for something of a layer above (a window's port for its
// window) asks its owner for its rectangle and its place on the screens
// through these; the owner hears when the port is disposed. The hooks record
// must outlive the port.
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
// Marks a picture as being recorded into the port (the picture calls of the
// drawing layer set and clear it).
void SetPortPictureBeingDefined(CGrafPtr port, bool defined);
}  // namespace platform

namespace platform::sim {

enum class DrawKind : UInt8 { kRect, kRoundRect, kText, kScrollRect };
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
// descent). A scroll: `rect` and the distance in scrollH, scrollV.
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
};
// The port's operations since it was made or last cleared; empty for an
// unknown port.
std::vector<DrawOperation> PortDrawLog(CGrafPtr port);
void ClearPortDrawLog(CGrafPtr port);
// Disposes every port that has no owner and clears the current port
// (tests).
void ResetPorts();

}  // namespace platform::sim
