#pragma once

#include "tools/lintvale/FrmWebAddress.h"

#include <QPointer>
#include <QWidget>

class LintvaleModel;
class QLabel;
class QPushButton;
class QTimer;
class SiteProbe;

// The tool's main window: start, stop and browse, with the address the site
// listens on and the notice that it has no login.
class FrmMain : public QWidget
{
    Q_OBJECT

public:
    FrmMain(LintvaleModel& model, FrmWebAddress::UrlOpener opener = OpenInBrowser, QWidget* parent = nullptr);

    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QPushButton* Command3() const { return m_command3; }
    // The address window the last start or browse opened (null once closed).
    FrmWebAddress* AddressWindow() const { return m_address; }
    // The line that names the service manager in use.
    QString HostLine() const;

    void OnStart();
    void OnStop();
    void OnBrowse();

    // Asks the site now whether it answers as ours; the window then shows the
    // answer. The window asks on its own when it opens and every few seconds.
    void CheckSite();
    void SetCheckInterval(int ms);
    QString StateLine() const;

private:
    void UpdateState();
    void ShowAddress(FrmWebAddress* window);
    void RestartChecks();

    LintvaleModel& m_model;
    FrmWebAddress::UrlOpener m_opener;
    QPushButton* m_command1;
    QPushButton* m_command2;
    QPushButton* m_command3;
    QLabel* m_bind;
    QLabel* m_host;
    QPointer<FrmWebAddress> m_address;
    SiteProbe* m_probe;
    QTimer* m_checks;
};
