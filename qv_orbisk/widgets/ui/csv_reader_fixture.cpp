/*
 * Writes a short Python script beside the given file, runs it through the shell and rebuilds the
 * rows from what it prints. The script exits with 0 even for a file it refuses, so a non-zero
 * status means the script did not run through, and "!" means a refusal.
 */
#include "qv_orbisk/widgets/ui/csv_reader_fixture.h"

#include <cstdio>
#include <memory>

namespace widget::testing {

std::optional<std::vector<std::vector<std::string>>> ReadCsvWithPython(
    const std::filesystem::path& file) {
  // Fields end in \x1f and rows in \x1e, so that commas, quotes and line
  // breaks inside fields come back as they are; a file the module refuses
  // prints "!" instead.
  const std::string script =
      "import csv,sys\n"
      "try:\n"
      "  rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),strict=True))\n"
      "except Exception:\n"
      "  sys.stdout.write('!'); sys.exit(0)\n"
      "sys.stdout.write(''.join(''.join(f+'\\x1f' for f in r)+'\\x1e' for r in rows))\n";
  // The suffix is appended to the whole name: "a.csv" gives "a.csv.py".
  const std::filesystem::path script_file = file.string() + ".py";
  {
    // The inner block closes the file, and so flushes it, before python3 opens it.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(script_file.c_str(), "w"), &std::fclose);
    if (!out) return std::nullopt;
    std::fputs(script.c_str(), out.get());
  }
  const std::string command =
      "python3 '" + script_file.string() + "' '" + file.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
  // Closed by hand because the exit status is needed; release() keeps the deleter from closing the
  // pipe again.
  const int status = pclose(pipe.release());
  std::filesystem::remove(script_file);
  if (status != 0) return std::nullopt;  // no python3
  std::vector<std::vector<std::string>> rows;
  // No row can look like this, since even an empty one ends in \x1e.
  if (text == "!") return rows;
  std::vector<std::string> row;
  std::string field;
  // The line a,"b,c" arrives as a \x1f b,c \x1f \x1e and becomes the fields "a" and "b,c".
  for (const char c : text) {
    if (c == '\x1f') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\x1e') {
      rows.push_back(std::move(row));
      row.clear();
    } else {
      field += c;
    }
  }
  return rows;
}

}  // namespace widget::testing
