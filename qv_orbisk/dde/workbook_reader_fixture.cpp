/*
 * Drives openpyxl from C++ by running small embedded Python scripts, and can make a folder refuse
 * writes for a while. A script is written to a temporary file beside the workbook, started through
 * the shell with quoted arguments, and judged by its exit status. Reading sends the workbook
 * through Python as JSON on standard output, which is then turned into plain structs; writing only
 * needs the script to succeed. The folder guard works by scope: its constructor takes the write
 * right away and its destructor gives it back.
 */
#include "qv_orbisk/dde/workbook_reader_fixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

namespace dde::testing {
namespace {

// Prints one JSON object per worksheet. The declared dimension comes from the raw XML by position,
// so the first worksheet reads sheet1.xml, and a missing part or tag gives ''. A cell with neither
// value nor style is left out, so an absent key means empty and unstyled. Column 26 is Z: its
// border comes from the column range that spans it.
const char* const kReader = R"PY(
import json, re, sys, zipfile
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
parts = zipfile.ZipFile(sys.argv[1])
out = []
for index, ws in enumerate(wb.worksheets):
    try:
        xml = parts.read('xl/worksheets/sheet%d.xml' % (index + 1)).decode('utf-8')
        found = re.search(r'<dimension ref="([^"]*)"', xml)
        dimension = found.group(1) if found else ''
    except KeyError:
        dimension = ''

    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == 'solid' else ''
            cells[c.coordinate] = {
                'number': isinstance(c.value, (int, float)),
                'value': c.value if isinstance(c.value, (int, float)) else 0,
                'text': c.value if isinstance(c.value, str) else '',
                'format': c.number_format,
                'fill': fill if isinstance(fill, str) else '',
                'border': c.border.left.style or '',
            }
    rules = []
    for cf in ws.conditional_formatting:
        for r in cf.rules:
            color = ''
            if r.dxf is not None and r.dxf.font is not None and r.dxf.font.color is not None:
                color = r.dxf.font.color.rgb
            rules.append({'range': str(cf.sqref), 'op': r.operator or '',
                          'formula': (r.formula or [''])[0], 'color': color})
    border = ''
    for dim in ws.column_dimensions.values():
        if dim.min is not None and dim.max is not None and dim.min <= 26 <= dim.max:
            border = dim.border.left.style or ''
    out.append({'name': ws.title, 'max_row': ws.max_row, 'max_column': ws.max_column,
                'cells': cells, 'rules': rules, 'column_border': border,
                'dimension': dimension})
json.dump(out, sys.stdout)
)PY";

const char* const kWriter = R"PY(
import sys
import openpyxl
wb = openpyxl.Workbook()
wb.active.title = sys.argv[2]
wb.active['A1'] = 'kept'
for name in sys.argv[3:]:
    wb.create_sheet(name)['A1'] = 'kept'
wb.save(sys.argv[1])
)PY";

// Runs the script with the arguments under the first Python that has
// openpyxl; its output, or nothing.
std::optional<std::string> RunPython(const char* script, const std::filesystem::path& beside,
                                     const std::vector<std::string>& arguments) {
  const std::filesystem::path script_file = beside.string() + ".py";
  {
    // The inner scope closes the stream, so the whole script is on disk before Python opens it.
    std::ofstream out(script_file);
    out << script;
  }
  std::string args;
  for (const std::string& a : arguments) args += " '" + a + "'";
  std::optional<std::string> result;
  // The distribution's Python carries the packaged openpyxl; a Python of
  // the user's earlier on the path may not.
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string command = std::string(python) + " '" + script_file.string() + "'" + args + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) continue;
    // Fresh for each interpreter, so partial output of a failed first run never mixes with the
    // second's.
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
    // release() gives up ownership first, so the stream is closed once, here, where the exit
    // status can be seen. Output counts only with status 0; otherwise the next interpreter is
    // tried.
    if (pclose(pipe.release()) == 0) {
      result = std::move(text);
      break;
    }
  }
  std::filesystem::remove(script_file);
  return result;
}

}  // namespace

// The pointer leads into `sheets`, so it holds only while this workbook lives and its vector is
// unchanged.
const ReadSheet* ReadWorkbook::sheet(const std::string& name) const {
  for (const ReadSheet& s : sheets)
    if (s.name == name) return &s;
  return nullptr;
}

std::optional<ReadWorkbook> ReadWithOpenpyxl(const std::filesystem::path& file, std::string& error) {
  const auto text = RunPython(kReader, file, {file.string()});
  if (!text) {
    error = "openpyxl did not read " + file.string();
    return std::nullopt;
  }
  ReadWorkbook book;
  // Bad JSON, a missing key and a wrong type all throw, and end in the one handler below.
  try {
    for (const auto& s : nlohmann::json::parse(*text)) {
      ReadSheet sheet;
      sheet.name = s.at("name").get<std::string>();
      sheet.max_row = s.at("max_row").get<int>();
      sheet.max_column = s.at("max_column").get<int>();
      sheet.column_border = s.at("column_border").get<std::string>();
      sheet.dimension = s.at("dimension").get<std::string>();
      for (const auto& [ref, c] : s.at("cells").items()) {
        ReadCell cell;
        cell.number = c.at("number").get<bool>();
        cell.value = c.at("value").get<double>();
        cell.text = c.at("text").get<std::string>();
        cell.format = c.at("format").get<std::string>();
        cell.fill = c.at("fill").get<std::string>();
        cell.border = c.at("border").get<std::string>();
        sheet.cells[ref] = cell;
      }
      for (const auto& r : s.at("rules")) {
        sheet.rules.push_back({r.at("range").get<std::string>(), r.at("op").get<std::string>(),
                               r.at("formula").get<std::string>(), r.at("color").get<std::string>()});
      }
      book.sheets.push_back(std::move(sheet));
    }
  } catch (const std::exception& e) {
    error = std::string("openpyxl's answer did not parse: ") + e.what();
    return std::nullopt;
  }
  return book;
}

// The first name titles the sheet a new workbook starts with; the others are created after it. At
// least one name is needed: without it the script fails on sys.argv[2] and this returns false.
// Success prints nothing, so an empty result still counts as true.
bool WriteWithOpenpyxl(const std::filesystem::path& file, const std::vector<std::string>& sheets) {
  std::vector<std::string> arguments{file.string()};
  arguments.insert(arguments.end(), sheets.begin(), sheets.end());
  return RunPython(kWriter, file, arguments).has_value();
}

UnwritableFolder::UnwritableFolder(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Mode bits are enough for an ordinary user. Root passes this check in spite of them, and gets
  // the immutable flag instead.
  if (::access(folder_.c_str(), W_OK) != 0) {
    ok_ = true;
    return;
  }
  fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_IMMUTABLE_FL;
    ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
}

// The flag has to go first: an immutable folder refuses a change of its mode. The folder ends with
// full rights for its owner and none for others, whatever it had before.
UnwritableFolder::~UnwritableFolder() {
  if (fd_ >= 0) {
    int flags = 0;
    if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd_);
  }
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
}

}  // namespace dde::testing
