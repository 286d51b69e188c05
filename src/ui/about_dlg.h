#pragma once

// The About box: what this program is, which version, under which licence,
// and where it lives on the web. A frameless window has no system menu to
// carry its item, so the window menu (the tray's, and the window's own right
// click) offers it.

#include <QDialog>
#include <QLabel>

namespace kx700::ui {

// Filled by the build from the project's version, the licence file and the
// desktop metadata, so the box says what the package says.
struct AboutFacts {
    const char* version;
    const char* licence;    // SPDX name, as the metadata has it
    const char* copyright;  // the licence file's copyright line
    const char* homepage;
};
extern const AboutFacts kAboutFacts;

// The window menu's command of the About item.
inline constexpr int kAboutCommand = 0x0010;
// Its text in each language.
QString AboutItemText(bool english);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(QWidget* parent, bool english, const QFont& font);
    // What the box says, in rich text.
    QString text() const { return body_->text(); }

private:
    QLabel* body_;
};

}  // namespace kx700::ui
