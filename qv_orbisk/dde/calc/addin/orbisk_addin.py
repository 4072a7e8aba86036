# The terminal's live quotes in LibreOffice Calc: the sheet function
# ORBISK(topic; item), e.g. =ORBISK("SI";"D05;Last"), is the value the
# terminal's quote service gives that item, and follows it.
#
# The service listens on a local socket ("QVDE" in the program's folder of the
# user's runtime folder)
# and speaks the wxWidgets IPC protocol: a conversation per topic, requests
# and advise loops on "code;field" items. Every cell of one topic shares one
# conversation, kept by a thread of its own; a cell's value is a volatile
# result that the thread updates when the service advises a change, so Calc
# recalculates only the cells whose value changed. While the terminal is not
# running every cell shows #N/A; the thread connects again by itself and the
# cells come back with the values.
#
# The protocol half below needs no UNO, so that it can be tried outside Calc.

import os
import select
import socket
import struct
import threading

# The wxWidgets IPC message codes.
IPC_EXECUTE = 1
IPC_REQUEST = 2
IPC_POKE = 3
IPC_ADVISE_START = 4
IPC_ADVISE_REQUEST = 5
IPC_ADVISE = 6
IPC_ADVISE_STOP = 7
IPC_REQUEST_REPLY = 8
IPC_FAIL = 9
IPC_CONNECT = 10
IPC_DISCONNECT = 11

FORMAT_TEXT = 1
FORMAT_TABLE = 20  # the one-cell spreadsheet table ("xltable")

# How long a reply may take: the service holds a client back while a newly
# subscribed market delivers its instruments.
REPLY_TIMEOUT = 30.0
# How often a conversation tries again while the terminal is not there.
RETRY_SECONDS = 1.0
# Bounds on what one message may carry; a larger one is a broken stream.
MAX_STRING = 4096
MAX_DATA = 1 << 16
# The name of the terminal's own folder in each of the user's base folders.
PROGRAM_FOLDER = "Quorvex Orbisk"


def socket_path():
    """The service's socket, found as the terminal finds it: "QVDE" in the
    program's own folder of the user's runtime folder."""
    explicit = os.environ.get("ORBISK_QUOTE_SOCKET", "")
    if explicit:
        return explicit
    home = os.environ.get("ORBISK_HOME", "")
    if os.path.isabs(home):
        runtime = os.path.join(home, "runtime")
    else:
        runtime = os.environ.get("XDG_RUNTIME_DIR", "")
        if not os.path.isabs(runtime):
            state = os.environ.get("XDG_STATE_HOME", "")
            if not os.path.isabs(state):
                state = os.path.join(os.path.expanduser("~"), ".local", "state")
            runtime = os.path.join(state, "runtime")
    return os.path.join(runtime, PROGRAM_FOLDER, "QVDE")


def _debug(text):
    path = os.environ.get("ORBISK_ADDIN_LOG")
    if path:
        with open(path, "a") as f:
            f.write(text + "\n")


class ProtocolError(Exception):
    pass


def parse_table(data):
    """The value of a one-cell table: a float, a text, or None."""
    if len(data) < 12:
        return None
    pos = 8  # the table's head: its size record (rows, columns)
    while pos + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, pos)
        pos += 4
        body = data[pos:pos + size]
        if len(body) != size:
            return None
        if kind == 0x0001 and size == 8:
            return struct.unpack("<d", body)[0]
        if kind == 0x0002 and size >= 1:
            return body[1:1 + body[0]].decode("utf-8", "replace")
        pos += size
    return None


def _string(text):
    raw = text.encode("utf-8")
    return struct.pack("<I", len(raw)) + raw


class Connection:
    """One conversation with the service: blocking calls, advises handed to
    `on_advise(item, text)` while waiting for a reply or in `read_advise`."""

    def __init__(self, path, topic, on_advise):
        self.on_advise = on_advise
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(REPLY_TIMEOUT)
        self.buffer = b""
        try:
            self.sock.connect(path)
            self.sock.sendall(bytes([IPC_CONNECT]) + _string(topic))
            if self._byte() != IPC_CONNECT:
                raise ProtocolError("topic refused: " + topic)
        except Exception:
            self.sock.close()
            raise

    def close(self):
        try:
            self.sock.sendall(bytes([IPC_DISCONNECT]))
        except OSError:
            pass
        self.sock.close()

    def fileno(self):
        return self.sock.fileno()

    def pending(self):
        return len(self.buffer) > 0

    def _fill(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ProtocolError("the service went away")
            self.buffer += chunk

    def _take(self, n):
        self._fill(n)
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _byte(self):
        return self._take(1)[0]

    def _u32(self, limit):
        value = struct.unpack("<I", self._take(4))[0]
        if value > limit:
            raise ProtocolError("a message of %d bytes" % value)
        return value

    def _read_advise(self):
        item = self._take(self._u32(MAX_STRING)).decode("utf-8", "replace")
        self._byte()  # the format: the service advises text
        data = self._take(self._u32(MAX_DATA))
        text = data[:-1] if data.endswith(b"\0") else data
        self.on_advise(item, text.decode("utf-8", "replace"))

    def _reply(self):
        # Advises may come before the reply; each is handed on.
        while True:
            code = self._byte()
            if code != IPC_ADVISE:
                return code
            self._read_advise()

    def read_advise(self):
        """Reads one message that came unasked (an advise or the end)."""
        code = self._byte()
        if code == IPC_ADVISE:
            self._read_advise()
        elif code == IPC_DISCONNECT:
            raise ProtocolError("the service ended the conversation")
        else:
            raise ProtocolError("unexpected message %d" % code)

    def advise(self, item):
        self.sock.sendall(bytes([IPC_ADVISE_START]) + _string(item))
        return self._reply() == IPC_ADVISE_START

    def request(self, item, fmt):
        self.sock.sendall(bytes([IPC_REQUEST]) + _string(item) + bytes([fmt]))
        if self._reply() != IPC_REQUEST_REPLY:
            return None
        return self._take(self._u32(MAX_DATA))


class Quote:
    """The value of one item of one topic and whoever follows it."""

    def __init__(self, topic, item):
        self.topic = topic
        self.item = item
        self.value = None  # None: not available (#N/A)
        self.numeric = None  # unknown until the table form said
        self.listeners = []


class Conversation(threading.Thread):
    """The one connection of a topic, shared by all its quotes."""

    def __init__(self, hub, topic):
        super().__init__(name="orbisk " + topic, daemon=True)
        self.hub = hub
        self.topic = topic
        self.quotes = {}  # lower-case item -> Quote
        self.todo = []  # quotes to subscribe
        # Quotes the service refused: an instrument it has not had yet, or
        # none of that code; asked again now and then.
        self.refused = []
        self.lock = threading.Lock()
        self.wake_r, self.wake_w = os.pipe()
        os.set_blocking(self.wake_r, False)
        os.set_blocking(self.wake_w, False)
        self.stopping = False
        self.connection = None

    def add(self, quote):
        with self.lock:
            self.quotes[quote.item.lower()] = quote
            self.todo.append(quote)
        self._wake()

    def stop(self):
        self.stopping = True
        self._wake()

    def _wake(self):
        try:
            os.write(self.wake_w, b"x")
        except BlockingIOError:
            pass  # a wake is pending already

    def _on_advise(self, item, text):
        quote = self.quotes.get(item.lower())
        if quote is None:
            return
        if quote.numeric is None and text != "":
            # A value seen first as empty: its table form tells its kind.
            with self.lock:
                self.todo.append(quote)
            return
        if quote.numeric:
            try:
                value = float(text)
            except ValueError:
                value = None
        else:
            value = text
        self.hub.publish(quote, value)

    def _subscribe(self, quote):
        name = quote.item
        if not self.connection.advise(name):
            _debug("refused " + name)
            self.refused.append(quote)
            self.hub.publish(quote, None)
            return
        table = self.connection.request(name, FORMAT_TABLE)
        value = parse_table(table) if table is not None else None
        if isinstance(value, float):
            quote.numeric = True
        elif value:
            quote.numeric = False
        else:
            # An empty text: a field the instrument has not had yet.
            quote.numeric = None
        _debug("value %s %r" % (name, value))
        self.hub.publish(quote, value)

    def _drain_wake(self):
        try:
            os.read(self.wake_r, 4096)
        except OSError:
            pass

    def _lost(self):
        if self.connection is not None:
            self.connection.close()
            self.connection = None
        with self.lock:
            quotes = list(self.quotes.values())
        for quote in quotes:
            self.hub.publish(quote, None)

    def run(self):
        path = socket_path()
        while not self.stopping:
            if self.connection is None:
                try:
                    self.connection = Connection(path, self.topic, self._on_advise)
                except (OSError, ProtocolError) as error:
                    _debug("connect %r" % error)
                    self.connection = None
                    select.select([self.wake_r], [], [], RETRY_SECONDS)
                    self._drain_wake()
                    continue
                with self.lock:
                    self.todo = list(self.quotes.values())
                self.refused = []
            try:
                _debug("connected " + self.topic)
                while not self.stopping:
                    with self.lock:
                        todo, self.todo = self.todo, []
                    for quote in todo:
                        self._subscribe(quote)
                    if self.todo:
                        continue
                    if not self.connection.pending():
                        wait = RETRY_SECONDS if self.refused else None
                        ready, _, _ = select.select([self.connection, self.wake_r], [], [], wait)
                        if not ready and self.refused:
                            with self.lock:
                                self.todo.extend(self.refused)
                            self.refused = []
                        if self.wake_r in ready:
                            self._drain_wake()
                        if self.connection not in ready:
                            continue
                    self.connection.read_advise()
            except (OSError, ProtocolError) as error:
                _debug("lost %r" % error)
                self._lost()
        self._lost()


class Hub:
    """The quotes of the process, one per topic and item, and one
    conversation per topic. `notify(quote)` is called, outside every lock,
    for each value that changed."""

    def __init__(self, notify):
        self.notify = notify
        self.lock = threading.Lock()
        self.quotes = {}
        self.conversations = {}

    def quote(self, topic, item):
        key = (topic, item.lower())
        with self.lock:
            quote = self.quotes.get(key)
            if quote is not None:
                return quote, False
            quote = Quote(topic, item)
            self.quotes[key] = quote
            conversation = self.conversations.get(topic)
            if conversation is None:
                conversation = Conversation(self, topic)
                self.conversations[topic] = conversation
                conversation.start()
        conversation.add(quote)
        return quote, True

    def publish(self, quote, value):
        if value == quote.value and type(value) is type(quote.value):
            return
        quote.value = value
        self.notify(quote)

    def stop(self):
        with self.lock:
            conversations = list(self.conversations.values())
        for conversation in conversations:
            conversation.stop()


# --- the Calc side ---------------------------------------------------------

try:
    import uno
    import unohelper
    from com.sun.star.lang import XServiceInfo, XServiceName, XLocalizable
    from com.sun.star.sheet import XAddIn, XVolatileResult
    from com.sun.star.sheet import ResultEvent
    from org.quorvex.orbisk import XOrbiskQuotes
except ImportError:  # outside Calc, or the add-in's types not registered
    uno = None

IMPLEMENTATION = "org.quorvex.orbisk.QuoteFunctions.Impl"
SERVICE = "org.quorvex.orbisk.QuoteFunctions"

FUNCTION = "orbisk"
DISPLAY_NAME = "ORBISK"
DESCRIPTION = ("The live value of an item of the Quorvex Orbisk quote service; "
               "#N/A while the terminal is not running or does not know the item.")
ARGUMENTS = (("Topic", "The market code, as \"SI\"."),
             ("Item", "The instrument code and the field, as \"D05;Last\"."))


if uno is not None:

    class VolatileQuote(unohelper.Base, XVolatileResult):
        """What one cell holds: Calc listens to it for the new values."""

        def __init__(self, quote):
            self.quote = quote
            self.listeners = []
            self.lock = threading.Lock()

        def event(self):
            event = ResultEvent()
            event.Source = self
            value = self.quote.value
            event.Value = value if value is not None else uno.Any("void", None)
            return event

        def addResultListener(self, listener):
            with self.lock:
                self.listeners.append(listener)
            listener.modified(self.event())

        def removeResultListener(self, listener):
            with self.lock:
                self.listeners = [l for l in self.listeners if l != listener]

        def changed(self):
            with self.lock:
                listeners = list(self.listeners)
            event = self.event()
            for listener in listeners:
                try:
                    listener.modified(event)
                except Exception:
                    self.removeResultListener(listener)

    _hub = None
    _hub_lock = threading.Lock()
    _results = {}

    def _notify(quote):
        result = _results.get(id(quote))
        if result is not None:
            result.changed()

    def _hub_instance():
        global _hub
        with _hub_lock:
            if _hub is None:
                _hub = Hub(_notify)
            return _hub

    class QuoteFunctions(unohelper.Base, XOrbiskQuotes, XAddIn, XServiceName, XServiceInfo,
                         XLocalizable):
        def __init__(self, ctx):
            self.ctx = ctx
            self.locale = None

        # The sheet function: the same result object for the same item, so
        # that every cell naming it shares its listener.
        def orbisk(self, topic, item):
            quote, _ = _hub_instance().quote(str(topic).strip(), str(item).strip())
            with _hub_lock:
                result = _results.get(id(quote))
                if result is None:
                    result = VolatileQuote(quote)
                    _results[id(quote)] = result
            return result

        # XAddIn
        def getProgrammaticFuntionName(self, display):
            return FUNCTION if display.upper() == DISPLAY_NAME else ""

        def getDisplayFunctionName(self, name):
            return DISPLAY_NAME if name == FUNCTION else ""

        def getFunctionDescription(self, name):
            return DESCRIPTION if name == FUNCTION else ""

        def getDisplayArgumentName(self, name, index):
            return ARGUMENTS[index][0] if name == FUNCTION and 0 <= index < 2 else ""

        def getArgumentDescription(self, name, index):
            return ARGUMENTS[index][1] if name == FUNCTION and 0 <= index < 2 else ""

        def getProgrammaticCategoryName(self, name):
            return "Add-In"

        def getDisplayCategoryName(self, name):
            return "Add-In"

        # XLocalizable
        def setLocale(self, locale):
            self.locale = locale

        def getLocale(self):
            return self.locale

        # XServiceName, XServiceInfo
        def getServiceName(self):
            return SERVICE

        def getImplementationName(self):
            return IMPLEMENTATION

        def supportsService(self, name):
            return name in self.getSupportedServiceNames()

        def getSupportedServiceNames(self):
            return ("com.sun.star.sheet.AddIn", SERVICE)

    g_ImplementationHelper = unohelper.ImplementationHelper()
    g_ImplementationHelper.addImplementation(QuoteFunctions, IMPLEMENTATION,
                                             ("com.sun.star.sheet.AddIn", SERVICE))
