/*
 * Paints every picture of the skin from a Source: the window and warning silhouettes and masks,
 * each page's faces per state, the Led page's inactive copy, the popup and warning faces, and the
 * icon. A page face is built in layers. First comes the background, clipped to the silhouette with
 * the backdrop decor on it, then the panels, then the foreground decor and the mouse leaders, then
 * the remaining elements, and last an unclipped edge. Canvas lets the 2x pictures take the same
 * drawing, because all coordinates stay in window units and the device pixel ratio does the
 * enlarging. Areas come from the tables TablesOf picks; decor comes from s.decors, matched by page
 * or "all".
 */
#include "pages.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <algorithm>

namespace skingen {
using namespace palette;

namespace {

// Any page name other than the three listed falls back to the led tables.
QStringList TablesOf(const QString& page) {
    if (page == "main") return {"header", "main", "main-edit"};
    if (page == "advanced") return {"header", "advanced"};
    if (page == "macro") return {"header", "macro", "macro-edit", "macro-list"};
    return {"header", "led"};
}

std::vector<const Area*> PageAreas(const Source& s, const QString& page) {
    std::vector<const Area*> out;
    for (const QString& t : TablesOf(page)) {
        for (const Area* a : s.table(t)) out.push_back(a);
    }
    // Panels first: they hold other elements.
    std::stable_sort(out.begin(), out.end(),
                     [](const Area* a, const Area* b) { return (a->style == "panel") > (b->style == "panel"); });
    return out;
}

// These kinds go under everything in DrawBackground; every other kind is foreground decor.
bool IsBackdrop(const Decor& d) {
    return d.kind == "section" || d.kind == "stage" || d.kind == "headerbar" || d.kind == "footerbar";
}

void DrawBackground(QPainter& p, const Source& s, const QString& page, const QPainterPath& shape) {
    const QRectF r = shape.boundingRect();
    // Filling the bounding rectangle black first makes everything outside the silhouette black.
    // The clip set next stays in force after return until DrawEdge turns it off.
    p.fillRect(r, Qt::black);
    p.setClipPath(shape);
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, QColor(12, 20, 24));
    bg.setColorAt(1, QColor(6, 10, 13));
    p.fillRect(r, bg);
    // A faint diagonal texture keeps the large dark planes from looking flat.
    p.setPen(QPen(QColor(255, 255, 255, 6), 1));
    // Diagonal lines every 6 units from bottom to top. Starting at -height lets lines that begin
    // left of the picture still cross its lower left part.
    for (int x = -static_cast<int>(r.height()); x < r.width(); x += 6) {
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    }
    for (const Decor& d : s.decors) {
        if ((d.page == "all" || d.page == page) && IsBackdrop(d)) DrawDecor(p, d.rect, d.kind);
    }
}

// Pictures that sit on panels: drawn after the panels, left out of empty ones.
void DrawForegroundDecor(QPainter& p, const Source& s, const QString& page, bool skipInsidePanels) {
    for (const Decor& d : s.decors) {
        if ((d.page != "all" && d.page != page) || IsBackdrop(d)) continue;
        bool inside = false;
        // Containment is tested only against panels of the table named after the page, not against
        // header panels.
        for (const Area* panel : s.table(page)) {
            if (panel->style == "panel" && panel->rect.contains(d.rect)) inside = true;
        }
        if (!(skipInsidePanels && inside)) DrawDecor(p, d.rect, d.kind);
    }
}

void DrawEdge(QPainter& p, const QPainterPath& shape) {
    // With clipping off the stroke straddles the silhouette line instead of losing its outer half.
    // Antialiasing stays on for whatever is drawn next.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(1, 255, 246, 110), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// Lines from each button of the mouse drawing to its assignment field.
void DrawLeaders(QPainter& p, const Source& s) {
    const Decor* mouse = nullptr;
    for (const Decor& d : s.decors) {
        // When several mouse decors match, the last one wins.
        if (d.page == "main" && d.kind == "mouse") mouse = &d;
    }
    if (!mouse) return;
    // save/restore keeps this pen and brush from leaking into the elements drawn after the
    // leaders.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Buttons 0–6 pair with main fields 20–26. A line runs level from the field's near edge to 28
    // units beyond the mouse's near side, then slants to the button's anchor. QRect::right() is
    // one short of the edge, hence the +1.
    for (int b = 0; b < 7; ++b) {
        const Area* field = s.find("main", 20 + b);
        if (!field) continue;
        const QPoint anchor = MouseButtonAnchor(mouse->rect, b);
        const bool left = field->rect.center().x() < mouse->rect.center().x();
        const QPointF start(left ? field->rect.right() + 1 : field->rect.left(), field->rect.center().y());
        const QPointF elbow(left ? mouse->rect.left() - 28 : mouse->rect.right() + 28, start.y());
        p.setPen(QPen(QColor(1, 255, 246, 110), 1.2));
        p.drawLine(start, elbow);
        p.drawLine(elbow, anchor);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(anchor), 3, 3);
        p.drawEllipse(start, 2, 2);
    }
    p.restore();
}

// Tests only panels of the led table; panels themselves never count as inside.
bool IsInsidePanel(const Source& s, const Area& a) {
    if (a.style == "panel") return false;
    for (const Area* panel : s.table("led")) {
        if (panel->style == "panel" && panel->rect.contains(a.rect)) return true;
    }
    return false;
}

}  // namespace

// Octagon: the top-left and bottom-right corners are cut by 28, the other two by 14. Example:
// width 800 gives a top edge running from x 28 to x 786.
QPainterPath WindowShape(const QSize& size) {
    const qreal w = size.width(), h = size.height();
    const qreal big = 28, small = 14;
    QPolygonF poly;
    poly << QPointF(big, 0) << QPointF(w - small, 0) << QPointF(w, small) << QPointF(w, h - big) << QPointF(w - big, h)
         << QPointF(small, h) << QPointF(0, h - small) << QPointF(0, big);
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

// All four corners are cut by 12.
QPainterPath WarningShape(const QSize& size) {
    const qreal w = size.width(), h = size.height(), c = 12;
    QPolygonF poly;
    poly << QPointF(c, 0) << QPointF(w - c, 0) << QPointF(w, c) << QPointF(w, h - c) << QPointF(w - c, h)
         << QPointF(c, h) << QPointF(0, h - c) << QPointF(0, c);
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

// White first, so everything outside the shape is white.
QImage RenderMask(const QSize& size, const QPainterPath& shape) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(shape);
    return img;
}

namespace {

// A picture `scale` times the window's size that is drawn on in the window's
// own coordinates, so every scale shows the same drawing.
QImage Canvas(const QSize& size, qreal scale) {
    // Example: 800×600 at scale 2 gives a 1600×1200 image whose painter maps one unit to two
    // pixels. The image is not filled here; each renderer paints its own ground first.
    QImage img((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    return img;
}

}  // namespace

// Every page uses the main window's size. Because PageAreas puts panels first, the foreground
// decor and leaders are drawn exactly once, between the last panel and the first other element. A
// page with only panels gets neither.
QImage RenderPage(const Source& s, const QString& page, State state, qreal scale) {
    const QSize size = s.window("main");
    QImage img = Canvas(size, scale);
    QPainter p(&img);
    const QPainterPath shape = WindowShape(size);
    DrawBackground(p, s, page, shape);
    bool decorDrawn = false;
    for (const Area* a : PageAreas(s, page)) {
        if (a->style != "panel" && !decorDrawn) {
            DrawForegroundDecor(p, s, page, false);
            if (page == "main") DrawLeaders(p, s);
            decorDrawn = true;
        }
        DrawElement(p, a->rect, a->style, state);
    }
    DrawEdge(p, shape);
    return img;
}

QImage RenderLedNull(const Source& s, qreal scale) {
    // What the program copies from here: the panels a lighting mode does not
    // use, and the brightness bar and swatches where the mode has no use for
    // them. They show in an inactive look, never as empty frames; a panel on
    // the stage is left out and the stage shows through.
    const QSize size = s.window("main");
    QImage img = Canvas(size, scale);
    QPainter p(&img);
    const QPainterPath shape = WindowShape(size);
    DrawBackground(p, s, "led", shape);
    // Decor inside panels is skipped here and drawn in the panel pass below, after its panel,
    // which would otherwise cover it.
    DrawForegroundDecor(p, s, "led", true);
    std::vector<QRect> stages;
    for (const Decor& d : s.decors) {
        if (d.page == "led" && d.kind == "stage") stages.push_back(d.rect);
    }
    // True only when some stage wholly contains `r`. Such panels and loose elements are left out
    // so the stage shows through.
    auto onStage = [&](const QRect& r) {
        return std::any_of(stages.begin(), stages.end(), [&](const QRect& st) { return st.contains(r); });
    };
    // For each panel off the stage: the panel, then its own decor, then its led elements, then an
    // inactive overlay of strength 10 over the whole panel.
    for (const Area* panel : PageAreas(s, "led")) {
        if (panel->style != "panel" || onStage(panel->rect)) continue;
        DrawElement(p, panel->rect, "panel", State::Normal);
        for (const Decor& d : s.decors) {
            if (d.page == "led" && !IsBackdrop(d) && panel->rect.contains(d.rect)) DrawDecor(p, d.rect, d.kind);
        }
        for (const Area* a : s.table("led")) {
            if (a->style != "panel" && panel->rect.contains(a->rect)) DrawElement(p, a->rect, a->style, State::Normal);
        }
        DrawInactive(p, panel->rect, 10);
    }
    // Loose elements: not panels, not inside a led panel and not on a stage. Bars and swatches
    // also get an inactive overlay that reaches 1 unit past their rectangle.
    for (const Area* a : PageAreas(s, "led")) {
        if (a->style == "panel" || IsInsidePanel(s, *a) || onStage(a->rect)) continue;
        DrawElement(p, a->rect, a->style, State::Normal);
        if (a->style == "bar" || a->style.startsWith("swatch:")) DrawInactive(p, a->rect.adjusted(-1, -1, 1, 1), 8);
    }
    DrawEdge(p, shape);
    return img;
}

QImage RenderMenu(const QSize& size, int rowHeight, State state, const QList<int>& chevronRows, bool groups,
                  qreal scale) {
    QImage img = Canvas(size, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor base = groups ? QColor(13, 24, 34) : QColor(14, 23, 28);
    p.fillRect(QRect(QPoint(), size), base);
    // A row height of zero or less gives no bands at all.
    const int rows = rowHeight > 0 ? size.height() / rowHeight : 0;
    for (int r = 0; r < rows; ++r) {
        const QRectF band(0, r * rowHeight, size.width(), rowHeight);
        // Outside the normal state every row gets the highlight, together with a 3-unit stripe on
        // its left edge.
        if (state != State::Normal) {
            QLinearGradient g(band.topLeft(), band.topRight());
            const QColor c = state == State::Down ? QColor(9, 90, 92) : QColor(18, 56, 64);
            g.setColorAt(0, c);
            g.setColorAt(1, c.darker(140));
            p.fillRect(band, g);
            p.fillRect(QRectF(0, band.top(), 3, rowHeight), state == State::Down ? kAccent : QColor(1, 255, 246, 170));
        }
        p.fillRect(QRectF(6, band.bottom(), size.width() - 12, 1), QColor(30, 48, 54));
        // chevronRows are 1-based. The list {7,…,11} marks bands r = 6 to 10; `groups` marks every
        // band.
        if (chevronRows.contains(r + 1) || groups) {
            p.setPen(QPen(state == State::Normal ? kIcon : kAccent, 1.8, Qt::SolidLine, Qt::RoundCap));
            const QPointF c(size.width() - 12, band.center().y());
            p.drawLine(c + QPointF(-3, -4), c + QPointF(1, 0));
            p.drawLine(c + QPointF(1, 0), c + QPointF(-3, 4));
        }
    }
    p.setPen(QPen(QColor(42, 71, 77), 1));
    p.setBrush(Qt::NoBrush);
    // Half-unit offsets keep the 1-unit borders on whole pixels. The borders run left, right and
    // top; there is none along the bottom.
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, size.height()));
    p.drawLine(QPointF(size.width() - 0.5, 0), QPointF(size.width() - 0.5, size.height()));
    p.drawLine(QPointF(0, 0.5), QPointF(size.width(), 0.5));
    return img;
}

QImage RenderWarning(const Source& s, State state, qreal scale) {
    const QSize size = s.window("warning");
    QImage img = Canvas(size, scale);
    // Black outside the silhouette, as on the pages; everything up to the edge is then clipped to
    // the shape.
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath shape = WarningShape(size);
    p.setClipPath(shape);
    // The window's dark theme, deep enough that the program's red labels
    // keep a good contrast on the card and on the buttons.
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0, QColor(20, 26, 30));
    bg.setColorAt(1, QColor(10, 14, 17));
    p.fillRect(QRect(QPoint(), size), bg);
    // A 6-unit amber band across the top.
    p.fillRect(QRectF(0, 0, size.width(), 6), QColor(255, 176, 0));
    // Warning triangle.
    QPolygonF tri;
    // The triangle is centred across the width, with its apex at y 14 and a 28-unit base at y 38.
    // The mark's stroke runs from 22 to 30, with its dot at 34.
    tri << QPointF(size.width() / 2.0, 14) << QPointF(size.width() / 2.0 + 14, 38)
        << QPointF(size.width() / 2.0 - 14, 38);
    p.setPen(QPen(QColor(60, 40, 0), 1.2));
    p.setBrush(QColor(255, 176, 0));
    p.drawPolygon(tri);
    p.setPen(QPen(QColor(40, 30, 0), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size.width() / 2.0, 22), QPointF(size.width() / 2.0, 30));
    p.drawPoint(QPointF(size.width() / 2.0, 34));
    // Warning areas 0 and 1 are the buttons; a missing one is skipped. The over face highlights
    // both at once.
    for (int k = 0; k < 2; ++k) {
        const Area* a = s.find("warning", k);
        if (!a) continue;
        const QRectF r(a->rect);
        const QColor fill = state == State::Over ? QColor(40, 20, 22) : QColor(22, 26, 29);
        p.setPen(QPen(state == State::Over ? QColor(255, 70, 70) : QColor(70, 84, 90), state == State::Over ? 1.6 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    }
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 176, 0, 150), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    return img;
}

QImage RenderProgramIcon(int size) {
    // Drawn on the 64-pixel grid the window's icon was designed on and scaled
    // as a whole, so that strokes and edges keep their weight at every size.
    constexpr qreal kGrid = 64;
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    // Scales the grid to the requested size: 256 gives a factor of 4 and 48 a factor of 0.75.
    p.scale(size / kGrid, size / kGrid);
    // The rectangle reaches 2 units above and below the 64-unit grid, so anything drawn there
    // falls outside the icon.
    DrawElement(p, QRect(0, -2, 64, 68), "logo", State::Over);
    return icon;
}

}  // namespace skingen
