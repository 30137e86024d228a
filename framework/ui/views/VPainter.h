// VPainter: the framework's drawing context.
//
// Every frame, window and control draws through a painter bound to one port
// (a window's or an offscreen world's), never through the port directly. The
// painter keeps pens, colours, patterns, font and text position in its own
// fields and hands each to the port only when a drawing call needs it and
// the port does not already hold it: setters store and mark dirty, drawing
// operations apply what they use. Geometry is 32-bit; every coordinate is
// moved by the painter's origin and pinned to the 16-bit range only where it
// reaches the port.
//
// The origin is a stack of shifts pushed while a frame tree is drawn; the
// clip is saved and restored on a stack of regions the painter owns. Every
// stack is emptied (and its regions disposed) by Reset, by ReleasePort and
// by the destructor, and a pop of an empty stack changes nothing, so a tree
// torn down in the middle of drawing leaves nothing behind.
//
// The painter kinds (VScreenPainter, VOffscreenPainter, VComputingPainter,
// VPictureRecorder: framework/ui/views/PainterKinds.h) override the
// offscreen slots.
#pragma once

#include <cstdint>

#include "framework/core/VLookHandler.h"
#include "framework/core/VObject.h"
#include "framework/core/VStack.h"
#include "framework/core/VUniString.h"
#include "framework/system/VRegion.h"
#include "framework/system/VShape.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"

class VFrame;
class VFontBuffer;
class VIcon;
class VPicture;
class VString;

// A colour of the painter's look: 0x00BBGGRR as a signed number, -1 for none
// (never equal to a real colour).
using PainterColor = SInt32;
constexpr PainterColor kNoPainterColor = -1;

// Saves the current port and makes another current; puts the saved one back
// when it goes.
class StPortSetter {
 public:
  explicit StPortSetter(CGrafPtr port);
  ~StPortSetter();
  StPortSetter(const StPortSetter&) = delete;
  StPortSetter& operator=(const StPortSetter&) = delete;

 private:
  CGrafPtr fPortSaved = nullptr;
};

// Puts the theme drawing state to its normal form for the scope and restores
// the saved one after.
class StNormalizeDrawingState {
 public:
  StNormalizeDrawingState();
  ~StNormalizeDrawingState();
  StNormalizeDrawingState(const StNormalizeDrawingState&) = delete;
  StNormalizeDrawingState& operator=(const StNormalizeDrawingState&) = delete;

 private:
  ThemeDrawingState fState = nullptr;
};

class VPainter : public VObject {
 public:
  // Bit values of textDirty.
  enum : SInt16 {
    kTextWidths = 1,   // the width cache must be rebuilt
    kTextFont = 2,     // font, size and face must go to the port
    kTextMetrics = 4,  // ascent, descent and leading must be measured again
    kTextAll = 7
  };
  // Character kinds of the measuring and drawing operations.
  enum : SInt16 { kMacRomanChars = 0, kWindowsLatinChars = 1, kUnicodeChars = 2 };

  // No port; the painter manages the port state of whatever it is bound to.
  VPainter();
  VPainter(CGrafPtr port, bool managesPortState);
  ~VPainter() override;
  VPainter(const VPainter&) = delete;
  VPainter& operator=(const VPainter&) = delete;

  // -- the virtual slots, in their order --
  virtual void BeginOffscreen(VFrame* frame);
  virtual void CopyOffscreen(bool keep);
  virtual void CopyOffscreenRect(const VRect* rect, bool keep);
  virtual void CopyOffscreenRegion(VRegion* region, bool keep);
  // Empties every stack (disposing the saved clips) and puts the port and
  // the painter back to their starting state; pens, colours, patterns,
  // font and line width keep their values and reach the port again at their
  // next use.
  virtual void Reset();
  virtual void EndOffscreen();
  virtual bool IsRecorder() const;
  // False in every kind: no kind records line widths as picture comments.
  virtual bool UsesLineWidthComments() const;
  virtual SInt32 GetOffscreenWidth() const;
  virtual SInt32 GetOffscreenHeight() const;

  // -- port and life cycle --
  void BindPort(CGrafPtr port);
  void ReleasePort(bool forget);
  // A drawing session (nested ones count only): binds port (the painter's
  // own when null) at origin 0 with the port's state managed; EndDrawing
  // gives back the origin and the managing, and a session on the port
  // already bound leaves what was saved before it (clips, fonts, text
  // positions) to be restored by its saver.
  void BeginDrawing(CGrafPtr port);
  void EndDrawing();
  bool IsRedirected() const { return fCurrentPort != fOwnPort; }
  CGrafPtr GetCurrentPort() const { return fCurrentPort; }
  CGrafPtr GetOwnPort() const { return fOwnPort; }
  SInt32 GetDrawingDepth() const { return fDrawingDepth; }
  SInt32 GetSerial() const { return fSerial; }
  bool ManagesPortState() const { return fManagesPortState; }
  // Makes currentPort the current port.
  void SetCurrentPort() const;

  // -- look --
  // Looks 2 and 3 draw with table entry 3, every other look with entry 5;
  // -2 and below change nothing. Answers the previous entry.
  SInt16 SetLookHandler(SInt16 look);
  SInt16 GetLookIndex() const { return fLookIndex; }
  // The handler of the painter's look, looked up in the table at each use
  // so that a handler registered or removed after the painter was made is
  // never stale; null while the look has none.
  VLookHandler* GetLookHandler() const;
  // The look's colour of a colour index; the built-in one when the look
  // has none.
  PainterColor GetLookColor(SInt32 colorIndex) const;

  // -- origin --
  void PushOrigin(SInt32 dx, SInt32 dy);
  void PopOrigin();
  // The offscreen's origin while redirected, else (0, 0).
  void GetOrigin(SInt32* x, SInt32* y) const;
  void GetLocalOrigin(SInt32* x, SInt32* y) const;
  SInt32 GetOriginX() const { return fOriginX; }
  SInt32 GetOriginY() const { return fOriginY; }

  // -- clip --
  void SaveClip(bool clipToPort);
  void RestoreClip();
  void ClipToFrame(const VFrame* frame, const VRect* rect, bool intersect);
  void ClipToRect(const VRect& rect, bool intersect);
  void ClipToRegion(VRegion* region, bool intersect);
  void ClipToRegionAtOrigin(const VRegion& region, bool intersect);
  bool IsFrameVisible(const VFrame* frame) const;
  bool IsRectVisible(const VRect& rect) const;
  SInt32 GetClipDepth() const { return fClipStack.GetCount(); }

  // -- other --
  void DrawGrowIcon();
  static void CheckAppearance();
  static bool IsAppearancePresent();
  void Flush() {}

  // -- pens, colours and patterns --
  // The 8 bytes of a pattern kind (0 to 12); false for another kind.
  static bool PatternOfKind(SInt32 kind, Pattern* out);
  PainterColor SetLineColor(SInt32 colorIndex);
  void SetLineColorRGB(UInt8 red, UInt8 green, UInt8 blue);
  void SetLineColorValue(PainterColor color);
  PainterColor SetFillColor(SInt32 colorIndex);
  void SetFillColorRGB(PainterColor color);
  void SetFillColorBytes(UInt8 red, UInt8 green, UInt8 blue);
  PainterColor SetBackColor(SInt32 colorIndex);
  void SetBackColorRGB(PainterColor color);
  PainterColor SetTextColor(SInt32 colorIndex);
  void SetTextColorRGB(PainterColor color);
  void SetTextColorBytes(UInt8 red, UInt8 green, UInt8 blue);
  void SetLinePattern(SInt32 kind);
  void SetLinePatternData(const Pattern& pattern);
  void SetFillPattern(SInt32 kind);
  void SetFillPatternData(const Pattern& pattern);
  void SetLineWidth(double width);
  void SetLineStyle(UInt8 style);
  SInt16 SetDrawingMode(SInt16 mode);
  // Marks the text mode dirty, so the mode reaches the port at the next
  // text even after text was drawn in this binding.
  SInt16 SetTextMode(SInt16 mode);
  UInt8 SetBlendLevel(UInt8 level);

  PainterColor GetLineColor() const { return fLineColor; }
  void GetLineColorBytes(UInt8* red, UInt8* green, UInt8* blue) const;
  PainterColor GetFillColor() const { return fFillColor; }
  PainterColor GetBackColor() const { return fBackColor; }
  PainterColor GetTextColor() const { return fTextColor; }
  void GetTextColorBytes(UInt8* red, UInt8* green, UInt8* blue) const;
  double GetLineWidth() const { return fLineWidth; }
  void GetLinePatternData(Pattern* out) const { *out = fLinePattern; }
  void GetFillPatternData(Pattern* out) const { *out = fFillPattern; }
  SInt16 GetDrawingMode() const { return fDrawingMode; }
  SInt16 GetTextMode() const { return fTextMode; }
  UInt8 GetBlendLevel() const { return fBlendLevel; }

  void ResetState();
  void ApplyLineState();
  void ApplyFillState();
  void ApplyTextColorAndMode();
  void ApplyEraseState();
  void RestoreAfterErase();

  void FillRectChecker(const VRect& rect);
  void HiliteRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void HiliteRegion(VRegion& region);
  void InvertRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height);

  // -- shapes --
  void DrawLine(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2);
  void DrawLineRel(SInt32 x, SInt32 y, SInt32 dx, SInt32 dy);
  void DrawTwoLines(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2, SInt32 x3, SInt32 y3);
  void DrawTwoLinesRel(SInt32 x, SInt32 y, SInt32 dx1, SInt32 dy1, SInt32 dx2, SInt32 dy2);
  // A line in port coordinates with a thick pen centred on it.
  void StrokeLine(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2);
  void FillRect(const VRect& rect);
  void FillRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void FrameRect(const VRect& rect);
  void FrameRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void DrawRect(const VRect& rect);
  void DrawRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void EraseRect(const VRect& rect);
  void EraseRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void DrawOval(const VShape& shape);
  void FrameRegion(VRegion& region);
  void ScrollRect(const VRect& rect, SInt32 dx, SInt32 dy);
  // Moves the pixels of rect (painter coordinates) by (dx, dy) where they
  // are shown: in the painter's own port even while drawing goes into an
  // offscreen buffer, within shown (window coordinates) when given. Pixels
  // leaving rect are dropped; what they uncover is erased, for the caller
  // to draw.
  void ScrollShownRect(const VRect& rect, SInt32 dx, SInt32 dy, const VRegion* shown);
  // A box of the painter's look (the look's default box when it has no
  // handler or the handler does not draw the type). extra is a record some
  // types read, as int32s: type 36 the scroll bar's maximum, value, view
  // size and pressed part at [1] to [4]; types 5, 6 and 8 the menu's left,
  // top, width and height at [1] to [4]; 39 to 41 the sort flags at [0].
  void DrawBox(SInt32 boxType, SInt32 boxState, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, const SInt32* extra);
  // The same with a record of one int32.
  void DrawBox(SInt32 boxType, SInt32 boxState, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, SInt32 extra);
  void CopyBitsTo(const VRect& sourceRect, VPainter* other, const VRect& destRect, SInt16 mode);
  // The port rectangle of a painter rectangle: moved by the origin, pinned
  // to 16 bits.
  Rect PortRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) const;

  // -- icons and pictures --
  // Icon drawing modes.
  enum : SInt16 {
    kIconNormal = 0,
    kIconSelected = 1,    // every colour darkened as a selection shows it
    kIconDimmed = 2,      // every colour halfway to white
    kIconSilhouette = 3,  // the one-bit image erased out of what is there
  };
  // Draws the icon at its box moved by the origin, through its mask, with
  // the look's colours 10 and 0 as fore and back colour; nothing unless the
  // icon has its image, mask and pixels. Selected and dimmed draw through a
  // temporary copy of the icon's colour table; its own stays as it was.
  void DrawColorIcon(VIcon* icon, SInt16 mode);
  void DrawColorIconSelected(VIcon* icon) { DrawColorIcon(icon, kIconSelected); }
  void DrawColorIconDisabled(VIcon* icon) { DrawColorIcon(icon, kIconDimmed); }
  // A rectangle in port coordinates, 32-bit.
  struct LongRect {
    SInt32 top = 0, left = 0, bottom = 0, right = 0;
  };
  // Where the picture and its shape go in the port, by the picture's
  // display mode (1 natural size at the top left, 2 centred, 3 tiled,
  // 4 scaled to fit keeping its proportions, 5 stretched to the shape, 6 as
  // 4 and centred on the axis with room; other modes as 1) and the zoom. A
  // picture without image data gives two empty rectangles at the origin.
  void GetPictureRects(const VPicture* picture, double zoom, LongRect* pictureRect,
                       LongRect* shapeRect) const;
  // Draws the picture by its display mode. Modes 1 and 2 clip to the shape
  // when the picture is larger, mode 3 always; tiles and transparent
  // pictures (transfer mode 8) go through an offscreen of the picture's
  // size, or are drawn directly when it cannot be made. Image data of
  // another kind is first replaced by a picture made from it.
  void DrawPicture(VPicture* picture, double zoom);

  // -- text and fonts --
  void SetFontName(const VString& name);
  void GetFontName(VString& out) const;
  void SetFontSize(double size);
  double GetFontSize() const { return fFontSize; }
  void SetFontFace(Style face);
  Style GetFontFace() const { return fFontFace; }
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetUnderline(bool on);
  bool IsBold() const { return (fFontFace & bold) != 0; }
  bool IsItalic() const { return (fFontFace & italic) != 0; }
  bool IsUnderline() const { return (fFontFace & underline) != 0; }
  bool IsOutline() const { return (fFontFace & outline) != 0; }
  void SetSystemFont(SInt32 kind);
  SInt16 GetFontNumber();
  void PushFont();
  void PopFont();
  void ApplyTextState(SInt16 wanted, double zoom);
  SInt16 GetTextDirty() const { return fTextDirty; }

  SInt16 GetFontAscent();
  SInt16 GetFontDescent();
  SInt16 GetFontLeading();
  SInt16 GetLineHeight();
  bool PrepareText();

  float MeasureChars(const void* chars, SInt32 length, SInt16 kind, double zoom);
  float GetStringWidth(const VString& text);
  float GetCharWidth(UInt16 character, SInt16 kind);
  float GetCharWidthCached(UInt16 code, double zoom);
  VFontBuffer* GetFontBuffer() const { return fFontBuffer; }

  void SetTextPosition(double x, double y);
  void GetTextPosition(double* x, double* y) const;
  double GetTextFraction() const { return fTextFraction; }
  void SetTextAngle(float degrees) { fTextAngle = degrees; }
  float GetTextAngle() const { return fTextAngle; }
  void PushTextPosition();
  void PopTextPosition();

  void DrawText(const void* chars, SInt32 length, SInt16 kind, double zoom);
  void DrawString(const VString& text);
  void DrawThemeTextInBox(const VString& text, SInt16 hJust, SInt16 vJust, SInt32 left, SInt32 top,
                          SInt32 width, SInt32 height, bool useTheme);
  void DrawTextBox(const VString& text, SInt16 hJust, SInt16 vJust, const VRect& box,
                   bool useTheme);
  // TETextBox into the current port without erasing the box: for the call,
  // the port draws through FrameworkQDProcs (filled on first use), whose
  // rectangle procedure draws nothing.
  static void DrawTextBoxNoErase(const void* text, SInt32 length, const Rect* box, SInt16 just);

  // Read by the width cache to choose how it measures; false everywhere.
  bool HasWideCharWidths() const { return fWideCharWidths; }
  bool IsGrowIconPending() const { return fGrowIconPending; }

 protected:
  // Converts characters of a kind to Mac Roman bytes into out (capacity
  // bytes); answers the byte count.
  static SInt32 ConvertChars(const void* chars, SInt32 length, SInt16 kind, UInt8* out,
                             SInt32 capacity);
  void MarkAllDirty();
  // Empties the origin, offscreen, font and text position stacks and
  // disposes of every saved clip.
  void EmptyStacks();
  void DisposeSavedClips();

  SInt32 fDrawingDepth = 0;
  SInt32 fSerial;
  CGrafPtr fCurrentPort = nullptr;
  CGrafPtr fOwnPort = nullptr;
  SInt16 fLookIndex = -3;
  VLongStack fOffscreenOrigins;
  VLongStack fOriginStack;
  VLongStack fClipStack;
  VRealStack fFontStack;
  VLongStack fTextPositionStack;
  bool fManagesPortState = true;
  double fLineWidth = 1.0;
  PainterColor fLineColor = kNoPainterColor;
  Pattern fLinePattern{};
  Pattern fFillPattern{};
  PainterColor fFillColor = kNoPainterColor;
  PainterColor fBackColor = kNoPainterColor;
  PainterColor fTextColor = kNoPainterColor;
  PainterColor fCopyForeColor = 0x000000;
  PainterColor fCopyBackColor = 0xFFFFFF;
  SInt16 fDrawingMode = 0;
  SInt16 fTextMode = 0;
  VStr<80> fFontName;
  SInt16 fFontNumber = -1;
  Style fFontFace = 0;
  double fFontSize = -1.0;
  VFontBuffer* fFontBuffer = nullptr;
  SInt16 fTextDirty = kTextAll;
  double fTextX = 0, fTextFraction = 0, fTextY = 0;
  float fTextAngle = 0;
  bool fScaling = false;
  double fScaleX = 1.0, fScaleY = 1.0;
  SInt32 fOriginX = 0, fOriginY = 0;
  bool fLineDirty = true, fFillDirty = true, fBackDirty = true, fTextModeDirty = true;
  PainterColor fAppliedBackColor = kNoPainterColor;
  PainterColor fAppliedForeColor = kNoPainterColor;
  bool fGrowIconPending = false;
  UInt8 fBlendLevel = 0;
  UInt8 fLineStyle = 0;
  bool fWideCharWidths = false;
  // Set while a BeginDrawing bound the port, with the origin stack's depth
  // before its push, so EndDrawing undoes exactly that.
  bool fSessionBound = false;
  SInt32 fSessionOriginDepth = 0;
  // Whether the painter managed the port's state before the session, and
  // the depths of the saved clips, fonts and text positions that a session
  // on the port already bound leaves to their savers (0: none kept).
  bool fSessionManagedPortState = false;
  SInt32 fSessionKeptClips = 0;
  SInt32 fSessionKeptFonts = 0;
  SInt32 fSessionKeptTextPositions = 0;
};
