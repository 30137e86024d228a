// The shown form as the object renderers ask for it (WebFormObjectSource),
// answered from a form page's form context and the session's process: its
// table and fields from the open structure, the focus from the run-time
// objects, the variables from the session, the fonts from the platform's
// metrics. The page writer makes one for each page it writes.
#pragma once

#include "server/web/forms/ui/FormObjectHtml.h"

namespace server {

struct WebFormPage;

// The application's web font: the fixed font whose "M" and "i" give the
// width-to-characters conversion of the inputs.
inline constexpr SInt16 kWebFormFixedFont = 4;

class WebFormContextSource : public WebFormObjectSource {
 public:
  // `page` must outlive the source.
  explicit WebFormContextSource(const WebFormPage& page) : page_(page) {}

  SInt16 FormTable() override;
  bool ListMode() override;
  SInt32 CurrentPage() override;
  SInt32 CurrentRecordNumber(SInt16 table) override;
  bool CanObjectTakeFocus(Handle object) override;
  bool UserMayRead(SInt16 table) override;
  bool UserMayChange(SInt16 table) override;
  bool GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) override;
  Handle GetFieldValueText(SInt16 table, SInt16 field, ConstStr255Param format,
                           bool entryForm) override;
  bool GetBooleanField(SInt16 table, SInt16 field) override;
  void SetBooleanField(SInt16 table, SInt16 field, bool value) override;
  bool FieldHasPicture(SInt16 table, SInt16 field) override;
  bool ReadVariable(Handle object, LangValue* out) override;
  WebFontMeasure MeasureFont(SInt16 font, SInt16 size) override;
  WebFontMeasure MeasureWebFont() override;
  OSErr RenderIncludedPage(HandleBuffer* buffer, ConstStr255Param fileName) override;
  void GetHelpTip(Handle object, Str255 out) override;
  SInt32 ChartAreaImageNumber(SInt32 reference) override;
  void SendAreaEvent(Handle object, SInt16 event, WebAreaReply* reply) override;
  bool IsPluginArea(Handle object) override;
  bool GetLabelList(Handle object, SInt16 index, Str255 out) override;
  SInt16 LabelCount(Handle object) override;
  UInt32 Ticks() override;
  OSErr WriteImageAlign(HandleBuffer* buffer, Handle object, const Rect& lineRect) override;

 private:
  const WebFormPage& page_;
};

}  // namespace server
