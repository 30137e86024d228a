#include "debugger/ui/ACodeView.h"

#include "language/core/WatchItems.h"

namespace debugger {

SInt16 IndentForFirstToken(UInt8, SInt16* running) { return *running < 0 ? 0 : *running; }

ACodeView::ACodeView(language::MethodRunState* shown) : frame(shown) { kind = kCodeViewKind; }
ACodeView::~ACodeView() = default;
bool ACodeView::DoMessage(SInt32 message, MsgWord word1, MsgWord word2) {
  return AView::DoMessage(message, word1, word2);
}
void ACodeView::DrawContent() {}
bool ACodeView::AdjustCursor(Point) { return true; }
void ACodeView::Click(Point, UInt16, bool) {}
void ACodeView::MouseDragged(Point) {}
void ACodeView::WheelMoved(SInt32, UInt16) {}
void ACodeView::BeginDrag(Point, ADropDataHandler*) {}
bool ACodeView::GetDragData(OSType, Ptr*, SInt32*) { return false; }
bool ACodeView::Scrolled(SInt16, SInt32, SInt32*, bool) { return true; }
void ACodeView::SetBounds(const Rect& rect, bool redraw) { AView::SetBounds(rect, redraw); }
bool ACodeView::Clicked(Point, UInt16) { return false; }
bool ACodeView::CanDraw() { return true; }
void ACodeView::SetFrame(language::MethodRunState* shown) { frame = shown; }
void ACodeView::Layout(bool) {}
SInt16 ACodeView::IndentLevel(SInt16) { return 0; }
SInt16 ACodeView::LineAt(Point, bool* outside) {
  if (outside) *outside = true;
  return 0;
}
language::AWatch* ACodeView::TokenAt(Point, SInt16, Rect*) { return nullptr; }
TEHandle ACodeView::BuildLineEditor(SInt16) { return nullptr; }
void ACodeView::ClickText(Point, SInt16, UInt16) {}
void ACodeView::CommitLineEdit() {}
void ACodeView::ShowHoverTip(Point) {}
std::string ACodeView::LineText(SInt16) { return {}; }
std::string ACodeView::SelectedText() const { return {}; }
SInt16 ACodeView::LineHeight() const { return 1; }
Rect ACodeView::TextRect() const { return bounds; }
Rect ACodeView::MarkRect(SInt16) const { return bounds; }
Rect ACodeView::ArrowRect(SInt16) const { return bounds; }
SInt16 ACodeView::LineMarker(SInt16) const { return 0; }
void ACodeView::DropHoverEditor() {}
void ACodeView::DropLineEditor() {}

}  // namespace debugger
