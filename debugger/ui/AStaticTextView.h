// AStaticTextView: a label. It keeps its text (at most 255 characters) and
// sizes itself to it: one line high in its font, and as wide as the text
// plus 5 pixels, so a longer text makes the view grow.
#pragma once

#include "debugger/ui/AView.h"
#include "platform/Memory.h"

namespace debugger {

class AStaticTextView : public AView {
 public:
  AStaticTextView();
  ~AStaticTextView() override;

  // In backColour through the look's fill, then the text wrapped into
  // bounds in textColour, the view's font, size, face and justification.
  void DrawContent() override;
  // Copies the length-prefixed text and sizes the view to it.
  void SetText(ConstStr255Param text) override;
  void GetText(StringPtr text) override;
  // Keeps the title as the text; false when the text handle cannot be made.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;

  Handle text = nullptr;  // 256 bytes: a length-prefixed string; owned
  RGBColor textColour = {0, 0, 0};
  RGBColor backColour = {0xFFFF, 0xFFFF, 0xFFFF};  // the look's at construction
};

}  // namespace debugger
