// VCopLookHandler: the look the theme handlers fall back on: line-drawn
// scroll bars, the theme's accent colours, colour pictures for check boxes
// and radio buttons. It is in no entry of the look table; each theme
// handler holds one.
//
// The accent colours are read from the theme once per program, by the
// first Cop handler made while the Appearance Manager is present, and
// shared by every handler after it.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/looks/LookDrawing.h"

class VCopLookHandler : public VLookHandler {
 public:
  // Sets hasAppearance11 from Gestalt and reads the accent colours when no
  // handler has yet. Loads no picture.
  VCopLookHandler();
  ~VCopLookHandler() override = default;

  bool DrawBox(VPainter* painter, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, const SInt32* extra) override;
  PackedRGB GetColor(SInt32 index) override;
  bool GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size, bool& bold,
                     bool& italic) override;
  SInt32 GetMetric(SInt32 kind) override;

  // The Appearance Manager is present in version 1.1 or later.
  bool HasAppearance11() const { return hasAppearance11; }

 private:
  looks::LookPicture fChecks[9] = {
      looks::LookPicture("CopCheckNormal"),         looks::LookPicture("CopCheckChecked"),
      looks::LookPicture("CopCheckMixed"),          looks::LookPicture("CopCheckPushedNormal"),
      looks::LookPicture("CopCheckPushedChecked"),  looks::LookPicture("CopCheckPushedMixed"),
      looks::LookPicture("CopCheckDisabledNormal"), looks::LookPicture("CopCheckDisabledChecked"),
      looks::LookPicture("CopCheckDisabledMixed")};
  looks::LookPicture fRadios[9] = {
      looks::LookPicture("CopRadioNormal"),         looks::LookPicture("CopRadioChecked"),
      looks::LookPicture("CopRadioMixed"),          looks::LookPicture("CopRadioPushedNormal"),
      looks::LookPicture("CopRadioPushedChecked"),  looks::LookPicture("CopRadioPushedMixed"),
      looks::LookPicture("CopRadioDisabledNormal"), looks::LookPicture("CopRadioDisabledChecked"),
      looks::LookPicture("CopRadioDisabledMixed")};
  looks::LookPicture fPopUpArrow{"ArrowBottom"};
  bool hasAppearance11 = false;
};

namespace looks {
// Whether the Appearance Manager is present (Gestalt 'appr' bit 0) and its
// version ('apvr').
bool AppearancePresent();
SInt32 AppearanceVersion();
// How many times the theme's accent colours were read (0 or 1 per
// program), and forgetting them (tests).
int AccentTableReads();
void ResetForTests();
}  // namespace looks
