#include "ui/qt/main_window_view.h"

#include "ui/accessible_text.h"
#include "ui/qt/fitted_text.h"
#include "ui/qt/key_state.h"
#include "ui/qt/units.h"
#include "ui/qt/word_dialog_view.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcutEvent>
#include <QTimer>

namespace zorva::qt {
namespace {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The width of the screen a box shows on, as much of it as windows may take.
int availableWidth(const QWidget& box)
{
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 800;
}

// How long a box waits for the keys held when it was asked for to be released.
constexpr int kKeysUpWithin = 500; // milliseconds

// "Mot : " and the longest word the dialog lets in: a line no longer is never elided.
constexpr qsizetype kWholeBoxLineCharacters = 6 + static_cast<qsizetype>(kMaxWordLetters);

// The mask of the longest word the word-entry dialog lets in: up to it, the mask shows whole.
constexpr qsizetype kWholeMaskCharacters = 2 * static_cast<qsizetype>(kMaxWordLetters);

// The board to assistive technology: its state and the game's name as its name, and after its own
// children the notifications of its news.
class BoardAccessible : public QAccessibleWidget {
public:
    explicit BoardAccessible(Board* board) : QAccessibleWidget(board, QAccessible::Client) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return board()->name();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override
    {
        return QAccessibleWidget::childCount() + board()->announcer().count();
    }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        return index < own ? QAccessibleWidget::child(index) : board()->announcer().at(index - own);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int kept = board()->announcer().indexOf(child);
        return kept >= 0 ? QAccessibleWidget::childCount() + kept
                         : QAccessibleWidget::indexOfChild(child);
    }

private:
    const Board* board() const { return static_cast<const Board*>(widget()); }
};

// A lone Alt leaves the keys to the game. Qt would hand them to the menu bar, showing nothing
// and telling a screen reader nothing; with a screen reader listening, Qt 6.4 also leaves that
// mode again at once in some runs. The access keys (Alt+M, Alt+D...) work as ever.
class LoneAltKeepsKeysStyle : public QProxyStyle {
public:
    explicit LoneAltKeepsKeysStyle(QObject* parent) { setParent(parent); }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// A letter to assistive technology: a push button whose press action is a click. It takes no
// keyboard focus: typing the letter is the keyboard's way.
class LetterAccessible : public QAccessibleWidget {
public:
    explicit LetterAccessible(PressKeepingLabel* letter)
        : QAccessibleWidget(letter, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<PressKeepingLabel*>(widget())->pressSoon();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object)
{
    if (auto* board = dynamic_cast<Board*>(object))
        return new BoardAccessible(board);
    // Asked for as soon as the label is made (Qt caches the answer): the kind is known by then.
    auto* label = dynamic_cast<PressKeepingLabel*>(object);
    if (label && label->kind() == PressKeepingLabel::Kind::Letter)
        return new LetterAccessible(label);
    return nullptr;
}

} // namespace

PressKeepingLabel::PressKeepingLabel(Colour background, QWidget* parent, Kind kind)
    : QLabel(parent), m_background(toQColor(background)), m_kind(kind)
{
    // Even when disabled, a press on a label must not fall through to the window's routing.
    setAttribute(Qt::WA_NoMousePropagation);
    setContentsMargins(1, 1, 1, 1);
}

void PressKeepingLabel::pressSoon()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onClick)
                onClick(); // a used letter is refused as its click is
        },
        Qt::QueuedConnection);
}

void PressKeepingLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QLabel::paintEvent(event);
}

void PressKeepingLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PressKeepingLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click && onClick)
        onClick();
}

Board::Board(MainWindowModel*& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_announcer(this)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    (void)factoryInstalled;
    setFixedSize(pixels(layout::kClientWidth), pixels(layout::kClientHeight));
    setFocusPolicy(Qt::StrongFocus);

    m_maskFont = sansSerif(layout::kMaskFontPoints, true);
    m_mask = new PressKeepingLabel(layout::kMaskBackground, this);
    m_mask->setGeometry(pixels(layout::kMask));
    m_mask->setAlignment(Qt::AlignCenter);
    m_mask->setFont(m_maskFont);
    m_mask->setAccessibleName(QStringLiteral("Mot à deviner : ") + text(spokenMask({})));

    const QFont letterFont = sansSerif(layout::kLetterFontPoints, true);

    for (int k = 0; k < kLetterCount; ++k) {
        const auto& place = layout::kLetters.at(static_cast<std::size_t>(k));
        auto* label =
            new PressKeepingLabel(place.background, this, PressKeepingLabel::Kind::Letter);
        label->setGeometry(pixels(place.left), pixels(place.top), pixels(layout::kLetterSize),
                           pixels(layout::kLetterSize));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(letterFont);
        label->setText(QString(QChar(u'A' + k)));
        label->setAccessibleName(text(spokenLetter(k)));
        label->onClick = [this, k] {
            if (m_model)
                m_model->onLetterClicked(k);
        };
        m_letters.at(static_cast<std::size_t>(k)) = label;
    }

    auto* credit = new PressKeepingLabel(layout::kCreditBackground, this);
    credit->setGeometry(pixels(layout::kCredit));
    credit->setAlignment(Qt::AlignCenter);
    credit->setText(text(layout::kCreditText));

    m_gallows = new QWidget(this);
    m_gallows->setGeometry(pixels(layout::kGallowsFrame));
    m_gallows->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_gallows->setAccessibleName(text(spokenGallows(0)));
    // The word of the game in progress is in no widget: it stays in the model.
    m_name = text(spokenBoard({}));
}

void Board::refresh()
{
    if (!m_model)
        return;
    const FittedText mask =
        fitText(m_model->maskCaption(), m_maskFont, m_mask->contentsRect().width(),
                kWholeMaskCharacters, ShortText::Squeezed);
    if (m_mask->font().stretch() != mask.stretch) {
        QFont font = m_maskFont;
        font.setStretch(mask.stretch);
        m_mask->setFont(font);
    }
    m_mask->setText(mask.text);
    const QString spoken =
        QStringLiteral("Mot à deviner : ") + text(spokenMask(mask.text.toStdString()));
    if (m_mask->accessibleName() != spoken)
        m_mask->setAccessibleName(spoken);
    for (int k = 0; k < kLetterCount; ++k)
        letter(k)->setEnabled(m_model->isLetterAvailable(k));
    const QString gallows = text(spokenGallows(m_model->gallowsErrors()));
    if (m_gallows->accessibleName() != gallows)
        m_gallows->setAccessibleName(gallows);
    rename();
    update();
}

void Board::rename()
{
    const QString name = text(m_model->spokenBoard());
    if (name == m_name)
        return;
    m_name = name;
    // Told even when no screen reader speaks it: its copy of the name would go stale.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    tell(changed);
    // Orca draws its braille line again on a text selection change, and says nothing of one on
    // an object with no text: the display shows the new state. Told before the move's news,
    // whose message Orca shows for its time, and then the line it had.
    QAccessibleTextSelectionEvent redraw(this, -1, -1);
    tell(redraw);
}

void Board::eventHandled(std::string_view news)
{
    if (!news.empty())
        sayNow(text(news));
}

void Board::sayNow(const QString& message)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(this, message);
    tell(announcement);
#else
    // Qt 6.4 has no announcement event, and the name or description changes it sends carry no
    // text (Orca 43 cannot speak them): the news is a notification that shows.
    m_announcer.say(message, tell);
#endif
}

void Board::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto frame = [&](const layout::Rect& r, Colour colour) {
        const double inset = layout::kFrameWidthPixels / 2.0;
        painter.setPen(QPen(toQColor(colour), layout::kFrameWidthPixels, Qt::SolidLine,
                            Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(pixelsF(r.left) + inset, pixelsF(r.top) + inset,
                                pixelsF(r.width) - 2 * inset, pixelsF(r.height) - 2 * inset));
    };
    frame(layout::kLetterFrame, layout::kLetterFrameColour);
    frame(layout::kGallowsFrame, layout::kGallowsFrameColour);

    for (int k = 0; k < kStrokeCount; ++k) {
        const auto& line = layout::kStrokes.at(static_cast<std::size_t>(k));
        const Colour colour = m_model ? m_model->strokeColour(k) : kErased;
        painter.setPen(QPen(toQColor(colour), line.widthPixels, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(pixelsF(line.x1), pixelsF(line.y1)),
                         QPointF(pixelsF(line.x2), pixelsF(line.y2)));
    }

    const auto& box = layout::kHead;
    const double diameter = pixelsF(std::min(box.width, box.height));
    const QRectF circle(pixelsF(box.left) + (pixelsF(box.width) - diameter) / 2,
                        pixelsF(box.top) + (pixelsF(box.height) - diameter) / 2, diameter,
                        diameter);
    const double inset = layout::kHeadWidthPixels / 2.0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(toQColor(m_model ? m_model->headColour() : kErased), layout::kHeadWidthPixels));
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
}

void Board::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_model)
        return;
    switch (event->button()) {
    case Qt::LeftButton:
        m_model->onMousePress(MouseButton::Left);
        break;
    case Qt::RightButton:
        m_model->onMousePress(MouseButton::Right);
        break;
    case Qt::MiddleButton:
        m_model->onMousePress(MouseButton::Middle);
        break;
    default:
        m_model->onMousePress(MouseButton::Other);
        break;
    }
}

void Board::keyPressEvent(QKeyEvent* event)
{
    if (turnsCapsLockOn(*event) && m_model)
        m_model->onCapsLockOn();
    const QString typed = event->text();
    // Qt gives Alt+B the text "b": the modifiers go with it, and the model tells chords apart.
    if (typed.isEmpty() || !m_model) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const KeyModifiers held = heldWith(*event);
    for (const char32_t c : typed.toUcs4())
        m_model->onKeyTyped(c, held);
}

MainWindowView::MainWindowView(QWidget* parent)
    : QMainWindow(parent), m_board(new Board(m_model, this))
{
    // The icon is the application's, set once for every window (main.cpp).
    setWindowTitle(text(layout::kCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setContextMenuPolicy(Qt::NoContextMenu);
    setCentralWidget(m_board);

    m_newWord = menuBar()->addAction(QStringLiteral("&Mot"));
    QMenu* dico = menuBar()->addMenu(QStringLiteral("&Dico"));
    m_add = dico->addAction(QStringLiteral("&Ajouter"));
    m_add->setShortcut(QKeySequence(Qt::Key_F2));
    m_delete = dico->addAction(QStringLiteral("&Supprimer"));
    m_delete->setShortcut(QKeySequence(Qt::Key_F3));
    m_quit = menuBar()->addAction(QStringLiteral("&Quitter"));
    // Made after the menu bar, so that it goes after it.
    menuBar()->setStyle(new LoneAltKeepsKeysStyle(this));

    // Whatever a menu command did, the board has the focus afterwards, once the menu bar is
    // done, and then the command's news is told.
    const auto command = [this](MenuItem item) {
        return [this, item] {
            m_altReleasePending = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
            m_holdingNews = true;
            m_inCommand = true;
            if (m_model)
                m_model->onMenu(item);
            m_inCommand = false;
            QMetaObject::invokeMethod(this, &MainWindowView::takeFocusBack, Qt::QueuedConnection);
        };
    };
    qApp->installEventFilter(this);
    connect(m_newWord, &QAction::triggered, this, command(MenuItem::NewWord));
    connect(m_add, &QAction::triggered, this, command(MenuItem::AddWord));
    connect(m_delete, &QAction::triggered, this, command(MenuItem::DeleteWord));
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->onMenu(MenuItem::Quit);
    });

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_board->setFocus();
}

void MainWindowView::attach(MainWindowModel& model)
{
    m_model = &model;
    changed();
}

void MainWindowView::placeOnScreen()
{
    ensurePolished();
    adjustSize();
    const QRect screen = screenGeometry();
    if (screen.isEmpty())
        return;
    const QSize outer = frameGeometry().size();
    const Position at = MainWindowModel::placement(twips(screen.width()), twips(screen.height()),
                                                   twips(outer.width()), twips(outer.height()));
    // The placement is within the screen, which may stand anywhere on the desktop.
    move(screen.left() + qRound(pixelsF(at.left)), screen.top() + qRound(pixelsF(at.top)));
}

void MainWindowView::changed()
{
    ++m_refreshes;
    if (m_model)
        m_newWord->setEnabled(m_model->isNewGameEnabled());
    m_board->refresh();
}

void MainWindowView::beep()
{
    QApplication::beep();
}

void MainWindowView::showMessage(std::string_view title, std::string_view message, MessageIcon icon)
{
    waitForKeysUp();
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical
                                                  : QMessageBox::Information,
                    text(title), QString(), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    // Each line as it can be seen: a very long word is elided in its middle.
    QString lines;
    for (std::size_t from = 0;;) {
        const std::size_t end = message.find('\n', from);
        lines +=
            fitText(message.substr(from, end - from), box.font(), boxLineWidth(availableWidth(box)),
                    kWholeBoxLineCharacters, ShortText::AsIs)
                .text;
        if (end == std::string_view::npos)
            break;
        lines += u'\n';
        from = end + 1;
    }
    box.setText(lines);
    // Orca puts no alert's text on braille, but the label of the focused button: the text labels
    // OK, and a braille display shows it, on one line, while the box stands. Qt relates a button
    // to the labels beside it: an unseen one stands beside OK. The text seen is tied to OK too,
    // so that a screen reader says it once, with OK, and no more with the alert. A text with an
    // '&' would lose it to a mnemonic.
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    auto* shown = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (shown && ok && !lines.contains(u'&')) {
        shown->setBuddy(ok);
        auto* beside = new QLabel(lines.simplified(), ok->parentWidget());
        beside->hide();
        beside->setBuddy(ok);
    }
    box.exec();
    takeFocusBack();
}

void MainWindowView::runWordDialog(WordDialogModel& dialog)
{
    waitForKeysUp();
    WordDialogView view(dialog, this);
    view.textBox()->say = [this](std::string_view news) { m_board->eventHandled(news); };
    view.exec();
    takeFocusBack();
}

void MainWindowView::takeFocusBack()
{
    // Window managers give the focus back to the window under a closed modal box; without one
    // (a bare X server, some kiosks) the keys would go nowhere and the game would seem frozen.
    // Not while a box or a dialog is up: it takes the focus back itself when it closes.
    if (!isVisible() || QApplication::activeModalWidget())
        return;
    if (!isActiveWindow())
        activateWindow();
    if (m_board->hasFocus()) {
        QAccessibleEvent focus(m_board, QAccessible::Focus);
        m_board->tell(focus);
    } else {
        m_board->setFocus(Qt::OtherFocusReason);
    }
    sayHeldNews();
}

void MainWindowView::eventHandled(std::string_view news)
{
    if (m_holdingNews) {
        if (!news.empty())
            m_heldNews.emplace_back(news);
        return;
    }
    m_board->eventHandled(news);
}

void MainWindowView::sayHeldNews()
{
    // The board has the focus only in the active window.
    if (!m_holdingNews || m_inCommand || !m_board->hasFocus() || QApplication::activeModalWidget())
        return;
    m_holdingNews = false;
    for (const std::string& news : std::exchange(m_heldNews, {}))
        m_board->eventHandled(news);
}

void MainWindowView::waitForKeysUp()
{
    // Only a screen reader needs the wait: without one, the box shows at once, as it always has.
    if (m_keysDown.empty() || !screenReaderListens())
        return;
    QEventLoop untilUp;
    m_untilKeysUp = &untilUp;
    // A release can go to another program's window: the wait is bounded.
    QTimer::singleShot(kKeysUpWithin, &untilUp, &QEventLoop::quit);
    untilUp.exec();
    m_untilKeysUp = nullptr;
    m_keysDown.clear();
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && key->nativeScanCode() != 0) {
            if (type == QEvent::KeyPress)
                m_keysDown.insert(key->nativeScanCode());
            else
                m_keysDown.erase(key->nativeScanCode());
        }
    }
    // The Alt of an access key, released after its command: the menu bar takes it for Alt
    // pressed alone and keeps the keys, unless the board takes the focus back after it. With a
    // screen reader listening, Qt hands it the keys first and the release comes late.
    if (m_altReleasePending && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
        m_altReleasePending = false;
        QMetaObject::invokeMethod(this, &MainWindowView::takeFocusBack, Qt::QueuedConnection);
    }
    if (m_untilKeysUp) {
        if (m_keysDown.empty())
            m_untilKeysUp->quit();
        // The window takes no input while a box waits to show.
        if (type == QEvent::ShortcutOverride || type == QEvent::Shortcut ||
            type == QEvent::KeyPress || type == QEvent::KeyRelease ||
            type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick || type == QEvent::Wheel) {
            event->accept();
            return true;
        }
    }
    // The access key of "Mot" during a game: the item is greyed and does nothing, and the
    // player who cannot see it is told why.
    if (watched == menuBar() && type == QEvent::Shortcut && !m_newWord->isEnabled() && m_model &&
        static_cast<QShortcutEvent*>(event)->key() == QKeySequence::mnemonic(m_newWord->text())) {
        // Its Alt, released afterwards, would give the menu bar the keys, as after a command.
        m_altReleasePending = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
        m_model->onMenu(MenuItem::NewWord);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

WindowGeometry MainWindowView::frameInTwips() const
{
    const QRect frame = frameGeometry();
    return {twips(frame.left()), twips(frame.top()), twips(frame.width()), twips(frame.height())};
}

void MainWindowView::quit()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void MainWindowView::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (m_model)
            m_model->onActivated();
        // Once the activation is done, the held news follows the board's focus.
        QMetaObject::invokeMethod(this, &MainWindowView::takeFocusBack, Qt::QueuedConnection);
    }
}

void MainWindowView::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_model)
        m_model->onClosed();
}

} // namespace zorva::qt
