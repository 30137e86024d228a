/*
 * Runs the save-changes form as steps called back by the option-dialog protocol: the message is
 * composed before the form loads, Cancel is switched off after loading when not allowed, and the
 * name of the object that ended the form becomes the answer.
 */
#include "chart/area/ChartObjectDialogs.h"

#include <cstring>

#include "chart/area/ChartDialogProtocol.h"
#include "chart/base/ChartGlobals.h"
#include "platform/Resources.h"

namespace {

constexpr SInt16 kSaveQuestionTextsID = 14512;
constexpr SInt16 kSaveQuestionItem = 12;

// Clips to the room left, as a Pascal string's length byte cannot pass 255: with 250 bytes in
// place, appending 10 copies only 5.
void AppendBytes(StringPtr text, const UInt8* bytes, size_t count) {
  const size_t room = size_t(255 - text[0]);
  if (count > room) count = room;
  std::memcpy(text + 1 + text[0], bytes, count);
  text[0] = UInt8(text[0] + count);
}
void AppendByte(StringPtr text, UInt8 byte) { AppendBytes(text, &byte, 1); }

class SaveChangesSteps : public ChartDialogSteps {
 public:
  SaveChangesSteps(ChartArea* area, bool cancelAllowed)
      : ChartDialogSteps("ct_SaveChanges"), area_(area), cancelAllowed_(cancelAllowed) {}

  void BeforeLoad(ChartDialogRef dlg) override {
    Str255 message = {0};
    GetIndString(message, kSaveQuestionTextsID, kSaveQuestionItem);
    AppendByte(message, ' ');
    // Falls back to a plain double quote when the globals are missing or hold no quote character.
    const UInt8 quote = gChartGlobals != nullptr && gChartGlobals->char3 != 0
                            ? UInt8(gChartGlobals->char3)
                            : UInt8('"');
    AppendByte(message, quote);
    if (area_ != nullptr) AppendBytes(message, area_->docName + 1, area_->docName[0]);
    AppendByte(message, quote);
    AppendByte(message, '?');
    ChartSetDialogText(dlg, "vMessage", message);
  }
  void AfterLoad(ChartDialogRef dlg) override {
    if (!cancelAllowed_) ChartEnableDialogVariable(dlg, "vCancel", false);
  }
  void Ended(ConstStr255Param object) override {
    // An empty or unknown name leaves the answer at its initial kChartSaveChangesNone.
    if (object[0] == 0) return;
    if (ChartNameEquals(object, "vOk"))
      answer_ = kChartSaveChangesSave;
    else if (ChartNameEquals(object, "vCancel"))
      answer_ = kChartSaveChangesCancel;
    else if (ChartNameEquals(object, "vDiscard"))
      answer_ = kChartSaveChangesDiscard;
  }
  SInt16 Answer() const { return answer_; }

 private:
  ChartArea* area_;
  bool cancelAllowed_;
  SInt16 answer_ = kChartSaveChangesNone;
};

}  // namespace

SInt16 ChartSaveChangesDialog(ChartArea* area, bool cancelAllowed) {
  SaveChangesSteps steps(area, cancelAllowed);
  (void)ChartRunOptionDialog(steps);
  return steps.Answer();
}
