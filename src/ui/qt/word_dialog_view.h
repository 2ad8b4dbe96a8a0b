// The word-entry dialog on screen: a text box whose typed characters go through the model's
// filter, "OK" and "ANNULER", neither of them a default or a cancel button.
#pragma once

#include "ui/word_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

class QPushButton;

namespace zorva::qt {

/// The text box: every character that reaches it, typed or not (a paste, a drop, a dead key, an
/// input method), passes the dialog's filter before the box sees it.
class WordLineEdit : public QLineEdit {
public:
    explicit WordLineEdit(QWidget* parent);
    std::function<void()> onConfirm;
    /// Sounds the beep of a refused character: the system's, unless replaced.
    std::function<void()> beep = [] { QApplication::beep(); };
    /// Tells a player who cannot see the box what a refused key or Caps Lock did (the main
    /// window says it: a screen reader reads a notification of a dialog with the dialog's whole
    /// text before it).
    std::function<void(std::string_view)> say;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// Characters for the box, each through the filter in turn: those of a key typed with held,
    /// or, when typed is false, those that came without a key of their own. One beep and one
    /// piece of news tell what the refused ones erased, and a box that had no room left.
    void take(const QString& characters, bool typed, KeyModifiers held = {});
    void tell(const std::string& news);
};

class WordDialogView final : public QDialog {
public:
    WordDialogView(WordDialogModel& model, QWidget* parent);

    WordLineEdit* textBox() const { return m_text; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void confirm();
    void cancel();

    WordDialogModel& m_model;
    WordLineEdit* m_text;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace zorva::qt
