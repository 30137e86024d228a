// The wiring of drags from running forms: data entry's drag hooks and the
// layout objects' drag-and-drop properties to forms/drawing/ui, and the
// framework's drag tracking for every window.
#pragma once

namespace app {

// Fills forms::CurrentFormDragHooks() and LayoutObjectHooks'
// makeDragProperties, and installs the framework's tracking handler and
// the receive handler of drags from other programs for every window (once).
void InstallFormDragServices();
// Takes all of it back.
void RemoveFormDragServices();

}  // namespace app
