#include "debugger/ui/AWindowDesc.h"

#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/ARegisterNewArray.h"

namespace debugger {

AWindowDesc::AWindowDesc() = default;

AWindowDesc::~AWindowDesc() {
  delete handler;
  handler = nullptr;
  views.RemoveAll();
}

bool AWindowDesc::DoCommand(void*, SInt32, MsgWord, MsgWord) { return false; }

bool AWindowDesc::DoMessage(SInt32, MsgWord, MsgWord) { return false; }

SInt32 AWindowDesc::Attach(WindowRef w) {
  window = w;
  if (!handler) handler = new AEventHandler(this);
  currentIndex = -1;
  return 0;
}

SInt32 AWindowDesc::AddView(AView* view, SInt32 index) {
  if (!view) return -1;
  if (index == -1) {
    const SInt32 at = views.AddObject(view);
    if (at < 0) return -1;
    view->index = at;
    return at;
  }
  if (index < 0 || index >= views.GetCount()) return -1;
  views.SetObjectAt(index, view);
  view->index = index;
  return index;
}

void AWindowDesc::GetItemStyle(SInt16, AItemStyle* style) {
  *style = AItemStyle{};
  GetInterfaceFont(&style->font, &style->size);
}

void AWindowDesc::Redraw() { DrawAll(); }

void AWindowDesc::KeyDown(const EventRecord& event) {
  const auto character = static_cast<SInt16>(event.message & 0xFF);
  AView* current = GetCurrentView();
  if (current && current->HandleKey(character, event.modifiers)) return;
  HandleKey(character, event.modifiers);
}

bool AWindowDesc::MenuChoice(SInt16 menu, SInt16) { return menu == 1; }
void AWindowDesc::ReservedOperationA() {}
void AWindowDesc::CloseRequested(const EventRecord&) { closeState = kClosedByCloseBox; }
void AWindowDesc::Resized(const EventRecord&) { Layout(); }
void AWindowDesc::Zoomed(const EventRecord&, SInt16) { Layout(); }
void AWindowDesc::ContentClick(const EventRecord&) {}
void AWindowDesc::MouseUp(const EventRecord&) {}
void AWindowDesc::Wheel(const EventRecord&) {}
void AWindowDesc::Activate(bool active) { ActivateViews(active); }
void AWindowDesc::NullEvent() { IdleCurrentView(); }
void AWindowDesc::AdjustMenus() {}
void AWindowDesc::MouseMoved(Point) {}
void AWindowDesc::Layout() {}
void AWindowDesc::DrawAll() {}
void AWindowDesc::ActivateViews(bool) {}

void AWindowDesc::IdleCurrentView() {
  if (AView* current = GetCurrentView()) current->Idle();
}

void AWindowDesc::AdjustCursor(Point, UInt16) {}

bool AWindowDesc::Cut() { return false; }
bool AWindowDesc::Copy() { return false; }
bool AWindowDesc::Paste() { return false; }
bool AWindowDesc::Clear() { return false; }
bool AWindowDesc::SelectAll() { return false; }
void AWindowDesc::FocusNext() {}
void AWindowDesc::FocusPrevious() {}

bool AWindowDesc::SetCurrentView(AView* view) {
  if (view && !view->IsEnabled()) return false;
  AView* current = GetCurrentView();
  if (!view) {
    if (current) current->SetFocus(false);
    currentIndex = -1;
    return true;
  }
  if (view == current) return true;
  if (!view->CanBecomeTarget()) return false;
  if (current) current->SetFocus(false);
  currentIndex = static_cast<SInt16>(view->index);
  view->SetFocus(true);
  return true;
}

SInt32 AWindowDesc::QueryA() { return -1; }
SInt32 AWindowDesc::QueryB() { return -1; }
void AWindowDesc::SetTextView(AView* view) { textView = view; }

AView* AWindowDesc::NewPushButton(const Rect&, bool, ConstStr255Param, const AItemStyle*,
                                  SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewCheckBox(const Rect&, bool, ConstStr255Param, const AItemStyle*,
                                SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewRadioButton(const Rect&, bool, ConstStr255Param, const AItemStyle*,
                                   SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewScroller(const Rect&, bool, SInt32, SInt32, SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewStaticText(const Rect&, bool, ConstStr255Param, const AItemStyle*,
                                  SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewEditText(const Rect&, bool, const AItemStyle*, SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewPicture(const Rect&, bool, SInt16, const AItemStyle*, SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewIcon(const Rect&, bool, SInt16, const AItemStyle*, SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewFrame(const Rect&, bool, const AItemStyle*, SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewLine(const Rect&, bool, const AItemStyle*, SInt32* index) {
  *index = -1;
  return nullptr;
}
AView* AWindowDesc::NewUserItem(const Rect&, bool, const AItemStyle*, SInt32* index) {
  *index = -1;
  return nullptr;
}

AView* AWindowDesc::ReplaceView(SInt16, OSType) { return nullptr; }
void AWindowDesc::LinkScrollers(SInt16, SInt16, SInt16) {}

void AWindowDesc::SetItemText(SInt16 item, ConstStr255Param text) {
  if (AView* view = GetItem(item)) view->SetText(text);
}

void AWindowDesc::ReservedOperationB() {}

void AWindowDesc::SetItemValue(SInt16 item, SInt32 value) {
  if (AView* view = GetItem(item)) view->SetValue(value);
}

SInt32 AWindowDesc::GetItemValue(SInt16 item) {
  AView* view = GetItem(item);
  return view ? view->GetValue() : -1;
}

void AWindowDesc::SetItemActive(SInt16 item, bool active) {
  if (AView* view = GetItem(item)) view->SetActive(active);
}

AView* AWindowDesc::NewViewOfKind(OSType kind) {
  ARegisterNewArray* registry = GetViewKindRegistry();
  ACreatorProc creator = registry ? registry->Lookup(kind) : nullptr;
  return creator ? static_cast<AView*>(creator()) : nullptr;
}

bool AWindowDesc::QueryC() { return true; }
SInt16 AWindowDesc::GetResourceId() { return 0; }
void AWindowDesc::BeforeBuild() {}
SInt32 AWindowDesc::BuildViews(const Rect&) { return kNoDialogItemList; }
void AWindowDesc::AfterBuild(const Rect&) {}

void AWindowDesc::GetInitialBounds(Rect* rect, SInt16* width, SInt16* height) {
  *rect = Rect{0, 0, 0, 0};
  *width = 200;
  *height = 200;
}

bool AWindowDesc::HandleKey(SInt16 message, UInt16 modifiers) {
  switch (message) {
    case '\t':
      if (modifiers & shiftKey)
        FocusPrevious();
      else
        FocusNext();
      return true;
    case '\r': closeState = kClosedByReturn; return true;
    case 27: closeState = kClosedByCloseBox; return true;
    default: return false;
  }
}

bool AWindowDesc::CanHandleEvents() { return true; }

void AWindowDesc::GetModalTexts(std::vector<std::string>* texts) {
  for (SInt32 i = 0; i < CountViews(); ++i) {
    AView* view = ViewAt(i);
    if (!view) continue;
    Str255 text = {0};
    view->GetText(text);
    if (text[0]) texts->emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
}

SInt32 AWindowDesc::GetModalDefaultItem() { return kModalCloseBoxItem; }

AView* AWindowDesc::GetItem(SInt16 item) const { return ViewAt(SInt32{item} - 1); }

SInt32 AWindowDesc::CountViews() const { return views.GetCount(); }

AView* AWindowDesc::ViewAt(SInt32 index) const {
  if (index < 0 || index >= views.GetCount()) return nullptr;
  return static_cast<AView*>(views.GetObjectAt(index));
}

AView* AWindowDesc::GetCurrentView() const { return ViewAt(currentIndex); }

shell::VMsgHandler* NewStandardWindowDesc() { return new AWindowDesc; }

}  // namespace debugger
