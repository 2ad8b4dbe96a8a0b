// The main window on screen: draws the main window model with Qt Widgets and turns Qt's input
// into the model's events.
#pragma once

#include "ui/main_window.h"
#include "ui/qt/announcer.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QEventLoop;

namespace zorva::qt {

/// A label on a coloured background inside a one-pixel black border, that keeps every mouse
/// press for itself; a left click on it (press and release inside) is reported through onClick.
/// A letter is a push button to assistive technology, whose press action clicks it.
class PressKeepingLabel : public QLabel {
public:
    enum class Kind { Plain, Letter };
    PressKeepingLabel(Colour background, QWidget* parent, Kind kind = Kind::Plain);
    std::function<void()> onClick;
    Kind kind() const noexcept { return m_kind; }
    /// The press action of assistive technology: a click, once the action's call has returned
    /// (the click may open a modal box, and the caller waits for its answer).
    void pressSoon();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_background;
    Kind m_kind;
    bool m_pressed = false;
};

/// The client area: frames, gallows and head are painted; the labels are children.
class Board : public QWidget {
public:
    Board(MainWindowModel*& model, QWidget* parent);

    PressKeepingLabel* letter(int k) const { return m_letters.at(static_cast<std::size_t>(k)); }
    QLabel* mask() const { return m_mask; }
    QWidget* gallows() const { return m_gallows; }
    /// Draws the model again: what can be seen of it, nothing more.
    void refresh();
    /// The end of an event: tells assistive technology its news (empty: nothing new).
    void eventHandled(std::string_view news);
    /// What a screen reader reads of the board on focus and where-am-I, and a braille display
    /// shows at rest: its state, then the game's name.
    const QString& name() const noexcept { return m_name; }
    /// The notifications through which the news of each move is spoken: children of the board
    /// to assistive technology, and no widgets.
    const Announcer& announcer() const { return m_announcer; }
    /// Hands an event to assistive technology: Qt's, unless replaced (a test listens here).
    std::function<void(QAccessibleEvent&)> tell = [](QAccessibleEvent& event) {
        QAccessible::updateAccessibility(&event);
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Brings the name up to date, and the braille display with it.
    void rename();
    /// Says the news at once to the screen reader, whose focus is on the board.
    void sayNow(const QString& message);

    MainWindowModel*& m_model;
    QString m_name;
    Announcer m_announcer;
    QFont m_maskFont;
    QLabel* m_mask;
    QWidget* m_gallows; // no pixels of its own: it names the drawing for screen readers
    std::array<PressKeepingLabel*, kLetterCount> m_letters{};
};

class MainWindowView : public QMainWindow, public Shell {
public:
    explicit MainWindowView(QWidget* parent = nullptr);

    /// Times the view has drawn the model again.
    int refreshCount() const noexcept { return m_refreshes; }

    /// Shows the model; the model must outlive the view's use of it.
    void attach(MainWindowModel& model);

    /// Start-up: places the window on its screen as the model says.
    void placeOnScreen();

    Board* board() const { return m_board; }
    QAction* newWordAction() const { return m_newWord; }
    QAction* addAction() const { return m_add; }
    QAction* deleteAction() const { return m_delete; }
    QAction* quitAction() const { return m_quit; }
    /// Whether a screen reader listens: Qt's answer, unless replaced (a test listens here).
    std::function<bool()> screenReaderListens = [] { return QAccessible::isActive(); };
    /// The screen the window starts on, where it stands among the desktop's screens: the
    /// window's own, unless replaced (a test gives screens of its own shapes here).
    std::function<QRect()> screenGeometry = [this] {
        const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
        return on ? on->geometry() : QRect();
    };

    // Shell
    void changed() override;
    void beep() override;
    void showMessage(std::string_view title, std::string_view text, MessageIcon icon) override;
    void runWordDialog(WordDialogModel& dialog) override;
    WindowGeometry frameInTwips() const override;
    void eventHandled(std::string_view news) override;
    void quit() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The board takes the keyboard focus back, and tells assistive technology so when it never
    /// lost it (a menu's access key leaves the screen reader on the menu item); then the news
    /// held since a menu command is told.
    void takeFocusBack();
    /// Tells the news held since a menu command, once the window is active and the board's focus
    /// told: a screen reader that moves its focus back to the board wipes a message shown before
    /// from the braille display.
    void sayHeldNews();
    /// A box or dialog asked for while a key is down shows once it is up: a screen reader that
    /// gets the key's release after the box took the focus takes the box for a window it has
    /// read already, and never reads it.
    void waitForKeysUp();

    MainWindowModel* m_model = nullptr;
    Board* m_board;
    QAction* m_newWord;
    QAction* m_add;
    QAction* m_delete;
    QAction* m_quit;
    int m_refreshes = 0;
    bool m_altReleasePending = false; // a menu's access key ran its command, Alt still down
    std::set<quint32> m_keysDown;     // by scan code
    bool m_inCommand = false;         // a menu command runs, maybe waiting in a box
    bool m_holdingNews = false;       // a menu command ran: its news waits for the focus
    std::vector<std::string> m_heldNews;
    QEventLoop* m_untilKeysUp = nullptr;
};

} // namespace zorva::qt
