// The resource files the server program beside the test was built with.
// q7server_tests runs without them named in its environment (CTest names
// them only for the libraries' test programs), so the tests that read them
// in this process find them from the server's path.
#pragma once

#include <cstdlib>
#include <string>

namespace apptest {

// The path of name ("Q7Server.rsrc", "Q7Framework.rsrc") in the build's
// resources folder.
inline std::string BuiltResourceFile(const char* name) {
  const std::string server = Q7SERVER_PATH;
  return server.substr(0, server.rfind("/app/")) + "/resources/" + name;
}

// Names both in the environment, as CTest does for the libraries' tests,
// unless something named them already.
inline void NameBuiltResourceFiles() {
  setenv("Q7_RESOURCE_FILE", BuiltResourceFile("Q7Server.rsrc").c_str(), 0);
  setenv("Q7_FRAMEWORK_RESOURCE_FILE", BuiltResourceFile("Q7Framework.rsrc").c_str(), 0);
}

}  // namespace apptest
