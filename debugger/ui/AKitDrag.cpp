// Dragging between the views of one kit window: the event handler's side.
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AView.h"

namespace debugger {

void AEventHandler::BeginViewDrag(Point, AView*) {}
void AEventHandler::TrackViewDrag(Point) {}
void AEventHandler::EndViewDrag(Point) {}
bool AEventHandler::DragOverViews(AView*, Point) { return false; }
void AEventHandler::DeleteDrag() { drag = nullptr; }

void AView::DragFeedback(Point, ADropDataHandler*, bool) {}

}  // namespace debugger
