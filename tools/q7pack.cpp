// q7pack: checks, compiles and decompiles a language pack.
//
//   q7pack check FOLDER          parse and check; faults as file:line:column
//   q7pack -o OUTPUT FOLDER      compile into a resource file of its own
//   q7pack -d RESOURCES FOLDER   print the pack of a resource file back as
//                                canonical pack files into FOLDER
//
// The build compiles the pack into the application's resource file through
// q7rez --pack; this program serves authoring and the golden tests.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "tools/pack/LanguagePack.h"
#include "tools/pack/PackResourceFiles.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: q7pack check FOLDER | q7pack -o OUTPUT FOLDER | q7pack -d RESOURCES FOLDER\n");
  return 2;
}

bool Compile(const std::string& folder, std::vector<pack::Resource>* resources) {
  pack::PackFiles files;
  std::string error;
  if (!pack::ReadPackFolder(folder, &files, &error)) {
    std::fprintf(stderr, "q7pack: %s\n", error.c_str());
    return false;
  }
  std::vector<pack::Diagnostic> diagnostics;
  const bool ok = pack::CompilePack(files, resources, &diagnostics);
  for (pack::Diagnostic d : diagnostics) {
    if (!d.file.empty()) d.file = folder + "/" + d.file;
    std::fprintf(stderr, "%s\n", pack::FormatDiagnostic(d).c_str());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return Usage();
  const std::string command = argv[1];
  if (command == "check" && argc == 3) {
    std::vector<pack::Resource> resources;
    return Compile(argv[2], &resources) ? 0 : 1;
  }
  if (command == "-o" && argc == 4) {
    std::vector<pack::Resource> resources;
    if (!Compile(argv[3], &resources)) return 1;
    std::string error;
    if (!pack::WriteResourceFile(argv[2], resources, &error)) {
      std::fprintf(stderr, "q7pack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "-d" && argc == 4) {
    std::vector<pack::Resource> resources;
    std::string error;
    pack::PackFiles files;
    if (!pack::ReadPackResources(argv[2], &resources, &error) ||
        !pack::DecompilePack(resources, &files, &error) ||
        !pack::WritePackFolder(argv[3], files, &error)) {
      std::fprintf(stderr, "q7pack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
