// Writing the generated skin: pictures, layout files, previews.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>

#include "pages.h"

namespace skingen {

namespace {

// Writes `img` as a JPEG at the given `quality` on QImageWriter's 0–100 scale, with optimized
// writing on. On failure it stores the path and the writer's own reason in `*error` and returns
// false, so every caller can return at once. `error` must therefore be non-null whenever a write
// can fail.
bool SaveJpeg(const QImage& img, const QString& path, int quality, QString* error) {
    QImageWriter w(path, "jpg");
    w.setQuality(quality);
    w.setOptimizedWrite(true);
    if (!w.write(img)) {
        *error = "cannot write " + path + ": " + w.errorString();
        return false;
    }
    return true;
}

// Builds one layout value of six comma-terminated fields: name, x, y, width, height, label. The
// name is the style up to its first ':', or "area" when that part is empty. Example: style
// "swatch:red", rect (10,20,30,40) and label "Save" give "swatch,10,20,30,40,Save,".
QString Entry(const Area& a, bool english) {
    const QString label = english ? a.english : a.chinese;
    QString name = a.style.section(':', 0, 0);
    if (name.isEmpty()) name = "area";
    return QString("%1,%2,%3,%4,%5,%6,")
        .arg(name)
        .arg(a.rect.x())
        .arg(a.rect.y())
        .arg(a.rect.width())
        .arg(a.rect.height())
        .arg(label);
}

// Collects a whole INI file in memory, with sections and keys in call order, CRLF line ends and
// UTF-8 values. Keys are plain numbers. Nothing touches the disk until save().
struct IniWriter {
    QByteArray text;
    void section(const char* name) { text += QByteArray("[") + name + "]\r\n"; }
    void key(int k, const QString& value) { text += QByteArray::number(k) + "=" + value.toUtf8() + "\r\n"; }
    bool save(const QString& path, QString* error) const {
        QFile f(path);
        // Truncates any older file. A short write counts as a failure just like a failed open, and
        // the message carries no further reason.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
            *error = "cannot write " + path;
            return false;
        }
        return true;
    }
};

// Adds one key per area, keyed by the area's number, for each listed table in the given order.
// Numbers that occur in two of the listed tables end up as repeated keys in the same section.
void Areas(IniWriter& w, const Source& s, const QStringList& tables, bool english) {
    for (const QString& t : tables) {
        for (const Area* a : s.table(t)) w.key(a->number, Entry(*a, english));
    }
}

// Builds five INI files for one language under INI_EN or INI_CN. The saves are chained with &&, so
// the first failing file stops the later ones and leaves its message in `*error`. A failed mkpath
// is not checked here; it shows up as a failed save.
bool WriteLayouts(const Source& s, const QString& skins, bool english, QString* error) {
    const QString dir = skins + (english ? "/INI_EN/" : "/INI_CN/");
    const QString suffix = english ? "_en.ini" : ".ini";
    QDir().mkpath(dir);

    IniWriter main;
    main.section("BUTTONPOS");
    Areas(main, s, {"header", "main"}, english);
    main.section("FUN_STRING");
    // Function strings have no rectangle: the label comes first and six commas follow, the same
    // comma count that Entry's values have.
    for (const Area* a : s.table("fun")) main.key(a->number, (english ? a->english : a->chinese) + ",,,,,,");
    main.section("EDIT");
    Areas(main, s, {"main-edit"}, english);

    IniWriter colour, advanced, macro, warning;
    colour.section("BUTTONPOS");
    Areas(colour, s, {"led"}, english);
    advanced.section("BUTTONPOS");
    Areas(advanced, s, {"advanced"}, english);
    macro.section("BUTTONPOS");
    Areas(macro, s, {"macro"}, english);
    macro.section("EDIT");
    Areas(macro, s, {"macro-edit"}, english);
    macro.section("MACRODISPLAY");
    Areas(macro, s, {"macro-list"}, english);
    warning.section("BUTTONPOS");
    Areas(warning, s, {"warning"}, english);

    return main.save(dir + "skin_main" + suffix, error) && colour.save(dir + "skin_color" + suffix, error) &&
           advanced.save(dir + "skin_advance" + suffix, error) && macro.save(dir + "skin_mac" + suffix, error) &&
           warning.save(dir + (english ? "LBWarning_en.ini" : "LBWarning.ini"), error);
}

}  // namespace

// Writes, in order: the main mask, the four pages' faces and led_null at 1x and 2x, the popups'
// masks and faces, the warning's mask and faces, the 64-pixel icon, and then the English and
// Chinese layouts. Any failure returns false at once and leaves the files already written in
// place.
bool WriteSkin(const Source& s, const QString& skins, QString* error) {
    QDir().mkpath(skins);
    const QSize mainSize = s.window("main");
    if (!SaveJpeg(RenderMask(mainSize, WindowShape(mainSize)), skins + "/main_mask.jpg", 100, error)) return false;
    const struct {
        const char* page;
        const char* prefix;
    } pages[] = {{"main", "main"}, {"advanced", "advanced"}, {"macro", "mac"}, {"led", "led"}};
    const struct {
        State state;
        const char* suffix;
    } states[] = {{State::Normal, "_normal.jpg"}, {State::Over, "_over.jpg"}, {State::Down, "_down.jpg"}};
    // The window's faces also at twice the size, name@2x.jpg beside name.jpg,
    // for screens scaled above 100 %: the window composes its frame from them
    // there instead of enlarging the 1x pictures. Masks stay at 1x, since
    // shapes and hit areas are in the window's own coordinates.
    for (const qreal scale : {1.0, 2.0}) {
        const QString at = scale == 1.0 ? QString() : QStringLiteral("@2x");
        for (const auto& pg : pages) {
            for (const auto& st : states) {
                const QString file = skins + "/" + pg.prefix + QString(st.suffix).replace(".jpg", at + ".jpg");
                if (!SaveJpeg(RenderPage(s, pg.page, st.state, scale), file, 92, error)) return false;
            }
        }
        if (!SaveJpeg(RenderLedNull(s, scale), skins + "/led_null" + at + ".jpg", 92, error)) return false;
    }

    const struct {
        const char* name;
        const char* file;
        int rows;
        QList<int> chevrons;
        bool groups;
    } menus[] = {{"menu", "menu", 15, {}, false},
                 {"menu1", "menu1", 15, {7, 8, 9, 10, 11}, false},
                 {"more", "more", 3, {}, false},
                 {"menu", "Macro_menu", 15, {}, true}};
    for (const auto& m : menus) {
        const QSize size = s.window(m.name);
        // Integer division. A height of 307 over 15 rows gives h = 20, and the 7 leftover pixels
        // stay in the base colour. A height below the row count gives h = 0, and RenderMenu then
        // draws no bands.
        const int h = size.height() / m.rows;
        if (!m.groups) {
            // An all-black mask keeps the whole rectangle of the popup.
            QImage mask(size, QImage::Format_RGB32);
            mask.fill(Qt::black);
            if (!SaveJpeg(mask, skins + "/" + m.file + "_mask.jpg", 100, error)) return false;
        }
        // The popups' and the warning's faces at 2x too, for the same
        // screens; their masks stay at 1x like the window's.
        for (const qreal scale : {1.0, 2.0}) {
            const QString at = scale == 1.0 ? QString() : QStringLiteral("@2x");
            for (const auto& st : states) {
                const QString file = skins + "/" + m.file + QString(st.suffix).replace(".jpg", at + ".jpg");
                if (!SaveJpeg(RenderMenu(size, h, st.state, m.chevrons, m.groups, scale), file, 92, error))
                    return false;
            }
        }
    }
    const QSize warningSize = s.window("warning");
    if (!SaveJpeg(RenderMask(warningSize, WarningShape(warningSize)), skins + "/warning_mask.jpg", 100, error))
        return false;
    for (const qreal scale : {1.0, 2.0}) {
        const QString at = scale == 1.0 ? QString() : QStringLiteral("@2x");
        // The warning has only normal and over faces. Because of ||, the over face is not rendered
        // when the normal one fails.
        if (!SaveJpeg(RenderWarning(s, State::Normal, scale), skins + "/warning_normal" + at + ".jpg", 92, error) ||
            !SaveJpeg(RenderWarning(s, State::Over, scale), skins + "/warning_over" + at + ".jpg", 92, error)) {
            return false;
        }
    }
    // QImage::save gives no reason, so the message only names the file.
    if (!RenderProgramIcon(64).save(skins + "/kx700.png")) {
        *error = "cannot write " + skins + "/kx700.png";
        return false;
    }
    // English comes first; the Chinese layouts are not written if the English ones fail.
    return WriteLayouts(s, skins, true, error) && WriteLayouts(s, skins, false, error);
}

// Example: folder "/x", name "app" and size 48 give /x/48x48/apps/app.png. Both %2 markers take
// the size. The loop stops at the first directory or file that fails.
bool WriteIcons(const QString& folder, const QString& name, QString* error) {
    for (const int size : {48, 128, 256}) {
        const QString dir = QString("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = dir + "/" + name + ".png";
        if (!QDir().mkpath(dir) || !RenderProgramIcon(size).save(file)) {
            *error = "cannot write " + file;
            return false;
        }
    }
    return true;
}

namespace {

// Writes a label the way the window does: centred in its area, in the label
// font of the language.
void DrawLabel(QPainter& p, const QRect& r, const QString& text, const QFont& font, const QColor& colour,
               bool leftAligned) {
    // Empty text draws nothing and leaves the painter's font and pen as they were.
    if (text.isEmpty()) return;
    p.setFont(font);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    // Left-aligned labels sit 5 units in from the area's left edge. Centred example: r.x 100,
    // width 80 and a text 50 wide give left 115. A text wider than its area starts left of it and
    // overflows both sides, since nothing clips it.
    const int left = leftAligned ? r.x() + 5 : r.x() + (r.width() - w) / 2;
    const int top = r.y() + (r.height() - h) / 2;
    p.setPen(colour);
    // drawText takes the baseline, so the ascent is added to the top of the centred line box.
    // Example: r.y 10, height 20 and a font height of 14 give top 13 and a baseline at 13 +
    // ascent.
    p.drawText(QPoint(left, top + fm.ascent()), text);
}

}  // namespace

// Reads the 1x normal, over and down JPEGs that WriteSkin wrote under `skins`, so WriteSkin must
// run first. It writes out/<page>_<lang>_<state>.png, English before Chinese, and stops at the
// first missing or unwritable picture.
bool WritePreview(const Source& s, const QString& skins, const QString& out, QString* error) {
    QDir().mkpath(out);
    for (bool english : {true, false}) {
        QFont label(english ? "Arial" : "微软雅黑");
        label.setPointSizeF(8.5);
        QFont large = label;
        large.setPointSizeF(9.5);
        const char* lang = english ? "en" : "cn";
        const struct {
            const char* page;
            const char* prefix;
        } pages[] = {{"main", "main"}, {"advanced", "advanced"}, {"macro", "mac"}, {"led", "led"}};
        for (const auto& pg : pages) {
            for (const char* state : {"normal", "over", "down"}) {
                // The picture is loaded by its file prefix ("mac" for the macro page), but the
                // preview is named after the page.
                QImage img(skins + "/" + pg.prefix + "_" + state + ".jpg");
                if (img.isNull()) {
                    *error = "missing picture for " + QString(pg.page);
                    return false;
                }
                QPainter p(&img);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                const QColor white(255, 255, 255);
                for (const Area* a : s.table("header")) {
                    // Header areas numbered up to 9 are labelled on every page; higher-numbered
                    // ones only on main. Area 6 is drawn in the larger font and the accent colour.
                    if (a->number <= 9 || QString(pg.page) == "main") {
                        const bool tab = a->number == 6;
                        DrawLabel(p, a->rect, english ? a->english : a->chinese, tab ? large : label,
                                  tab ? QColor(1, 255, 246) : white, false);
                    }
                }
                // Only the table named after the page is labelled here, so edit and list tables
                // such as main-edit or macro-list get no text.
                const QString table = QString(pg.page);
                for (const Area* a : s.table(table)) {
                    QString text = english ? a->english : a->chinese;
                    // Main areas 20–26 show sample function labels: 20 takes fun 1, and so on up
                    // to 26, which takes fun 16. The range test keeps the index within the
                    // seven-entry array. A missing fun entry gives empty text, which DrawLabel
                    // skips.
                    if (table == "main" && a->number >= 20 && a->number <= 26) {
                        const int sample[] = {1, 2, 3, 4, 5, 6, 16};
                        const Area* fn = s.find("fun", sample[a->number - 20]);
                        text = fn ? (english ? fn->english : fn->chinese) : QString();
                    }
                    // Fixed sample values stand in place of these advanced fields' labels: 2 shows
                    // "5" and 19 shows "2".
                    if (table == "advanced" && (a->number == 2 || a->number == 19)) text = a->number == 2 ? "5" : "2";
                    if (table == "advanced" && a->number == 32) text = "50ms";
                    if (table == "macro" && a->number == 5) text = english ? "Record" : "录制";
                    if (table == "led" && a->number == 35) text = english ? "Cycle breath" : "循环呼吸";
                    const bool left = table == "advanced" &&
                                      (a->number == 0 || a->number == 17 || a->number == 30 || a->number == 33);
                    // Every macro area uses the larger font except areas 14–16.
                    const bool big = table == "macro" && !(a->number >= 14 && a->number <= 16);
                    DrawLabel(p, a->rect, text, big ? large : label, white, left);
                }
                // Painting is ended before the save so the image is no longer held by the painter.
                p.end();
                const QString file = QString("%1/%2_%3_%4.png").arg(out, pg.page, lang, state);
                if (!img.save(file)) {
                    *error = "cannot write " + file;
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace skingen
