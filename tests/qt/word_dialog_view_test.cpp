// The word-entry dialog drawn offscreen: typed keys, Escape, Enter, letters that come without a
// key (a dead key, an input method, a paste, a drop) and the close box.
#include "support.h"
#include "ui/qt/word_dialog_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextCharFormat>

namespace zorva::qt {
namespace {

struct KeyCase {
    const char* name;
    std::vector<std::pair<Qt::Key, QString>> keys; // key and the text it types
    QString box;
};

std::pair<Qt::Key, QString> letter(char c)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {static_cast<Qt::Key>(Qt::Key_A + (upper - 'A')), QString(QLatin1Char(c))};
}

class WordDialogViewTest : public ::testing::Test {
protected:
    void type(WordDialogView& view, const std::vector<std::pair<Qt::Key, QString>>& keys)
    {
        for (const auto& [key, text] : keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(view.textBox(), &press);
        }
    }
    WordDialogModel model{"Suppression", {}};
};

TEST_F(WordDialogViewTest, TypedKeysGoThroughTheFilter)
{
    const auto digit1 = std::pair{Qt::Key_1, QStringLiteral("1")};
    const auto upperC = std::pair{Qt::Key_C, QStringLiteral("C")};
    const auto escape = std::pair{Qt::Key_Escape, QStringLiteral("\x1b")};
    const auto backspace = std::pair{Qt::Key_Backspace, QStringLiteral("\b")};
    const std::vector<KeyCase> cases{
        {"letters", {letter('c'), letter('h'), letter('a'), letter('t')}, QStringLiteral("chat")},
        {"digit_erases", {letter('a'), letter('b'), digit1}, QStringLiteral("a")},
        {"capital_first", {upperC, letter('h'), letter('a'), letter('t')}, QStringLiteral("hat")},
        {"escape_erases", {letter('a'), letter('b'), escape}, QStringLiteral("a")},
        {"backspace", {letter('a'), letter('b'), backspace}, QStringLiteral("a")},
    };
    for (const auto& c : cases) {
        WordDialogView view(model, nullptr);
        view.show();
        type(view, c.keys);
        EXPECT_EQ(view.textBox()->text(), c.box) << c.name;
        EXPECT_TRUE(view.isVisible()) << c.name; // Escape does not close the dialog
        EXPECT_FALSE(model.isClosed()) << c.name;
    }
}

TEST_F(WordDialogViewTest, WhatARefusedKeyErasedIsSaid)
{
    const auto key = [](Qt::Key k, const char* text, Qt::KeyboardModifiers held = {},
                        quint32 locksBefore = 0) {
        return [=](WordLineEdit* box) {
            QKeyEvent press(QEvent::KeyPress, k, held, 0, 0, locksBefore, QString::fromUtf8(text));
            QApplication::sendEvent(box, &press);
        };
    };
    const std::string capsLock =
        "Verrouillage des majuscules activé : tapez les lettres en minuscules.";
    struct Case {
        const char* name;
        std::function<void(WordLineEdit*)> act; // on a box holding "ab", the caret at its end
        std::vector<std::string> said;
    };
    const std::vector<Case> cases{
        {"a capital with Shift", key(Qt::Key_C, "C", Qt::ShiftModifier), {"Lettre effacée : B."}},
        {"a capital with Caps Lock",
         key(Qt::Key_C, "C", {}, 2),
         {"Lettre effacée : B. " + capsLock}},
        {"Backspace", key(Qt::Key_Backspace, "\b"), {"Lettre effacée : B."}},
        {"a digit at the start",
         [&](WordLineEdit* box) {
             box->home(false);
             key(Qt::Key_1, "1")(box);
         },
         {"Tapez une lettre minuscule, de a à z."}},
        {"Escape on a selection",
         [&](WordLineEdit* box) {
             box->selectAll();
             key(Qt::Key_Escape, "\x1b")(box);
         },
         {"Lettres effacées : A, B."}},
        {"Caps Lock turned on", key(Qt::Key_CapsLock, ""), {capsLock}},
        {"Caps Lock turned off", key(Qt::Key_CapsLock, "", {}, 2), {}},
        {"a letter", key(Qt::Key_C, "c"), {}},
    };
    for (const Case& c : cases) {
        WordDialogView view(model, nullptr);
        std::vector<std::string> said;
        view.textBox()->say = [&](std::string_view news) { said.emplace_back(news); };
        type(view, {letter('a'), letter('b')});
        c.act(view.textBox());
        EXPECT_EQ(said, c.said) << c.name;
    }
}

TEST_F(WordDialogViewTest, KeyChordsInTheTextBox)
{
    struct Chord {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text; // as Qt on X11 gives it
        QString box;  // after "ab" and the chord
        int beeps;
    };
    const std::vector<Chord> chords{
        {"c", Qt::Key_C, {}, QStringLiteral("c"), QStringLiteral("abc"), 0},
        {"Alt+c", Qt::Key_C, Qt::AltModifier, QStringLiteral("c"), QStringLiteral("ab"), 0},
        {"Ctrl+c", Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), QStringLiteral("ab"), 0},
        {"Meta+c", Qt::Key_C, Qt::MetaModifier, QStringLiteral("c"), QStringLiteral("ab"), 0},
        {"Ctrl+Alt+c", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("c"),
         QStringLiteral("ab"), 0},
        {"Shift+c", Qt::Key_C, Qt::ShiftModifier, QStringLiteral("C"), QStringLiteral("a"), 1},
        // AltGr is Qt's group switch on X11: it chooses the character typed, like Shift.
        {"AltGr+s (us intl)", Qt::Key_ssharp, Qt::GroupSwitchModifier, QStringLiteral("ß"),
         QStringLiteral("a"), 1},
        {"AltGr+c typing c", Qt::Key_C, Qt::GroupSwitchModifier, QStringLiteral("c"),
         QStringLiteral("abc"), 0},
        // Ctrl+M types a CR on X11: no Enter, the dialog stays.
        {"Ctrl+m", Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r"), QStringLiteral("ab"), 0},
        // The box keeps its own editing chords: Ctrl+Backspace erases the word before the caret.
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, QStringLiteral("\b"), QString(),
         0},
    };
    int beeps = 0;
    for (const Chord& chord : chords) {
        WordDialogView view(model, nullptr);
        view.show();
        view.textBox()->beep = [&beeps] { ++beeps; };
        type(view, {letter('a'), letter('b')});
        beeps = 0;
        QKeyEvent press(QEvent::KeyPress, chord.key, chord.modifiers, chord.text);
        QApplication::sendEvent(view.textBox(), &press);
        EXPECT_EQ(view.textBox()->text(), chord.box) << chord.name;
        EXPECT_EQ(beeps, chord.beeps) << chord.name;
        EXPECT_FALSE(model.isClosed()) << chord.name;
    }
}

TEST_F(WordDialogViewTest, DeleteErasesTheLetterAfterTheCaret)
{
    WordDialogView view(model, nullptr);
    view.show();
    int beeps = 0;
    view.textBox()->beep = [&beeps] { ++beeps; };
    type(view, {letter('a'), letter('b'), letter('c')});
    view.textBox()->setCursorPosition(1);
    // Delete as X11 gives it: a key with the text DEL, which the filter must never see.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(view.textBox(), &del);
    EXPECT_EQ(view.textBox()->text(), QStringLiteral("ac"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(WordDialogViewTest, EnterPressesTheFocusedButton)
{
    struct Case {
        const char* name;
        Qt::Key key;
        bool onOk; // else on ANNULER
        std::string entered;
    };
    const std::vector<Case> cases{
        {"Return on OK", Qt::Key_Return, true, "OUI"},
        {"keypad Enter on OK", Qt::Key_Enter, true, "OUI"},
        {"Return on ANNULER", Qt::Key_Return, false, ""},
    };
    for (const Case& c : cases) {
        WordDialogModel dialog{"Ajout", {}};
        WordDialogView view(dialog, nullptr);
        view.show();
        type(view, {letter('o'), letter('u'), letter('i')});
        QPushButton* button = c.onOk ? view.okButton() : view.cancelButton();
        button->setFocus();
        QTest::keyClick(button, c.key);
        EXPECT_TRUE(dialog.isClosed()) << c.name;
        EXPECT_EQ(dialog.enteredWord(), c.entered) << c.name;
        EXPECT_FALSE(view.isVisible()) << c.name;
    }
}

TEST_F(WordDialogViewTest, TheTextBoxIsNamedAfterWhatTheDialogIsFor)
{
    for (const auto& [caption, name] :
         {std::pair{"Ajout", QStringLiteral("Mot à ajouter")},
          std::pair{"Suppression", QStringLiteral("Mot à supprimer")}}) {
        WordDialogModel dialog{caption, {}};
        WordDialogView view(dialog, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(view.textBox())->text(QAccessible::Name),
                  name);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name),
                  QString::fromUtf8(caption));
    }
}

TEST_F(WordDialogViewTest, FifteenLettersAtMost)
{
    WordDialogView view(model, nullptr);
    int beeps = 0;
    std::vector<std::string> said;
    view.textBox()->beep = [&] { ++beeps; };
    view.textBox()->say = [&](std::string_view news) { said.emplace_back(news); };
    view.show();
    for (char c = 'a'; c <= 'o'; ++c)
        type(view, {letter(c)});
    EXPECT_EQ(beeps, 0);
    // A sixteenth letter, at the end or before the others: refused, with a beep and a reason.
    type(view, {letter('p')});
    view.textBox()->home(false);
    type(view, {letter('x')});
    EXPECT_EQ(view.textBox()->text(), QStringLiteral("abcdefghijklmno"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(said, (std::vector<std::string>{"15 lettres au plus.", "15 lettres au plus."}));
    // A letter typed over a selection takes its place.
    view.textBox()->setSelection(0, 1);
    type(view, {letter('z')});
    EXPECT_EQ(view.textBox()->text(), QStringLiteral("zbcdefghijklmno"));
    EXPECT_EQ(beeps, 2);
}

TEST_F(WordDialogViewTest, EnterConfirmsInCapitals)
{
    WordDialogView view(model, nullptr);
    view.show();
    type(view, {letter('l'),
                letter('o'),
                letter('u'),
                letter('p'),
                {Qt::Key_Return, QStringLiteral("\r")}});
    EXPECT_TRUE(model.isClosed());
    EXPECT_EQ(model.enteredWord(), "LOUP");
    EXPECT_FALSE(view.isVisible());
}

TEST_F(WordDialogViewTest, ButtonsAreNeitherDefaultNorCancel)
{
    WordDialogView view(model, nullptr);
    view.show();
    EXPECT_FALSE(view.okButton()->isDefault());
    EXPECT_FALSE(view.okButton()->autoDefault());
    EXPECT_FALSE(view.cancelButton()->autoDefault());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Suppression"));
    EXPECT_EQ(view.size(), QSize(188, 91));
    // Escape with the focus on a button does not cancel.
    view.okButton()->setFocus();
    QTest::keyClick(view.okButton(), Qt::Key_Escape);
    EXPECT_FALSE(model.isClosed());
    type(view, {letter('o'), letter('u'), letter('i')});
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(model.isClosed());
    EXPECT_EQ(model.enteredWord(), "");
}

TEST_F(WordDialogViewTest, OkConfirmsAndTheCloseBoxCancels)
{
    {
        WordDialogView view(model, nullptr);
        view.show();
        type(view, {letter('o'), letter('u'), letter('i')});
        QTest::mouseClick(view.okButton(), Qt::LeftButton);
        EXPECT_EQ(model.enteredWord(), "OUI");
    }
    WordDialogModel fresh{"Ajout", {}};
    WordDialogView view(fresh, nullptr);
    view.show();
    type(view, {letter('a')});
    view.close();
    EXPECT_TRUE(fresh.isClosed());
    EXPECT_EQ(fresh.enteredWord(), "");
}

// Letters that come without a key of their own, each as Qt hands it over: a dead key, compose
// and input methods commit their text in an input method event, Ctrl+V and Shift+Insert paste
// the clipboard, a drop brings its text where it falls. Each character meets the rule of a
// typed key: a beep, the letter before the caret erased, and what it erased said.
TEST_F(WordDialogViewTest, LettersThatCameWithoutTheirOwnKeyMeetTheRuleOfTypedKeys)
{
    const auto commit = [](const char* text) {
        return [=](WordLineEdit* box) {
            QInputMethodEvent committed;
            committed.setCommitString(QString::fromUtf8(text));
            QApplication::sendEvent(box, &committed);
        };
    };
    const auto paste = [](const char* text, Qt::Key key = Qt::Key_V,
                          Qt::KeyboardModifiers held = Qt::ControlModifier) {
        return [=](WordLineEdit* box) {
            QApplication::clipboard()->setText(QString::fromUtf8(text));
            QKeyEvent press(QEvent::KeyPress, key, held,
                            key == Qt::Key_V ? QStringLiteral("\x16") : QString());
            QApplication::sendEvent(box, &press);
        };
    };
    const auto drop = [](const char* text, bool atStart) {
        return [=](WordLineEdit* box) {
            QMimeData data;
            data.setText(QString::fromUtf8(text));
            const QPoint at(atStart ? 1 : box->width() - 2, box->height() / 2);
            // Qt hands a drop only to the widget that took the drag as it entered.
            QDragEnterEvent entering(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &entering);
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &dropped);
        };
    };
    struct Case {
        const char* name;
        std::function<void(WordLineEdit*)> act; // on a box holding "ab", the caret at its end
        QString box;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases{
        {"a dead key: ^ then e", commit("ê"), QStringLiteral("a"), {"Lettre effacée : B."}},
        {"a letter composed, or an input method's", commit("c"), QStringLiteral("abc"), {}},
        {"a dead key composing, then its letter",
         [&](WordLineEdit* box) {
             QInputMethodEvent composing(QStringLiteral("^"), {});
             QApplication::sendEvent(box, &composing);
             EXPECT_EQ(box->text(), QStringLiteral("ab")); // shown, not taken
             commit("ê")(box);
         },
         QStringLiteral("a"),
         {"Lettre effacée : B."}},
        {"a dead key on a selection",
         [&](WordLineEdit* box) {
             box->selectAll();
             commit("ê")(box);
         },
         QString(),
         {"Lettres effacées : A, B."}},
        {"Ctrl+V, letters", paste("chat"), QStringLiteral("abchat"), {}},
        {"Ctrl+V, letters and others",
         paste("Ch,at"),
         QStringLiteral("aat"),
         {"Lettres effacées : B, H."}},
        {"Shift+Insert",
         paste("x1", Qt::Key_Insert, Qt::ShiftModifier),
         QStringLiteral("ab"),
         {"Lettre effacée : X."}},
        {"a pasted line break erases and never confirms",
         paste("ou\r"),
         QStringLiteral("abo"),
         {"Lettre effacée : U."}},
        {"a paste past the fifteenth letter",
         paste("cdefghijklmnopqrs"),
         QStringLiteral("abcdefghijklmno"),
         {"15 lettres au plus."}},
        {"a paste with a refused character, then no room",
         paste("1cdefghijklmnopqrs"),
         QStringLiteral("acdefghijklmnop"),
         {"Lettre effacée : B. 15 lettres au plus."}},
        {"a paste over a selection",
         [&](WordLineEdit* box) {
             box->selectAll();
             paste("loup")(box);
         },
         QStringLiteral("loup"),
         {}},
        {"a paste over a selection, a refused character first",
         [&](WordLineEdit* box) {
             box->selectAll();
             paste("1c")(box);
         },
         QStringLiteral("c"),
         {"Lettres effacées : A, B."}},
        {"a paste over the first letter",
         [&](WordLineEdit* box) {
             box->setSelection(0, 1);
             paste("xy")(box);
         },
         QStringLiteral("xyb"),
         {}},
        {"a paste over two letters of a full box",
         [&](WordLineEdit* box) {
             paste("cdefghijklmno")(box);
             box->setSelection(3, 2);
             paste("xyz")(box);
         },
         QStringLiteral("abcxyfghijklmno"),
         {"15 lettres au plus."}},
        {"a drop at the end", drop("é", false), QStringLiteral("a"), {"Lettre effacée : B."}},
        {"a drop at the start", drop("lé", true), QStringLiteral("ab"), {"Lettre effacée : L."}},
    };
    for (const Case& c : cases) {
        WordDialogModel dialog{"Ajout", {}};
        WordDialogView view(dialog, nullptr);
        view.show();
        int beeps = 0;
        std::vector<std::string> said;
        view.textBox()->beep = [&beeps] { ++beeps; };
        view.textBox()->say = [&](std::string_view news) { said.emplace_back(news); };
        type(view, {letter('a'), letter('b')});
        c.act(view.textBox());
        EXPECT_EQ(view.textBox()->text(), c.box) << c.name;
        EXPECT_EQ(said, c.said) << c.name;
        EXPECT_EQ(beeps, c.said.empty() ? 0 : 1) << c.name;
        EXPECT_FALSE(dialog.isClosed()) << c.name;
    }
}

// An input method's compositions, letters the filter lets in: the box shows them as any line
// edit does, the text being composed (the preedit) included, before, across and after each
// commit. A refused letter in a commit is erased, and the next composition shows all the same.
TEST_F(WordDialogViewTest, InputMethodCompositionsShowAsInAnyLineEdit)
{
    struct Ime {
        QString commit;
        QString preedit;
        int caret = -1; // in the preedit; -1: at its end, as Qt puts it with no attribute
    };
    const auto send = [](QLineEdit* box, const Ime& e) {
        QList<QInputMethodEvent::Attribute> attributes;
        if (e.caret >= 0) {
            attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, e.caret, 1)
                       << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0,
                                                       static_cast<int>(e.preedit.size()),
                                                       QTextCharFormat());
        }
        QInputMethodEvent event(e.preedit, attributes);
        event.setCommitString(e.commit);
        QApplication::sendEvent(box, &event);
    };
    const auto n = QStringLiteral("n");
    const auto i = QStringLiteral("i");
    struct Case {
        const char* name;
        bool selectAll; // the box's "ab" selected first
        std::vector<Ime> events;
        QString text; // the plain line edit's text before the events, where it differs from "ab"
    };
    const std::vector<Case> cases{
        {"a preedit", false, {{{}, n}}, {}},
        {"a preedit committed", false, {{{}, n}, {n, {}}}, {}},
        {"a commit with the next preedit", false, {{{}, n}, {n, i}}, {}},
        {"a preedit, its commit, the next preedit", false, {{{}, n}, {n, {}}, {{}, i}}, {}},
        {"the next preedit committed too", false, {{{}, n}, {n, {}}, {{}, i}, {i, {}}}, {}},
        {"a preedit with its caret inside", false, {{{}, QStringLiteral("ni"), 1}}, {}},
        {"a commit with the next preedit, its caret inside",
         false,
         {{{}, n}, {n, QStringLiteral("ni"), 1}},
         {}},
        {"a preedit given up", false, {{{}, n}, {{}, {}}}, {}},
        {"a commit over a selection", true, {{{}, n}, {n, i}}, {}},
        // "é" refused: the B before the caret goes, as the rule of typed keys has it.
        {"a refused commit, then the next preedit",
         false,
         {{{}, QStringLiteral("e")}, {QStringLiteral("é"), n}},
         QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        WordDialogModel dialog{"Ajout", {}};
        WordDialogView view(dialog, nullptr);
        view.show();
        WordLineEdit* box = view.textBox();
        std::vector<std::string> said;
        box->say = [&](std::string_view news) { said.emplace_back(news); };
        box->beep = [] {};
        type(view, {letter('a'), letter('b')});
        // The same box as a plain line edit: same font, size and place in a dialog of its own.
        QDialog plainDialog;
        plainDialog.setFixedSize(view.size());
        QLineEdit plain(&plainDialog);
        plain.setGeometry(box->geometry());
        plain.setFont(box->font());
        plain.setMaxLength(box->maxLength());
        plain.setText(c.text.isNull() ? QStringLiteral("ab") : c.text);
        plainDialog.show();
        if (c.selectAll) {
            box->selectAll();
            plain.selectAll();
        }
        for (const Ime& e : c.events) {
            send(box, e);
            // What the box should have taken of the commit: letters alone.
            Ime taken = e;
            taken.commit.remove(QStringLiteral("é"));
            send(&plain, taken);
        }
        EXPECT_EQ(box->text(), plain.text()) << c.name;
        EXPECT_EQ(box->cursorPosition(), plain.cursorPosition()) << c.name;
        // The caret stands after the text being composed: where it stands shows the preedit.
        EXPECT_EQ(box->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
                  plain.inputMethodQuery(Qt::ImCursorRectangle).toRect())
            << c.name;
        // Drawn alike, the caret aside (it blinks in one of them).
        const auto drawn = [](QLineEdit* edit) {
            QImage image = edit->grab().toImage();
            QPainter(&image).fillRect(
                edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().adjusted(-1, 0, 1, 0),
                Qt::white);
            return image;
        };
        EXPECT_EQ(drawn(box), drawn(&plain)) << c.name;
        EXPECT_EQ(said.size(), c.text.isNull() ? 0u : 1u) << c.name;
    }
}

// The middle button pastes the platform's selection (X11's primary) where it is pressed, through
// the rule of typed keys, and replaces no text selected in the box. Run on X11 (under Xvfb): the
// offscreen platform has no selection, and there the middle button pastes nothing.
TEST_F(WordDialogViewTest, TheMiddleButtonPastesTheSelectionOnX11)
{
    QClipboard* clipboard = QApplication::clipboard();
    struct Case {
        const char* name;
        QString selection;
        std::function<void(WordLineEdit*)> before; // on a box holding "abcd", the caret at its end
        bool atStart;                              // pressed before the first letter, else after
        Qt::KeyboardModifiers held;
        QString box;
        std::vector<std::string> said;
    };
    const auto select = [](int from, int length) {
        return [=](WordLineEdit* box) { box->setSelection(from, length); };
    };
    const auto nothing = [](WordLineEdit*) {};
    const std::vector<Case> cases{
        {"at the end", QStringLiteral("xy"), nothing, false, {}, QStringLiteral("abcdxy"), {}},
        {"at the start", QStringLiteral("xy"), nothing, true, {}, QStringLiteral("xyabcd"), {}},
        {"over a selection",
         QStringLiteral("xy"),
         select(1, 2),
         false,
         {},
         QStringLiteral("abcdxy"),
         {}},
        {"with Shift, which stretches the selection to the press",
         QStringLiteral("xy"),
         select(0, 1),
         false,
         Qt::ShiftModifier,
         QStringLiteral("abcdxy"),
         {}},
        {"a refused character",
         QStringLiteral("x1y"),
         nothing,
         false,
         {},
         QStringLiteral("abcdy"),
         {"Lettre effacée : X."}},
        {"a refused character over a selection",
         QStringLiteral("É"),
         select(0, 4),
         false,
         {},
         QStringLiteral("abc"),
         {"Lettre effacée : D."}},
        {"a refused character at the start",
         QStringLiteral("É"),
         nothing,
         true,
         {},
         QStringLiteral("abcd"),
         {"Tapez une lettre minuscule, de a à z."}},
        {"past the fifteenth letter",
         QStringLiteral("efghijklmnopqrs"),
         nothing,
         false,
         {},
         QStringLiteral("abcdefghijklmno"),
         {"15 lettres au plus."}},
        {"an empty selection", QString(), select(1, 2), false, {}, QStringLiteral("abcd"), {}},
    };
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no selection: run on X11";
    for (const Case& c : cases) {
        WordDialogModel dialog{"Ajout", {}};
        WordDialogView view(dialog, nullptr);
        view.show();
        WordLineEdit* box = view.textBox();
        std::vector<std::string> said;
        int beeps = 0;
        box->say = [&](std::string_view news) { said.emplace_back(news); };
        box->beep = [&beeps] { ++beeps; };
        type(view, {letter('a'), letter('b'), letter('c'), letter('d')});
        c.before(box);
        clipboard->setText(c.selection, QClipboard::Selection);
        const QPoint at(c.atStart ? 1 : box->width() - 2, box->height() / 2);
        QTest::mouseClick(box, Qt::MiddleButton, c.held, at);
        EXPECT_EQ(box->text(), c.box) << c.name;
        EXPECT_EQ(said, c.said) << c.name;
        EXPECT_EQ(beeps, c.said.empty() ? 0 : 1) << c.name;
        EXPECT_FALSE(dialog.isClosed()) << c.name;
    }
    clipboard->clear(QClipboard::Selection);
}

TEST_F(WordDialogViewTest, TheMiddleButtonPastesNothingWithNoSelection)
{
    if (QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has a selection";
    WordDialogView view(model, nullptr);
    view.show();
    QApplication::clipboard()->setText(QStringLiteral("xy"));
    type(view, {letter('a'), letter('b')});
    QTest::mouseClick(view.textBox(), Qt::MiddleButton, {}, QPoint(view.textBox()->width() - 2, 5));
    EXPECT_EQ(view.textBox()->text(), QStringLiteral("ab"));
}

TEST_F(WordDialogViewTest, ThePastedWordIsConfirmedInCapitals)
{
    WordDialogView view(model, nullptr);
    view.show();
    QApplication::clipboard()->setText(QStringLiteral("hibou"));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(view.textBox(), &paste);
    QTest::mouseClick(view.okButton(), Qt::LeftButton);
    EXPECT_EQ(model.enteredWord(), "HIBOU");
    // The box has no menu of its own: Qt's would paste past the filter.
    EXPECT_EQ(view.textBox()->contextMenuPolicy(), Qt::PreventContextMenu);
}

} // namespace
} // namespace zorva::qt
