// The main window offscreen with a model on a list of its own, and what its tests share: the boxes
// answered as they come, keys as the platform gives them, a notification's content.
#pragma once

#include "support.h"
#include "ui/qt/main_window_view.h"
#include "ui/qt/units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace zorva::qt::testing {

// What braille and a screen reader's history show of a notification: its label's text.
inline QString contentOf(QAccessibleInterface* notification)
{
    if (!notification || notification->childCount() != 1)
        return QStringLiteral("(no content)");
    QAccessibleInterface* label = notification->child(0);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->parent(), notification);
    EXPECT_EQ(notification->indexOfChild(label), 0);
    return label->text(QAccessible::Name);
}

// A key as the platform gives it, with its scan code: the window follows which keys are down.
// A key held down comes again as auto-repeated releases and presses.
inline void sendScanned(QWidget* to, QEvent::Type type, Qt::Key key, quint32 scanCode,
                        const QString& text, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text, autoRepeat);
    QApplication::sendEvent(to, &event);
}

inline bool aBoxShows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return true;
    return false;
}

// Presses OK on every message box that comes up, remembering its title and text; onBox looks
// at the window while the box stands.
class MessageCatcher {
public:
    MessageCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    seen.push_back((box->windowTitle() + u'|' + box->text()).toStdString());
                    icons.push_back(box->icon());
                    if (onBox)
                        onBox();
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        m_timer.start(10);
    }
    std::vector<std::string> seen;
    std::vector<QMessageBox::Icon> icons;
    std::function<void()> onBox;

private:
    QTimer m_timer;
};

// The view, with its beeps counted.
class BeepCountingView : public MainWindowView {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        zorva::testing::writeFile(m_dir / "dico.txt",
                                  zorva::testing::crlf({" 10,ZORVA,,,,,,,,,,"}));
        view.attach(model);
        view.show();
        model.onActivated();
    }

    QColor pixelAt(int twipsX, int twipsY)
    {
        const QImage image = view.board()->grab().toImage();
        return image.pixelColor(pixels(twipsX), pixels(twipsY));
    }

    // A game of this word, drawn from a list of its own.
    void startGameOf(std::string_view word)
    {
        zorva::testing::writeFile(
            m_dir / "dico.txt", zorva::testing::crlf({" 10," + std::string(word) + ",,,,,,,,,,"}));
        model.onActivated();
        model.onMenu(MenuItem::NewWord);
        ASSERT_EQ(model.wordCaption(), word);
    }

    zorva::testing::TempDir m_dir;
    zorva::testing::ScriptedRandom random{1, 1, 1, 1, 1, 1};
    BeepCountingView view;
    MainWindowModel model{Dictionary(m_dir / "dico.txt"), random, view};
};

} // namespace zorva::qt::testing
