/*
 * Builds the main window of the lintvale tool and keeps it in step with the site it controls.
 * Three framed rows hold the start, stop and browse buttons. Below them stand the no-login notice,
 * the bind line and the host line, all read from LintvaleModel. A SiteProbe checks the configured
 * address every five seconds, and each answer sets the model's serving state before UpdateState
 * refreshes the buttons and lines. Start and stop run on the model under a wait cursor and then
 * restart the checks; a successful start also opens an address window.
 */
#include "tools/lintvale/FrmMain.h"

#include "tools/lintvale/LintvaleIds.h"
#include "tools/lintvale/LintvaleModel.h"
#include "tools/lintvale/SiteProbe.h"

#include "ui/UiTexts.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDialog = LintvaleIds::kDlgMain;
// Milliseconds between probes of the site; SetCheckInterval can change it.
constexpr int kCheckIntervalMs = 5000;

// Adds a framed row of wrapped text and one button to the layout, and returns the button so that
// the caller can connect it.
QPushButton* Frame(QVBoxLayout* layout, QWidget* parent, int text, int button)
{
    auto* box = new QGroupBox(parent);
    auto* row = new QHBoxLayout(box);
    auto* label = new QLabel(UiTexts::DialogText(kDialog, text), box);
    label->setWordWrap(true);
    auto* command = new QPushButton(UiTexts::DialogText(kDialog, button), box);
    row->addWidget(label, 1);
    row->addWidget(command);
    layout->addWidget(box);
    return command;
}

} // namespace

FrmMain::FrmMain(LintvaleModel& model, FrmWebAddress::UrlOpener opener, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_opener(std::move(opener))
    , m_probe(new SiteProbe(this))
    , m_checks(new QTimer(this))
{
    setWindowTitle(UiTexts::DialogText(kDialog, UiTexts::kCaption));
    auto* layout = new QVBoxLayout(this);
    m_command1 = Frame(layout, this, LintvaleIds::kStartText, LintvaleIds::kStartService);
    m_command2 = Frame(layout, this, LintvaleIds::kStopText, LintvaleIds::kStopService);
    m_command3 = Frame(layout, this, LintvaleIds::kBrowseText, LintvaleIds::kBrowseAddress);
    // One width for the three buttons, so that they stand in one column.
    const int width = std::max({m_command1->sizeHint().width(), m_command2->sizeHint().width(),
                                m_command3->sizeHint().width()}) + 16;
    for (QPushButton* b : {m_command1, m_command2, m_command3})
        b->setFixedWidth(width);

    auto* notice = new QLabel(m_model.NoLoginText(), this);
    notice->setWordWrap(true);
    notice->setStyleSheet(u"color:#9a3b12"_s);
    m_bind = new QLabel(this);
    m_bind->setWordWrap(true);
    m_host = new QLabel(this);
    m_host->setStyleSheet(u"color:#4a5866"_s);
    layout->addWidget(notice);
    layout->addWidget(m_bind);
    layout->addWidget(m_host);
    setMinimumWidth(480);

    connect(m_command1, &QPushButton::clicked, this, &FrmMain::OnStart);
    connect(m_command2, &QPushButton::clicked, this, &FrmMain::OnStop);
    connect(m_command3, &QPushButton::clicked, this, &FrmMain::OnBrowse);
    // The site runs apart from this window and may end at any time (a crash,
    // a restart of the machine): what the window shows is what answers.
    connect(m_probe, &SiteProbe::checked, this, [this](SiteProbe::Answer answer) {
        using Serving = LintvaleModel::Serving;
        // Ours maps to Yes and Other to Other; any other answer counts as not serving.
        m_model.SetServing(answer == SiteProbe::Answer::Ours ? Serving::Yes
                               : answer == SiteProbe::Answer::Other ? Serving::Other
                                                                    : Serving::No);
        UpdateState();
    });
    m_checks->setInterval(kCheckIntervalMs);
    connect(m_checks, &QTimer::timeout, this, &FrmMain::CheckSite);
    // The setup is loaded before the first UpdateState, so the lines show it from the start.
    m_model.Load();
    UpdateState();
    m_checks->start();
    // The first probe runs as soon as the event loop turns, instead of five seconds later.
    QTimer::singleShot(0, this, &FrmMain::CheckSite);
}

void FrmMain::CheckSite()
{
    // The setup is read at every check, so a changed address or port applies to the next probe.
    const SiteSetup setup = m_model.Setup();
    m_probe->Check(setup.ProbeAddress(), setup.port);
}

void FrmMain::SetCheckInterval(int ms)
{
    m_checks->setInterval(ms);
}

QString FrmMain::StateLine() const
{
    return m_bind->text();
}

// After a start or a stop the model knows the state; an answer asked for
// before it would be stale.
void FrmMain::RestartChecks()
{
    m_probe->Cancel();
    // Starting a running timer restarts its countdown, so the next check comes a full interval
    // after the start or stop.
    m_checks->start();
}

void FrmMain::UpdateState()
{
    // The buttons follow the model, which also re-enables the button that OnStart or OnStop greyed
    // out.
    m_command1->setEnabled(m_model.StartEnabled());
    m_command2->setEnabled(m_model.StopEnabled());
    m_bind->setText(m_model.BindText());
    m_host->setText(m_model.HostText());
}

QString FrmMain::HostLine() const
{
    return m_host->text();
}

void FrmMain::ShowAddress(FrmWebAddress* window)
{
    // Only one address window stays open: the previous one is closed before the new one is shown.
    if (m_address)
        m_address->close();
    m_address = window;
    window->show();
}

void FrmMain::OnStart()
{
    m_command1->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_model.Start();
    QApplication::restoreOverrideCursor();
    RestartChecks();
    UpdateState();
    // The address window opens only after a successful start.
    if (ok)
        ShowAddress(new FrmLintvale(m_model.Url(), m_opener, this));
}

void FrmMain::OnStop()
{
    m_command2->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model.Stop();
    QApplication::restoreOverrideCursor();
    RestartChecks();
    UpdateState();
}

void FrmMain::OnBrowse()
{
    // Browsing opens an address window whatever the serving state.
    ShowAddress(new FrmWebUrlPro(m_model.Url(), m_opener, this));
}
