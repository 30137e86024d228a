#include "framework/system/LookHandlerTable.h"

#include "framework/system/HostCallback.h"

VLookHandler* LookHandlerTable[kLookHandlerCount] = {};

VLookHandler::~VLookHandler() = default;

void InitLookHandlerTable() {}

void ReleaseLookHandlerTable() {
  for (VLookHandler*& h : LookHandlerTable) {
    delete h;
    h = nullptr;
  }
}

void SetLookHandler(int look, VLookHandler* handler) {
  if (look < 0 || look >= kLookHandlerCount) {
    delete handler;
    return;
  }
  delete LookHandlerTable[look];
  LookHandlerTable[look] = handler;
}

VLookHandler* GetCurrentLookHandler() {
  HostParamBlock block;
  CallHost(kHostSelDefaultLook, &block);
  SInt32 look = block.error == 0 ? block.longs[0] : -1;
  if (look < 1 || look > 7) look = 6;
  return LookHandlerTable[look];
}
