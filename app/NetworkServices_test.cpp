// What the network services connect beside the listener: the machine's
// addresses that the properties dialog offers come from the built-in
// component, while it is loaded.
#include "app/NetworkServices.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "app/ResetForTests.h"
#include "engine/structure/DatabaseProperties.h"
#include "engine/structure/ResetForTests.h"
#include "server/clients/ResetForTests.h"
#include "server/tcpip/TcpComponent.h"
#include "shell/ApplicationSteps.h"
#include "shell/ServerSettings.h"

namespace {

// The addresses as the system lists them: IPv4, multicast, not loopback.
std::vector<UInt32> SystemAddresses() {
  std::vector<UInt32> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next)
    if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET &&
        (i->ifa_flags & IFF_MULTICAST) != 0 && (i->ifa_flags & IFF_LOOPBACK) == 0)
      found.push_back(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
  freeifaddrs(list);
  return found;
}

TEST(NetworkServicesTest, ThePropertiesAddressListIsTheBuiltInComponentsOwn) {
  app::StartNetworkServices();
  const std::vector<UInt32> system = SystemAddresses();
  const UInt32 current = system.empty() ? 0 : system.back();
  const AddressChoiceList list = FillAddressChoiceList(current);
  EXPECT_EQ(std::vector<UInt32>(list.addresses.begin() + 1, list.addresses.end()), system);
  EXPECT_EQ(list.addresses.front(), 0u) << "any address comes first";
  EXPECT_EQ(list.selected, SInt32(list.addresses.size() == 1 ? 1 : list.addresses.size()));
  app::StopNetworkServices();
  EXPECT_EQ(FillAddressChoiceList(current).addresses, std::vector<UInt32>{0});

  server::ResetForTests();
  server::ResetTcpComponentForTests();
  shell::ResetApplicationSteps();
  shell::ResetServerSettingsForTests();
  engine_structure::ResetForTests();
  app::ResetForTests();
}

}  // namespace
