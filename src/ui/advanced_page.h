#pragma once

// The Advanced page: the pointer, wheel and fire bars, the CPI levels and the
// report rate, all painted by the window; a press changes the record (saved
// with the next apply, as every change of the page).

#include <QObject>

#include "programming/session.h"
#include "ui/page_host.h"
#include "ui/page_view.h"

namespace kx700::ui {

class AdvancedPage : public QObject, public PageView {
    Q_OBJECT
public:
    AdvancedPage(PageHost host, Session& session);

    int hotArea(const Interaction& s) const override { return s.hotAdvanced; }
    void pressArea(int area, QPoint p) override;
    void releaseArea(int) override {}
    QRegion paintRegion() const override;

private:
    PageHost host_;
    Session& session_;
};

}  // namespace kx700::ui
