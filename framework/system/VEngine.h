// VEngine: the framework's view of the database engine of the application,
// reached through the host callback. The strings ask it for the default text
// of a real number and for the default century of two-digit years; the looks
// ask it for the database's default look.
#pragma once

#include "framework/core/VObject.h"

class VEngine : public VObject {
 public:
  VEngine() = default;
  ~VEngine() override;

  // Replaces out by value's text through host selector 47: the default real
  // text with the system's decimal separator, passed through the display
  // format (length-prefixed; empty leaves the default text), at most 80
  // characters. Without an answering host, the plain RealToText text.
  virtual void FormatReal(double value, ConstStringPtr format, Str255 out);
  // The language's default-century setting through host selector 531: years
  // below *pivot take *century + 1, the others *century; 30 and 19 when the
  // host has no answer.
  virtual void GetCenturyPivot(SInt32* pivot, SInt32* century);
  // The current database's look number through host selector 164; -1 when
  // none applies or the host has no answer.
  virtual SInt32 GetDefaultLook();
};

// Reads a clock text (length-prefixed Mac Roman; at most 81 characters are
// passed) through the host's text-to-value selector 61 with the value type 11
// (time), which parses it with the language's TextToTime; answers the
// seconds, or 0 when no host answers.
SInt32 StringToTime(ConstStringPtr text);
