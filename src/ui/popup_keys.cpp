// The popup cascade from the keyboard.
#include <Qt>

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

}  // namespace

bool PopupKey(CMenuDlg& root, int key) {
    // The innermost popup the keyboard (or the pointer) is in.
    PopupWindow* level = &root;
    for (PopupWindow* child = root.openChild(); Open(child) && child->hotRow() != NoRow;
         child = child->openChild()) {
        level = child;
    }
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

}  // namespace kx700::ui
