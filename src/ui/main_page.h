#pragma once

// The Main page: the three profile-name boxes, the profile switches, import,
// export and reset of the settings file, and the seven button areas that
// open the button popup.

#include <QObject>
#include <QPointer>
#include <array>

#include "programming/session.h"
#include "ui/page_host.h"
#include "ui/page_view.h"

class QLineEdit;

namespace kx700::ui {

class MainPage : public QObject, public PageView {
    Q_OBJECT
public:
    MainPage(PageHost host, Session& session, MessageSink& messages);

    // The boxes come with the page and go with it.
    void createControls();
    void destroyControls();
    bool shown() const;

    // A left-button press on an area of the page: the button popups.
    void Press(int area);
    void SelectProfile(int i);
    void ImportSettings();
    void ExportSettings();
    void ResetSettings();
    // The same for a file named elsewhere (kx700ctl through the window), with
    // the messages said to `messages`; true when it was done.
    bool ImportSettingsFile(const std::filesystem::path& chosen, MessageSink& messages);
    bool ResetSettingsWith(MessageSink& messages);
    // The record changed from outside the page: names, boxes and areas again.
    void RecordChanged();

    // The header's areas count as the page's own: the Main page has no table of its own.
    int hotArea(const Interaction& s) const override { return s.hotMain; }
    void pressArea(int area, QPoint) override { Press(area); }
    // The profile switches and the settings file's import, export and reset.
    void releaseArea(int area) override;
    QRegion paintRegion() const override;

private:
    void connectProfileEdit(QLineEdit* edit, int i);

    PageHost host_;
    Session& session_;
    MessageSink& messages_;
    std::array<QPointer<QLineEdit>, 3> edits_;
};

}  // namespace kx700::ui
