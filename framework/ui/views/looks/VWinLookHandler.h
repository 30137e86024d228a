// VWinLookHandler: the Windows-style look (looks 2 and 3): bevels, and
// colour pictures for check boxes, radio buttons and scroll arrows.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/looks/LookDrawing.h"

// Answers the questions VLookHandler puts to a look by overriding its virtual methods, and keeps
// its pictures as members, each bound to its name when the handler is constructed. Every handler
// object therefore carries its own full set of LookPicture members.
class VWinLookHandler : public VLookHandler {
 public:
  VWinLookHandler() = default;
  ~VWinLookHandler() override = default;

  bool DrawBox(VPainter* painter, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, const SInt32* extra) override;
  PackedRGB GetColor(SInt32 index) override;
  bool GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size, bool& bold,
                     bool& italic) override;
  SInt32 GetMetric(SInt32 kind) override;

 private:
  // The position of an entry is its index: 0 left, 1 right, 2 top, 3 bottom. Code that picks an
  // arrow by number depends on this order.
  looks::LookPicture fArrows[4] = {looks::LookPicture("ArrowLeft"),
                                   looks::LookPicture("ArrowRight"), looks::LookPicture("ArrowTop"),
                                   looks::LookPicture("ArrowBottom")};
  // In the state order of looks::StatePictureIndex.
  looks::LookPicture fChecks[9] = {
      looks::LookPicture("WinCheckNormal"),         looks::LookPicture("WinCheckChecked"),
      looks::LookPicture("WinCheckMixed"),          looks::LookPicture("WinCheckPushedNormal"),
      looks::LookPicture("WinCheckPushedChecked"),  looks::LookPicture("WinCheckPushedMixed"),
      looks::LookPicture("WinCheckDisabledNormal"), looks::LookPicture("WinCheckDisabledChecked"),
      looks::LookPicture("WinCheckDisabledMixed")};
  // Same order as fChecks, so one index serves both arrays: normal, pushed and disabled form
  // groups of three, each running unchecked, checked, mixed. Pushed and mixed is 1 * 3 + 2 = 5,
  // disabled and checked 2 * 3 + 1 = 7.
  looks::LookPicture fRadios[9] = {
      looks::LookPicture("WinRadioNormal"),         looks::LookPicture("WinRadioChecked"),
      looks::LookPicture("WinRadioMixed"),          looks::LookPicture("WinRadioPushedNormal"),
      looks::LookPicture("WinRadioPushedChecked"),  looks::LookPicture("WinRadioPushedMixed"),
      looks::LookPicture("WinRadioDisabledNormal"), looks::LookPicture("WinRadioDisabledChecked"),
      looks::LookPicture("WinRadioDisabledMixed")};
};
