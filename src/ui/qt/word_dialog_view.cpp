#include "ui/qt/word_dialog_view.h"

#include "ui/accessible_text.h"
#include "ui/layout.h"
#include "ui/qt/key_state.h"
#include "ui/qt/units.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>

namespace zorva::qt {

WordLineEdit::WordLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(static_cast<int>(kMaxWordLetters));
    // Qt's menu pastes through QLineEdit::paste(), which no subclass can reach, and speaks
    // English: the box has none. Ctrl+V, Shift+Insert, the middle button and a drop paste.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void WordLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (turnsCapsLockOn(*event))
        tell(spokenKeyHint(true));
    // QLineEdit would insert the clipboard whole, past the filter.
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        take(QGuiApplication::clipboard()->text(), false);
        return;
    }
    const QString typed = event->text();
    // Keys that type nothing (arrows, Delete, Home, End...) keep their usual effect.
    if (typed.isEmpty() || event->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const KeyModifiers held = heldWith(*event);
    if (WordDialogModel::filter(typed.front().unicode(), held) == FilterAction::NotTyped) {
        // A chord types nothing: the box keeps its own shortcuts (select all, undo...), but
        // never gets the chord's text.
        QKeyEvent bare(event->type(), event->key(), modifiers, QString(), event->isAutoRepeat(),
                       static_cast<quint16>(event->count()));
        QLineEdit::keyPressEvent(&bare);
        event->setAccepted(bare.isAccepted());
        return;
    }
    event->accept();
    take(typed, true, held);
}

void WordLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // A dead key (^ then e), compose and input methods hand their letters over here, with no
    // key event, as the event's commit string: QLineEdit would insert it whole. What is still
    // being composed (the preedit) is drawn by the box and is not its text. An input method's
    // wish to replace letters around the caret is not followed: only the filter erases.
    const QString committed = event->commitString();
    if (committed.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    take(committed, false);
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
    event->accept();
}

void WordLineEdit::dropEvent(QDropEvent* event)
{
    // QLineEdit would insert the dropped text whole, where it falls.
    const QString dropped = event->mimeData()->text();
    if (dropped.isNull()) {
        event->ignore();
        return;
    }
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    event->acceptProposedAction();
    take(dropped, false);
}

void WordLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes X11's selection; QLineEdit would insert it whole.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        event->accept();
        deselect();
        take(clipboard->text(QClipboard::Selection), false);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void WordLineEdit::take(const QString& characters, bool typed, KeyModifiers held)
{
    QString erased;
    bool refused = false;
    bool capsLock = false;
    bool full = false;
    bool confirmed = false;
    for (const char32_t c : characters.toUcs4()) {
        const FilterAction action =
            typed ? WordDialogModel::filter(c, held) : WordDialogModel::filterArriving(c);
        if (action == FilterAction::Confirm) {
            confirmed = true;
            break;
        }
        if (action == FilterAction::BeepAndErase) {
            refused = true;
            const int cursor = cursorPosition();
            QString gone = selectedText();
            if (gone.isEmpty() && cursor > 0)
                gone = text().mid(cursor - 1, 1);
            erased += gone;
            backspace();
            // A capital typed without Shift: Caps Lock is on.
            capsLock = capsLock || (typed && c >= U'A' && c <= U'Z' && !held.shift);
        } else if (action == FilterAction::Pass) {
            // A full box takes no more letters; the player hears why rather than nothing.
            if (text().size() - selectedText().size() >= maxLength()) {
                full = true;
                break;
            }
            insert(QString(QChar(c)));
        }
    }
    if (refused || full) {
        beep();
        std::string news = refused ? spokenErased(erased.toStdString(), capsLock) : std::string();
        if (full)
            news += (news.empty() ? "" : " ") + spokenBoxFull();
        tell(news);
    }
    if (confirmed && onConfirm)
        onConfirm();
}

void WordLineEdit::tell(const std::string& news)
{
    if (say)
        say(news);
}

WordDialogView::WordDialogView(WordDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_text(new WordLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("ANNULER"), this))
{
    setWindowTitle(QString::fromStdString(model.caption()));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(pixels(layout::kDialogClientWidth), pixels(layout::kDialogClientHeight));

    m_text->setGeometry(pixels(layout::kDialogText));
    m_text->setFont(serif(layout::kDialogTextFontPoints));
    m_text->setAccessibleName(QString::fromStdString(spokenWordBox(model.caption())));
    m_ok->setGeometry(pixels(layout::kDialogOk));
    m_cancel->setGeometry(pixels(layout::kDialogCancel));
    for (QPushButton* button : {m_ok, m_cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(m_text, m_ok);
    setTabOrder(m_ok, m_cancel);

    m_text->onConfirm = [this] { confirm(); };
    connect(m_ok, &QPushButton::clicked, this, &WordDialogView::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &WordDialogView::cancel);

    move(qRound(pixelsF(model.left())), qRound(pixelsF(model.top())));
    m_text->setFocus();
}

void WordDialogView::confirm()
{
    m_model.confirm(m_text->text().toStdString());
    done(Accepted);
}

void WordDialogView::cancel()
{
    m_model.cancel();
    done(Rejected);
}

void WordDialogView::keyPressEvent(QKeyEvent* event)
{
    // Neither button is default or cancel: Escape does nothing outside the text box, and Enter
    // presses the focused button, as on every desktop, and nothing else.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape || enter) {
        event->accept();
        QWidget* focused = focusWidget();
        if (enter && (focused == m_ok || focused == m_cancel))
            static_cast<QPushButton*>(focused)->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WordDialogView::closeEvent(QCloseEvent* event)
{
    // A close through the window system is a cancellation.
    if (!m_model.isClosed())
        m_model.cancel();
    QDialog::closeEvent(event);
}

void WordDialogView::reject()
{
    if (!m_model.isClosed())
        m_model.cancel();
    QDialog::reject();
}

} // namespace zorva::qt
