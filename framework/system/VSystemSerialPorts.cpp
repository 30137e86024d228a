// VSystem's list of serial ports: the platform's serial devices, numbered
// from 0 in the order listed.

#include "framework/system/VSystem.h"
#include "platform/SerialPorts.h"

bool VSystem::ListSerialPorts(std::vector<SInt32>* numbers, std::vector<std::string>* names) {
  if (numbers) numbers->clear();
  if (names) names->clear();
  std::vector<std::string> devices;
  if (!platform::ListSerialDevices(&devices)) return false;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (numbers) numbers->push_back(SInt32(i));
    if (names) names->push_back(devices[i]);
  }
  return true;
}
