"""Orca, started for a test inside the accessibility stack of screen_reader.sh, with its speech
engine off. Its debug output goes to a pseudo-terminal, on which Python writes each line at once
(to a file it writes through a block buffer, flushed only as Orca ends or when the buffer fills),
and a thread copies it to a file: the start is seen as soon as Orca reaches it. BRLTTY, when a
braille display is asked for, also writes to a pseudo-terminal: the display's text is the first
row of that small VT100 screen. Whatever is started here is ended here, by its id."""

import os
import select
import socket
import subprocess
import threading
import time
import tty

WAIT = float(os.environ.get("ZORVA_E2E_WAIT", "10"))


class Failure(Exception):
    pass


class PseudoTerminal:
    """A pseudo-terminal whose other side a thread reads as it comes: its bytes go to take."""

    def __init__(self, take):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)  # the bytes as written: no line endings changed, no echo
        self.path = os.ttyname(self.slave)
        self.take = take
        self.stopping = False
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while not self.stopping:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if data:
                self.take(data)

    def close(self):
        self.stopping = True
        self.thread.join()
        os.close(self.slave)
        os.close(self.master)


def end(process):
    """Ends a process started here, by its id, and waits until it is gone."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Screen:
    """The small VT100 screen that BRLTTY's text-terminal driver draws: what the display shows is
    its first row, the dots of its cells the second. Only what the driver sends is understood:
    cursor moves, erasing, and characters."""

    def __init__(self, columns):
        self.columns = columns
        self.rows = [[" "] * columns for _ in range(2)]
        self.row = self.col = 0
        self.pending = b""
        self.lock = threading.Lock()
        self.history = []  # (monotonic time, first row) at each change
        self.changed = threading.Condition(self.lock)

    def take(self, data):
        with self.lock:
            before = self.first_row()
            self.pending += data
            self.parse()
            now = self.first_row()
            if now != before:
                self.history.append((time.monotonic(), now))
                self.changed.notify_all()

    def first_row(self):
        return "".join(self.rows[0]).rstrip()

    def put(self, character):
        if self.row < len(self.rows) and self.col < self.columns:
            self.rows[self.row][self.col] = character
        self.col += 1

    def parse(self):
        data = self.pending
        i = 0
        while i < len(data):
            byte = data[i]
            if byte == 0x1B:
                if i + 1 >= len(data):
                    break
                if data[i + 1] == ord("["):
                    j = i + 2
                    while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                        j += 1
                    if j >= len(data):
                        break
                    self.control(data[i + 2:j].decode(), chr(data[j]))
                    i = j + 1
                elif data[i + 1] in b"()":
                    i += 3  # a character set chosen
                else:
                    i += 2  # keypad modes
                continue
            if byte == 0x0D:
                self.col = 0
            elif byte == 0x0A:
                self.row += 1
            elif byte == 0x08:
                self.col = max(0, self.col - 1)
            elif byte >= 0x20:
                # One UTF-8 character, whole or not yet.
                length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if i + length > len(data):
                    break
                self.put(data[i:i + length].decode(errors="replace"))
                i += length
                continue
            i += 1
        self.pending = data[i:]

    def control(self, parameters, final):
        numbers = [int(p) if p.isdigit() else 0 for p in parameters.lstrip("?").split(";")]
        if final == "H":
            self.row = max(numbers[0], 1) - 1
            self.col = (max(numbers[1], 1) - 1) if len(numbers) > 1 else 0
        elif final == "J":
            for r in range(self.row, len(self.rows)):
                start = self.col if r == self.row else 0
                self.rows[r][start:] = [" "] * (self.columns - start)
        elif final == "K":
            if self.row < len(self.rows):
                self.rows[self.row][self.col:] = [" "] * (self.columns - self.col)
        elif final == "B":
            self.row += max(numbers[0], 1)
        elif final == "A":
            self.row = max(0, self.row - max(numbers[0], 1))
        elif final == "C":
            self.col += max(numbers[0], 1)
        elif final == "D":
            self.col = max(0, self.col - max(numbers[0], 1))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class BrailleDisplay:
    """BRLTTY with a display of one line of columns cells, drawn on a pseudo-terminal, and its
    BrlAPI server on a port of its own: host is what BRLAPI_HOST names."""

    FIRST_PORT = 4101  # BrlAPI's port for server 0

    def __init__(self, work, columns):
        self.screen = Screen(columns)
        self.terminal = PseudoTerminal(self.screen.take)
        folder = os.path.join(work, "brltty")
        os.makedirs(folder, exist_ok=True)
        while True:
            port = free_port()
            if port > self.FIRST_PORT:
                break
        self.port = port
        self.host = f"127.0.0.1:{port - self.FIRST_PORT}"
        self.log = open(os.path.join(work, "brltty.log"), "w")
        self.process = subprocess.Popen(
            ["brltty", "-n", "-e", "-b", "tt", "-d", self.terminal.path,
             "-B", f"lines=1,columns={columns}", "-t", "fr", "-s", "no", "-x", "no",
             "-A", f"auth=none,host={self.host}", "-U", folder, "-W", folder,
             "-F", os.path.join(folder, "preferences"), "-P", os.path.join(folder, "pid"),
             "-f", "/dev/null"],
            stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
        self.close()
        raise Failure("BRLTTY did not start: " + open(self.log.name).read())

    def close(self):
        end(self.process)
        self.terminal.close()
        self.log.close()


class Orca:
    """Orca, speech engine off; with a braille display when one is given."""

    def __init__(self, work, display=None):
        self.debug_path = os.path.join(work, "orca.debug")
        self.debug = open(self.debug_path, "wb")
        self.started = threading.Event()
        self.tail = b""
        self.terminal = PseudoTerminal(self.take)
        prefs = os.path.join(work, "orca")
        os.makedirs(prefs, exist_ok=True)
        env = dict(os.environ)
        command = ["orca", "--disable", "speech", "--user-prefs", prefs,
                   "--debug-file", self.terminal.path]
        if display is not None:
            command[3:3] = ["--enable", "braille"]
            env.update(BRLAPI_HOST=display.host, BRLAPI_AUTH="none")
        self.output = open(os.path.join(work, "orca.log"), "w")
        self.process = subprocess.Popen(command, env=env, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        # Orca takes seconds to start on a busy machine; it ends at once while another Orca of
        # this user runs, on any display.
        deadline = time.monotonic() + 6 * WAIT
        while not self.started.wait(0.2) and time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
        if not self.started.is_set():
            others = [pid for pid in subprocess.run(
                ["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                text=True).stdout.split() if pid != str(self.process.pid)]
            self.close()
            if others:
                raise Failure("Orca did not start: another Orca of this user runs (pid "
                              f"{', '.join(others)}), and Orca runs once per user")
            with open(self.debug_path, encoding="utf-8", errors="replace") as debug:
                last = debug.readlines()[-5:]
            raise Failure("Orca did not start: " + open(self.output.name).read() +
                          "; the end of its debug output:\n" + "".join(last))

    def take(self, data):
        self.debug.write(data)
        self.debug.flush()
        self.tail = (self.tail + data)[-200:]
        if b"Startup complete" in self.tail:
            self.started.set()

    def close(self):
        end(self.process)
        self.terminal.close()
        self.debug.close()
        self.output.close()
