// The popup cascade from the keyboard.
#include <QPointer>

#include "ui/accessible_window.h"
#include "ui/popup_menus.h"

namespace kx700::ui {

namespace {

bool Open(const PopupWindow* p) { return p != nullptr && p->isVisible() && p->rowCount() > 0; }

// Into the popup that the hot row opened, on its first row.
bool Enter(PopupWindow& level) {
    PopupWindow* child = level.openChild();
    if (!Open(child)) return false;
    child->setHotRow(1);
    return true;
}

// The innermost popup the keyboard (or the pointer) is in.
PopupWindow* Innermost(CMenuDlg& root) {
    PopupWindow* level = &root;
    for (PopupWindow* child = root.openChild(); Open(child) && child->hotRow() != NoRow; child = child->openChild()) {
        level = child;
    }
    return level;
}

bool Key(CMenuDlg& root, int key) {
    PopupWindow* level = Innermost(root);
    const int rows = level->rowCount();
    const int hot = level->hotRow();
    switch (key) {
        case Qt::Key_Escape: root.closeAll(); return true;
        case Qt::Key_Down:
            if (rows > 0) level->setHotRow(hot == NoRow || hot >= rows ? 1 : hot + 1);
            return true;
        case Qt::Key_Up:
            if (rows > 0) level->setHotRow(hot == NoRow || hot <= 1 ? rows : hot - 1);
            return true;
        case Qt::Key_Home:
            if (rows > 0) level->setHotRow(1);
            return true;
        case Qt::Key_End:
            if (rows > 0) level->setHotRow(rows);
            return true;
        case Qt::Key_Right: Enter(*level); return true;
        case Qt::Key_Left:
            // Back to the row that opened this popup.
            if (level != &root) level->setHotRow(NoRow);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (hot == NoRow || Enter(*level)) return true;
            level->activateRow(hot);
            return true;
        default: return false;
    }
}

}  // namespace

bool PopupKey(CMenuDlg& root, int key) {
    QPointer<CMenuDlg> alive(&root);
    if (!Key(root, key)) return false;
    // A screen reader follows the row the keyboard is on.
    if (alive && alive->isVisible()) AnnouncePopupRow(*Innermost(root));
    return true;
}

}  // namespace kx700::ui
