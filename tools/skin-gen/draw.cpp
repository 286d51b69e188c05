/*
 * Paints the skin generator's controls and decorations with QPainter, each in one of three states.
 * DrawElement looks a style string up in kStyles, matching exactly or by prefix, and calls the
 * matching look with an Element built from the rectangle and the rest of the string. The looks
 * share RoundBox, Vertical, Plate and DrawIconGlyph, so borders and gradients match across
 * controls. The mouse picture comes from one body path: MouseButton cuts buttons from it, and
 * MouseButtonAnchor and MouseLampRect give points and rectangles in the same body coordinates, so
 * callers can line things up with what DrawMouse draws. DrawDecor paints the non-interactive
 * backgrounds, and IconLook reuses it for small mouse icons.
 */
#include "draw.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace skingen {
using namespace palette;

namespace {

// Returns a copy with only the alpha replaced (0 transparent, 255 opaque), so shared palette
// colours can be faded without being changed.
QColor Alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// A border with zero alpha means no pen at all. The rectangle is inset by half the pen width
// because the stroke is centred on the outline: with width 1.5 each side moves in 0.75, so the
// whole stroke stays inside r.
void RoundBox(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QColor& border, qreal width = 1.0) {
    p.setPen(border.alpha() == 0 ? Qt::NoPen : QPen(border, width));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
}

// The gradient runs from r's top edge to its bottom edge, so it spans the full colour range only
// when it fills a shape with that same top and bottom.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The three looks most controls share: a raised plate, a lit edge on hover,
// a deep teal plate with a bright edge when pressed or selected.
void Plate(QPainter& p, const QRectF& r, qreal radius, State s) {
    // Normal has a 1-pixel plain edge, Over a faded accent edge, Down a full accent edge 1.5 wide.
    // The switch has no default, so a state not listed here draws nothing.
    switch (s) {
        case State::Normal: RoundBox(p, r, radius, Vertical(r, QColor(22, 38, 44), QColor(15, 28, 33)), kEdge); break;
        case State::Over:
            RoundBox(p, r, radius, Vertical(r, QColor(24, 52, 60), QColor(17, 40, 47)), Alpha(kAccent, 170));
            break;
        case State::Down:
            RoundBox(p, r, radius, Vertical(r, QColor(9, 84, 86), QColor(5, 52, 54)), kAccent, 1.5);
            break;
    }
}

// Glyphs scale with u, a sixth of the shorter side: a 24x30 rectangle gives u = 4, so "right"
// spans 8.8 pixels either side of the centre. An unknown name draws nothing, and save/restore
// keeps the pen and brush change local.
void DrawIconGlyph(QPainter& p, const QRectF& r, const QString& name, const QColor& c) {
    p.save();
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF m = r.center();
    const qreal u = std::min(r.width(), r.height()) / 6.0;
    // The head is two strokes from the tip: each goes 1.2u back along the unit direction n and
    // 0.9u out along the perpendicular side, one on each side.
    auto arrow = [&](QPointF from, QPointF to) {
        p.drawLine(from, to);
        const QPointF d = to - from;
        const qreal len = std::hypot(d.x(), d.y());
        const QPointF n = d / len;
        const QPointF side(-n.y(), n.x());
        p.drawLine(to, to - n * u * 1.2 + side * u * 0.9);
        p.drawLine(to, to - n * u * 1.2 - side * u * 0.9);
    };
    if (name == "right") {
        arrow(m - QPointF(2.2 * u, 0), m + QPointF(2.2 * u, 0));
    } else if (name == "left") {
        arrow(m + QPointF(2.2 * u, 0), m - QPointF(2.2 * u, 0));
    } else if (name == "outward") {
        // Two arrows start 0.4u either side of the centre and point away from each other, leaving
        // a small gap in the middle.
        arrow(m - QPointF(0.4 * u, 0), m - QPointF(2.4 * u, 0));
        arrow(m + QPointF(0.4 * u, 0), m + QPointF(2.4 * u, 0));
    } else if (name == "rotate") {
        // Qt arc angles are in sixteenths of a degree: the arc starts 30 degrees anticlockwise
        // from three o'clock and sweeps 280, leaving an 80-degree gap.
        const QRectF arc(m.x() - 1.8 * u, m.y() - 1.8 * u, 3.6 * u, 3.6 * u);
        p.drawArc(arc, 30 * 16, 280 * 16);
        // The tip is the point on the circle at 0.5236 radians. The y term is subtracted because
        // screen y grows downward. Both head strokes start from this point.
        const QPointF tip(m.x() + 1.8 * u * std::cos(0.5236), m.y() - 1.8 * u * std::sin(0.5236));
        p.drawLine(tip, tip + QPointF(-1.3 * u, -0.2 * u));
        p.drawLine(tip, tip + QPointF(0.1 * u, -1.3 * u));
    } else if (name == "chevron") {
        QPainterPath path;
        path.moveTo(m + QPointF(-1.4 * u, -0.6 * u));
        path.lineTo(m + QPointF(0, 0.8 * u));
        path.lineTo(m + QPointF(1.4 * u, -0.6 * u));
        p.drawPath(path);
    } else if (name == "minimise") {
        p.drawLine(m + QPointF(-1.5 * u, 0.9 * u), m + QPointF(1.5 * u, 0.9 * u));
    } else if (name == "hide") {
        QPainterPath path;
        path.moveTo(m + QPointF(-1.5 * u, -0.9 * u));
        path.lineTo(m + QPointF(0, 0.7 * u));
        path.lineTo(m + QPointF(1.5 * u, -0.9 * u));
        p.drawPath(path);
        p.drawLine(m + QPointF(-1.5 * u, 1.5 * u), m + QPointF(1.5 * u, 1.5 * u));
    } else if (name == "close") {
        p.drawLine(m + QPointF(-1.3 * u, -1.3 * u), m + QPointF(1.3 * u, 1.3 * u));
        p.drawLine(m + QPointF(1.3 * u, -1.3 * u), m + QPointF(-1.3 * u, 1.3 * u));
    }
    p.restore();
}

// Six cubic segments form a closed outline that mirrors about the vertical centre (0.92 against
// 0.08, 0.94 against 0.06, and so on). It is widest at 0.32h and narrows towards the bottom. Every
// point is a fraction of r, so any rectangle gives the same shape scaled.
QPainterPath MouseBody(const QRectF& r) {
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath path;
    path.moveTo(x + 0.5 * w, y);
    path.cubicTo(x + 0.92 * w, y, x + w, y + 0.12 * h, x + w, y + 0.32 * h);
    path.cubicTo(x + w, y + 0.52 * h, x + 0.9 * w, y + 0.6 * h, x + 0.94 * w, y + 0.78 * h);
    path.cubicTo(x + 0.98 * w, y + 0.96 * h, x + 0.72 * w, y + h, x + 0.5 * w, y + h);
    path.cubicTo(x + 0.28 * w, y + h, x + 0.02 * w, y + 0.96 * h, x + 0.06 * w, y + 0.78 * h);
    path.cubicTo(x + 0.1 * w, y + 0.6 * h, x, y + 0.52 * h, x, y + 0.32 * h);
    path.cubicTo(x, y + 0.12 * h, x + 0.08 * w, y, x + 0.5 * w, y);
    path.closeSubpath();
    return path;
}

// The main buttons are the body's front, split in two; the small buttons are
// plain shapes. In unit coordinates of the body rectangle.
QPainterPath MouseButton(const QRectF& r, int b) {
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath path;
    // Each main button is the body clipped to half of its top 36%. The clip boxes start a pixel
    // outside the body so the body's edge survives. For w = 100, left covers x-1 to x+48 and right
    // starts at x+52, leaving a 4-pixel gap. simplified() merges the result into one outline.
    if (b == 0 || b == 1) {
        QPainterPath half;
        half.addRect(b == 0 ? QRectF(x - 1, y - 1, 0.5 * w - 1, 0.36 * h + 1)
                            : QRectF(x + 0.5 * w + 2, y - 1, 0.5 * w, 0.36 * h + 1));
        return MouseBody(r).intersected(half).simplified();
    }
    // Buttons 3 and 4 start 0.02w left of the body, so they stick out from its side. Any b outside
    // 0 to 6 gives an empty path.
    switch (b) {
        case 2:  // wheel
            path.addRoundedRect(QRectF(x + 0.43 * w, y + 0.08 * h, 0.14 * w, 0.15 * h), 0.07 * w, 0.07 * w);
            break;
        case 3:  // forward, on the left side
            path.addRoundedRect(QRectF(x - 0.02 * w, y + 0.4 * h, 0.09 * w, 0.1 * h), 4, 4);
            break;
        case 4:  // back
            path.addRoundedRect(QRectF(x - 0.02 * w, y + 0.53 * h, 0.09 * w, 0.1 * h), 4, 4);
            break;
        case 5:  // CPI, behind the wheel
            path.addRoundedRect(QRectF(x + 0.44 * w, y + 0.27 * h, 0.12 * w, 0.06 * h), 4, 4);
            break;
        case 6:  // the top button beside the left button
            path.addRoundedRect(QRectF(x + 0.16 * w, y + 0.17 * h, 0.1 * w, 0.1 * h), 5, 5);
            break;
        default: break;
    }
    return path;
}

// lit picks the highlighted button: a negative value lights all seven, 0 to 6 lights only that
// one, and any other value lights none. small gives thinner strokes and skips the strip and centre
// line. Buttons are drawn after the body so they sit on top of it.
void DrawMouse(QPainter& p, const QRectF& r, int lit, bool small) {
    p.save();
    const QPainterPath body = MouseBody(r);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(34, 50, 56));
    g.setColorAt(1, QColor(12, 20, 24));
    p.setPen(QPen(small ? kEdge : Alpha(kAccent, 120), small ? 1.0 : 1.5));
    p.setBrush(g);
    p.drawPath(body);
    if (!small) {
        // Light strip along the back: the mouse's own lighting.
        QLinearGradient strip(r.topLeft(), r.topRight());
        strip.setColorAt(0, Alpha(kAccent, 0));
        strip.setColorAt(0.5, Alpha(kAccent, 150));
        strip.setColorAt(1, Alpha(kAccent, 0));
        p.setPen(QPen(QBrush(strip), 3));
        p.drawLine(QPointF(r.x() + 0.2 * r.width(), r.y() + 0.86 * r.height()),
                   QPointF(r.x() + 0.8 * r.width(), r.y() + 0.86 * r.height()));
        p.setPen(QPen(Alpha(kAccent, 60), 1));
        p.drawLine(QPointF(r.center().x(), r.y() + 0.36 * r.height()),
                   QPointF(r.center().x(), r.y() + 0.7 * r.height()));
    }
    for (int b = 0; b < 7; ++b) {
        const QPainterPath button = MouseButton(r, b);
        const bool on = lit < 0 || lit == b;
        p.setPen(QPen(on ? Alpha(kAccent, small ? 255 : 200) : kEdge, small ? 1.0 : 1.4));
        p.setBrush(on ? (small ? QBrush(Alpha(kAccent, 200)) : QBrush(QColor(20, 60, 64)))
                      : QBrush(QColor(26, 40, 45)));
        p.drawPath(button);
    }
    p.restore();
}

// What a style's look is drawn from: the element's rectangle (also as QRectF,
// which most looks paint with), what follows the style's prefix for the
// styles that carry an argument ("swatch:ff0000", "icon:close"), and its state.
struct Element {
    // A reference to the caller's rectangle, so an Element must not outlive the DrawElement call
    // that builds it.
    const QRect& r;
    QRectF rf;
    QString arg;
    State s;
};

void ButtonLook(QPainter& p, const Element& e) { Plate(p, e.rf, 6, e.s); }

void LangLook(QPainter& p, const Element& e) { Plate(p, e.rf, e.rf.height() / 2, e.s); }

// The border is always accent. Only the fill follows the state, with a gradient from the fill
// lightened 25% at the top down to the fill itself.
void ApplyLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    const QColor fill = e.s == State::Down   ? QColor(6, 120, 116)
                        : e.s == State::Over ? QColor(10, 88, 88)
                                             : QColor(9, 52, 54);
    RoundBox(p, rf, 8, Vertical(rf, fill.lighter(125), fill), kAccent, 1.5);
}

void RecordLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    Plate(p, rf, 6, e.s);
    // The dot sits 22 pixels in from the left, vertically centred. When pressed, a 14-pixel glow
    // fading to transparent is drawn first so the dot stays on top of it.
    const QPointF dot(rf.left() + 22, rf.center().y());
    p.setPen(Qt::NoPen);
    if (e.s == State::Down) {
        QRadialGradient glow(dot, 14);
        glow.setColorAt(0, QColor(255, 60, 60, 200));
        glow.setColorAt(1, QColor(255, 60, 60, 0));
        p.setBrush(glow);
        p.drawEllipse(dot, 14, 14);
    }
    p.setBrush(e.s == State::Normal ? QColor(170, 40, 40) : QColor(255, 70, 70));
    p.drawEllipse(dot, 6, 6);
}

// Normal draws nothing. Both other looks fill all but the bottom 3 pixels, keeping the gradient
// off the underline. Over has a 2-pixel underline inset 8 pixels each side; Down has a full-width
// 3-pixel one.
void TabLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    if (e.s == State::Over) {
        p.fillRect(rf.adjusted(0, 0, 0, -3), Vertical(rf, Alpha(kAccent, 0), Alpha(kAccent, 28)));
        p.fillRect(QRectF(rf.left() + 8, rf.bottom() - 2, rf.width() - 16, 2), Alpha(kAccent, 140));
    } else if (e.s == State::Down) {
        p.fillRect(rf.adjusted(0, 0, 0, -3), Vertical(rf, Alpha(kAccent, 10), Alpha(kAccent, 55)));
        p.fillRect(QRectF(rf.left(), rf.bottom() - 3, rf.width(), 3), kAccent);
    }
}

// "win:<glyph>": the title bar's round buttons.
void WindowButtonLook(QPainter& p, const Element& e) {
    // At rest only the glyph shows, in the icon colour. Hover and press add a filled circle behind
    // a white glyph, and "close" turns red only when pressed. The argument is used directly as the
    // glyph name.
    const QColor glyph = e.s == State::Normal ? kIcon : Qt::white;
    if (e.s != State::Normal) {
        p.setPen(Qt::NoPen);
        p.setBrush(e.arg == "close" && e.s == State::Down ? QColor(170, 30, 40)
                   : e.s == State::Down                   ? QColor(9, 84, 86)
                                                          : QColor(30, 58, 64));
        p.drawEllipse(e.rf);
    }
    DrawIconGlyph(p, e.rf, e.arg, glyph);
}

// A hexagonal badge with a stylised K; its hover look only glows.
void LogoLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    const State s = e.s;
    // The badge is a square with side equal to the height minus 4, flush left and 2 pixels below
    // the top.
    const QRectF badge(rf.left(), rf.top() + 2, rf.height() - 4, rf.height() - 4);
    QPainterPath hex;
    for (int i = 0; i < 6; ++i) {
        // Vertices sit at 30 degrees plus multiples of 60, giving points at the top and bottom and
        // vertical flat sides.
        const double a = M_PI / 3 * i + M_PI / 6;
        const QPointF pt(badge.center().x() + badge.width() / 2 * std::cos(a),
                         badge.center().y() + badge.height() / 2 * std::sin(a));
        // The first vertex starts the path and each later one extends it.
        i == 0 ? hex.moveTo(pt) : hex.lineTo(pt);
    }
    hex.closeSubpath();
    p.setPen(QPen(s == State::Normal ? Alpha(kAccent, 200) : kAccent, s == State::Normal ? 1.5 : 2.5));
    p.setBrush(Vertical(badge, QColor(12, 60, 62), QColor(6, 24, 28)));
    p.drawPath(hex);
    p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = badge.center();
    const qreal u = badge.width() / 6;
    // The K is a stem at -1.2u plus two diagonals meeting at -1.0u, just right of the stem.
    p.drawLine(c + QPointF(-1.2 * u, -1.6 * u), c + QPointF(-1.2 * u, 1.6 * u));
    p.drawLine(c + QPointF(1.4 * u, -1.6 * u), c + QPointF(-1.0 * u, 0));
    p.drawLine(c + QPointF(-1.0 * u, 0), c + QPointF(1.4 * u, 1.6 * u));
    // Text appears only when the rectangle is more than twice as wide as it is high: a
    // 40-pixel-high logo needs over 80 wide. It then gets a 16-pixel name (16.8 truncated) and a
    // 9-pixel subtitle.
    if (rf.width() > 2 * rf.height()) {
        // The product name beside the badge: the same in both languages,
        // so it belongs to the picture and shows on every page.
        QFont name(QStringLiteral("Arial"));
        name.setPixelSize(static_cast<int>(rf.height() * 0.42));
        name.setBold(true);
        name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        p.setFont(name);
        p.setPen(s == State::Normal ? QColor(236, 246, 246) : Qt::white);
        // The name box starts 12 pixels right of the badge and fills the top 55%, bottom-aligned.
        // The subtitle box starts a pixel below it, top-aligned, so the two lines meet near the
        // middle.
        const QRectF text(badge.right() + 12, rf.top() + 2, rf.right() - badge.right() - 12, rf.height() * 0.55);
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("KX700"));
        QFont sub(QStringLiteral("Arial"));
        sub.setPixelSize(static_cast<int>(rf.height() * 0.24));
        sub.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
        p.setFont(sub);
        p.setPen(s == State::Normal ? kIcon : kAccent);
        p.drawText(QRectF(text.left(), text.bottom() + 1, text.width(), rf.height() * 0.35),
                   Qt::AlignLeft | Qt::AlignTop, QStringLiteral("GAMING MOUSE"));
    }
}

void FieldLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    const State s = e.s;
    const QColor border = s == State::Normal ? kEdge : kAccent;
    // Pressed gives a darker fill and a 1.5 border. The chevron sits in a square at the right end,
    // as wide as the field is high, inset 6 pixels.
    RoundBox(p, rf, 4, s == State::Down ? QColor(6, 48, 46) : kControl, border, s == State::Down ? 1.5 : 1.0);
    DrawIconGlyph(p, QRectF(rf.right() - rf.height(), rf.top(), rf.height(), rf.height()).adjusted(6, 6, -6, -6),
                  "chevron", s == State::Normal ? kIcon : kAccent);
}

void BarLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    // Half the height as radius makes both ends fully round.
    const qreal radius = rf.height() / 2;
    if (e.s == State::Down) {
        QLinearGradient g(rf.topLeft(), rf.topRight());
        g.setColorAt(0, QColor(0, 110, 106));
        g.setColorAt(1, kAccent);
        RoundBox(p, rf, radius, g, Alpha(kAccent, 220));
        // A faint 2-pixel highlight runs 3 pixels inside the top of the filled bar.
        p.fillRect(QRectF(rf.left() + 3, rf.top() + 3, rf.width() - 6, 2), QColor(255, 255, 255, 60));
    } else {
        RoundBox(p, rf, radius, QColor(6, 16, 19), e.s == State::Over ? Alpha(kAccent, 170) : QColor(31, 54, 59));
        p.setPen(QPen(QColor(36, 60, 66), 1));
        for (int i = 1; i < 10; ++i) {
            // i runs 1 to 9, so the ends get no tick: on a 200-wide bar the ticks fall at 20, 40,
            // up to 180 pixels in.
            const qreal x = rf.left() + rf.width() * i / 10;
            p.drawLine(QPointF(x, rf.top() + 4), QPointF(x, rf.bottom() - 4));
        }
    }
}

void ToggleLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    const State s = e.s;
    const qreal radius = rf.height() / 2;
    // Only Down counts as on. The knob is the height minus 6 across, inset 3 pixels, and moves to
    // the right end when on: a 24-pixel toggle gets an 18-pixel knob.
    const bool on = s == State::Down;
    RoundBox(p, rf, radius, on ? QBrush(QColor(0, 140, 134)) : QBrush(QColor(24, 38, 43)),
             s == State::Normal ? kEdge : kAccent, on ? 1.5 : 1.0);
    const qreal d = rf.height() - 6;
    const QRectF knob(on ? rf.right() - d - 3 : rf.left() + 3, rf.top() + 3, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(240, 255, 254) : (s == State::Over ? QColor(180, 200, 204) : QColor(120, 140, 146)));
    p.drawEllipse(knob);
}

void RadioLook(QPainter& p, const Element& e) {
    p.setPen(QPen(e.s == State::Normal ? QColor(74, 106, 112) : kAccent, 1.6));
    p.setBrush(kControl);
    p.drawEllipse(e.rf.adjusted(1, 1, -1, -1));
    // The pressed dot is inset 6 pixels each side, so a 20-pixel radio shows an 8-pixel dot.
    if (e.s == State::Down) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(e.rf.adjusted(6, 6, -6, -6));
    }
}

void ChoiceLook(QPainter& p, const Element& e) {
    // At rest a choice uses its own quieter box instead of Plate's normal look.
    if (e.s != State::Normal)
        Plate(p, e.rf, 6, e.s);
    else
        RoundBox(p, e.rf, 6, QColor(15, 26, 31), QColor(30, 50, 56));
}

void ChipLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    // At rest only a 2-pixel vertical tick at the top centre is drawn.
    if (e.s == State::Normal) {
        p.setPen(QPen(QColor(46, 74, 80), 1));
        p.drawLine(QPointF(rf.center().x(), rf.top() + 2), QPointF(rf.center().x(), rf.top() + 4));
    } else {
        RoundBox(p, rf.adjusted(0, 1, 0, -1), 4, e.s == State::Down ? QColor(9, 77, 79) : QColor(18, 48, 58),
                 e.s == State::Down ? kAccent : Alpha(kAccent, 110));
    }
}

void LinkLook(QPainter& p, const Element& e) {
    // At rest nothing is drawn. Otherwise a 2-pixel underline, inset 10 pixels each side, sits 3
    // pixels above the bottom.
    if (e.s != State::Normal) {
        p.fillRect(QRectF(e.rf.left() + 10, e.rf.bottom() - 3, e.rf.width() - 20, 2),
                   e.s == State::Down ? kAccent : Alpha(kAccent, 150));
    }
}

void CaptionLook(QPainter& p, const Element& e) {
    // A 1-pixel rule at the bottom edge, the same in every state.
    p.fillRect(QRectF(e.rf.left(), e.rf.bottom(), e.rf.width(), 1), QColor(30, 50, 56));
}

void ValueLook(QPainter& p, const Element& e) {
    // Ignores the state and is inset 4 pixels on every side.
    RoundBox(p, e.rf.adjusted(4, 4, -4, -4), 4, kControl, QColor(31, 54, 59));
}

// The child control paints its own inside; the frame sits just outside it.
void ChildFrameLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    // Antialiasing is off so the frame and fill get hard pixel edges. DrawElement's save/restore
    // confines the change to this look.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rf, kControl);
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rf.left() - 1, rf.top() - 1, rf.width() + 1, rf.height() + 1));
}

// "swatch:<rrggbb>": a colour to choose.
void SwatchLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    // The argument is taken as hex without the hash: "swatch:ff0000" becomes "#ff0000".
    const QColor colour(QString("#") + e.arg);
    // Pressed fills with the colour itself, shading from lighter to darker under a white border
    // and a gloss strip. Otherwise a dark tile carries a faint diagonal of the colour, inset 10
    // pixels.
    if (e.s == State::Down) {
        RoundBox(p, rf, 8, Vertical(rf, colour.lighter(120), colour.darker(130)), Qt::white, 1.5);
        p.fillRect(QRectF(rf.left() + 6, rf.top() + 5, rf.width() - 12, 3), QColor(255, 255, 255, 70));
    } else {
        RoundBox(p, rf, 8, QColor(11, 19, 22), e.s == State::Over ? kAccent : kEdge);
        p.setPen(QPen(Alpha(colour, 90), 2));
        p.drawLine(QPointF(rf.left() + 10, rf.bottom() - 10), QPointF(rf.right() - 10, rf.top() + 10));
    }
}

// "icon:<glyph>" or "icon:mouse<b>": a button showing a glyph or the small mouse.
void IconLook(QPainter& p, const Element& e) {
    const QString& name = e.arg;
    // "mouse2" goes whole to DrawDecor as a small mouse with button 2 lit, drawn from the integer
    // rectangle. The plate appears only on hover or press. "icon:mouse" with no number reaches
    // DrawDecor's full-size mouse case.
    if (name.startsWith("mouse")) {
        if (e.s != State::Normal) Plate(p, e.rf, 8, e.s);
        DrawDecor(p, e.r, name);
    } else {
        Plate(p, e.rf, 6, e.s);
        // Other glyphs always sit on a plate, and the chevron is inset 4 pixels so it draws
        // smaller.
        DrawIconGlyph(p, name == "chevron" ? e.rf.adjusted(4, 4, -4, -4) : e.rf, name,
                      e.s == State::Normal ? kIcon : kAccent);
    }
}

void IndicatorLook(QPainter& p, const Element& e) {
    const QRectF& rf = e.rf;
    p.setPen(QPen(kEdge, 1));
    if (e.s == State::Down) {
        // The lit indicator fades from white at the centre through accent at 35% to dark teal at
        // the rim, with radius half the width.
        QRadialGradient g(rf.center(), rf.width() / 2);
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.35, kAccent);
        g.setColorAt(1, QColor(0, 90, 88));
        p.setBrush(g);
    } else {
        p.setBrush(e.s == State::Over ? QColor(24, 52, 58) : QColor(16, 30, 34));
    }
    p.drawEllipse(rf.adjusted(1, 1, -1, -1));
}

void PanelLook(QPainter& p, const Element& e) {
    // The border turns accent-tinted in any state but Normal.
    RoundBox(p, e.rf, 10, Vertical(e.rf, QColor(15, 25, 30), QColor(11, 18, 22)),
             e.s == State::Normal ? kPanelBorder : Alpha(kAccent, 100));
}

struct Style {
    // The text matched against the style string: compared whole, or as a leading prefix when
    // prefix is set.
    QLatin1StringView name;
    // The name is a prefix: what follows it is the look's argument.
    bool prefix;
    void (*look)(QPainter&, const Element&);
};

// "text" has no look of its own: the program writes its label. A style missing
// here draws nothing.
constexpr Style kStyles[] = {
    {QLatin1StringView("button"), false, ButtonLook},
    {QLatin1StringView("lang"), false, LangLook},
    {QLatin1StringView("apply"), false, ApplyLook},
    {QLatin1StringView("record"), false, RecordLook},
    {QLatin1StringView("tab"), false, TabLook},
    {QLatin1StringView("win:"), true, WindowButtonLook},
    {QLatin1StringView("logo"), false, LogoLook},
    {QLatin1StringView("field"), false, FieldLook},
    {QLatin1StringView("bar"), false, BarLook},
    {QLatin1StringView("toggle"), false, ToggleLook},
    {QLatin1StringView("radio"), false, RadioLook},
    {QLatin1StringView("choice"), false, ChoiceLook},
    {QLatin1StringView("chip"), false, ChipLook},
    {QLatin1StringView("link"), false, LinkLook},
    {QLatin1StringView("caption"), false, CaptionLook},
    {QLatin1StringView("value"), false, ValueLook},
    {QLatin1StringView("edit"), false, ChildFrameLook},
    {QLatin1StringView("list"), false, ChildFrameLook},
    {QLatin1StringView("swatch:"), true, SwatchLook},
    {QLatin1StringView("icon:"), true, IconLook},
    {QLatin1StringView("indicator"), false, IndicatorLook},
    {QLatin1StringView("panel"), false, PanelLook},
};

}  // namespace

// Buttons 0 and 1 get fixed points, not mirror images: for a 100x200 body at the origin, button 0
// gives (30, 24). Other buttons use the centre of their shape's bounding box.
QPoint MouseButtonAnchor(const QRect& body, int b) {
    const qreal x = body.x(), y = body.y(), w = body.width(), h = body.height();
    switch (b) {
        case 0: return QPointF(x + 0.3 * w, y + 0.12 * h).toPoint();
        case 1: return QPointF(x + 0.72 * w, y + 0.2 * h).toPoint();
        default: return MouseButton(QRectF(body), b).boundingRect().center().toPoint();
    }
}

QRect MouseLampRect(const QRect& body, int b) {
    const qreal x = body.x(), y = body.y(), w = body.width(), h = body.height();
    // A negative b gives the light strip DrawMouse draws at 0.86h, 8 pixels tall. toAlignedRect
    // rounds outward so the whole strip is covered.
    if (b < 0) return QRectF(x + 0.2 * w, y + 0.86 * h - 4, 0.6 * w, 8).toAlignedRect();
    // A square 0.32w wide centred at half the width and 0.58h. b = 8 is a band below the body and
    // wider than it: for a 100x200 body at the origin it is (-40, 184, 180, 32).
    if (b == 7) return QRectF(x + 0.5 * w - 0.16 * w, y + 0.58 * h - 0.16 * w, 0.32 * w, 0.32 * w).toRect();
    if (b == 8) return QRectF(x - 0.4 * w, y + 0.92 * h, 1.8 * w, 0.16 * h).toRect();
    if (b == 0 || b == 1) {
        // The two main buttons: a pad in the middle of each half of the front.
        const qreal left = b == 0 ? x + 0.12 * w : x + 0.6 * w;
        // A pad 0.28w by 0.14h; the left pad starts 0.12w in and the right pad 0.6w in.
        return QRectF(left, y + 0.1 * h, 0.28 * w, 0.14 * h).toRect();
    }
    // Other buttons use their bounding box shrunk by a pixel on each side.
    return MouseButton(QRectF(body), b).boundingRect().adjusted(1, 1, -1, -1).toRect();
}

// Lays a dark overlay at alpha 160 of 255 with rounded corners over r, dimming what is already
// drawn. save/restore keeps the pen, brush and hint change local.
void DrawInactive(QPainter& p, const QRect& r, qreal radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(9, 14, 17, 160));
    p.drawRoundedRect(QRectF(r), radius, radius);
    p.restore();
}

// An unknown kind draws nothing. The exact "mouse" check must come before startsWith, or the large
// all-lit mouse would be read as a numbered small one.
void DrawDecor(QPainter& p, const QRect& r, const QString& kind) {
    const QRectF rf(r);
    if (kind == "section") {
        RoundBox(p, rf, 10, Vertical(rf, QColor(15, 25, 30), QColor(11, 18, 22)), kPanelBorder);
        p.setPen(QPen(Alpha(kAccent, 90), 2));
        // A 2-pixel accent mark along the top edge, from 12 to 60 pixels in.
        p.drawLine(QPointF(rf.left() + 12, rf.top() + 1), QPointF(rf.left() + 60, rf.top() + 1));
    } else if (kind == "stage") {
        // The preview's stage: a section with a faint spotlight from above.
        RoundBox(p, rf, 10, Vertical(rf, QColor(15, 25, 30), QColor(9, 15, 18)), kPanelBorder);
        // The spotlight is centred at 45% of the height with a radius of 0.55 of the width, fading
        // to transparent.
        QRadialGradient spot(QPointF(rf.center().x(), rf.top() + 0.45 * rf.height()), 0.55 * rf.width());
        spot.setColorAt(0, Alpha(kAccent, 22));
        spot.setColorAt(1, Alpha(kAccent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(spot);
        p.drawRoundedRect(rf.adjusted(1, 1, -1, -1), 10, 10);
        p.setPen(QPen(Alpha(kAccent, 90), 2));
        p.drawLine(QPointF(rf.left() + 12, rf.top() + 1), QPointF(rf.left() + 60, rf.top() + 1));
    } else if (kind == "headerbar") {
        p.fillRect(rf, Vertical(rf, QColor(18, 29, 34), QColor(10, 16, 20)));
        QLinearGradient line(rf.bottomLeft(), rf.bottomRight());
        line.setColorAt(0, Alpha(kAccent, 0));
        // The bottom line is full strength between 25% and 75% of the width and fades to nothing
        // at both ends.
        line.setColorAt(0.25, Alpha(kAccent, 140));
        line.setColorAt(0.75, Alpha(kAccent, 140));
        line.setColorAt(1, Alpha(kAccent, 0));
        p.fillRect(QRectF(rf.left(), rf.bottom(), rf.width(), 1), line);
    } else if (kind == "footerbar") {
        p.fillRect(QRectF(rf.left(), rf.top(), rf.width(), 1), QColor(24, 38, 43));
    } else if (kind == "mouse") {
        DrawMouse(p, rf, -1, false);
    } else if (kind.startsWith("mouse")) {
        // "mouse3" gives 3 via mid(5).toInt(). A suffix that is not a number gives 0, since toInt
        // returns 0 on failure. The small mouse is inset 10 pixels across and 3 down.
        DrawMouse(p, rf.adjusted(10, 3, -10, -3), kind.mid(5).toInt(), true);
    }
}

// The first entry in table order wins. Prefix entries match with startsWith, the others need exact
// equality. With no match nothing is drawn and the painter is left untouched.
void DrawElement(QPainter& p, const QRect& r, const QString& style, State s) {
    for (const Style& st : kStyles) {
        if (st.prefix ? !style.startsWith(st.name) : style != st.name) continue;
        // save/restore keeps any pen, brush, font or render hint a look sets from reaching later
        // drawing.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        // Prefix styles get the rest of the string as argument ("win:close" gives "close"); the
        // others get the whole style.
        st.look(p, Element{r, QRectF(r), st.prefix ? style.mid(st.name.size()) : style, s});
        p.restore();
        return;
    }
}

}  // namespace skingen
