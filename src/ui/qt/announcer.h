// News told to assistive technology as notifications of a widget. Each piece of news gets a
// notification of its own, whose content is a label that holds the text: a screen reader that
// gets to a notification late reads it as it was, and braille and the reader's history show it.
#pragma once

#include <QAccessible>
#include <QString>
#include <deque>
#include <functional>

namespace zorva::qt {

class Announcer {
public:
    /// Hands an event to assistive technology.
    using Tell = std::function<void(QAccessibleEvent&)>;

    explicit Announcer(QWidget* host);
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    /// Shows a new notification holding the text.
    void say(const QString& text, const Tell& tell);

    /// The notifications kept, oldest first.
    int count() const noexcept { return static_cast<int>(m_kept.size()); }
    QAccessibleInterface* at(int i) const;
    /// Where the notification stands among those kept, or -1.
    int indexOf(const QAccessibleInterface* notification) const;

private:
    struct Kept {
        QAccessible::Id notification;
        QAccessible::Id content;
    };
    QWidget* m_host;
    std::deque<Kept> m_kept;
};

} // namespace zorva::qt
