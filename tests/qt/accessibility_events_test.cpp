// The main window's news as a screen reader that caches the accessibility tree gets it: every
// event the board hands to assistive technology, and only them (Qt 6.4 calls an update handler
// only while a platform bridge is active, which the offscreen platform has not). The reader knows
// of an object only what it read once at the start and what the events told it since: a
// notification's creation (where it stands among its parent's children), its showing, its text,
// its removal.
#include "window_fixture.h"

#include <QTest>
#include <map>

namespace zorva::qt {
namespace {

using testing::MessageCatcher;
using testing::WindowTest;

// A reader that keeps the children of the objects it has read, and follows the events: it learns
// of a child by its creation, forgets it by its removal, and reads what shows from what it knows.
class CachingReader {
public:
    void read(QAccessibleInterface* node)
    {
        std::vector<QAccessible::Id>& kept = m_children[QAccessible::uniqueId(node)];
        kept.clear();
        for (int i = 0; i < node->childCount(); ++i)
            kept.push_back(QAccessible::uniqueId(node->child(i)));
    }

    void on(QAccessibleEvent& event)
    {
        QAccessibleInterface* object = event.accessibleInterface();
        if (!object)
            return;
        const QAccessible::Id id = QAccessible::uniqueId(object);
        switch (event.type()) {
        case QAccessible::ObjectCreated: {
            // Told as a child added to its parent, at the place the parent gives it.
            QAccessibleInterface* parent = object->parent();
            const auto kept =
                parent ? m_children.find(QAccessible::uniqueId(parent)) : m_children.end();
            if (kept == m_children.end())
                return;
            const int at = parent->indexOfChild(object);
            if (at < 0 || at > static_cast<int>(kept->second.size())) {
                faults.push_back(
                    QStringLiteral("created at %1 of %2").arg(at).arg(kept->second.size()));
                return;
            }
            kept->second.insert(kept->second.begin() + at, id);
            break;
        }
        case QAccessible::ObjectDestroyed:
            for (auto& [parent, children] : m_children)
                std::erase(children, id);
            break;
        case QAccessible::ObjectShow:
            if (!knows(id)) {
                faults.push_back(QStringLiteral("shown, never told created"));
                return;
            }
            shown.emplace_back(id, textOf(object));
            break;
        default:
            break;
        }
    }

    bool knows(QAccessible::Id id) const
    {
        for (const auto& [parent, children] : m_children)
            if (std::find(children.begin(), children.end(), id) != children.end())
                return true;
        return false;
    }
    const std::vector<QAccessible::Id>& childrenOf(QAccessibleInterface* node)
    {
        return m_children[QAccessible::uniqueId(node)];
    }
    // What braille and the reader's history show of a notification: its children's text.
    static QString textOf(QAccessibleInterface* object)
    {
        QString text;
        for (int i = 0; i < object->childCount(); ++i)
            text += object->child(i)->text(QAccessible::Name);
        return text;
    }

    std::vector<std::pair<QAccessible::Id, QString>> shown;
    QStringList faults;

private:
    std::map<QAccessible::Id, std::vector<QAccessible::Id>> m_children;
};

class AccessibilityEventsTest : public WindowTest {};

TEST_F(AccessibilityEventsTest, EachNewsIsCreatedShownAndReadAsACachingReaderSeesIt)
{
    CachingReader reader;
    view.board()->tell = [&](QAccessibleEvent& event) { reader.on(event); };
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(view.board());
    reader.read(board);
    const auto liveChildren = [&] {
        std::vector<QAccessible::Id> ids;
        for (int i = 0; i < board->childCount(); ++i)
            ids.push_back(QAccessible::uniqueId(board->child(i)));
        return ids;
    };
    const auto key = [&](Qt::Key k, const char* text, quint32 locksBefore = 0) {
        return [=, this] {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, 0, 0, locksBefore,
                            QString::fromUtf8(text));
            QApplication::sendEvent(view.board(), &press);
        };
    };
    struct Move {
        const char* name;
        std::function<void()> make;
        QString spoken; // empty: nothing
    };
    const QString lowerCase = QStringLiteral("Tapez une lettre minuscule, de a à z.");
    std::vector<Move> moves{
        {"new game", [&] { startGameOf("ZORVA"); },
         QStringLiteral("Nouveau mot de 5 lettres. Mot : blanc, blanc, blanc, blanc, blanc.")},
        {"hit", key(Qt::Key_O, "o"),
         QStringLiteral("O : oui. Mot : blanc, O, blanc, blanc, blanc.")},
        {"miss by a click", [&] { QTest::mouseClick(view.board()->letter(4), Qt::LeftButton); },
         QStringLiteral("E : non. 1 erreur sur 10.")},
        {"used", key(Qt::Key_O, "o"), QStringLiteral("O : déjà proposée.")},
        {"a digit", key(Qt::Key_1, "1"), lowerCase},
        {"Caps Lock turned on", key(Qt::Key_CapsLock, ""),
         QStringLiteral("Verrouillage des majuscules activé : tapez les lettres en minuscules.")},
        {"Caps Lock turned off", key(Qt::Key_CapsLock, "", 2), QString()},
        {"Mot during a game", [&] { model.onMenu(MenuItem::NewWord); },
         QStringLiteral("Une partie est en cours.")},
    };
    // Past the sixteen notifications kept: the oldest go, told removed.
    for (int i = 0; i < 18; ++i)
        moves.push_back({"a digit again", key(Qt::Key_1, "1"), lowerCase});

    std::vector<std::pair<QAccessible::Id, QString>> heard;
    for (std::size_t m = 0; m < moves.size(); ++m) {
        const Move& move = moves[m];
        const std::string name = std::string(move.name) + " (move " + std::to_string(m) + ")";
        reader.shown.clear();
        move.make();
        EXPECT_EQ(reader.faults, QStringList()) << name;
        reader.faults.clear();
        // What the reader keeps of the board is the board as it stands.
        EXPECT_EQ(reader.childrenOf(board), liveChildren()) << name;
        if (move.spoken.isEmpty()) {
            EXPECT_TRUE(reader.shown.empty()) << name;
            continue;
        }
        ASSERT_EQ(reader.shown.size(), 1u) << name;
        EXPECT_EQ(reader.shown[0].second, move.spoken) << name;
        for (const auto& [earlier, text] : heard)
            EXPECT_NE(earlier, reader.shown[0].first) << name << ": a notification told again";
        heard.push_back(reader.shown[0]);
    }
    // A reader that gets to a notification late reads what it said when it showed: the sixteen
    // still kept, and no others.
    const std::vector<QAccessible::Id>& kept = reader.childrenOf(board);
    int stillKept = 0;
    for (const auto& [id, text] : heard) {
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            continue;
        ++stillKept;
        EXPECT_EQ(CachingReader::textOf(QAccessible::accessibleInterface(id)), text);
    }
    EXPECT_EQ(stillKept, 16);
}

} // namespace
} // namespace zorva::qt
