// The press and release dispatch of the main window into the shown page, and the
// web pages that every page links to.
#include <QDesktopServices>
#include <QUrl>
#include <array>

#include "ui/advanced_page.h"
#include "ui/areas.h"
#include "ui/hit_test.h"
#include "ui/led_page.h"
#include "ui/macro_page.h"
#include "ui/main_page.h"
#include "ui/main_window.h"
#include "ui/page_actions.h"

namespace kx700::ui {

PageView& CORV_ZOvizaDlg::shownPage() const {
    switch (interaction_.currentPage) {
        case Page::Main: return *mainPage_;
        case Page::Advanced: return *advancedPage_;
        case Page::Macro: return *macroPage_;
        case Page::Led: return *ledPage_;
    }
    return *mainPage_;
}

void CORV_ZOvizaDlg::pressPageArea(QPoint p) {
    PageView& page = shownPage();
    page.pressArea(page.hotArea(interaction_), p);
}

void CORV_ZOvizaDlg::releaseAreas(int hotMain) {
    using namespace area;
    if (hotMain == header::kChinese) SwitchLanguage(false);
    if (hotMain == header::kEnglish) SwitchLanguage(true);
    // The Main page's areas share the header's table; a header area means nothing to it.
    PageView& page = shownPage();
    page.releaseArea(page.hotArea(interaction_));
    // The Advanced and Led tables are hit-tested on every page and their links
    // share the Main page's place: a link met in several tables opens once.
    std::array<bool, kWebLinkCount> open{};
    for (const int k : {WebLinkOfArea(Page::Main, hotMain), WebLinkOfArea(Page::Advanced, interaction_.hotAdvanced),
                        WebLinkOfArea(Page::Led, interaction_.hotLed)}) {
        if (k >= 0 && k < kWebLinkCount) open[static_cast<std::size_t>(k)] = true;
    }
    for (int k = 0; k < kWebLinkCount; ++k) {
        if (open[static_cast<std::size_t>(k)]) OpenWebPage(k);
    }
}

void CORV_ZOvizaDlg::setColourChooser(ColourChooser* chooser) { ledPage_->setColourChooser(chooser); }

void CORV_ZOvizaDlg::OpenWebPage(int k) {
    if (k < 0 || k >= kWebLinkCount || links_[static_cast<std::size_t>(k)].empty()) return;  // not set: nothing
    const QString address = QString::fromStdString(links_[static_cast<std::size_t>(k)]);
    if (openUrl_) {
        openUrl_(address);
    } else {
        QDesktopServices::openUrl(QUrl(address));
    }
}

}  // namespace kx700::ui
