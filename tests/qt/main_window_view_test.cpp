// The main window drawn offscreen: sizes, colours at their places, clicks and keys.
#include "support.h"
#include "ui/qt/fitted_text.h"
#include "ui/qt/icon.h"
#include "ui/qt/main_window_view.h"
#include "ui/qt/units.h"
#include "ui/qt/word_dialog_view.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace zorva::qt {
namespace {

using zorva::qt::testing::aBoxShows;
using zorva::qt::testing::contentOf;
using zorva::qt::testing::MessageCatcher;
using zorva::qt::testing::sendScanned;
using zorva::testing::crlf;
using zorva::testing::writeFile;
using MainWindowViewTest = zorva::qt::testing::WindowTest;

// A key as Qt on X11 gives it: its text, and the locks' state before it in the native modifiers.
void sendKey(QWidget* to, Qt::Key key, Qt::KeyboardModifiers held, const QString& text,
             quint32 locksBefore = 0)
{
    QKeyEvent press(QEvent::KeyPress, key, held, 0, 0, locksBefore, text);
    QApplication::sendEvent(to, &press);
}

TEST_F(MainWindowViewTest, ClientAreaMenuAndCaption)
{
    EXPECT_EQ(view.board()->size(), QSize(514, 209));
    EXPECT_EQ(view.windowTitle(), QStringLiteral(" LE JEU DU ZORVA v 2.00"));
    QStringList menu;
    for (QAction* action : view.menuBar()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("&Mot"), QStringLiteral("&Dico"),
                                 QStringLiteral("&Quitter")}));
    EXPECT_EQ(view.addAction()->text(), QStringLiteral("&Ajouter"));
    EXPECT_EQ(view.addAction()->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(view.deleteAction()->text(), QStringLiteral("&Supprimer"));
    EXPECT_EQ(view.deleteAction()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(view.board()->letter(25)->geometry(), QRect(345, 136, 25, 25));
    EXPECT_EQ(view.board()->letter(25)->text(), QStringLiteral("Z"));
}

TEST_F(MainWindowViewTest, ColoursStandWhereTheyBelong)
{
    // Letter backgrounds, the mask label, the credit line and both frames.
    EXPECT_EQ(pixelAt(600 + 60, 1080 + 60), QColor(255, 255, 128));  // A, a vowel
    EXPECT_EQ(pixelAt(1200 + 60, 1080 + 60), QColor(255, 255, 255)); // B
    EXPECT_EQ(pixelAt(130 + 30, 120 + 30), QColor(0, 192, 192));     // the masked word
    EXPECT_EQ(pixelAt(75 + 30, 2775 + 30), QColor(0, 255, 0));       // credit
    EXPECT_EQ(pixelAt(120 + 15, 1500), QColor(0, 0, 0));             // letter frame
    EXPECT_EQ(pixelAt(6000 + 15, 1500), QColor(0, 128, 128));        // gallows frame
    // The ground stroke is erased light grey until a miss draws it dark brown.
    EXPECT_EQ(pixelAt(6800, 2400), QColor(224, 224, 224));
    model.onMenu(MenuItem::NewWord);
    model.onKeyTyped(U'b');
    EXPECT_EQ(pixelAt(6800, 2400), QColor(128, 64, 0));
    EXPECT_EQ(pixelAt(6360, 1500), QColor(224, 224, 224)); // the post waits for the next miss
}

TEST_F(MainWindowViewTest, ClicksAndKeysReachTheGame)
{
    MessageCatcher catcher;
    QTest::mouseClick(view.board(), Qt::RightButton, {}, QPoint(480, 150));
    EXPECT_EQ(model.wordCaption(), "ZORVA");
    EXPECT_FALSE(view.newWordAction()->isEnabled());
    EXPECT_EQ(view.board()->mask()->text(), QStringLiteral(" _ _ _ _ _"));

    QTest::mouseClick(view.board()->letter(25), Qt::LeftButton); // Z
    EXPECT_FALSE(view.board()->letter(25)->isEnabled());
    EXPECT_EQ(view.board()->mask()->text(), QStringLiteral(" Z _ _ _ _"));
    // A right press on a label stays with the label.
    QTest::mouseClick(view.board()->letter(0), Qt::RightButton);
    EXPECT_TRUE(view.board()->letter(0)->isEnabled());

    QTest::keyClicks(view.board(), QStringLiteral("orva"));
    EXPECT_EQ(view.board()->mask()->text(), QStringLiteral(" Z O R V A"));
    EXPECT_EQ(catcher.seen,
              std::vector<std::string>{"LE JEU DU ZORVA|Mot : ZORVA\n\n    BRAVO !\n"});
    EXPECT_TRUE(view.newWordAction()->isEnabled());
    EXPECT_TRUE(view.board()->letter(25)->isEnabled());

    // No game now: a left press on the background gives the hint, one on a label does not.
    QTest::mouseClick(view.board()->mask(), Qt::LeftButton);
    QTest::mouseClick(view.board(), Qt::LeftButton, {}, QPoint(480, 150));
    ASSERT_EQ(catcher.seen.size(), 2u);
    EXPECT_EQ(catcher.seen[1], "PAS SI VITE...|Cliquez le bouton droit\npour jouer.\n");
}

TEST_F(MainWindowViewTest, EachBoxHasItsIcon)
{
    struct Case {
        const char* name;
        std::function<void()> play;
        QMessageBox::Icon icon;
    };
    const std::vector<Case> cases{
        {"won", [&] { QTest::keyClicks(view.board(), QStringLiteral("zorva")); },
         QMessageBox::Information},
        {"lost", [&] { QTest::keyClicks(view.board(), QStringLiteral("bcdefghijk")); },
         QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        MessageCatcher catcher;
        startGameOf("ZORVA");
        c.play();
        ASSERT_EQ(catcher.icons.size(), 1u) << c.name;
        EXPECT_EQ(catcher.icons[0], c.icon) << c.name;
    }
    // The hints, with no game: a left press on the board, a letter typed.
    MessageCatcher catcher;
    QTest::mouseClick(view.board(), Qt::LeftButton, {}, QPoint(480, 150));
    QTest::keyClicks(view.board(), QStringLiteral("e"));
    EXPECT_EQ(catcher.icons,
              (std::vector<QMessageBox::Icon>{QMessageBox::Information, QMessageBox::Information}));
}

TEST_F(MainWindowViewTest, APressReleasedOffALetterIsNoClick)
{
    startGameOf("ZORVA");
    PressKeepingLabel* z = view.board()->letter(25);
    QTest::mousePress(z, Qt::LeftButton);
    QTest::mouseRelease(z, Qt::LeftButton, {}, QPoint(z->width() + 10, z->height() / 2));
    EXPECT_TRUE(model.isLetterAvailable(25));
    // A right press between a left press and its release: no click either.
    QTest::mousePress(z, Qt::LeftButton);
    QTest::mousePress(z, Qt::RightButton);
    QTest::mouseRelease(z, Qt::LeftButton);
    EXPECT_TRUE(model.isLetterAvailable(25));
    QTest::mouseRelease(z, Qt::RightButton);
    EXPECT_TRUE(model.isLetterAvailable(25));
    // Pressed and released on it, it is a click.
    QTest::mousePress(z, Qt::LeftButton);
    QTest::mouseRelease(z, Qt::LeftButton);
    EXPECT_FALSE(model.isLetterAvailable(25));
}

TEST_F(MainWindowViewTest, AScreenReaderFollowsTheGame)
{
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(view.board());
    EXPECT_EQ(board->text(QAccessible::Name),
              QStringLiteral("Aucune partie en cours. Pour jouer, choisissez Mot dans le menu "
                             "(Alt+M). LE JEU DU ZORVA"));
    // The state is the name alone: a screen reader would say it twice.
    EXPECT_TRUE(board->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(view.board()->focusPolicy(), Qt::StrongFocus);
    const auto name = [](QObject* object) {
        return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(view.board()->gallows()), QStringLiteral("Potence : 0 erreur sur 10"));
    model.onMenu(MenuItem::NewWord);
    model.onKeyTyped(U'z');
    model.onKeyTyped(U'b');
    EXPECT_EQ(board->text(QAccessible::Name),
              QStringLiteral("1 erreur sur 10. Mot : Z, blanc, blanc, blanc, blanc. Lettres "
                             "proposées : B, Z. LE JEU DU ZORVA"));
    EXPECT_TRUE(board->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(name(view.board()->mask()),
              QStringLiteral("Mot à deviner : Z, blanc, blanc, blanc, blanc"));
    EXPECT_EQ(name(view.board()->gallows()), QStringLiteral("Potence : 1 erreur sur 10"));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(view.menuBar());
    ASSERT_EQ(menu->childCount(), 3);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), QStringLiteral("Mot"));
    EXPECT_TRUE(menu->child(0)->state().disabled);
    EXPECT_EQ(menu->child(2)->text(QAccessible::Name), QStringLiteral("Quitter"));
}

TEST_F(MainWindowViewTest, EachLetterIsAButtonWhosePressProposesIt)
{
    MessageCatcher catcher;
    startGameOf("ZORVA");
    for (int k = 0; k < kLetterCount; ++k) {
        QAccessibleInterface* letter =
            QAccessible::queryAccessibleInterface(view.board()->letter(k));
        ASSERT_TRUE(letter);
        EXPECT_EQ(letter->role(), QAccessible::Button) << k;
        EXPECT_EQ(letter->text(QAccessible::Name), QStringLiteral("Lettre ") + QChar(u'A' + k));
        EXPECT_FALSE(letter->state().focusable) << k; // no Tab stop: typing is the keys' way
        ASSERT_TRUE(letter->actionInterface()) << k;
        EXPECT_EQ(letter->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
    }
    // The mask label and the gallows are no buttons.
    EXPECT_NE(QAccessible::queryAccessibleInterface(view.board()->mask())->role(),
              QAccessible::Button);
    const auto press = [&](int k) {
        const QString mask = view.board()->mask()->text();
        QAccessible::queryAccessibleInterface(view.board()->letter(k))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        // The click comes once the caller has its answer: it may open a modal box.
        EXPECT_EQ(view.board()->mask()->text(), mask);
        QCoreApplication::sendPostedEvents();
    };
    const int beeps = view.beeps;
    press(25);
    EXPECT_EQ(view.board()->mask()->text(), QStringLiteral(" Z _ _ _ _"));
    EXPECT_EQ(view.beeps, beeps + 1); // exactly as a click: the guess beeps
    QAccessibleInterface* z = QAccessible::queryAccessibleInterface(view.board()->letter(25));
    EXPECT_TRUE(z->state().disabled);
    // A used letter is no guess: its press says so, silently for the ear of a sighted player.
    std::vector<QString> spoken;
    view.board()->tell = [&](QAccessibleEvent& event) {
        if (event.type() == QAccessible::ObjectShow)
            spoken.push_back(contentOf(event.accessibleInterface()));
    };
    press(25);
    EXPECT_EQ(view.beeps, beeps + 1);
    EXPECT_EQ(spoken, std::vector<QString>{QStringLiteral("Z : déjà proposée.")});
    press(1);
    EXPECT_EQ(model.gallowsErrors(), 1);
    for (const int k : {14, 17, 21, 0})
        press(k);
    EXPECT_EQ(catcher.seen,
              std::vector<std::string>{"LE JEU DU ZORVA|Mot : ZORVA\n\n    BRAVO !\n"});
    EXPECT_FALSE(z->state().disabled);
}

TEST_F(MainWindowViewTest, PressesQueuedOnTheWinningLetterGiveOneEndBox)
{
    MessageCatcher catcher;
    startGameOf("AB");
    const auto press = [&](int k) {
        QAccessible::queryAccessibleInterface(view.board()->letter(k))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    };
    press(0);
    QCoreApplication::sendPostedEvents();
    // A player who presses again before the end box shows: the later presses run inside the
    // box's own event loop.
    press(1);
    press(1);
    press(2);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(catcher.seen, std::vector<std::string>{"LE JEU DU ZORVA|Mot : AB\n\n    BRAVO !\n"});
    EXPECT_EQ(model.gallowsErrors(), 0);
    EXPECT_TRUE(model.isNewGameEnabled());
}

TEST_F(MainWindowViewTest, EachMoveIsSpokenOnceAsANotificationOfItsOwn)
{
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(view.board());
    struct Told {
        QAccessible::Event type;
        QAccessibleInterface* about;
    };
    std::vector<Told> told;
    view.board()->tell = [&](QAccessibleEvent& event) {
        told.push_back({event.type(), event.accessibleInterface()});
    };
    struct Move {
        const char* name;
        std::function<void()> make;
        QString spoken; // empty: nothing
        QString state;  // the board's name afterwards
    };
    const QString lowerCase = QStringLiteral("Tapez une lettre minuscule, de a à z.");
    const QString capsLock =
        QStringLiteral("Verrouillage des majuscules activé : tapez les lettres en minuscules.");
    const std::vector<Move> moves{
        {"new game", [&] { startGameOf("ZORVA"); },
         QStringLiteral("Nouveau mot de 5 lettres. Mot : blanc, blanc, blanc, blanc, blanc."),
         QStringLiteral("0 erreur sur 10. Mot : blanc, blanc, blanc, blanc, blanc. Aucune lettre "
                        "proposée. LE JEU DU ZORVA")},
        {"hit", [&] { QTest::keyClicks(view.board(), QStringLiteral("o")); },
         QStringLiteral("O : oui. Mot : blanc, O, blanc, blanc, blanc."),
         QStringLiteral("0 erreur sur 10. Mot : blanc, O, blanc, blanc, blanc. Lettre proposée : "
                        "O. LE JEU DU ZORVA")},
        {"miss", [&] { QTest::mouseClick(view.board()->letter(4), Qt::LeftButton); },
         QStringLiteral("E : non. 1 erreur sur 10."),
         QStringLiteral("1 erreur sur 10. Mot : blanc, O, blanc, blanc, blanc. Lettres proposées "
                        ": E, O. LE JEU DU ZORVA")},
        {"used", [&] { QTest::keyClicks(view.board(), QStringLiteral("o")); },
         QStringLiteral("O : déjà proposée."), QString()},
        {"used again", [&] { QTest::keyClicks(view.board(), QStringLiteral("o")); },
         QStringLiteral("O : déjà proposée."), QString()},
        {"a digit", [&] { QTest::keyClicks(view.board(), QStringLiteral("1")); }, lowerCase,
         QString()},
        {"Shift and a letter",
         [&] { sendKey(view.board(), Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B")); },
         lowerCase, QString()},
        {"Caps Lock turned on", [&] { sendKey(view.board(), Qt::Key_CapsLock, {}, QString()); },
         capsLock, QString()},
        {"a capital with Caps Lock on",
         [&] { sendKey(view.board(), Qt::Key_B, {}, QStringLiteral("B"), 2); }, capsLock,
         QString()},
        {"Caps Lock turned off", [&] { sendKey(view.board(), Qt::Key_CapsLock, {}, QString(), 2); },
         QString(), QString()},
        {"Shift with Caps Lock on types a guess",
         [&] { sendKey(view.board(), Qt::Key_B, Qt::ShiftModifier, QStringLiteral("b"), 2); },
         QStringLiteral("B : non. 2 erreurs sur 10."),
         QStringLiteral("2 erreurs sur 10. Mot : blanc, O, blanc, blanc, blanc. Lettres proposées "
                        ": B, E, O. LE JEU DU ZORVA")},
    };
    std::vector<std::pair<QAccessibleInterface*, QString>> said;
    for (const Move& move : moves) {
        told.clear();
        move.make();
        std::vector<QAccessibleInterface*> shown;
        int renamed = 0;
        int redrawn = 0;
        for (const Told& t : told) {
            if (t.type == QAccessible::ObjectShow) {
                shown.push_back(t.about);
                // The braille display shows the new state first, and then the news: a message
                // shown first would be wiped by it.
                EXPECT_EQ(redrawn, move.state.isEmpty() ? 0 : 1) << move.name;
            }
            renamed += t.type == QAccessible::NameChanged && t.about == board ? 1 : 0;
            redrawn += t.type == QAccessible::TextSelectionChanged && t.about == board ? 1 : 0;
        }
        // A change of the name is told once, for the screen reader's copy of it, and the braille
        // display drawn again once.
        EXPECT_EQ(renamed, move.state.isEmpty() ? 0 : 1) << move.name;
        EXPECT_EQ(redrawn, renamed) << move.name;
        if (!move.state.isEmpty()) {
            EXPECT_EQ(view.board()->name(), move.state) << move.name;
            EXPECT_EQ(board->text(QAccessible::Name), move.state) << move.name;
        }
        if (move.spoken.isEmpty()) {
            EXPECT_TRUE(shown.empty()) << move.name;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << move.name;
        QAccessibleInterface* notification = shown[0];
        EXPECT_EQ(notification->role(), QAccessible::Notification) << move.name;
        EXPECT_EQ(notification->object(), nullptr) << move.name; // no widget: nothing on screen
        EXPECT_EQ(notification->parent(), board) << move.name;
        EXPECT_EQ(board->child(board->indexOfChild(notification)), notification) << move.name;
        // No name: a screen reader drops a label that repeats it.
        EXPECT_TRUE(notification->text(QAccessible::Name).isEmpty()) << move.name;
        EXPECT_EQ(contentOf(notification), move.spoken) << move.name;
        for (const auto& [earlier, text] : said)
            EXPECT_NE(earlier, notification) << move.name;
        said.emplace_back(notification, move.spoken);
    }
    // No news overwrites another: each notification still holds its own, in order, as the last
    // children of the board.
    const int first = board->childCount() - static_cast<int>(said.size());
    for (std::size_t i = 0; i < said.size(); ++i) {
        EXPECT_EQ(board->child(first + static_cast<int>(i)), said[i].first) << i;
        EXPECT_EQ(contentOf(said[i].first), said[i].second) << i;
    }

    // The last sixteen stay; an older one is told gone.
    const int childrenBefore = board->childCount();
    told.clear();
    for (int i = 0; i < 16; ++i)
        QTest::keyClicks(view.board(), QStringLiteral("1"));
    EXPECT_EQ(board->childCount(), childrenBefore - static_cast<int>(said.size()) + 16);
    EXPECT_EQ(std::count_if(told.begin(), told.end(),
                            [](const Told& t) { return t.type == QAccessible::ObjectDestroyed; }),
              static_cast<long>(said.size()));
    EXPECT_EQ(contentOf(board->child(board->childCount() - 16)), lowerCase);
}

TEST_F(MainWindowViewTest, TheBoardTakesTheFocusBackAfterAMenu)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(view.board()->hasFocus());
    std::vector<QAccessible::Event> told;
    view.board()->tell = [&](QAccessibleEvent& event) {
        if (event.object() == view.board())
            told.push_back(event.type());
    };
    // The menu's access key leaves the screen reader on the menu item, though the keys still
    // reach the board: the board tells it has the focus, once the menu is done.
    view.newWordAction()->trigger();
    EXPECT_TRUE(std::find(told.begin(), told.end(), QAccessible::Focus) == told.end());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(std::find(told.begin(), told.end(), QAccessible::Focus) != told.end());
    EXPECT_TRUE(view.board()->hasFocus());
    EXPECT_EQ(model.wordCaption(), "ZORVA");
}

TEST_F(MainWindowViewTest, AMenuCommandsNewsWaitsForTheBoardsFocus)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QCoreApplication::sendPostedEvents(); // what the activation left to do
    std::vector<QAccessible::Event> told;
    view.board()->tell = [&](QAccessibleEvent& event) {
        if (event.type() == QAccessible::Focus || event.type() == QAccessible::ObjectShow)
            told.push_back(event.type());
    };
    // The access key left the screen reader on the menu item: a message shown now would be
    // wiped from the braille display when the focus comes back to the board.
    view.newWordAction()->trigger();
    EXPECT_TRUE(told.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, (std::vector{QAccessible::Focus, QAccessible::ObjectShow}));
    // The Alt of the access key, released late, tells the focus again, and no news again.
    told.clear();
    QKeyEvent alt(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(view.board(), &alt);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(std::find(told.begin(), told.end(), QAccessible::ObjectShow) == told.end());
    // Keys after it are told at once.
    told.clear();
    QTest::keyClicks(view.board(), QStringLiteral("z"));
    EXPECT_EQ(told, std::vector{QAccessible::ObjectShow});
}

TEST_F(MainWindowViewTest, TheWordBoxsNewsWaitsForTheWindow)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    std::vector<std::pair<QString, bool>> shown; // the news, and whether the window was active
    view.board()->tell = [&](QAccessibleEvent& event) {
        if (event.type() == QAccessible::ObjectShow)
            shown.emplace_back(contentOf(event.accessibleInterface()), view.isActiveWindow());
    };
    // The word typed and confirmed as soon as the dialog shows.
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<WordDialogView*>(w);
            if (dialog && dialog->isVisible()) {
                dialog->textBox()->setText(QStringLiteral("loup"));
                dialog->okButton()->click();
            }
        }
    });
    typist.start(10);
    view.addAction()->trigger();
    // The dialog gone, the window is not active yet: a screen reader would wipe the message
    // when it reads the window again.
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTRY_COMPARE(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringLiteral("LOUP ajouté."));
    EXPECT_TRUE(shown[0].second);
}

TEST_F(MainWindowViewTest, ABoxsTextLabelsItsOkForBraille)
{
    MessageCatcher catcher;
    QStringList labels;
    bool seenTied = false;
    catcher.onBox = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            QAccessibleInterface* ok =
                QAccessible::queryAccessibleInterface(box->button(QMessageBox::Ok));
            for (const auto& [label, relation] : ok->relations(QAccessible::Label))
                labels << label->text(QAccessible::Name);
            // The text seen is tied to OK: a screen reader reads it with OK, not with the box.
            auto* seen = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            seenTied = seen && !QAccessible::queryAccessibleInterface(seen)->relations().isEmpty();
        }
    };
    startGameOf("AB");
    QTest::keyClicks(view.board(), QStringLiteral("ab"));
    EXPECT_EQ(labels, QStringList{QStringLiteral("Mot : AB BRAVO !")});
    EXPECT_TRUE(seenTied);
    // The box itself says what it always said.
    EXPECT_EQ(catcher.seen, std::vector<std::string>{"LE JEU DU ZORVA|Mot : AB\n\n    BRAVO !\n"});
}

TEST_F(MainWindowViewTest, TheAltOfAnAccessKeyReleasedLateLeavesNoKeysWithTheMenuBar)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Alt+M runs "&Mot"; then, during the game it started, Mot is greyed and Alt+M is answered
    // all the same.
    for (const bool inGame : {false, true}) {
        ASSERT_EQ(view.newWordAction()->isEnabled(), !inGame);
        // Through the window, as the platform gives keys: Alt+M, Alt still down.
        QTest::keyPress(view.windowHandle(), Qt::Key_M, Qt::AltModifier);
        ASSERT_EQ(model.wordCaption(), "ZORVA") << inGame;
        QCoreApplication::sendPostedEvents();
        // A screen reader hands Alt's release back late, and the menu bar takes it for Alt
        // alone.
        view.menuBar()->setFocus(Qt::MenuBarFocusReason);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(view.board(), &release);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(view.board()->hasFocus()) << inGame;
        // Alt pressed alone afterwards is the player's own: the menu bar keeps it.
        view.menuBar()->setFocus(Qt::MenuBarFocusReason);
        QApplication::sendEvent(view.board(), &release);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(view.menuBar()->hasFocus()) << inGame;
        view.board()->setFocus();
    }
}

TEST_F(MainWindowViewTest, ALoneAltLeavesTheKeysToTheGame)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    startGameOf("ZORVA");
    // Through the window, as the platform gives keys.
    QTest::keyPress(view.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(view.windowHandle(), Qt::Key_Alt);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(view.board()->hasFocus());
    QTest::keyClick(view.windowHandle(), Qt::Key_Z, Qt::NoModifier);
    EXPECT_FALSE(model.isLetterAvailable(25));
    // The access keys still work: Alt+M during a game is answered.
    std::vector<QString> spoken;
    view.board()->tell = [&](QAccessibleEvent& event) {
        if (event.type() == QAccessible::ObjectShow)
            spoken.push_back(contentOf(event.accessibleInterface()));
    };
    QTest::keyClick(view.windowHandle(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(spoken, std::vector<QString>{QStringLiteral("Une partie est en cours.")});
    EXPECT_EQ(model.wordCaption(), "ZORVA");
}

// With a screen reader listening, a box asked for while a key is down shows once the key is up,
// and the window takes no input meanwhile: no click reaches the board or the menu bar.
TEST_F(MainWindowViewTest, ABoxAskedForWhileAKeyIsDownWaitsForItsRelease)
{
    view.screenReaderListens = [] { return true; };
    MessageCatcher catcher;
    startGameOf("AB");
    QWidget* board = view.board();
    sendScanned(board, QEvent::KeyPress, Qt::Key_A, 38, QStringLiteral("a"));
    sendScanned(board, QEvent::KeyRelease, Qt::Key_A, 38, QStringLiteral("a"));
    struct MouseSpy : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            const QEvent::Type type = event->type();
            seen += type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                    type == QEvent::MouseButtonDblClick;
            return false;
        }
    } spy;
    board->installEventFilter(&spy);
    view.menuBar()->installEventFilter(&spy);
    bool waited = false;
    // Runs in the first event loop after the winning letter: the wait's, or the box's.
    QTimer::singleShot(0, [&] {
        waited = !aBoxShows();
        QTest::mouseDClick(board, Qt::RightButton, {}, QPoint(480, 150));
        QTest::mouseDClick(view.menuBar(), Qt::LeftButton, {},
                           view.menuBar()->actionGeometry(view.newWordAction()).center());
        EXPECT_EQ(spy.seen, 0);
        sendScanned(board, QEvent::KeyRelease, Qt::Key_B, 56, QStringLiteral("b"));
    });
    sendScanned(board, QEvent::KeyPress, Qt::Key_B, 56, QStringLiteral("b")); // the winning letter
    EXPECT_TRUE(waited);
    EXPECT_EQ(catcher.seen, std::vector<std::string>{"LE JEU DU ZORVA|Mot : AB\n\n    BRAVO !\n"});
    EXPECT_TRUE(model.isNewGameEnabled()); // the double clicks started no game
    EXPECT_EQ(model.wordCaption(), "");
}

// A key whose release went to another window holds the box no longer than the wait's bound, and
// no later box at all.
TEST_F(MainWindowViewTest, AKeyReleasedElsewhereHoldsNoLaterBox)
{
    view.screenReaderListens = [] { return true; };
    MessageCatcher catcher;
    startGameOf("A");
    bool waited = false;
    QTimer::singleShot(0, [&] { waited = !aBoxShows(); });
    // The winning letter; its release never comes.
    sendScanned(view.board(), QEvent::KeyPress, Qt::Key_A, 38, QStringLiteral("a"));
    EXPECT_TRUE(waited);
    ASSERT_EQ(catcher.seen.size(), 1u);
    // No key is down now: the hint box shows at once.
    waited = true;
    QTimer::singleShot(0, [&] { waited = !aBoxShows(); });
    QTest::mouseClick(view.board(), Qt::LeftButton, {}, QPoint(480, 150));
    EXPECT_FALSE(waited);
    ASSERT_EQ(catcher.seen.size(), 2u);
    EXPECT_EQ(catcher.seen[1], "PAS SI VITE...|Cliquez le bouton droit\npour jouer.\n");
}

TEST_F(MainWindowViewTest, TheSecretIsInNoWidgetAndNoAccessibleText)
{
    startGameOf("KIWI");
    model.onKeyTyped(U'w');
    QStringList texts;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node)
            return;
        for (const auto kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
            texts << node->text(kind);
        for (int c = 0; c < node->childCount(); ++c)
            walk(node->child(c));
    };
    walk(QAccessible::queryAccessibleInterface(&view));
    QList<QWidget*> widgets = view.findChildren<QWidget*>();
    widgets << &view;
    for (QWidget* w : widgets) {
        texts << w->accessibleName() << w->accessibleDescription() << w->toolTip() << w->statusTip()
              << w->whatsThis() << w->windowTitle();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
    }
    // The walk reached the board: the mask is read out with its one revealed letter.
    EXPECT_TRUE(texts.contains(QStringLiteral("Mot à deviner : blanc, blanc, W, blanc")));
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains(QStringLiteral("KIWI"))) << t.toStdString();
}

TEST_F(MainWindowViewTest, KeyChordsInTheMainWindow)
{
    enum Outcome { Guess, Beep, Nothing };
    struct Chord {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text; // as Qt on X11 gives it
        int letter;   // the letter label that a guess would use up
        Outcome outcome;
    };
    const std::vector<Chord> chords{
        {"b", Qt::Key_B, {}, QStringLiteral("b"), 1, Guess},
        {"Alt+b", Qt::Key_B, Qt::AltModifier, QStringLiteral("b"), 1, Nothing},
        {"Ctrl+b", Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"), 1, Nothing},
        {"Meta+b", Qt::Key_B, Qt::MetaModifier, QStringLiteral("b"), 1, Nothing},
        {"Ctrl+Alt+b", Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("b"), 1,
         Nothing},
        {"Alt+Shift+b", Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("B"), 1,
         Nothing},
        {"Shift+b", Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"), 1, Beep},
        // AltGr is Qt's group switch on X11: it chooses the character typed, like Shift.
        {"AltGr+q (us intl)", Qt::Key_Adiaeresis, Qt::GroupSwitchModifier, QStringLiteral("ä"), 16,
         Beep},
        {"AltGr+s (us intl)", Qt::Key_ssharp, Qt::GroupSwitchModifier, QStringLiteral("ß"), 18,
         Beep},
        {"AltGr+e typing e", Qt::Key_E, Qt::GroupSwitchModifier, QStringLiteral("e"), 4, Guess},
    };
    for (const Chord& chord : chords) {
        startGameOf("ZORVA");
        const int beeps = view.beeps;
        QKeyEvent press(QEvent::KeyPress, chord.key, chord.modifiers, chord.text);
        QApplication::sendEvent(view.board(), &press);
        const bool used = !model.isLetterAvailable(chord.letter);
        EXPECT_EQ(used, chord.outcome == Guess) << chord.name;
        // A guess beeps too; a refused character beeps alone.
        EXPECT_EQ(view.beeps - beeps, chord.outcome == Nothing ? 0 : 1) << chord.name;
        EXPECT_EQ(view.board()->mask()->text(), QStringLiteral(" _ _ _ _ _")) << chord.name;
        // Back to no game: every letter guessed, the word is lost or won.
        MessageCatcher catcher;
        for (const char32_t c : U"zorvabcdefghijk")
            if (c && model.isLetterAvailable(static_cast<int>(c - U'a')))
                model.onKeyTyped(c);
        ASSERT_TRUE(model.isNewGameEnabled()) << chord.name;
    }
}

TEST_F(MainWindowViewTest, AltWithAnAccessKeyOpensTheMenu)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    writeFile(m_dir / "dico.txt", crlf({" 10,KIWI,,,,,,,,,,"}));
    model.onActivated();
    QTest::keyClick(&view, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(model.wordCaption(), "KIWI"); // "&Mot" started a game
    EXPECT_TRUE(model.isLetterAvailable(12));
}

TEST_F(MainWindowViewTest, OneRefreshPerEventAndOneBeforeTheBox)
{
    MessageCatcher catcher;
    QString maskAtBox;
    QColor headAtBox;
    catcher.onBox = [&] {
        maskAtBox = view.board()->mask()->text();
        headAtBox = pixelAt(6720 + 247, 720 + 20);
    };
    startGameOf("ZORVA");
    int before = view.refreshCount();
    model.onKeyTyped(U'z'); // a hit: the letter, the mask
    EXPECT_EQ(view.refreshCount() - before, 1);
    before = view.refreshCount();
    model.onKeyTyped(U'z'); // used already: a beep, nothing to draw
    EXPECT_EQ(view.refreshCount(), before);
    before = view.refreshCount();
    for (const char32_t c : {U'o', U'r', U'v'})
        model.onKeyTyped(c);
    EXPECT_EQ(view.refreshCount() - before, 3);
    before = view.refreshCount();
    model.onKeyTyped(U'a'); // the winning letter: once before the box, once after the reset
    EXPECT_EQ(view.refreshCount() - before, 2);
    EXPECT_EQ(maskAtBox, QStringLiteral(" Z O R V A"));

    startGameOf("ZORVA");
    for (const char32_t c : U"bcdefghij")
        if (c)
            model.onKeyTyped(c);
    before = view.refreshCount();
    model.onKeyTyped(U'k'); // the tenth miss: the red head under the box
    EXPECT_EQ(view.refreshCount() - before, 2);
    EXPECT_EQ(headAtBox, QColor(255, 0, 0));
    ASSERT_EQ(catcher.seen.size(), 2u);
}

TEST_F(MainWindowViewTest, FifteenLettersShowWholeAndLongerWordsAreElided)
{
    MessageCatcher catcher;
    const QString wide(15, u'W');
    startGameOf(wide.toStdString());
    model.onKeyTyped(U'w');
    QLabel* mask = view.board()->mask();
    QString whole;
    for (int i = 0; i < 15; ++i)
        whole += QStringLiteral(" W");
    EXPECT_EQ(mask->text(), whole);
    EXPECT_LE(QFontMetrics(mask->font()).horizontalAdvance(whole), mask->contentsRect().width());
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0], "LE JEU DU ZORVA|Mot : WWWWWWWWWWWWWWW\n\n    BRAVO !\n");

    // A million letters: the ends of the mask and of the word, the middle elided.
    const std::string huge = "Q" + std::string(999'998, 'U') + "Z";
    startGameOf(huge);
    model.onKeyTyped(U'q');
    EXPECT_TRUE(mask->text().startsWith(QStringLiteral(" Q _ _"))) << mask->text().toStdString();
    EXPECT_TRUE(mask->text().contains(u'…'));
    EXPECT_TRUE(mask->text().endsWith(QStringLiteral("_ _")));
    EXPECT_LE(QFontMetrics(mask->font()).horizontalAdvance(mask->text()),
              mask->contentsRect().width());
    EXPECT_LT(mask->accessibleName().size(), 1000);
    for (const char32_t c : {U'u', U'z'})
        model.onKeyTyped(c);
    ASSERT_EQ(catcher.seen.size(), 2u);
    const QString box = QString::fromStdString(catcher.seen[1]);
    EXPECT_TRUE(box.startsWith(QStringLiteral("LE JEU DU ZORVA|Mot : QUUU"))) << catcher.seen[1];
    EXPECT_TRUE(box.endsWith(QStringLiteral("UUUZ\n\n    BRAVO !\n"))) << catcher.seen[1];
    EXPECT_LT(box.size(), 200);
}

// A box's lines get half the screen's width less the icon and margins, 400 pixels at most and
// 300 at least: on a wide screen a line that a narrow one elides shows whole.
TEST(BoxLines, HalfTheScreenLessTheIconBetween300And400Pixels)
{
    const std::vector<std::pair<int, int>> cases{
        {640, 300}, {800, 300}, {900, 350}, {1280, 400}, {1920, 400}, {3840, 400},
    };
    for (const auto& [screen, line] : cases)
        EXPECT_EQ(boxLineWidth(screen), line) << screen;
}

TEST(Icon, ThirtyTwoPixelsInStandardColoursAndSharpWhenLarger)
{
    const QImage small = iconImage(32);
    EXPECT_EQ(small.size(), QSize(32, 32));
    const QList<QColor> standard{QColor(192, 192, 192), QColor(128, 128, 0), QColor(0, 0, 0),
                                 QColor(255, 0, 0)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_TRUE(standard.contains(small.pixelColor(x, y))) << x << "," << y;
    EXPECT_EQ(small.pixelColor(8, 12), QColor(128, 128, 0)); // the post
    EXPECT_EQ(small.pixelColor(15, 27), QColor(0, 0, 0));    // the base
    EXPECT_EQ(iconImage(256).pixelColor(8 * 8, 12 * 8), QColor(128, 128, 0));
}

} // namespace
} // namespace zorva::qt
