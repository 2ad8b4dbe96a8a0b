#!/usr/bin/python3
"""Plays one won and one lost game of zorva with keys and the letters' press action only, adds a
word through the word dialog, and listens to AT-SPI as a screen reader does. After each step an
event that a screen reader speaks (a focus move, a name or description change of the focused
object, a notification that shows, an alert) must carry the expected words; a notification says
them in its content, the labels that braille shows; until each end box, the secret word is in no
accessible string. Run by screen_reader.sh inside its accessibility stack; the game it starts, it
ends."""

import argparse
import datetime
import os
import re
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

import orca_session

SECRET = "JUIN"
BOARD = "LE JEU DU ZORVA"
WAIT = float(os.environ.get("ZORVA_E2E_WAIT", "10"))


class Failure(Exception):
    pass


class Listener:
    """What a screen reader would speak, in order, and every accessible string seen."""

    SPOKEN = [
        "object:state-changed:focused",
        "object:property-change:accessible-name",
        "object:property-change:accessible-description",
        "object:state-changed:showing",
        "window:activate",
    ]

    def __init__(self):
        self.spoken = []  # (kind, text)
        self.seen = []  # every name and description read, with the step that read it
        self.focused = None
        self.step = ""
        self.log = []  # every event, for a failure's report
        for kind in self.SPOKEN:
            pyatspi.Registry.registerEventListener(self.on_event, kind)

    def texts_of(self, obj):
        try:
            texts = [obj.name or "", obj.description or ""]
        except Exception:
            return []
        self.seen.extend((self.step, t) for t in texts if t)
        return texts

    def on_event(self, event):
        try:
            source = event.source
            role = source.getRole()
            if source.getApplication().name != "zorva":
                return
        except Exception:
            return  # an object already gone: a closed box
        name, description = self.texts_of(source)
        kind = event.type
        self.log.append(f"{self.step}: {kind} {event.detail1} [{role.value_nick}] {name!r}")
        if kind.startswith("object:state-changed:focused"):
            if event.detail1:
                self.focused = source
                self.spoken.append(("focus", f"{name} {description}"))
        elif kind.startswith("object:property-change:"):
            if self.focused is not None and source == self.focused:
                self.spoken.append(("change", f"{name} {description}"))
        elif kind.startswith("object:state-changed:showing"):
            if event.detail1 and role == pyatspi.ROLE_NOTIFICATION:
                # What braille and the reader's history show: the labels inside, as Orca reads
                # them; a label that repeats the notification's name is dropped.
                labels = [source.getChildAtIndex(i) for i in range(source.childCount)]
                content = " ".join(label.name for label in labels
                                   if label is not None and label.getRole() == pyatspi.ROLE_LABEL
                                   and label.name and label.name != name)
                self.seen.append((self.step, content))
                self.spoken.append(("notification", content))
        elif kind.startswith("window:activate"):
            if role == pyatspi.ROLE_ALERT:
                # A screen reader reads an alert whole: its name and every text in it.
                self.spoken.append(("alert", " ".join(self.all_texts(source))))
            elif role == pyatspi.ROLE_DIALOG:
                self.spoken.append(("dialog", name))

    def all_texts(self, obj, depth=0):
        texts = [t for t in self.texts_of(obj) if t]
        if depth < 20:
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child is not None:
                    texts.extend(self.all_texts(child, depth + 1))
        return texts


def pump_until(condition, what):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if condition():
            return
        time.sleep(0.02)
    raise Failure(f"waited {WAIT:.0f} s for {what}")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=False, capture_output=True, text=True).stdout


def the_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "zorva":
            return app
    return None


def find(obj, role, name, depth=0):
    """The object of this role whose name is name, or, for the board, ends with it."""
    if obj is None or depth > 20:
        return None
    if obj.getRole() == role and (obj.name == name or name == BOARD and obj.name.endswith(name)):
        return obj
    for i in range(obj.childCount):
        found = find(obj.getChildAtIndex(i), role, name, depth + 1)
        if found is not None:
            return found
    return None


class Orca:
    """Orca's debug output: each step's start is noted as Orca notes time, and once Orca has
    ended, its SPEECH OUTPUT lines are shown under the step they followed."""

    def __init__(self, steps_path):
        self.steps_path = steps_path

    def note(self, step):
        with open(self.steps_path, "a", encoding="utf-8") as steps:
            steps.write(f"{datetime.datetime.now().strftime('%H:%M:%S.%f')} {step}\n")

    @staticmethod
    def let_speak():
        time.sleep(1.5)  # Orca speaks what one step did before the next: no test, a transcript

    @staticmethod
    def transcript(steps_path, debug_path):
        with open(steps_path, encoding="utf-8") as steps:
            marks = [line.rstrip("\n").split(" ", 1) for line in steps if line.strip()]
        with open(debug_path, encoding="utf-8", errors="replace") as debug:
            text = debug.read()
        # Each SPEECH OUTPUT and BRAILLE LINE line begins with Orca's time: HH:MM:SS.micro. What
        # is spoken can run over several lines, up to its voice; a braille line is one line.
        said = []
        pieces = re.split(r"(\d\d:\d\d:\d\d\.\d{6}) - (SPEECH OUTPUT|BRAILLE LINE): ", text)
        for when, kind, body in zip(pieces[1::3], pieces[2::3], pieces[3::3]):
            if kind == "BRAILLE LINE":
                said.append((when, "Braille", body.split("\n")[0].strip().strip("'")))
            else:
                words = body.split("'{")[0].split("' {")[0].strip().strip("'")
                said.append((when, "Orca",
                             " / ".join(w.strip() for w in words.split("\n") if w.strip())))
        for i, (start, step) in enumerate(marks):
            end = marks[i + 1][0] if i + 1 < len(marks) else "99"
            print(step)
            last = None
            for when, kind, words in said:
                # A braille line drawn again the same is shown once.
                if start <= when < end and (kind, words) != last:
                    print(f"    {kind}: {words!r}")
                    last = (kind, words)


def focused_now(obj, depth=0):
    """The objects whose state says focused or selected: where the keys go."""
    found = []
    if obj is None or depth > 20:
        return found
    obj.clearCache()
    state = obj.getState()
    for flag, word in ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_SELECTED, "selected")):
        if state.contains(flag):
            found.append(f"{word} [{obj.getRole().value_nick}] {obj.name!r}")
    for i in range(obj.childCount):
        found.extend(focused_now(obj.getChildAtIndex(i), depth + 1))
    return found


class Game:
    def __init__(self, program, dico, orca=None):
        self.listener = Listener()
        self.orca = orca
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        if os.environ.get("ZORVA_E2E_QTLOG"): env["QT_LOGGING_RULES"] = os.environ["ZORVA_E2E_QTLOG"]
        self.process = subprocess.Popen([program, "--dico", dico], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.dico = dico
        self.mark = 0
        self.steps = 0

    def end(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def window(self):
        found = xdotool("search", "--onlyvisible", "--name", "LE JEU DU ZORVA v 2.00").split()
        return found[0] if found else None

    def step(self, name, act, *words, kinds=None, same_act=False):
        """Does act, then waits for one spoken event that carries every word; same_act: the
        event comes of the previous step's act."""
        self.steps += 1
        self.listener.step = name
        if not same_act:
            self.mark = len(self.listener.spoken)
        if self.orca:
            self.orca.note(name)
        act()

        def heard():
            return any(all(w in text for w in words) and (kinds is None or kind in kinds)
                       for kind, text in self.listener.spoken[self.mark:])

        try:
            pump_until(heard, f"{' + '.join(repr(w) for w in words)}")
        except Failure as failure:
            said = "\n  ".join(f"{k}: {t}" for k, t in self.listener.spoken[self.mark:])
            raise Failure(f"{name}: {failure}; heard instead:\n  {said or '(nothing)'}")
        print(f"ok {self.steps} - {name}: {words[0]!r}")
        if self.orca:
            self.orca.let_speak()

    def key(self, keys):
        return lambda: xdotool("key", keys)

    def press(self, letter):
        def act():
            button = find(the_app(), pyatspi.ROLE_PUSH_BUTTON, f"Lettre {letter}")
            if button is None:
                raise Failure(f"no push button named 'Lettre {letter}'")
            action = button.queryAction()
            names = [action.getName(i).lower() for i in range(action.nActions)]
            if "press" not in names:
                raise Failure(f"'Lettre {letter}' has no press action: {names}")
            action.doAction(names.index("press"))
        return act

    def secret_kept(self, until):
        """The secret is in no accessible string, nor anywhere in the tree now."""
        self.listener.all_texts(the_app())
        for step, text in self.listener.seen:
            if SECRET in text.replace(" ", ""):
                raise Failure(f"the secret is in '{text}' at step '{step}', before {until}")
        self.listener.seen.clear()

    def board_has_focus(self, after):
        pump_until(lambda: self.listener.focused is not None and
                   self.listener.focused.name.endswith(BOARD),
                   f"the board to have the focus after {after}")
        if self.listener.focused.getRole() == pyatspi.ROLE_MENU_ITEM:
            raise Failure(f"the focus stays on a menu item after {after}")


    def fast_misses(self, letters, first_errors):
        """Misses typed 40 ms apart: each is spoken once, in order."""
        name = f"{len(letters)} misses typed 40 ms apart"
        self.steps += 1
        self.listener.step = name
        self.mark = len(self.listener.spoken)
        if self.orca:
            self.orca.note(name)
        xdotool("type", "--delay", "40", letters.lower())
        expected = []
        for count, letter in enumerate(letters, start=first_errors):
            expected.append(f"{letter} : non. {count} erreurs sur 10.")

        def told():
            return [t for k, t in self.listener.spoken[self.mark:] if k == "notification"]

        try:
            pump_until(lambda: len(told()) >= len(expected), f"{len(expected)} notifications")
        except Failure as failure:
            raise Failure(f"{name}: {failure}; heard: {told()}")
        time.sleep(0.5)
        pump_until(lambda: True, "late notifications")
        if told() != expected:
            raise Failure(f"{name}: heard {told()}, not {expected}")
        print(f"ok {self.steps} - {name}: {expected[0]!r} ... {expected[-1]!r}")
        if self.orca:
            self.orca.let_speak()

    def letter_state(self, letter):
        return find(the_app(), pyatspi.ROLE_PUSH_BUTTON, f"Lettre {letter}").getState()


def wait_gone(title):
    pump_until(lambda: not xdotool("search", "--onlyvisible", "--name", title).split(),
               f"the window {title} to close")


def play(game):
    pump_until(lambda: game.window() is not None and the_app() is not None,
               "the main window and its accessible application")

    def focused():
        # A window just mapped may refuse the focus: it is given again until it holds.
        window = game.window()
        xdotool("windowfocus", window)
        return xdotool("getwindowfocus").strip() == window

    if game.orca:
        game.orca.note("the game starts")
    pump_until(focused, "the main window to take the focus")
    def board_focused():
        # Its focus event, or its state when the focus came before the listening did.
        if any(k == "focus" and BOARD in t for k, t in game.listener.spoken):
            return True
        board = find(the_app(), pyatspi.ROLE_FILLER, BOARD)
        board.clearCache()
        return board.getState().contains(pyatspi.STATE_FOCUSED)

    pump_until(board_focused, "the board's focus at start")
    board = find(the_app(), pyatspi.ROLE_FILLER, BOARD)
    if not board.name.startswith("Aucune partie en cours. Pour jouer"):
        raise Failure(f"the board says '{board.name}' before any game")
    if game.orca:
        game.orca.let_speak()

    # A won game: keys, and the letters' press action.
    game.step("new game by Alt+M", game.key("alt+m"), "Nouveau mot de 4 lettres",
              "Mot : blanc, blanc, blanc, blanc.")
    game.board_has_focus("Alt+M")
    game.step("Alt+M during the game", game.key("alt+m"), "Une partie est en cours.")
    # A lone Alt leaves the keys to the game: Escape after it is a key that proposes nothing.
    game.step("a lone Alt, then Escape", lambda: (xdotool("key", "alt"), xdotool("key", "Escape")),
              "Tapez une lettre minuscule, de a à z.")
    game.step("a hit", game.key("j"), "J : oui.", "Mot : J, blanc, blanc, blanc.")
    game.step("a miss", game.key("a"), "A : non. 1 erreur sur 10.")
    game.fast_misses("BCDEF", first_errors=2)
    game.step("a letter typed again", game.key("j"), "J : déjà proposée.")
    caps = "Verrouillage des majuscules activé : tapez les lettres en minuscules."
    game.step("Caps Lock on", game.key("Caps_Lock"), caps)
    game.step("a capital with Caps Lock on", game.key("k"), caps)
    xdotool("key", "Caps_Lock")
    game.step("a digit", game.key("1"), "Tapez une lettre minuscule, de a à z.")
    game.step("a hit by the press action", game.press("U"), "U : oui.",
              "Mot : J, U, blanc, blanc.")
    if game.letter_state("U").contains(pyatspi.STATE_ENABLED):
        raise Failure("the used letter U is still enabled")
    game.step("a used letter pressed", game.press("J"), "J : déjà proposée.")
    # Where-am-I reads the board's name: the whole state, and the game's name.
    board = find(the_app(), pyatspi.ROLE_FILLER, BOARD)
    state = ("6 erreurs sur 10. Mot : J, U, blanc, blanc. Lettres proposées : A, B, C, D, E, F, "
             "J, U. LE JEU DU ZORVA")
    if board.name != state:
        raise Failure(f"the board's name is '{board.name}', not '{state}'")
    if game.orca:
        # Orca's where-am-I (KP_Enter): Orca keeps the key, the game hears nothing.
        game.orca.note("where am I (KP_Enter)")
        xdotool("key", "KP_Enter")
        game.orca.let_speak()
    game.step("another hit", game.key("i"), "I : oui.", "Mot : J, U, I, blanc.")
    game.secret_kept("the win box")
    game.step("the win box", game.key("n"), "Mot : JUIN", "BRAVO", kinds={"alert"})
    game.step("back on the board after the box", game.key("Return"), BOARD,
              "Partie terminée. 6 erreurs sur 10. Mot : J, U, I, N.", kinds={"focus"})
    if not game.letter_state("U").contains(pyatspi.STATE_ENABLED):
        raise Failure("the letter U is not available again after the game")

    # The word dialog: its caption, its text box's name, Return on a focused button.
    game.step("the word dialog", game.key("F2"), "Ajout", kinds={"dialog"})
    game.step("its text box", lambda: None, "Mot à ajouter", kinds={"focus"}, same_act=True)
    game.step("Tab to OK", game.key("Tab"), "OK", kinds={"focus"})
    game.step("Tab to ANNULER", game.key("Tab"), "ANNULER", kinds={"focus"})
    game.step("Return presses ANNULER", game.key("Return"), BOARD, kinds={"focus"})
    wait_gone("^Ajout$")

    # A word added: letters erased by a refused key are spoken, and the result on the board.
    game.step("the word dialog again", game.key("F2"), "Mot à ajouter", kinds={"focus"})
    xdotool("type", "--delay", "60", "ab")
    game.step("a capital in the word box", game.key("shift+c"), "Lettre effacée : B.")
    game.step("BackSpace in the word box", game.key("BackSpace"), "Lettre effacée : A.")
    xdotool("type", "--delay", "60", "loup")
    game.step("an add confirmed", game.key("Return"), "LOUP ajouté.", kinds={"notification"})
    wait_gone("^Ajout$")
    game.step("the same word again", game.key("F2"), "Mot à ajouter", kinds={"focus"})
    xdotool("type", "--delay", "60", "loup")
    game.step("its refusal box", game.key("Return"), "HO, HO !", "Ce mot existe déjà.",
              kinds={"alert"})
    game.step("back on the board after the refusal", game.key("Return"), BOARD, kinds={"focus"})
    if game.orca:
        game.orca.note("(the end)")
        return  # the transcript is of the won game and the dialog

    # A lost game: ten misses, some typed, some pressed. What the win box said is forgotten.
    # The list holds the secret alone again.
    with open(game.dico, "w", encoding="ascii") as dico:
        dico.write(" 10,JUIN,,,,,,,,,\r\n")
    game.listener.seen.clear()
    game.step("another new game", game.key("alt+m"), "Nouveau mot de 4 lettres")
    game.board_has_focus("Alt+M")
    misses = "BCDEFGHKL"
    for count, letter in enumerate(misses, start=1):
        act = game.press(letter) if count % 3 == 0 else game.key(letter.lower())
        errors = "1 erreur sur 10." if count == 1 else f"{count} erreurs sur 10."
        game.step(f"miss {count}", act, f"{letter} : non. {errors}")
    game.secret_kept("the loss box")
    game.step("the loss box", game.key("m"), "Mot : JUIN", "PERDU", kinds={"alert"})
    game.step("back on the board after the loss", game.key("Return"), BOARD,
              "Partie terminée. 10 erreurs sur 10. Mot : blanc, blanc, blanc, blanc.",
              kinds={"focus"})

    # Alt+Q ends the game cleanly.
    xdotool("key", "alt+q")
    try:
        status = game.process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("the game did not end on Alt+Q")
    if status != 0:
        raise Failure(f"the game ended with status {status}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--dico")
    parser.add_argument("--orca", metavar="WORK",
                        help="Orca listens too, its files in WORK; afterwards, what it said and "
                             "showed at each step")
    args = parser.parse_args()
    orca = None
    if args.orca:
        try:
            orca = orca_session.Orca(args.orca)
        except orca_session.Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    steps = os.path.join(args.orca, "steps") if orca else None
    game = Game(args.program, args.dico, Orca(steps) if orca else None)
    try:
        play(game)
    except (Failure, AssertionError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        print("--- the last events:\n  " + "\n  ".join(game.listener.log[-15:]), file=sys.stderr)
        print("--- focused now: " + ", ".join(focused_now(the_app())), file=sys.stderr)
        game.end()
        output = game.process.stdout.read().decode(errors="replace")
        if output:
            print(f"--- the game's output:\n{output}", file=sys.stderr)
        return 1
    finally:
        game.end()
        if orca:
            orca.close()
            print("--- what Orca said and showed in braille (its SPEECH OUTPUT and BRAILLE LINE "
                  "lines), step by step:")
            Orca.transcript(steps, orca.debug_path)
    print(f"{game.steps} steps heard, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
