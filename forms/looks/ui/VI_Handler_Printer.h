// VI_Handler_Printer: look 7, the look for paper. It is the classic look
// (VI_Handler_MacOS.h) with what depends on the screen taken out: default
// colours are plain black on white and never the theme's, radio buttons and
// check boxes leave what lies under them, group boxes and tab controls are
// single black lines, and the tab band's scroll buttons are drawn by a
// virtual operation of its own. It reports look 1 when asked, although the
// appearance manager files it under 7, so the objects it prints behave as
// classic ones.
#pragma once

#include "forms/looks/ui/VI_Handler_MacOS.h"

namespace forms {

class VI_Handler_Printer : public VI_Handler_MacOS {
 public:
  VI_Handler_Printer() : VI_Handler_MacOS(1) {}

  // The default kinds: the interface text colour on white for categories 0
  // to 19, plain black on white for the others (the scroll bar has no
  // default of its own on paper); any other kind through GetSystemColor.
  void GetDrawingColors(const VIObj& object, RGBColor* fore, RGBColor* back) override;
  // The classic radio button or check box without erasing first.
  void DrawRadioCheck(VIObj& object) override;
  // The title and its gap as in the classic look, then one black frame.
  void DrawGroupBox(VIObj& object) override;
  // The base layout drawn in single lines of the framework look colours:
  // the pane frame, the tabs' outlines (tabs on the top or bottom only),
  // titles, the torn edge and the scroll buttons.
  void DrawTabControl(VIObj& object) override;
  // A framed scroll button of the tab band with the base's small arrow
  // (kVIArrowUp, Down, Right, Left: 0 and 1 on a vertical band, 2 and 3 on
  // a horizontal one).
  virtual void DrawTabScrollButton(Rect& button, SInt16 direction);
};

}  // namespace forms
