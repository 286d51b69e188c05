#include "ui/advanced_page.h"

#include <QWidget>

#include "ui/page_actions.h"

namespace kx700::ui {

AdvancedPage::AdvancedPage(PageHost host, Session& session)
    : QObject(&host.widget), host_(std::move(host)), session_(session) {}

void AdvancedPage::pressArea(int area, QPoint p) {
    if (area < 0 || area >= kAdvancedAreaCount) return;
    PressAdvancedArea(session_.settings, area, host_.skin.advancedAreas[static_cast<std::size_t>(area)], p.x());
}

// No controls of its own lie on the page: the whole window repaints.
QRegion AdvancedPage::paintRegion() const { return QRegion(host_.widget.rect()); }

}  // namespace kx700::ui
