/*
 * Builds the About dialog: a rich-text label filled from the build's kAboutFacts and the window
 * title, in English or Chinese, and an OK button that accepts the dialog. The dialog takes the
 * caller's font and the program's dark colours through a style sheet, and the parent's icon.
 */
#include "ui/about_dlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/title.h"

namespace kx700::ui {

QString AboutItemText(bool english) {
    // The system menu's item without its mnemonic mark: the program's menus
    // draw their texts as they are.
    return english ? QStringLiteral("About ORV_ZOviza...") : QStringLiteral("关于 ORV_ZOviza...");
}

CAboutDlg::CAboutDlg(QWidget* parent, bool english, const QFont& font) : QDialog(parent), body_(new QLabel(this)) {
    const QString title = QString::fromUtf8(kWindowTitle);
    setWindowTitle(AboutItemText(english));
    setFont(font);
    // The window's dark theme, as the message boxes wear it.
    setStyleSheet(QStringLiteral(
        "QDialog { background: rgb(14,23,28); }"
        "QLabel { color: rgb(255,255,255); }"
        "QPushButton { color: rgb(255,255,255); background: rgb(22,38,44); border: 1px solid rgb(42,71,77); "
        "border-radius: 4px; padding: 5px 18px; min-width: 64px; }"
        "QPushButton:hover { border-color: rgb(1,255,246); }"
        "QPushButton:pressed, QPushButton:default { background: rgb(9,84,86); }"));
    const QString homepage = QString::fromUtf8(kAboutFacts.homepage);
    // The homepage goes in twice through the single %1, as the link target and as its visible
    // text.
    const QString link = QStringLiteral("<a style=\"color: rgb(1,255,246)\" href=\"%1\">%1</a>").arg(homepage);
    const QString lines = english ? QStringLiteral(
                                        "<b>%1</b><br>Version %2<br><br>%3 licence<br>%4<br><br>Home page: %5<br>"
                                        "Command line: kx700ctl --help")
                                  : QStringLiteral(
                                        "<b>%1</b><br>版本 %2<br><br>%3 许可证<br>%4<br><br>主页：%5<br>"
                                        "命令行：kx700ctl --help");
    // The multi-argument arg fills %1 to %5 in one pass, so a % sign inside a fact is not
    // substituted again.
    body_->setText(lines.arg(title, QString::fromUtf8(kAboutFacts.version), QString::fromUtf8(kAboutFacts.licence),
                             QString::fromUtf8(kAboutFacts.copyright), link));
    body_->setTextFormat(Qt::RichText);
    // Link clicks and text selection work only with these interaction flags, and
    // setOpenExternalLinks then hands a clicked link to the desktop's browser.
    body_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    body_->setOpenExternalLinks(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(english ? QStringLiteral("OK") : QStringLiteral("确定"));
    ok->setIcon(QIcon());  // the desktop's icon theme, not ours
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(body_);
    layout->addWidget(buttons);
    // Without a parent the dialog falls back to an empty icon.
    setWindowIcon(parent != nullptr ? parent->windowIcon() : QIcon());
}

}  // namespace kx700::ui
