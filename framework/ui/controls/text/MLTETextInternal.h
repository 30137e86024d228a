// What the text object record's files share among themselves: one object
// control at a time, and the two lifts every change goes through.
#pragma once

#include "framework/ui/controls/text/MLTEText.h"

UInt32 MLTEGetControl(MLTEText* t, TXNControlTag tag);
void MLTESetControl(MLTEText* t, TXNControlTag tag, UInt32 value);

// Read-only lifted for the scope: 'iopv' 0 while it lives, 1 again after
// when it was 1.
class MLTEReadOnlyLift {
 public:
  explicit MLTEReadOnlyLift(MLTEText* t);
  ~MLTEReadOnlyLift();
  MLTEReadOnlyLift(const MLTEReadOnlyLift&) = delete;
  MLTEReadOnlyLift& operator=(const MLTEReadOnlyLift&) = delete;
  bool WasReadOnly() const { return fWasReadOnly; }

 private:
  MLTEText* fText;
  bool fWasReadOnly = false;
};

// No-draw (option 23) lifted for the scope.
class MLTENoDrawLift {
 public:
  explicit MLTENoDrawLift(MLTEText* t);
  ~MLTENoDrawLift();
  MLTENoDrawLift(const MLTENoDrawLift&) = delete;
  MLTENoDrawLift& operator=(const MLTENoDrawLift&) = delete;

 private:
  MLTEText* fText;
  bool fWasNoDraw;
};

// The destination of a centred single-line object put on the view, as wide
// as the text when that is wider.
void MLTEFitDestToText(MLTEText* t);
bool MLTETwoByteScript();
