#include "ui/qt/word_dialog_view.h"

#include "ui/accessible_text.h"
#include "ui/layout.h"
#include "ui/qt/key_state.h"
#include "ui/qt/units.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace zorva::qt {

WordLineEdit::WordLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(static_cast<int>(kMaxWordLetters));
    connect(this, &QLineEdit::textEdited, this, &WordLineEdit::cleanEditedText);
}

void WordLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (turnsCapsLockOn(*event))
        tell(spokenKeyHint(true));
    const QString typed = event->text();
    // Keys that type nothing (arrows, Delete, Home, End...) keep their usual effect.
    if (typed.isEmpty() || event->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const KeyModifiers held = heldWith(*event);
    if (WordDialogModel::filter(typed.front().unicode(), held) == FilterAction::NotTyped) {
        // A chord types nothing: the box keeps its own shortcuts (select all, undo, paste...),
        // but never gets the chord's text.
        QKeyEvent bare(event->type(), event->key(), modifiers, QString(), event->isAutoRepeat(),
                       static_cast<quint16>(event->count()));
        QLineEdit::keyPressEvent(&bare);
        event->setAccepted(bare.isAccepted());
        return;
    }
    event->accept();
    for (const char32_t c : typed.toUcs4()) {
        switch (WordDialogModel::filter(c, held)) {
        case FilterAction::NotTyped:
            break;
        case FilterAction::Confirm:
            if (onConfirm)
                onConfirm();
            return;
        case FilterAction::BeepAndErase: {
            beep();
            const int cursor = cursorPosition();
            QString erased = selectedText();
            if (erased.isEmpty() && cursor > 0)
                erased = text().mid(cursor - 1, 1);
            backspace();
            // A capital typed without Shift: Caps Lock is on.
            tell(spokenErased(erased.toStdString(), c >= U'A' && c <= U'Z' && !held.shift));
            break;
        }
        case FilterAction::Pass:
            // A full box takes no more letters; the player hears why rather than nothing.
            if (text().size() - selectedText().size() >= maxLength()) {
                beep();
                tell(spokenBoxFull());
                return;
            }
            insert(QString(QChar(c)));
            break;
        }
    }
}

void WordLineEdit::tell(const std::string& news)
{
    if (say)
        say(news);
}

void WordLineEdit::cleanEditedText(const QString& edited)
{
    const auto cleaned = WordDialogModel::keepLetters(edited.toStdU32String());
    if (!cleaned.dropped)
        return;
    beep();
    const int cursor = std::min<int>(cursorPosition(), static_cast<int>(cleaned.text.size()));
    setText(QString::fromStdString(cleaned.text));
    setCursorPosition(cursor);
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
