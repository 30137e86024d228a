#include "forms/layout/ui/ValueDrawing.h"

namespace forms {

void DrawFormObjectValue(Handle, Handle) {}
void DrawRunTimeObjectValue(Handle record) { DrawFormObjectValue(record, record); }
void DrawFormObjectText(Handle, bool) {}
void DrawListCellValue(Handle, const ListCellFields&) {}
void DrawValueAsText(Handle, const Rect&, const LangValue&) {}
void DrawPictureValue(Handle, const Rect&, Handle) {}
SInt16 PictureFormatOfDisplayFormat(ConstStr255Param) { return 0; }
void DrawClassicPopupBox(Handle, const Rect&) {}
void DrawChoiceValue(Handle, const Rect&) {}
void DrawStyledValue(VFrameTextEdit*, Handle, const Rect&) {}
bool RectShowsBackOrHiliteColor(const Rect&) { return false; }
void HiliteInvertRect(const Rect&) {}
bool IsDropDownComboObject(Handle) { return false; }

}  // namespace forms
