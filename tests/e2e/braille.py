#!/usr/bin/python3
"""Plays zorva as a deafblind player does, on a braille display of 40 cells and with no speech:
Orca with its speech off and braille on, through BrlAPI, to BRLTTY, whose text-terminal driver
draws the display on a pseudo-terminal. A won game, a lost game and an added word, with keys only.
After each key the display must show, in order, the lines of the table; a message must stay its
time, not wiped by the game's own focus moves; until each end box, the secret word is never on
the display. Run by screen_reader.sh --braille inside its accessibility stack; what it starts, it
ends. Prints what the display showed at each step, and for how long."""

import argparse
import os
import re
import subprocess
import sys
import time

import orca_session
from orca_session import Failure

SECRET = "JUIN"
CELLS = 40
WAIT = orca_session.WAIT
# How long a message must stay on the display: the news of a move, and the messages that the
# game's own focus moves used to wipe (Orca shows a message 5 s, unless a key comes first).
MOVE_STAYS = 1.0
STAYS = 4.0


def shown(text):
    """What the display shows of a line that starts at its first cell."""
    return text[:CELLS].rstrip()


def board(state):
    return shown(state + " LE JEU DU ZORVA")


NO_GAME = board("Aucune partie en cours. Pour jouer, choisissez Mot dans le menu (Alt+M).")

# Each step: its name, the keys, the line the display must show after them (a line ending in "…"
# is a beginning), and how long it must stay. A message must stay its time; the board's line
# shows the state at rest, once a message is gone, and on where-am-I. A step whose time is
# SETTLES waits until the line has stayed that long: the window, active again after a box, is
# read again first.
SETTLES = -1.0
WON = [
    ("new game by Alt+M", "alt+m",
     shown("Nouveau mot de 4 lettres. Mot : blanc, blanc, blanc, blanc."), STAYS),
    ("at rest", None, board("0 erreur sur 10. Mot : blanc, blanc, blanc, blanc."), 0),
    ("a hit", "j", "J : oui. Mot : J, blanc, blanc, blanc.", MOVE_STAYS),
    ("a miss", "a", "A : non. 1 erreur sur 10.", MOVE_STAYS),
    ("a letter typed again", "j", "J : déjà proposée.", MOVE_STAYS),
    ("a hit", "u", "U : oui. Mot : J, U, blanc, blanc.", MOVE_STAYS),
    ("a hit", "i", "I : oui. Mot : J, U, I, blanc.", MOVE_STAYS),
    ("at rest", None, board("1 erreur sur 10. Mot : J, U, I, blanc."), 0),
    ("the win box", "n", "Mot : JUIN BRAVO ! OK…", STAYS),
    ("back on the board", "Return", board("Partie terminée. 1 erreur sur 10. Mot : J, U, I, N."),
     SETTLES),
]

LOST = [
    ("new game by Alt+M", "alt+m",
     shown("Nouveau mot de 4 lettres. Mot : blanc, blanc, blanc, blanc."), STAYS),
] + [
    (f"miss {n}", letter.lower(), f"{letter} : non. {n} erreur{'s' if n > 1 else ''} sur 10.",
     MOVE_STAYS)
    for n, letter in enumerate("BCDEFGHKL", start=1)
] + [
    # Where-am-I shows the board's line at once: what the display shows first, and the letters
    # proposed further on the line (checked in Orca's own record of the line).
    ("where am I", "KP_Enter", board("9 erreurs sur 10. Mot : blanc, blanc, blanc, blanc."), 0),
    ("the loss box", "m", "Mot : JUIN PERDU ! OK…", STAYS),
    ("back on the board", "Return",
     board("Partie terminée. 10 erreurs sur 10. Mot : blanc, blanc, blanc, blanc."), SETTLES),
]

ADDED = [
    ("the word box", "F2", "Mot à ajouter…", 0),
    ("a word typed", "l o u p", "Mot à ajouter loup…", 0),
    ("the word added", "Return", "LOUP ajouté.", STAYS),
    ("at rest", None, board("Partie terminée. 10 erreurs sur 10. Mot : blanc, blanc, blanc, "
                            "blanc."), 0),
]


def matches(row, expected):
    if expected.endswith("…"):
        return row.startswith(expected[:-1])
    return row == expected


class Player:
    def __init__(self, program, dico, work):
        self.display = orca_session.BrailleDisplay(work, CELLS)
        self.orca = None
        self.game = None
        try:
            self.orca = orca_session.Orca(work, self.display)
            env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
            self.game = subprocess.Popen([program, "--dico", dico], env=env,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except Failure:
            self.close()
            raise
        self.dico = dico
        self.screen = self.display.screen
        self.steps = 0
        self.transcript = []
        self.finished = None  # the display's rows up to here are the games', the rest Orca's end

    def close(self):
        if self.game is not None:
            orca_session.end(self.game)
        if self.orca is not None:
            self.orca.close()
        self.display.close()

    def rows_since(self, index):
        with self.screen.lock:
            return list(self.screen.history[index:])

    def now_index(self):
        with self.screen.lock:
            return len(self.screen.history)

    def wait_for(self, since, expected, what):
        """The index of the first row since since that shows expected."""
        deadline = time.monotonic() + WAIT
        with self.screen.lock:
            while True:
                for i in range(since, len(self.screen.history)):
                    if matches(self.screen.history[i][1], expected):
                        return i
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"{what}: waited {WAIT:.0f} s for {expected!r}")
                self.screen.changed.wait(left)

    def stays(self, index, seconds, what):
        """The row at index stays on the display for seconds: a blank between two drawings of
        the display is no change."""
        when, row = self.screen.history[index]
        time.sleep(max(0.0, when + seconds - time.monotonic()))
        for later, other in self.rows_since(index + 1):
            if later < when + seconds and other and other != row:
                raise Failure(f"{what}: {row!r} was wiped after {later - when:.2f} s by "
                              f"{other!r}, not shown {seconds:.0f} s")

    def settles(self, index, seconds, what):
        """Waits until a row shown since index has stayed seconds: the window is read again."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            rows = self.rows_since(index)
            when, row = rows[-1]
            if time.monotonic() - when >= seconds:
                return row
            time.sleep(0.05)
        raise Failure(f"{what}: the display did not settle")

    def step(self, name, keys, expected, stay):
        self.steps += 1
        since = self.now_index()
        started = time.monotonic()
        if keys:
            subprocess.run(["xdotool", "key", "--delay", "80", *keys.split()], check=False)
        index = self.wait_for(since, expected, name)
        if stay == SETTLES:
            row = self.settles(index, MOVE_STAYS, name)
            if not matches(row, expected):
                raise Failure(f"{name}: the display settled on {row!r}, not {expected!r}")
        elif stay:
            self.stays(index, stay, name)
        self.transcript.append((name, keys, started, since))
        print(f"ok {self.steps} - {name}: {expected!r}")

    def line_recorded(self, line, what):
        """Orca wrote this whole braille line, which the display shows a part of at a time."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            with open(self.orca.debug_path, encoding="utf-8", errors="replace") as debug:
                if any("BRAILLE LINE:" in l and line in l for l in debug):
                    return
            time.sleep(0.1)
        raise Failure(f"{what}: no braille line holds {line!r}")

    def secret_kept(self, since, until):
        for _, row in self.rows_since(since):
            if SECRET in re.sub(r"[ ,]", "", row):
                raise Failure(f"the secret is on the display, '{row}', before {until}")

    def window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                "LE JEU DU ZORVA v 2.00"], capture_output=True,
                               text=True).stdout.split()
        return found[0] if found else None

    def focus(self):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            window = self.window()
            if window:
                subprocess.run(["xdotool", "windowfocus", window], check=False)
                focused = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                                         text=True).stdout.strip()
                if focused == window:
                    return
            time.sleep(0.1)
        raise Failure("the main window did not take the focus")

    def play(self, steps, until):
        since = self.now_index()
        end = next(i for i, step in enumerate(steps) if step[0].endswith("box"))
        for name, keys, expected, stay in steps[:end]:
            self.step(name, keys, expected, stay)
        self.secret_kept(since, until)
        for name, keys, expected, stay in steps[end:]:
            self.step(name, keys, expected, stay)

    def print_transcript(self):
        history = self.rows_since(0)[:self.finished]
        # How long each row stayed: until the next one, whatever step drew it.
        lasted = {}
        drawn = [(i, when) for i, (when, row) in enumerate(history) if row]
        for (i, when), (_, then) in zip(drawn, drawn[1:]):
            lasted[i] = then - when
        print("--- what the display showed (seconds after the step's key, and how long):")
        for n, (name, keys, started, since) in enumerate(self.transcript):
            print(f"{name} ({keys or 'no key'})")
            following = self.transcript[n + 1][3] if n + 1 < len(self.transcript) else len(history)
            for i in range(since, following):
                when, row = history[i]
                if row:
                    stayed = f"{lasted[i]:5.2f} s" if i in lasted else "  ... "
                    print(f"    +{when - started:5.2f} s  {stayed}  {row!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--dico", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    try:
        player = Player(args.program, args.dico, args.work)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    try:
        player.focus()
        player.wait_for(0, NO_GAME, "the board at start")
        player.settles(0, MOVE_STAYS, "the board at start")
        player.play(WON, "the win box")
        player.play(LOST, "the loss box")
        player.line_recorded("9 erreurs sur 10. Mot : blanc, blanc, blanc, blanc. Lettres "
                             "proposées : B, C, D, E, F, G, H, K, L. LE JEU DU ZORVA",
                             "the letters proposed")
        for name, keys, expected, stay in ADDED:
            player.step(name, keys, expected, stay)
        player.finished = player.now_index()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        player.print_transcript()
        print("--- the last rows: " + repr([row for _, row in player.rows_since(0)[-8:]]),
              file=sys.stderr)
        return 1
    finally:
        player.close()
    player.print_transcript()
    print(f"{player.steps} steps read, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
