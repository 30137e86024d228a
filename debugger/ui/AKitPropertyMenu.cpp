// The pop-up property menu of a view: the handler lives only while the menu
// is shown, and the application's menu bar is back when this returns, even
// when the process is unwound meanwhile.
#include <memory>

#include "debugger/ui/APropertyMenuHandler.h"
#include "debugger/ui/AView.h"
#include "platform/ui/Windows.h"

namespace debugger {
namespace {

// The watch while the menu is built (listing the fonts or the commands can
// take a while); the arrow when there is no such cursor.
constexpr SInt16 kPropertyMenuWatchCursorId = 4;

}  // namespace

MsgWord AView::PopUpPropertyMenu(Point point, SInt16 listId, SInt32* choiceKind) {
  SInt32 unusedKind = 0;
  if (!choiceKind) choiceKind = &unusedKind;
  *choiceKind = kNoChoice;
  SetKitCursor(kPropertyMenuWatchCursorId);
  struct Clear {
    AView* view;
    ~Clear() { view->propertyMenu = nullptr; }
  } clear{this};
  auto handler = std::make_unique<APropertyMenuHandler>();
  propertyMenu = handler.get();
  handler->BuildMenu(listId);
  BeforePropertyMenu();
  InitCursor();
  // The point is local to the view's window.
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  if (WindowRef window = GetOwnerWindow()) SetPortWindowPort(window);
  const MsgWord value = handler->Run(point, choiceKind);
  SetPort(savedPort);
  return value;
}

}  // namespace debugger
