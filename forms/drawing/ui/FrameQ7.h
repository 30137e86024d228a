// The drop frames of a running form. Form objects are records drawn by their
// form context, not frames, so the drag layer (framework/ui/views/VDragger.h)
// cannot ask them whether they take a drop: for the length of one drag a
// FrameQ7 stands in for an object, a plug-in area or a whole external window.
// DropFrameLocatorQ7 finds the object under the mouse and makes its frame
// (the locator owns the frames it made and deletes them with itself); the
// drag's source frame is made and deleted by the drag starter (FormDrags.h).
//
// A frame is a child of the window that shows its object (its host view);
// leaving the host, a frame made over a window that had no framework window
// deletes the framework window made for it once it has no child left, so no
// drag path (dropped, refused, cancelled) leaves one behind.
//
// Acceptance goes through the object's drag-and-drop properties, then its
// method with event 21 (an answer other than 0 refuses) or, for a plug-in
// area, the area's events 84 and 80. A drop writes the target side of the
// drop record (shell/DropRecord.h) into the copy the target form's data-entry
// context keeps, over a whole copy of the source process's record.
#pragma once

#include <memory>
#include <vector>

#include "framework/ui/views/VDragger.h"
#include "framework/ui/views/VFrame.h"
#include "platform/MacTypes.h"
#include "shell/DropRecord.h"

class VDragDropProperties;
class VWindow;

namespace forms {

class VFormObject;
class saisierec;
struct HListRecord;

inline constexpr OSType kFrameQ7Type = 'FRQ7';
// dragRow and targetRow before anything was computed.
inline constexpr SInt32 kNoDropRow = -1000;
// The form event an object's method gets while a drag passes over it.
inline constexpr SInt32 kDragOverEvent = 21;
// The plug-in area events of a drag passing over the area: the first
// question, the acceptance, and the feedback.
inline constexpr SInt16 kAreaDragEnterEvent = 84;
inline constexpr SInt16 kAreaDragAcceptEvent = 80;
inline constexpr SInt16 kAreaDragFeedbackEvent = 83;
// An external window's own feedback question, after a feedback event it did
// not answer 'OK'.
inline constexpr SInt16 kAreaDragFeedbackRectEvent = 81;
// The block a feedback event's message names (22 bytes, numbers most
// significant byte first): the drag's drop properties (4), the drag's
// reference (4), the area's rectangle as top, left, bottom, right (2 each),
// the point's vertical and horizontal global coordinates (2 each), the mode
// (2). The area may change the rectangle: after 'OK' it is the feedback's.
struct AreaFeedbackBlock {
  static constexpr size_t kSize = 22;
  static constexpr size_t kProperties = 0, kDragReference = 4, kRect = 8, kPoint = 16, kMode = 20;
  UInt8 bytes[kSize] = {};
  void Fill(SInt32 properties, SInt32 reference, const Rect& rect, Point global, SInt16 mode);
  Rect GetRect() const;
};
// A plug-in area's explicit answers, left in the event's modifiers.
inline constexpr UInt16 kAreaAnswerOK = 0x4F4B;  // 'OK'
inline constexpr UInt16 kAreaAnswerNO = 0x4E4F;  // 'NO'
// The drop feedback bits: frame the target object and its element; mark
// the element (or the space below the last one) with a patterned bar.
inline constexpr UInt8 kDropFeedbackFrame = 1;
inline constexpr UInt8 kDropFeedbackBar = 2;
// The feedback a drop target shows. The database's properties keep no
// such setting here, so it is the frame (what a setting of 0 and a server
// without a database mean too).
UInt8 DropFeedbackSetting();
// A variable shown as a hierarchical list.
inline constexpr UInt8 kHierarchicalListDisplayKind = 23;
// The drop action an object's properties carry when it takes drops.
inline constexpr UInt32 kObjectDropAction = 1024;

// Whether the point lies in the rectangle grown by the four margins of the
// properties; false without properties or when they take no drop at all.
bool PointInDropRect(const VDragDropProperties* properties, const Rect& rect, Point point);

// The frame that hosts the object's form: its context's owner window; null
// when the form shows in none.
VWindow* GetOwnerFrame(VFormObject* object);
// The object's rectangle (window coordinates) within the visible area of its
// form; empty when nothing of it shows.
Rect GetFormObjectVisibleRect(VFormObject* object);
// The data-entry context of the form an object belongs to; null for a form
// shown outside data entry.
saisierec* DataEntryContextOf(VFormObject* object);
// The data-entry context attached to a window; null when none is.
saisierec* DataEntryContextOfWindow(WindowRef window);

// The element (1-based) under a global point of the object's window, with
// its rectangle (window coordinates); -1 when there is none.
// - A list box: the row its grid view's drop tracking lands on (the view's
//   dropRow) and that row's rectangle; none: -1, the rectangle as it was.
// - A hierarchical list (display kind 23): HListDropElementAt, after the
//   list scrolled by a row when the point is within half a row of its top
//   or bottom edge (ScrollHListNearEdge; not while a drag starts).
// - A scrollable area (display kind 6): rows of its line height from its
//   first visible row, counted against its array's size.
// For the last two, rectangles are inset by 1 and short of the scroll bar;
// past the last element, -1 with the space below the last row. Any other
// object has no elements: -1 and the rectangle as it was. With `dragging`,
// the row of a list box or hierarchical list becomes the drag's image.
SInt32 GetDropElementAt(VDragger* drag, Handle record, bool dragging, Point global, Rect* rect);

// The row of a hierarchical list at a window's vertical coordinate: rows of
// the list's row height from its first visible row at its list rectangle's
// top, counted against its rows; the row's rectangle inset by 1 (the list
// rectangle is already short of the scroll bar); past the last row, -1 and
// the space below it (from the last row's bottom + 1).
SInt32 HListDropElementAt(HListRecord* list, SInt16 v, Rect* rect);
// Scrolls the list by one row when v (window coordinates) lies less than
// half a row below its top edge and rows are hidden above, or less than
// half a row above its bottom edge and the scroll bar is below its
// maximum; lists without a scroll bar stay. Whether it scrolled.
bool ScrollHListNearEdge(HListRecord* list, SInt16 v);

// Writes the 40-byte identity of an object record (DropRecord's object
// references): a variable or list box by scope and name, any other object by
// its field and table numbers (table 0 naming the form's table), zeros
// without a record.
void WriteObjectReference(UInt8* out, Handle record, saisierec* context);
// Bytes 40 to 77 of the drop record from the source record: its name,
// interprocess flag, field and table numbers.
void RefreshSourceIdentity(shell::DropRecord& record, Handle source);

class FrameQ7;
// Deletes frames through FrameQ7::Dispose.
struct FrameQ7Disposer {
  void operator()(FrameQ7* frame) const;
};
using FrameQ7Ptr = std::unique_ptr<FrameQ7, FrameQ7Disposer>;

class FrameQ7 : public VFrame {
 public:
  // A frame of the rectangle (host coordinates) in the host view; with
  // ownsHost the host was made for this frame.
  FrameQ7(VWindow* host, const VRect& rect, bool ownsHost);
  // A frame leaves its host as every frame does (the host still lists it
  // while the frame's window is told it goes); Dispose is the way to delete
  // one.
  ~FrameQ7() override;
  // Deletes the frame, then its host when the host was made for the frame
  // and has no child left.
  static void Dispose(FrameQ7* frame);

  OSType GetFrameType() const override;
  // None: the frames of this layer are asked by DropFrameLocatorQ7 alone,
  // so that no object's method hears one step of a drag twice.
  VFrame* FindDropTargetAt(VDragger* drag, const VPoint& local) override;
  VWindow* GetWindow() override;
  // Forwards to Drop with the drag's source frame when that is a FrameQ7.
  void ReceiveDrop(VDragger* dragger, const VPoint& point, void* data) override;

  // As the drag source: sets the drag region and records the source.
  virtual void PrepareDrag(VDragger* drag, const VClic& click) = 0;
  // Writes the source side of the current process's drop record.
  virtual void RecordDragSource(VDragger* drag) = 0;
  // Writes the drop into the drop record copy of the target's data-entry
  // context.
  virtual void Drop(VDragger* drag, FrameQ7* source) = 0;
  // 0 for plain objects; the area reference of a plug-in area or of an
  // external window.
  virtual SInt32 GetAreaRef();
  // The object the frame stands for; null for an external window.
  virtual VFormObject* GetObject() const { return nullptr; }

  VWindow* GetHostView() const { return hostView; }
  bool OwnsHostView() const { return ownsHostView; }

  SInt32 dragRow = kNoDropRow;
  SInt32 targetRow = kNoDropRow;

 protected:
  // The drop record of the process that owns the source frame's window (or
  // that recorded the drag), null when there is none (no FrameQ7 source, a
  // source process that ended).
  static const shell::DropRecord* SourceProcessRecord(FrameQ7* source, VDragger* drag);
  // Fills the fields of the target side that every kind sets alike.
  void WriteTargetSide(shell::DropRecord& record, VDragger* drag, FrameQ7* source,
                       WindowRef window);

  VWindow* hostView = nullptr;
  bool ownsHostView = false;
};

// A form object (a field, a variable, a list box) as a frame: its geometry
// is the object's rectangle in the window.
class FrameQ7Object : public FrameQ7 {
 public:
  FrameQ7Object(VFormObject* object, VWindow* host);

  VFormObject* GetObject() const override { return object; }
  VDragDropProperties* GetDragDropProperties() override;
  bool CanAcceptDrag(VDragger* drag, void* data) override;
  // Enter (0) shows the feedback, leave (1) erases it with the same
  // exclusive-or drawing, move (2) only records the target element. The
  // frame goes around the object and its element (a list box's row is
  // framed by its own view); the bar over the element, or under the last
  // row of an object with elements when none is under the mouse.
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  void PrepareDrag(VDragger* drag, const VClic& click) override;
  void RecordDragSource(VDragger* drag) override;
  void Drop(VDragger* drag, FrameQ7* source) override;

  // The feedback bits this frame shows (kDropFeedbackFrame,
  // kDropFeedbackBar), from DropFeedbackSetting when it is made.
  UInt8 feedbackBits = DropFeedbackSetting();

 protected:
  // The acceptance of the object's properties and method.
  bool ObjectAccepts(VDragger* drag, void* data);

  VFormObject* object = nullptr;
};

// A plug-in area as a frame: the area is asked first (event 84, then 80).
class FrameQ7PlugIn : public FrameQ7Object {
 public:
  FrameQ7PlugIn(VFormObject* object, VWindow* host);

  bool CanAcceptDrag(VDragger* drag, void* data) override;
  // While the area has not answered, the object's feedback. Once it has,
  // the area is asked with event 83 (the feedback block over the object's
  // rectangle): after 'OK' the object is framed with a grey pen (not on a
  // move) and the drag's feedback rectangle is the one the area left; any
  // other answer draws nothing.
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  SInt32 GetAreaRef() override;

  // The area answered the last question explicitly ('OK' or 'NO').
  UInt8 areaAnswered = 0;
};

// A window opened by a plug-in (the external window table) as a frame over
// its whole port; hosted by the window's framework window, or by one made
// over it for the frame.
class FrameQ7External : public FrameQ7 {
 public:
  // The window's framework window is found or made; `properties` stay the
  // caller's.
  FrameQ7External(WindowRef window, SInt32 areaRef, VDragDropProperties* properties);

  VDragDropProperties* GetDragDropProperties() override { return dropProperties; }
  // Asks the window's area with event 80 (the drop record's id as the
  // message): 'OK' accepts, 'NO' refuses, both setting areaAnswered; any
  // other answer clears it and refuses.
  bool CanAcceptDrag(VDragger* drag, void* data) override;
  // Only once the area answered: event 83 with the feedback block over the
  // window's port; unless it answers 'OK', event 81 with a copy of the
  // window's rectangle to change, framed (grown by 3, within the window)
  // with a grey pen when the area left the modifiers 0, not on a move.
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  void PrepareDrag(VDragger* drag, const VClic& click) override;
  void RecordDragSource(VDragger* drag) override;
  void Drop(VDragger* drag, FrameQ7* source) override;
  SInt32 GetAreaRef() override { return areaRef; }

  VDragDropProperties* dropProperties = nullptr;
  WindowRef window = nullptr;
  SInt32 areaRef = 0;
  UInt8 areaAnswered = 0;

 private:
  struct HostChoice {
    VWindow* host = nullptr;
    bool made = false;
  };
  // The window's framework window, or one made over it.
  static HostChoice ChooseHost(WindowRef window);
  FrameQ7External(HostChoice host, WindowRef window, SInt32 areaRef,
                  VDragDropProperties* properties);
};

// The locator of every drag the program starts: the framework's answer when
// it is a frame of its own (not a text entry frame), else the frame of the
// form object under the point that takes the drag.
class DropFrameLocatorQ7 : public VDropFrameLocator {
 public:
  DropFrameLocatorQ7();
  ~DropFrameLocatorQ7() override;

  VFrame* FindDropFrame(VDragger* drag, WindowRef window, const VPoint& point) override;
  // The same answer: the frame under the point of the window (window
  // coordinates) that takes the drag, or null.
  VFrame* LocateDropFrame(VDragger* drag, WindowRef window, const VPoint& point) {
    return FindDropFrame(drag, window, point);
  }

  // The frames made so far, in the order they were made.
  const std::vector<FrameQ7Ptr>& Frames() const { return frames_; }
  // Frames the locator adds (FindOrMakeObjectFrame) become its own.
  std::vector<FrameQ7Ptr>& OwnedFrames() { return frames_; }

 private:
  std::vector<FrameQ7Ptr> frames_;
};

// The frame already in the list that stands for the record's object, else a
// new one (a FrameQ7PlugIn for a plug-in area) added to the list; null when
// the record has no object or its form shows in no window.
FrameQ7Object* FindOrMakeObjectFrame(Handle record, std::vector<FrameQ7Ptr>& frames);

}  // namespace forms
