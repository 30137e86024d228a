// LibreOffice Calc, run headless, as the spreadsheet peer of the import and
// export tests: it converts documents between CSV and the spreadsheet
// formats. Each call is one run of soffice over every file given, with its
// user profile kept in the test's own scratch folder (no state shared with
// other tests or with a person's profile).
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace importexport::test {

// The CSV output filter: comma-separated, text in quotation marks, UTF-8.
inline constexpr const char* kSofficeCsv = "csv:Text - txt - csv (StarCalc):44,34,76,1";

// Converts every file (paths in `folder`) to `target` ("dif", "slk",
// kSofficeCsv ...) into folder/out, reading them through the import filter
// `infilter` ("CSV:44,34,76,1", "DIF:MAC" ...), or letting soffice recognise
// their format when it is empty. `environment` goes before the command
// ("LC_ALL=C"). The output keeps each file's base name with the target's
// extension. Answers soffice's exit status; its messages go to
// folder/soffice.log.
inline int ConvertWithSofficeFilter(const std::string& folder, const std::string& infilter,
                                    const std::string& target,
                                    const std::vector<std::string>& files,
                                    const std::string& environment = "") {
  std::string command = "cd '" + folder + "' && " + environment +
                        " timeout 300 soffice -env:UserInstallation=file://" + folder +
                        "/profile --headless --norestore" +
                        (infilter.empty() ? "" : " '--infilter=" + infilter + "'") +
                        " --convert-to '" + target + "' --outdir '" + folder + "/out'";
  for (const std::string& f : files) command += " '" + f + "'";
  command += " >> '" + folder + "/soffice.log' 2>&1";
  return std::system(command.c_str());
}

// The same, with csvInput reading the files as comma-separated UTF-8.
inline int ConvertWithSoffice(const std::string& folder, const std::string& target,
                              const std::vector<std::string>& files, bool csvInput) {
  return ConvertWithSofficeFilter(folder, csvInput ? "CSV:44,34,76,1" : "", target, files);
}

// LibreOffice's own DIF and SYLK documents of a comma-separated UTF-8 file
// (folder/out/NAME.dif and NAME.slk): 0, else soffice's exit status.
inline int ConvertCsvToDifAndSylk(const std::string& folder, const std::string& csv) {
  const int dif = ConvertWithSoffice(folder, "dif", {csv}, true);
  return dif != 0 ? dif : ConvertWithSoffice(folder, "slk", {csv}, true);
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The rows of a CSV document: comma-separated cells, quoted cells with
// doubled quotation marks inside, lines ended by LF or CR LF.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(cell);
      rows.push_back(row);
      row.clear();
      cell.clear();
      any = false;
    } else {
      cell += c;
      any = true;
    }
  }
  if (any) {
    row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace importexport::test
