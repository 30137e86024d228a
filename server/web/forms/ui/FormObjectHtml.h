// Form objects as HTML: each shown object of a form page becomes HTML
// appended to the page's buffer. Static texts and group boxes become text,
// fields and variables text inputs, text areas, check boxes, radio buttons,
// selection lists, submit buttons, tab links or images; pictures become
// images or image buttons; plug-in areas write what their plug-in gives.
//
// The input names are what the posted-values decoder reads back:
//   field        "Q7Field-" table "-" field
//   variable     "Q7Var-" name (interprocess) or "Q7Var." name
//   radio button "q7radio-" / "q7radio." and the name's first character,
//                with the variable's name as its value, so that all radio
//                variables beginning with one character form one group.
//
// The renderers know nothing of form contexts, records or sessions: they
// read object records (forms/runtime/FormRecords.h) and ask everything else
// of the WebFormObjectSource the page writer hands them, so they are tested
// over a scripted source and the page writer fills one from its context.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace server {

// What a field descriptor tells the renderers.
struct WebFieldInfo {
  UInt8 type =
      0;  // LangValueType of the field (0 alpha, 2 text, 3 picture, 6 boolean, 7 subtable...)
  SInt16 length = 0;       // an alpha field's declared length
  bool mandatory = false;  // the field's own mandatory attribute
};

// One font's measures in the measuring port.
struct WebFontMeasure {
  SInt16 lineHeight = 0;  // ascent + descent + leading
  SInt16 widthM = 0;      // width of "M"
  SInt16 widthI = 0;      // width of "i"
};

// The area event record a plug-in area answers event 128 in, and is given
// back with event 130 to release what it handed over.
struct WebAreaReply {
  SInt16 replyKind = 0;  // 1 HTML bytes, 2 picture, 3 picture with image map
  const void* bytes = nullptr;
  SInt32 length = 0;
  SInt16 value1 = 0;
  SInt16 value2 = 0;
};
inline constexpr SInt16 kAreaEventWebRepresentation = 128;
inline constexpr SInt16 kAreaEventReleaseWebRepresentation = 130;

// The shown form and the session, as the renderers ask for them. The form
// page implements it over its form context; every call runs in the session's
// process.
class WebFormObjectSource {
 public:
  virtual ~WebFormObjectSource() = default;

  // The form's table (a field object's table 0), its list mode and the
  // current page.
  virtual SInt16 FormTable() = 0;
  virtual bool ListMode() = 0;
  virtual SInt32 CurrentPage() = 0;
  // The table's current record number (for picture field URLs in list mode).
  virtual SInt32 CurrentRecordNumber(SInt16 table) = 0;
  // Whether the object's run-time object can take the keyboard focus.
  virtual bool CanObjectTakeFocus(Handle object) = 0;
  // The current user's access groups of the table: reading, changing.
  virtual bool UserMayRead(SInt16 table) = 0;
  virtual bool UserMayChange(SInt16 table) = 0;
  // False when the table has no such field.
  virtual bool GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) = 0;
  // The field's value of the current record as text: with the display
  // format (entryForm false) or in entry form (only a date's format). A new
  // handle, or none.
  virtual Handle GetFieldValueText(SInt16 table, SInt16 field, ConstStr255Param format,
                                   bool entryForm) = 0;
  // A boolean field's value; a picture field holding a picture.
  virtual bool GetBooleanField(SInt16 table, SInt16 field) = 0;
  virtual void SetBooleanField(SInt16 table, SInt16 field, bool value) = 0;
  virtual bool FieldHasPicture(SInt16 table, SInt16 field) = 0;
  // The object's variable (interprocess ones from the interprocess table)
  // copied into `out`, which the caller disposes; false: none (out untouched).
  virtual bool ReadVariable(Handle object, LangValue* out) = 0;
  // Measures of a font and size in the measuring port; the application's
  // web font at 12 points for the width-to-characters conversion.
  virtual WebFontMeasure MeasureFont(SInt16 font, SInt16 size) = 0;
  virtual WebFontMeasure MeasureWebFont() = 0;
  // Renders the HTML page of that file name into the buffer; non-zero when
  // it cannot.
  virtual OSErr RenderIncludedPage(HandleBuffer* buffer, ConstStr255Param fileName) = 0;
  // The help tip of a field or variable object (at most 255 characters).
  virtual void GetHelpTip(Handle object, Str255 out) = 0;
  // A new unique number when the chart module can give a picture of the
  // area `reference` names, else 0.
  virtual SInt32 ChartAreaImageNumber(SInt32 reference) = 0;
  // Sends a plug-in area an area event with the reply record.
  virtual void SendAreaEvent(Handle object, SInt16 event, WebAreaReply* reply) = 0;
  // Whether the object is a plug-in area.
  virtual bool IsPluginArea(Handle object) = 0;
  // The label list of a tab control: the strings of its 'STR#' list, false
  // when the object has none (or it is not a string list).
  virtual bool GetLabelList(Handle object, SInt16 index, Str255 out) = 0;
  virtual SInt16 LabelCount(Handle object) = 0;
  // The tick count (plug-in picture URLs).
  virtual UInt32 Ticks() = 0;
  // The image alignment attribute of an object in the page's current line
  // area (the layout's WriteImageAlign).
  virtual OSErr WriteImageAlign(HandleBuffer* buffer, Handle object, const Rect& lineRect) = 0;
};

// The page's settings the renderers write by.
struct WebFormRendering {
  WebFormObjectSource* source = nullptr;
  bool relativeUrls = false;  // cookies on: relative URLs, no session suffix
  SInt32 sessionKey = 0;
  SInt32 pageCounter = 0;
  SInt16 browserKind = 0;    // 1 keeps the type's input sizes
  bool entryChecks = false;  // 'wjsc': the inputs carry the entry checks
  SInt32 webCharSet = 0;     // the monospace rule applies for set 0 only
};

// Every renderer appends to `buffer` and takes the page's current line
// rectangle (for the image alignment attribute). Errors stay in the buffer
// (sticky).

// Kinds 5 (static text) and 20 (group box).
void RenderStaticTextHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object,
                          WebFormRendering& form);
// Kind 1.
void RenderFieldHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object,
                     WebFormRendering& form);
// Kind 9: 1 when the display kind is handled, else 0 (nothing written).
SInt16 RenderVariableHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object,
                          WebFormRendering& form);
// Variables of display kind 11 that are plug-in areas.
void RenderPluginAreaHtml(HandleBuffer* buffer, Handle object, const Rect& lineRect,
                          WebFormRendering& form);
// Kinds 10 and 21; `pageObjects` is the first record of the page's chain.
void RenderPictureHtml(WebFormRendering& form, const Rect& lineRect, HandleBuffer* buffer,
                       Handle object, Handle pageObjects);

// The first variable object of display kind 7, 8, 18 or 22 along the chain
// whose rectangle intersects the picture's; null when none.
Handle FindPictureOverlay(Handle picture, Handle pageObjects);
// The overlay's help tip (at most 255 characters).
void GetOverlayTipText(WebFormRendering& form, Handle overlay, Str255 out);

// The width and height of a picture's frame (a PICT's bytes 2 to 9: top,
// left, bottom, right); false when the data is too short or the frame empty.
bool PictureFrameSize(Handle picture, SInt32* width, SInt32* height);

// The colour tag of a colour: "" for 0, -1 and -2, else
// <FONT color="#RRGGBB">. True when a tag was written.
bool WriteColorTag(HandleBuffer* buffer, SInt32 color);

}  // namespace server
