// The main window drawn offscreen: sizes, colours at their places, clicks and keys.
#include "support.h"
#include "ui/qt/icon.h"
#include "ui/qt/main_window_view.h"
#include "ui/qt/units.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace zorva::qt {
namespace {

using zorva::testing::crlf;
using zorva::testing::ScriptedRandom;
using zorva::testing::TempDir;
using zorva::testing::writeFile;

// Presses OK on every message box that comes up, remembering its title and text.
class MessageCatcher {
public:
    MessageCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    seen.push_back((box->windowTitle() + u'|' + box->text()).toStdString());
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        m_timer.start(10);
    }
    std::vector<std::string> seen;

private:
    QTimer m_timer;
};

class MainWindowViewTest : public ::testing::Test {
protected:
    MainWindowViewTest()
    {
        writeFile(m_dir / "dico.txt", crlf({" 10,ZORVA,,,,,,,,,,"}));
        view.attach(model);
        view.show();
        model.onActivated();
    }

    QColor pixelAt(int twipsX, int twipsY)
    {
        const QImage image = view.board()->grab().toImage();
        return image.pixelColor(pixels(twipsX), pixels(twipsY));
    }

    TempDir m_dir;
    ScriptedRandom random{1, 1, 1};
    MainWindowView view;
    MainWindowModel model{Dictionary(m_dir / "dico.txt"), random, view};
};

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
    EXPECT_EQ(pixelAt(130 + 30, 120 + 30), QColor(0, 192, 192));     // etimot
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

TEST_F(MainWindowViewTest, AScreenReaderFollowsTheGame)
{
    const auto name = [](QObject* object) {
        return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(view.board()->letter(0)), QStringLiteral("Lettre A, disponible"));
    EXPECT_EQ(name(view.board()->gallows()), QStringLiteral("Potence : 0 erreur sur 10"));
    model.onMenu(MenuItem::NewWord);
    model.onKeyTyped(U'z');
    model.onKeyTyped(U'b');
    EXPECT_EQ(name(view.board()->letter(1)), QStringLiteral("Lettre B, déjà proposée"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(view.board()->letter(1))->state().disabled);
    EXPECT_EQ(name(view.board()->mask()),
              QStringLiteral("Mot à deviner : Z, blanc, blanc, blanc, blanc"));
    EXPECT_EQ(name(view.board()->gallows()), QStringLiteral("Potence : 1 erreur sur 10"));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(view.menuBar());
    ASSERT_EQ(menu->childCount(), 3);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), QStringLiteral("Mot"));
    EXPECT_TRUE(menu->child(0)->state().disabled);
    EXPECT_EQ(menu->child(2)->text(QAccessible::Name), QStringLiteral("Quitter"));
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
