// Writes a main dictionary file of the spelling bundles (docs/formats/
// spelling.md): q7spelldict OUTPUT LANGUAGE PAIR, LANGUAGE a decimal or
// 0x code, PAIR the Hunspell pair's path relative to OUTPUT's folder,
// without extension. The build makes "English.dic" with it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ui/controls/spelling/SpellBundleApi.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: q7spelldict OUTPUT LANGUAGE PAIR\n");
    return 2;
  }
  const unsigned long language = std::strtoul(argv[2], nullptr, 0);
  std::string bytes(kSpellDictionaryNameOffset, '\0');
  std::memcpy(bytes.data(), kSpellDictionaryMagic, sizeof kSpellDictionaryMagic);
  for (int i = 0; i < 4; ++i)
    bytes[kSpellDictionaryLanguageOffset + size_t(i)] = char((language >> (24 - 8 * i)) & 0xFF);
  bytes += argv[3];
  bytes.push_back('\0');
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "q7spelldict: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
