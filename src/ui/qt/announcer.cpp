/*
 * Keeps a rolling set of at most kKeptNotifications notification interfaces, each with exactly one
 * content child that carries the text, and hangs them under the host widget's accessible
 * interface. say() registers a new pair, links them, and tells assistive technology the
 * notification was created and shown; once the set is full it first tells that the oldest is gone
 * and deletes it. at() and indexOf() expose the kept notifications oldest first, so a host's
 * accessible interface can list them as extra children. The destructor deletes every pair still
 * kept.
 */
#include "ui/qt/announcer.h"

#include <QWidget>
#include <QWindow>

namespace zorva::qt {
namespace {

// A screen reader may get to a notification well after the next one showed: this many stay
// readable.
constexpr std::size_t kKeptNotifications = 16;

// Neither kind has a widget: nothing of them is on screen.
class NotificationAccessible : public QAccessibleInterface {
public:
    explicit NotificationAccessible(QWidget* host) : m_host(host) {}

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    // Uses the host's top-level window, so the host widget must outlive every notification.
    QWindow* window() const override { return m_host->window()->windowHandle(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Parents the notification on the host's interface, so it sits in the host's subtree.
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_host);
    }
    QAccessibleInterface* child(int index) const override
    {
        // Looks the content up by its Id on each call rather than holding a pointer.
        return index == 0 ? QAccessible::accessibleInterface(m_content) : nullptr;
    }
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child == QAccessible::accessibleInterface(m_content) ? 0 : -1;
    }
    // No name: a screen reader reads the content, and drops a label that repeats the name.
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    // Set after construction: the content can only be registered once this notification's Id
    // exists, and it needs that Id as its parent.
    void setContent(QAccessible::Id content) { m_content = content; }

private:
    QWidget* m_host;
    // Stays 0 until setContent() runs in say().
    QAccessible::Id m_content = 0;
};

class ContentAccessible : public QAccessibleInterface {
public:
    ContentAccessible(QAccessible::Id notification, QString text)
        : m_notification(notification), m_text(std::move(text))
    {
    }

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    // Takes the notification's window, so it needs its notification still registered.
    QWindow* window() const override { return parent()->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::accessibleInterface(m_notification);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        // Only the name carries the text; every other kind is empty.
        return kind == QAccessible::Name ? m_text : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

private:
    QAccessible::Id m_notification;
    QString m_text;
};

} // namespace

Announcer::Announcer(QWidget* host) : m_host(host) {}

Announcer::~Announcer()
{
    for (const Kept& kept : m_kept) {
        QAccessible::deleteAccessibleInterface(kept.content);
        QAccessible::deleteAccessibleInterface(kept.notification);
    }
}

void Announcer::say(const QString& text, const Tell& tell)
{
    // For example, with 16 kept, the 17th call first retires the front pair, so the count never
    // exceeds 16.
    if (m_kept.size() == kKeptNotifications) {
        const Kept oldest = m_kept.front();
        // Built and told while the oldest is still registered, before it is deleted.
        QAccessibleEvent gone(QAccessible::accessibleInterface(oldest.notification),
                              QAccessible::ObjectDestroyed);
        tell(gone);
        m_kept.pop_front();
        // The content goes before the notification that points to it.
        QAccessible::deleteAccessibleInterface(oldest.content);
        QAccessible::deleteAccessibleInterface(oldest.notification);
    }
    // Qt owns both from here, and this announcer ends them.
    auto* notification = new NotificationAccessible(m_host);
    // The notification is registered first so that its Id can be handed to the content as parent.
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(notification);
    const QAccessible::Id content =
        QAccessible::registerAccessibleInterface(new ContentAccessible(id, text));
    notification->setContent(content);
    // Appending at the back keeps the oldest at the front, which at(0) returns.
    m_kept.push_back({id, content});

    // Told only after both are registered and linked, so a reader can walk from the notification
    // to its text.
    QAccessibleEvent created(notification, QAccessible::ObjectCreated);
    tell(created);
    QAccessibleEvent shown(notification, QAccessible::ObjectShow);
    tell(shown);
}

QAccessibleInterface* Announcer::at(int i) const
{
    // Out-of-range indexes give nullptr instead of touching the deque.
    if (i < 0 || i >= count())
        return nullptr;
    return QAccessible::accessibleInterface(m_kept[static_cast<std::size_t>(i)].notification);
}

int Announcer::indexOf(const QAccessibleInterface* notification) const
{
    // A linear search, over at most kKeptNotifications entries.
    for (int i = 0; i < count(); ++i) {
        if (at(i) == notification)
            return i;
    }
    return -1;
}

} // namespace zorva::qt
