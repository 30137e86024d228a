// The link-service wrappers. The services behind them (publishing and
// subscribing to linked data) are not served in this system: each wrapper
// prepares its block as a serving host would read it and answers from the
// block without a call, so its answers are fixed and the callers' paths for
// "nothing linked" are the ones that run.
#include "chart/base/ChartHostBlockText.h"
#include "chart/base/ChartHostWrappers.h"

namespace {

// What a serving host would answer for "the same item" and "ready".
constexpr SInt16 kSameItemAnswer = 12004;
constexpr SInt16 kServiceReadyAnswer = 12003;
// A name chosen through the service would be cut to this.
constexpr size_t kChosenNameLimit = 31;

// The descriptor's reference and name into their usual places.
void PutLink(EntryPointParams* block, const ChartLinkDescriptor* link) {
  if (link == nullptr) return;
  epLong1(*block) = link->reference;
  ChartBlockPutText(block, link->name, kChartHostNameLimit);
}

}  // namespace

SInt16 ChartLinkFetchData(SInt32* value, Handle* data, const ChartLinkDescriptor* link) {
  EntryPointParams block;
  PutLink(&block, link);
  if (value != nullptr) *value = epLong2(block);
  if (data != nullptr) *data = static_cast<Handle>(epHandle(block));
  return epError(block);
}

SInt16 ChartLinkBindSubscriber(const ChartLinkDescriptor* link, SInt32 subscriber) {
  EntryPointParams block;
  PutLink(&block, link);
  epLong3(block) = subscriber;
  epLong4(block) = 0;
  return epError(block);
}

Boolean ChartLinkSameItem(const ChartLinkDescriptor* a, const ChartLinkDescriptor* b) {
  EntryPointParams block;
  PutLink(&block, a);
  if (b != nullptr) {
    epLong2(block) = b->reference;
    ChartBlockPutNameText(&block, b->name, kChartHostTitleLimit);
  }
  return epError(block) == kSameItemAnswer;
}

SInt16 ChartLinkChooseItem(ChartLinkDescriptor* link, SInt32 reference, SInt32 value2,
                           SInt32 value3) {
  EntryPointParams block;
  epText(block)[0] = 0;
  epLong1(block) = reference;
  epLong2(block) = value2;
  epLong3(block) = value3;
  // Nothing was chosen while the text stays empty.
  if (link != nullptr) {
    link->reference = epLong1(block);
    ChartBlockGetText(&block, link->name, kChosenNameLimit);
  }
  return epText(block)[0] == 0 ? SInt16(1) : epError(block);
}

SInt16 ChartLinkReportPublication(void* publication, const ChartLinkDescriptor* link,
                                  SInt32 value) {
  EntryPointParams block;
  PutLink(&block, link);
  epHandle(block) = publication;
  epLong3(block) = value;
  return epError(block);
}

SInt16 ChartLinkRelease(const ChartLinkDescriptor* link) {
  EntryPointParams block;
  PutLink(&block, link);
  return epError(block);
}

SInt16 ChartLinkRemove(const ChartLinkDescriptor* link) {
  EntryPointParams block;
  PutLink(&block, link);
  return epError(block);
}

SInt16 ChartLinkSendData(const ChartLinkDescriptor* link, SInt16 table, SInt16 field, SInt32 value3,
                         ConstStr255Param text, SInt32 value4, Handle data) {
  EntryPointParams block;
  PutLink(&block, link);
  epTable(block) = table;
  epField(block) = field;
  epLong3(block) = value3;
  epLong2(block) = text != nullptr ? 1 : 0;
  ChartBlockPutNameText(&block, text, kChartHostTitleLimit);
  epLong4(block) = value4;
  epHandle(block) = data;
  epShort1(block) = 0;
  return epError(block);
}

Boolean ChartLinkServiceReady(const ChartLinkDescriptor* link) {
  EntryPointParams block;
  PutLink(&block, link);
  epTable(block) = 0;
  epField(block) = 0;
  epHandle(block) = nullptr;
  epLong2(block) = epLong3(block) = epLong4(block) = 0;
  epShort1(block) = 103;
  epLongName(block)[0] = 0;
  return epError(block) == kServiceReadyAnswer;
}
