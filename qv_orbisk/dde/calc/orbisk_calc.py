#!/usr/bin/env python3
# The terminal's hands in LibreOffice Calc, over UNO: writes the spreadsheet
# link's live sheet, lists a workbook's sheets, reads a cell back. It runs
# with the system's Python, which has the UNO bridge, as a child of the
# terminal; what it does and how far it got are lines on its standard output.
#
#   orbisk_calc.py write        the job as JSON on standard input
#       -> "progress N" (0..99) per row, then "written PATH SHEET", or "error TEXT"
#   orbisk_calc.py sheets PATH [--running]
#                               -> "sheet NAME" per worksheet, then "done", or "error TEXT";
#                                  with --running only a Calc that runs already is asked
#                                  ("not-running" when none is); one started for this
#                                  is headless and ends again
#   orbisk_calc.py cell PATH SHEET CELL
#                               -> "value NUMBER" | "text TEXT" | "error CODE" (of a
#                                  document open in the running Calc)
#   orbisk_calc.py place PATH X Y WIDTH HEIGHT
#                               puts the window of the open document there, in front
#   orbisk_calc.py quit         ends the Calc this helper talks to
#
# Calc is reached on a UNO pipe; when none answers it is started with that
# pipe. The environment may choose: QV_CALC_PIPE (the pipe's name),
# QV_CALC_PROFILE (a file URL of a user profile of its own, as tests use),
# QV_CALC_HEADLESS=1 (no windows), QV_CALC_SOFFICE (the program),
# QV_CALC_ADDIN (the add-in, else orbisk.oxt beside this file). The add-in
# that gives Calc its ORBISK function is installed into the profile when it
# is missing, before any formula names it.
import json
import os
import subprocess
import sys
import time

import uno
import unohelper
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.lang import Locale
from com.sun.star.table import BorderLine2
from com.sun.star.task import XInteractionHandler
from com.sun.star.ucb import XCommandEnvironment, XProgressHandler

ADDIN_ID = "org.quorvex.orbisk.calc"
# How the add-in's function is named in the API's formulas.
FUNCTION = "org.quorvex.orbisk.QuoteFunctions.orbisk"
START_TIMEOUT = 90.0

# The file filters by extension; anything else is saved as the native format.
FILTERS = {".xlsx": "Calc MS Excel 2007 XML", ".xls": "MS Excel 97", ".ods": "calc8"}

# The narrowest a written column is, in 1/100 mm: a code or a volume fits.
MIN_COLUMN_WIDTH = 2000

# Calc's error code of #N/A.
ERROR_NA = 32767


class Failure(Exception):
    pass


def say(line):
    sys.stdout.write(line.replace("\n", " ") + "\n")
    sys.stdout.flush()


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def pipe_name():
    return os.environ.get("QV_CALC_PIPE") or "orbisk_calc_%d" % os.getuid()


def resolve(ctx, pipe):
    resolver = ctx.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", ctx)
    return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)


# The Calc this helper started, if it did.
_started = None


def connect(start=True, headless=False):
    """The remote context of Calc and whether this call started it."""
    local = uno.getComponentContext()
    pipe = pipe_name()
    try:
        return resolve(local, pipe), False
    except NoConnectException:
        if not start:
            return None, False
    args = [os.environ.get("QV_CALC_SOFFICE") or "soffice", "--calc",
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe,
            "--norestore", "--nologo", "--nodefault", "--nolockcheck"]
    profile = os.environ.get("QV_CALC_PROFILE")
    if profile:
        args.append("-env:UserInstallation=" + profile)
    if headless or os.environ.get("QV_CALC_HEADLESS") == "1":
        args.append("--headless")
    global _started
    try:
        _started = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError as error:
        raise Failure("LibreOffice Calc cannot be started: %s" % error)
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        try:
            return resolve(local, pipe), True
        except NoConnectException:
            time.sleep(0.25)
    raise Failure("LibreOffice Calc did not answer within %d s" % START_TIMEOUT)


def desktop_of(ctx):
    return ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)


class _Approve(unohelper.Base, XInteractionHandler):
    """Says yes to what installing the add-in asks."""

    def handle(self, request):
        approve = uno.getTypeByName("com.sun.star.task.XInteractionApprove")
        for continuation in request.getContinuations():
            if continuation.queryInterface(approve):
                continuation.select()
                return


class _Quiet(unohelper.Base, XProgressHandler):
    def push(self, status):
        pass

    def update(self, status):
        pass

    def pop(self):
        pass


class _Environment(unohelper.Base, XCommandEnvironment):
    def getInteractionHandler(self):
        return _Approve()

    def getProgressHandler(self):
        return _Quiet()


def ensure_addin(ctx):
    """Installs the add-in into the profile when missing; true when it did."""
    manager = ctx.getValueByName("/singletons/com.sun.star.deployment.ExtensionManager")
    for extension in manager.getDeployedExtensions("user", None, None):
        if extension is not None and extension.getIdentifier().Value == ADDIN_ID:
            return False
    for extension in manager.getDeployedExtensions("shared", None, None):
        if extension is not None and extension.getIdentifier().Value == ADDIN_ID:
            return False
    oxt = os.environ.get("QV_CALC_ADDIN") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "orbisk.oxt")
    if not os.path.isfile(oxt):
        raise Failure("the Calc add-in %s is missing" % oxt)
    manager.addExtension(uno.systemPathToFileUrl(oxt), (), "user", None, _Environment())
    return True


def has_documents(desktop):
    return desktop.getComponents().createEnumeration().hasMoreElements()


def calc_with_addin():
    """Calc with the add-in working. An add-in installed into a running Calc
    counts only from its next start: a Calc with no documents open is started
    again; one the user works in keeps going, and says so."""
    ctx, started = connect()
    if not ensure_addin(ctx):
        return ctx
    desktop = desktop_of(ctx)
    if has_documents(desktop):
        say("notice The ORBISK function was added to LibreOffice Calc; "
            "its cells are live once Calc is started again.")
        return ctx
    try:
        desktop.terminate()
    except Exception:
        pass  # the bridge goes with the office
    try:
        if _started is not None:
            _started.wait(START_TIMEOUT)
        else:
            # Someone else's Calc: gone once its pipe no longer answers.
            deadline = time.monotonic() + START_TIMEOUT
            while connect(start=False)[0] is not None and time.monotonic() < deadline:
                time.sleep(0.5)
            time.sleep(1.0)
    except subprocess.TimeoutExpired:
        raise Failure("LibreOffice Calc did not end for its restart")
    return connect()[0]


def open_document(desktop, url):
    """The open document of the URL, else none."""
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        doc = components.nextElement()
        if hasattr(doc, "getURL") and doc.getURL() == url:
            return doc
    return None


def number_format(doc, text):
    formats = doc.getNumberFormats()
    locale = Locale()  # the document's own: the code stays as written
    key = formats.queryKey(text, locale, False)
    if key == -1:
        key = formats.addNew(text, locale)
    return key


def rgb(bgr):
    """A colour of the form 0x00BBGGRR as Calc's 0xRRGGBB."""
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF)


def font_style(doc, name, bgr):
    styles = doc.getStyleFamilies().getByName("CellStyles")
    if not styles.hasByName(name):
        styles.insertByName(name, doc.createInstance("com.sun.star.style.CellStyle"))
    styles.getByName(name).CharColor = rgb(bgr)


def thin_line(color=0):
    line = BorderLine2()
    line.Color = color
    line.LineStyle = 0  # solid
    line.LineWidth = 9
    line.OuterLineWidth = 9
    return line


def formula_text(text):
    return '"' + text.replace('"', '""') + '"'


def write(job):
    path = os.path.abspath(job["path"])
    url = uno.systemPathToFileUrl(path)
    ctx = calc_with_addin()
    desktop = desktop_of(ctx)
    hidden = os.environ.get("QV_CALC_HEADLESS") == "1"
    if job["new_file"]:
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                           (prop("Hidden", hidden),))
        sheet = doc.getSheets().getByIndex(0)
        if job["sheet_name"]:
            sheet.setName(job["sheet_name"])
    else:
        if not os.path.exists(path):
            raise Failure("the workbook %s does not exist" % path)
        doc = open_document(desktop, url)
        if doc is None:
            doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", hidden),))
        if doc is None or not doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            raise Failure("%s cannot be opened as a workbook" % path)
        sheets = doc.getSheets()
        index = job["sheet_index"]
        if index == 0:
            name = job["sheet_name"]
            taken = [n for n in sheets.getElementNames() if n.lower() == name.lower()]
            if not name or taken:
                raise Failure("the worksheet name \"%s\" is not unique" % name)
            sheets.insertNewByName(name, sheets.getCount())
            sheet = sheets.getByName(name)
        elif 1 <= index <= sheets.getCount():
            sheet = sheets.getByIndex(index - 1)
        else:
            raise Failure("the workbook has no worksheet %d" % index)
    doc.getCurrentController().setActiveSheet(sheet)
    ext = os.path.splitext(path)[1].lower()
    filter_name = FILTERS.get(ext, "calc8")
    doc.storeAsURL(url, (prop("FilterName", filter_name), prop("Overwrite", True)))

    columns = job["columns"]
    rows = job["rows"]
    first = 1 if job["show_header"] else 0
    doc.lockControllers()
    doc.enableAutomaticCalculation(False)
    try:
        if job["show_header"] and rows:
            header = sheet.getCellRangeByPosition(0, 0, len(columns) - 1, 0)
            header.setDataArray((tuple(c["caption"] for c in columns),))
            header.CellBackColor = rgb(job.get("header_fill", 0xFFFFFF))
        font_style(doc, "Orbisk Up", job.get("price_up", 0x00FF00))
        font_style(doc, "Orbisk Down", job.get("price_down", 0x0000FF))
        formulas = []
        for i, row in enumerate(rows):
            say("progress %d" % int(i / len(rows) * 100))
            topic = formula_text(row["topic"])
            formulas.append(tuple(
                "=%s(%s;%s)" % (FUNCTION, topic, formula_text(row["item"] + ";" + c["key"]))
                for c in columns))
        if rows:
            data = sheet.getCellRangeByPosition(0, first, len(columns) - 1, first + len(rows) - 1)
            data.setFormulaArray(tuple(formulas))
            # Formats by column and by the rows' decimals, one call a run of rows.
            for c, column in enumerate(columns):
                kind = column["format"]
                if kind == "general":
                    continue
                start = 0
                while start < len(rows):
                    end = start
                    decimals = rows[start]["decimals"]
                    while end + 1 < len(rows) and rows[end + 1]["decimals"] == decimals:
                        end += 1
                    cells = sheet.getCellRangeByPosition(c, first + start, c, first + end)
                    if kind == "count":
                        cells.NumberFormat = number_format(doc, "#,##0")
                    else:
                        text = "0." + "0" * decimals if decimals > 0 else "0"
                        cells.NumberFormat = number_format(doc, text)
                    start = end + 1
                if kind == "change":
                    cells = sheet.getCellRangeByPosition(c, first, c, first + len(rows) - 1)
                    entries = cells.ConditionalFormat
                    entries.clear()
                    entries.addNew((prop("Operator", uno.Enum("com.sun.star.sheet.ConditionOperator", "GREATER")),
                                    prop("Formula1", "0"), prop("StyleName", "Orbisk Up")))
                    entries.addNew((prop("Operator", uno.Enum("com.sun.star.sheet.ConditionOperator", "LESS")),
                                    prop("Formula1", "0"), prop("StyleName", "Orbisk Down")))
                    cells.ConditionalFormat = entries
            block = sheet.getCellRangeByPosition(0, 0, len(columns) - 1, first + len(rows) - 1)
            line = thin_line()
            for side in ("TopBorder", "BottomBorder", "LeftBorder", "RightBorder"):
                setattr(block, side, line)
            grid = block.TableBorder2
            grid.HorizontalLine = line
            grid.VerticalLine = line
            grid.IsHorizontalLineValid = True
            grid.IsVerticalLineValid = True
            block.TableBorder2 = grid
    finally:
        doc.enableAutomaticCalculation(True)
        doc.unlockControllers()
    doc.calculateAll()
    # The columns as wide as their captions need, and room for live values
    # (they come from the add-in after this).
    for c in range(len(columns)):
        column = sheet.getColumns().getByIndex(c)
        column.OptimalWidth = True
        column.Width = max(column.Width, MIN_COLUMN_WIDTH)
    doc.store()
    if not hidden:
        frame = doc.getCurrentController().getFrame()
        frame.getContainerWindow().setVisible(True)
        frame.getContainerWindow().toFront()
    say("written %s %s" % (path, sheet.getName()))


def sheets(path, running_only=False):
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    ctx, started = connect(start=not running_only, headless=True)
    if ctx is None:
        say("not-running")
        return
    desktop = desktop_of(ctx)
    doc = open_document(desktop, url)
    opened = doc is None
    if opened:
        doc = desktop.loadComponentFromURL(url, "_blank", 0,
                                           (prop("Hidden", True), prop("ReadOnly", True)))
    try:
        if doc is None or not doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            raise Failure("%s cannot be opened as a workbook" % path)
        for name in doc.getSheets().getElementNames():
            say("sheet " + name)
    finally:
        if opened and doc is not None:
            doc.close(True)
        # A Calc started only to look leaves again.
        if started and not has_documents(desktop):
            try:
                desktop.terminate()
            except Exception:
                pass
    say("done")


def cell(path, sheet_name, reference):
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    ctx, _ = connect(start=False)
    if ctx is None:
        raise Failure("no Calc answers")
    doc = open_document(desktop_of(ctx), url)
    if doc is None:
        raise Failure("%s is not open in Calc" % path)
    target = doc.getSheets().getByName(sheet_name).getCellRangeByName(reference)
    if target.getError() != 0:
        say("error %d" % target.getError())
    elif target.getType().value == "TEXT" or (target.getType().value == "FORMULA" and
                                                target.FormulaResultType2 == 2):
        say("text " + target.getString())
    else:
        say("value %r" % target.getValue())


def place(path, x, y, width, height):
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    ctx, _ = connect(start=False)
    doc = open_document(desktop_of(ctx), url) if ctx is not None else None
    if doc is None:
        raise Failure("%s is not open in Calc" % path)
    window = doc.getCurrentController().getFrame().getContainerWindow()
    window.setPosSize(x, y, width, height, 15)  # position and size
    window.toFront()
    say("placed")


def quit_calc():
    ctx, _ = connect(start=False)
    if ctx is None:
        return
    desktop = desktop_of(ctx)
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        doc = components.nextElement()
        try:
            doc.setModified(False)
            doc.close(True)
        except Exception:
            pass
    try:
        desktop.terminate()
    except Exception:
        pass  # the bridge goes with the office


def main(argv):
    try:
        if len(argv) == 2 and argv[1] == "write":
            job = json.load(sys.stdin)
            write(job)
        elif len(argv) in (3, 4) and argv[1] == "sheets":
            sheets(argv[2], running_only=argv[3:] == ["--running"])
        elif len(argv) == 5 and argv[1] == "cell":
            cell(argv[2], argv[3], argv[4])
        elif len(argv) == 7 and argv[1] == "place":
            place(argv[2], *(int(a) for a in argv[3:]))
        elif len(argv) == 2 and argv[1] == "quit":
            quit_calc()
        else:
            say("error usage: orbisk_calc.py write | sheets PATH [--running] | cell PATH SHEET CELL"
                " | place PATH X Y WIDTH HEIGHT | quit")
            return 2
    except Failure as failure:
        say("error " + str(failure))
        return 1
    except Exception as error:  # a UNO exception: its message is what there is
        message = getattr(error, "Message", "") or str(error) or type(error).__name__
        say("error " + message)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
