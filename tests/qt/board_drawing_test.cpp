// The main window grabbed offscreen and held against its layout, written here again from the
// window's description in twips: every label's background, border and text, each frame's four
// sides, the strokes and the head, the fonts' size and weight.
#include "window_fixture.h"

#include <QFontInfo>
#include <QLabel>

namespace zorva::qt {
namespace {

using testing::MessageCatcher;
using testing::WindowTest;

constexpr int kTwipsPerPixel = 15;

QRect fromTwips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

const QColor kBlack(0, 0, 0);
const QColor kPaleYellow(255, 255, 128); // the vowels
const QColor kWhite(255, 255, 255);      // the other letters
const QColor kErasedGrey(224, 224, 224);
const QColor kDarkBrown(128, 64, 0);
const QColor kRed(255, 0, 0);

// Letter k's place: A to H from 600 in the first row, nine letters from 360 in each of the two
// others, 600 apart, rows 480 apart; Z 15 further right than the column above it.
QRect letterPlace(int k)
{
    const int row = k < 8 ? 0 : k < 17 ? 1 : 2;
    const int column = row == 0 ? k : row == 1 ? k - 8 : k - 17;
    const int left = (row == 0 ? 600 : 360) + 600 * column + (k == 25 ? 15 : 0);
    return fromTwips(left, 1080 + 480 * row, 375, 375);
}

bool isVowel(int k)
{
    return QStringLiteral("AEIOUY").contains(QChar(u'A' + k));
}

class BoardDrawingTest : public WindowTest {
protected:
    // The whole window as it is drawn, and where its client area begins in it.
    void grabWindow()
    {
        m_image = view.grab().toImage();
        m_origin = view.board()->mapTo(&view, QPoint(0, 0));
    }
    QColor at(int x, int y) const { return m_image.pixelColor(m_origin + QPoint(x, y)); }
    QColor face() const { return view.palette().color(QPalette::Window); }

    // Every pixel of a line of the client area that is not of the colour it should (or should
    // not) be, told as "x,y=#rrggbb" for the first few.
    QString offLine(QPoint from, QPoint step, int count, const QColor& colour, bool is = true) const
    {
        QStringList off;
        for (int i = 0; i < count; ++i) {
            const QPoint p = from + step * i;
            if ((at(p.x(), p.y()) == colour) != is)
                off << QStringLiteral("%1,%2=%3")
                           .arg(p.x())
                           .arg(p.y())
                           .arg(at(p.x(), p.y()).name());
        }
        return off.mid(0, 4).join(u' ');
    }

    // A label's one-pixel black border on its four sides, its background just inside it along
    // both sides and at the corners, and the window's face just outside it.
    void expectLabel(const std::string& name, const QRect& r, const QColor& background)
    {
        const int w = r.width(), h = r.height();
        const QPoint tl = r.topLeft();
        const QPoint right(1, 0), down(0, 1);
        struct Side {
            const char* what;
            QPoint from, step;
            int count;
            QColor colour;
            bool is;
        };
        const std::vector<Side> sides{
            {"top border", tl, right, w, kBlack, true},
            {"bottom border", tl + QPoint(0, h - 1), right, w, kBlack, true},
            {"left border", tl, down, h, kBlack, true},
            {"right border", tl + QPoint(w - 1, 0), down, h, kBlack, true},
            {"inside the left border", tl + QPoint(1, 1), down, h - 2, background, true},
            {"inside the right border", tl + QPoint(w - 2, 1), down, h - 2, background, true},
            {"inside the top left corner", tl + QPoint(1, 1), right, 3, background, true},
            {"inside the top right corner", tl + QPoint(w - 4, 1), right, 3, background, true},
            {"inside the bottom left corner", tl + QPoint(1, h - 2), right, 3, background, true},
            {"inside the bottom right corner", tl + QPoint(w - 4, h - 2), right, 3, background,
             true},
            {"above", tl + QPoint(-1, -1), right, w + 2, face(), true},
            {"below", tl + QPoint(-1, h), right, w + 2, face(), true},
            {"left of it", tl + QPoint(-1, 0), down, h, face(), true},
            {"right of it", tl + QPoint(w, 0), down, h, face(), true},
        };
        for (const Side& side : sides)
            EXPECT_EQ(offLine(side.from, side.step, side.count, side.colour, side.is), QString())
                << name << ": " << side.what;
    }

    // The ink of a label's text: its darkest pixel inside the border, and the middle of the box
    // around the pixels that are not the background.
    struct Ink {
        QColor darkest;
        QPointF centre;
    };
    Ink inkOf(const QRect& r, const QColor& background) const
    {
        Ink ink{background, {}};
        QRect box;
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x) {
                const QColor c = at(x, y);
                if (c == background)
                    continue;
                box |= QRect(x, y, 1, 1);
                if (c.lightness() < ink.darkest.lightness())
                    ink.darkest = c;
            }
        ink.centre = QRectF(box).center();
        return ink;
    }

    QImage m_image;
    QPoint m_origin;
};

// Each letter's background by its kind, and its text black while it is available and greyed once
// used, at every letter; before a game and during one where some of each kind are used.
TEST_F(BoardDrawingTest, EachLetterByItsKindAndState)
{
    const QColor greyed =
        view.board()->letter(0)->palette().color(QPalette::Disabled, QPalette::WindowText);
    ASSERT_NE(greyed, kBlack);
    const QString usedInGame = QStringLiteral("ABEMOZ");
    for (const bool inGame : {false, true}) {
        if (inGame) {
            startGameOf("ZORVA");
            for (const QChar c : usedInGame)
                model.onKeyTyped(c.toLower().unicode());
        }
        grabWindow();
        for (int k = 0; k < kLetterCount; ++k) {
            const bool used = inGame && usedInGame.contains(QChar(u'A' + k));
            const std::string name = std::string(1, static_cast<char>('A' + k)) +
                                     (used ? " used" : " available") +
                                     (inGame ? " in a game" : " before a game");
            const QRect place = letterPlace(k);
            ASSERT_EQ(view.board()->letter(k)->geometry(), place) << name;
            const QColor background = isVowel(k) ? kPaleYellow : kWhite;
            expectLabel(name, place, background);
            const Ink ink = inkOf(place, background);
            // Black while available; used, greyed: no pixel darker than the greyed text colour.
            if (used) {
                EXPECT_NE(ink.darkest.name(), background.name()) << name << ": no letter drawn";
                EXPECT_GE(ink.darkest.lightness(), greyed.lightness()) << name;
            } else {
                EXPECT_EQ(ink.darkest.name(), kBlack.name()) << name;
            }
            // Centred: the letter's ink stands within two pixels of the middle.
            EXPECT_NEAR(ink.centre.x(), QRectF(place).center().x(), 2.0) << name;
            EXPECT_NEAR(ink.centre.y(), QRectF(place).center().y(), 2.0) << name;
        }
    }
}

// The masked word and the credit: background, border, and their text in the middle.
TEST_F(BoardDrawingTest, TheMaskAndTheCredit)
{
    const QRect mask = fromTwips(120, 120, 5655, 495);
    const QRect credit = fromTwips(75, 2775, 7515, 255);
    const QColor maskBackground(0, 192, 192);
    const QColor creditBackground(0, 255, 0);
    for (const bool inGame : {false, true}) {
        if (inGame)
            startGameOf("ZORVA");
        grabWindow();
        const std::string when = inGame ? " in a game" : " before a game";
        EXPECT_EQ(view.board()->mask()->geometry(), mask);
        expectLabel("mask" + when, mask, maskBackground);
        expectLabel("credit" + when, credit, creditBackground);
        const Ink maskInk = inkOf(mask, maskBackground);
        const Ink creditInk = inkOf(credit, creditBackground);
        EXPECT_EQ(creditInk.darkest.name(), kBlack.name()) << when;
        EXPECT_NEAR(creditInk.centre.x(), QRectF(credit).center().x(), 2.0) << when;
        if (!inGame) {
            EXPECT_EQ(maskInk.darkest.name(), maskBackground.name())
                << "an empty mask shows nothing";
            continue;
        }
        // " _ _ _ _ _": the leading space shifts it half a space right of the middle.
        EXPECT_EQ(maskInk.darkest.name(), kBlack.name());
        const qreal space = QFontMetricsF(view.board()->mask()->font()).horizontalAdvance(u' ');
        EXPECT_NEAR(maskInk.centre.x(), QRectF(mask).center().x() + space / 2, 2.0);
    }
}

// Each frame's four sides, three pixels wide in its colour, with the face on both sides of them.
TEST_F(BoardDrawingTest, EachFrameOnItsFourSides)
{
    struct Frame {
        const char* name;
        QRect place;
        QColor colour;
    };
    const std::vector<Frame> frames{
        {"letter frame", fromTwips(120, 840, 5655, 1815), kBlack},
        {"gallows frame", fromTwips(6000, 120, 1575, 2535), QColor(0, 128, 128)},
    };
    grabWindow();
    for (const Frame& f : frames) {
        const QRect r = f.place;
        const int w = r.width(), h = r.height();
        const QPoint right(1, 0), down(0, 1);
        struct Band {
            const char* side;
            QPoint outer; // the first pixel of the band's outer line
            QPoint step;  // along the side
            QPoint in;    // towards the inside
            int count;
        };
        const std::vector<Band> bands{
            {"top", r.topLeft(), right, down, w},
            {"bottom", r.topLeft() + QPoint(0, h - 1), right, -down, w},
            {"left", r.topLeft(), down, right, h},
            {"right", r.topLeft() + QPoint(w - 1, 0), down, -right, h},
        };
        for (const Band& b : bands) {
            const std::string name = std::string(f.name) + " " + b.side;
            for (int depth = 0; depth < 3; ++depth)
                EXPECT_EQ(offLine(b.outer + b.in * depth, b.step, b.count, f.colour), QString())
                    << name << ", " << depth << " pixels in";
            // Outside and inside the band, past the corners' bands: no frame colour.
            EXPECT_EQ(offLine(b.outer - b.in + b.step * 3, b.step, b.count - 6, f.colour, false),
                      QString())
                << name << ", just outside";
            EXPECT_EQ(
                offLine(b.outer + b.in * 3 + b.step * 3, b.step, b.count - 6, f.colour, false),
                QString())
                << name << ", just inside";
        }
    }
}

// The nine strokes, erased and then drawn one per miss in their order and width, and the head,
// a circle in the middle of its box, red once the game is lost.
TEST_F(BoardDrawingTest, StrokesAndHead)
{
    struct Stroke {
        const char* name;
        QPoint middle; // pixels
        QPoint across; // a step across the line, for the straight ones (none for the slanted)
        int widthPixels;
    };
    const std::vector<Stroke> strokes{
        {"ground", {452, 160}, {0, 1}, 4}, {"post", {424, 92}, {1, 0}, 4},
        {"beam", {444, 24}, {0, 1}, 4},    {"rope", {464, 32}, {1, 0}, 3},
        {"body", {464, 88}, {1, 0}, 3},    {"left arm", {456, 80}, {}, 2},
        {"right arm", {480, 76}, {}, 2},   {"left leg", {456, 116}, {}, 2},
        {"right leg", {480, 116}, {}, 2},
    };
    // Pixels of the colour across the line's middle.
    const auto widthAt = [&](const Stroke& s, const QColor& colour) {
        int count = 0;
        for (int i = -4; i <= 4; ++i) {
            const QPoint p = s.middle + s.across * i;
            count += at(p.x(), p.y()) == colour ? 1 : 0;
        }
        return count;
    };
    // The circle's outline at its top, bottom, left and right, and its inside.
    const QRect head = fromTwips(6720, 720, 495, 255);
    const int diameter = head.height();
    const QRect circle(head.left() + (head.width() - diameter) / 2, head.top(), diameter, diameter);
    const std::vector<QPoint> outline{{circle.center().x(), circle.top() + 1},
                                      {circle.center().x(), circle.bottom() - 1},
                                      {circle.left() + 1, circle.center().y()},
                                      {circle.right() - 1, circle.center().y()}};
    const auto expectHead = [&](const QColor& colour, const std::string& when) {
        for (const QPoint& p : outline)
            EXPECT_EQ(at(p.x(), p.y()).name(), colour.name())
                << "head at " << p.x() << "," << p.y() << when;
        EXPECT_EQ(at(circle.center().x(), circle.center().y()), face())
            << "inside the head" << when;
        EXPECT_EQ(at(head.left() + 2, circle.center().y()), face()) << "the box's left" << when;
    };

    MessageCatcher catcher;
    startGameOf("ZORVA");
    const QString misses = QStringLiteral("bcdefghij");
    for (int drawn = 0; drawn <= kStrokeCount; ++drawn) {
        grabWindow();
        for (int k = 0; k < kStrokeCount; ++k) {
            const Stroke& s = strokes[static_cast<std::size_t>(k)];
            const QColor colour = k < drawn ? kDarkBrown : kErasedGrey;
            const std::string name = std::string(s.name) + " after " + std::to_string(drawn);
            EXPECT_EQ(at(s.middle.x(), s.middle.y()).name(), colour.name()) << name;
            if (!s.across.isNull()) {
                EXPECT_EQ(widthAt(s, colour), s.widthPixels) << name;
            }
        }
        expectHead(kErasedGrey, " after " + std::to_string(drawn));
        if (drawn < kStrokeCount)
            model.onKeyTyped(misses.at(drawn).unicode());
    }
    // The tenth miss: the head is red under the loss box.
    catcher.onBox = [&] {
        grabWindow();
        expectHead(kRed, " under the loss box");
    };
    model.onKeyTyped(U'k');
    ASSERT_EQ(catcher.seen.size(), 1u);
}

// Each text in its font: the size in pixels at 96 dots per inch and the weight, as the window
// resolved them.
TEST_F(BoardDrawingTest, EachTextInItsFont)
{
    struct Text {
        std::string name;
        QLabel* label;
        int pixelSize;
        bool bold;
    };
    QLabel* credit = nullptr;
    for (QLabel* label : view.board()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Le jeu du zorva")))
            credit = label;
    ASSERT_TRUE(credit);
    const QFontInfo standard(QApplication::font());
    std::vector<Text> texts{
        {"mask", view.board()->mask(), 24, true},
        {"credit", credit, standard.pixelSize(), standard.bold()},
    };
    for (int k = 0; k < kLetterCount; ++k)
        texts.push_back({std::string("letter ") + static_cast<char>('A' + k),
                         view.board()->letter(k), 18, true});
    for (const bool inGame : {false, true}) {
        // A word too wide for the mask squeezes its letters: still bold, still of its size.
        if (inGame)
            startGameOf(std::string(15, 'W'));
        for (const Text& t : texts) {
            const QFontInfo font(t.label->font());
            EXPECT_EQ(font.pixelSize(), t.pixelSize) << t.name << (inGame ? " in a game" : "");
            EXPECT_EQ(font.bold(), t.bold) << t.name << (inGame ? " in a game" : "");
            EXPECT_EQ(font.weight() >= QFont::DemiBold, t.bold) << t.name;
        }
    }
}

} // namespace
} // namespace zorva::qt
