/*
 * Builds the terminal's form, wires its controls to a HovrandTerminal and turns the terminal's
 * results into boxes, labels and log text. The constructor lays out the text boxes, the settings
 * column and a four-panel status bar. It then creates both timers and only after that connects
 * signals, because ConnectSignals needs the timers and the panels. Settings flow one way into the
 * terminal (hex mode, transport, port). The terminal's statusChanged, peerChanged and logAppended
 * signals flow back into panel 1, the peer fields and the receive log. OnSend serves both the Send
 * button and the interval timer.
 */
#include "tools/hovrand/Hovrand.h"

#include "tools/hovrand/HovrandTexts.h"

#include "core/common/MessageBox.h"
#include "ui/UiTexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace HovrandTexts;

namespace {

// Most characters the send box keeps; OnText1Changed cuts anything longer down to this length.
constexpr int kMaxSend = 1300;

// The caption of one of this form's control numbers, looked up for the hovrand module in the
// terminal's fixed language.
QString T(int control)
{
    return UiTexts::DialogText(u"hovrand"_s, kForm, control, kLanguage);
}

// A titled group box around a layout; the box takes the layout over.
QGroupBox* Frame(QWidget* parent, int title, QLayout* inner)
{
    auto* box = new QGroupBox(T(title), parent);
    box->setLayout(inner);
    return box;
}

} // namespace

Hovrand::Hovrand(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(T(UiTexts::kCaption));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);
    top->addLayout(BuildTextBoxes(), 1);
    top->addLayout(BuildSettings());
    // The status bar is built before ConnectSignals and UpdateClock, both of which write into
    // Panels.
    root->addWidget(BuildStatusBar());
    resize(720, 520);

    // Both timers must exist before ConnectSignals connects their timeouts.
    m_timer1 = new QTimer(this);
    m_clock = new QTimer(this);
    // The clock ticks every second; the direct UpdateClock call fills the date and time panels at
    // once instead of after the first tick.
    m_clock->start(1000);
    UpdateClock();
    ConnectSignals();
}

// What is sent and what came.
QVBoxLayout* Hovrand::BuildTextBoxes()
{
    auto* left = new QVBoxLayout;
    // Text1 is the send box; OnText1Changed caps its length.
    Text1 = new QPlainTextEdit(this);
    auto* sendInner = new QVBoxLayout;
    sendInner->addWidget(Text1);
    left->addWidget(Frame(this, kSendFrame, sendInner), 1);
    Text2 = new QPlainTextEdit(this);
    // Text2 is written only by the logAppended handler.
    Text2->setReadOnly(true);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* recvInner = new QVBoxLayout;
    recvInner->addWidget(Text2);
    // Stretch 2 against the send frame's 1 gives the log twice the send box's height.
    left->addWidget(Frame(this, kReceiveFrame, recvInner), 2);

    return left;
}

// The display and transport choices, the peer and port, timed sending and the commands.
QVBoxLayout* Hovrand::BuildSettings()
{
    auto* right = new QVBoxLayout;
    Option1 = new QRadioButton(T(kHexMode), this);
    Option2 = new QRadioButton(T(kTextMode), this);
    // Hex is checked before any signal is connected and matches the terminal's own hex default, so
    // both agree without a toggled signal.
    Option1->setChecked(true);
    auto* display = new QVBoxLayout;
    display->addWidget(Option1);
    display->addWidget(Option2);
    right->addWidget(Frame(this, kDisplayFrame, display));
    Option3 = new QRadioButton(T(kTcp), this);
    Option4 = new QRadioButton(T(kUdp), this);
    // TCP is the default, matching the terminal's default transport.
    Option3->setChecked(true);
    auto* transport = new QVBoxLayout;
    transport->addWidget(Option3);
    transport->addWidget(Option4);
    right->addWidget(Frame(this, kTransportFrame, transport));

    auto* params = new QGridLayout;
    Text3 = new QLineEdit(this);
    Text4 = new QLineEdit(this);
    // The local port starts at 2001, and OnText5Changed keeps it within 1 to 65535.
    Text5 = new QLineEdit(u"2001"_s, this);
    // Remote host and port are filled only from peerChanged.
    Text3->setReadOnly(true);
    Text4->setReadOnly(true);
    params->addWidget(new QLabel(T(kRemoteHostLabel), this), 0, 0);
    params->addWidget(Text3, 0, 1);
    params->addWidget(new QLabel(T(kRemotePortLabel), this), 1, 0);
    params->addWidget(Text4, 1, 1);
    params->addWidget(new QLabel(T(kLocalPortLabel), this), 2, 0);
    params->addWidget(Text5, 2, 1);
    auto* everywhere = new QLabel(Text(IDS_ALL_INTERFACES), this);
    everywhere->setWordWrap(true);
    everywhere->setStyleSheet(u"color:#4a5866"_s);
    params->addWidget(everywhere, 3, 0, 1, 2);
    right->addWidget(Frame(this, kParamsFrame, params));

    Check1 = new QCheckBox(this);
    // The interval starts at 10000 ms and is checked only when the box is ticked.
    Text6 = new QLineEdit(u"10000"_s, this);
    Text6->setMaximumWidth(80);
    auto* timed = new QHBoxLayout;
    timed->addWidget(Check1);
    timed->addWidget(Text6);
    timed->addWidget(new QLabel(T(kMillisecondsLabel), this));
    timed->addStretch();
    right->addWidget(Frame(this, kTimedFrame, timed));

    Command1 = new QPushButton(T(kSend), this);
    Command3 = new QPushButton(T(kClearReceived), this);
    Command4 = new QPushButton(T(kClearSend), this);
    Command5 = new QPushButton(T(kStartServer), this);
    right->addWidget(Command5);
    right->addWidget(Command1);
    right->addWidget(Command3);
    right->addWidget(Command4);
    right->addStretch();
    return right;
}

QStatusBar* Hovrand::BuildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    for (size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = new QLabel(this);
        Panels[i]->setFrameShape(QFrame::StyledPanel);
        Panels[i]->setFrameShadow(QFrame::Sunken);
        // Panel 1, the status, takes the spare width; the title, date and time panels keep their
        // own size.
        bar->addWidget(Panels[i], i == 1 ? 1 : 0);
    }
    Panels[0]->setText(Text(IDS_TITLE));
    // The terminal set its first status before any slot was connected, so it is read directly
    // here.
    Panels[1]->setText(m_terminal.StatusText());
    return bar;
}

void Hovrand::ConnectSignals()
{
    // Only Option1 is connected: checking Option2 unchecks Option1 in the exclusive pair, which
    // sends toggled(false) and turns hex mode off.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) { m_terminal.SetHexMode(on); });
    connect(Option3, &QRadioButton::clicked, this, &Hovrand::OnTransportChosen);
    connect(Option4, &QRadioButton::clicked, this, &Hovrand::OnTransportChosen);
    connect(Command5, &QPushButton::clicked, this, &Hovrand::OnStartStop);
    connect(Text5, &QLineEdit::textChanged, this, &Hovrand::OnText5Changed);
    connect(Text1, &QPlainTextEdit::textChanged, this, &Hovrand::OnText1Changed);
    connect(Command1, &QPushButton::clicked, this, &Hovrand::OnSend);
    connect(Command3, &QPushButton::clicked, Text2, &QPlainTextEdit::clear);
    connect(Command4, &QPushButton::clicked, Text1, &QPlainTextEdit::clear);
    // clicked fires only on a person's click, so the setChecked(false) calls in OnSend and
    // OnCheck1 do not come back here; those methods stop the timer themselves.
    connect(Check1, &QCheckBox::clicked, this, &Hovrand::OnCheck1);
    // Each tick sends the send box's current text, just as a press of Send does.
    connect(m_timer1, &QTimer::timeout, this, &Hovrand::OnSend);
    connect(m_clock, &QTimer::timeout, this, &Hovrand::UpdateClock);
    connect(&m_terminal, &HovrandTerminal::statusChanged, Panels[1], &QLabel::setText);
    // Start and Stop report an empty address with port 0; the port field is then left empty rather
    // than showing 0.
    connect(&m_terminal, &HovrandTerminal::peerChanged, this, [this](const QString& address, quint16 port) {
        Text3->setText(address);
        Text4->setText(address.isEmpty() ? QString() : QString::number(port));
    });
    connect(&m_terminal, &HovrandTerminal::logAppended, this, [this](const QString& entry) {
        // A copy of the cursor is moved, so the entry always lands at the end whatever the person
        // has selected, and the visible caret stays where it was.
        QTextCursor end = Text2->textCursor();
        end.movePosition(QTextCursor::End);
        // The entry's CR LF ends a line of the box.
        end.insertText(QString(entry).replace(u"\r\n"_s, u"\n"_s));
        // Scrolls to the newest entry.
        Text2->verticalScrollBar()->setValue(Text2->verticalScrollBar()->maximum());
    });
}

void Hovrand::FormLoad()
{
    // Shows the stopped terminal: the button reads Start and the port can be edited.
    ShowRunning();
}

void Hovrand::OnStartStop()
{
    // Start reports a taken port itself; ShowRunning then reads the real state, so a failed start
    // leaves the button on Start.
    if (m_terminal.Listening())
        m_terminal.Stop();
    else
        m_terminal.Start(Option3->isChecked() ? HovrandTerminal::Transport::Tcp : HovrandTerminal::Transport::Udp,
                         LocalPort());
    ShowRunning();
}

// A running server moves to the chosen transport at once; a stopped one only
// remembers the choice.
void Hovrand::OnTransportChosen()
{
    if (!m_terminal.Listening())
        return;
    // Text5 is disabled while running, so this is the port the server already uses.
    m_terminal.Start(Option3->isChecked() ? HovrandTerminal::Transport::Tcp : HovrandTerminal::Transport::Udp,
                     LocalPort());
    ShowRunning();
}

void Hovrand::ShowRunning()
{
    const bool running = m_terminal.Listening();
    Command5->setText(T(running ? kStopServer : kStartServer));
    // The port of a running server is the one shown.
    Text5->setEnabled(!running);
}

quint16 Hovrand::LocalPort() const
{
    // OnText5Changed keeps the text within 1 to 65535; text that does not parse would give 0.
    return static_cast<quint16>(Text5->text().trimmed().toUInt());
}

void Hovrand::OnText5Changed()
{
    // Clamps as the person types: "70000" becomes "65535", and an empty, negative, zero or
    // non-numeric text becomes "1". Each setText raises textChanged again, and that second pass
    // finds a valid value and stops.
    bool ok = false;
    const qlonglong value = Text5->text().trimmed().toLongLong(&ok);
    if (ok && value > 65535)
        Text5->setText(u"65535"_s);
    else if (!ok || value < 1)
        Text5->setText(u"1"_s);
}

void Hovrand::OnText1Changed()
{
    const QString text = Text1->toPlainText();
    // setPlainText raises textChanged once more; the text is then at most 1300 characters, so the
    // handler stops there.
    if (text.size() > kMaxSend)
        Text1->setPlainText(text.left(kMaxSend));
}

void Hovrand::OnSend()
{
    // Runs for the Send button and for every timer tick.
    const HovrandTerminal::SendResult result = m_terminal.Send(Text1->toPlainText());
    unsigned message = 0;
    // Empty text, a sent message and bad hex return quietly; the terminal already logs bad hex in
    // the receive box.
    switch (result) {
    case HovrandTerminal::SendResult::Nothing:
    case HovrandTerminal::SendResult::Sent:
    case HovrandTerminal::SendResult::IllegalHex:
        return;
    case HovrandTerminal::SendResult::NoUdpPeer: message = IDS_NO_UDP_PEER; break;
    case HovrandTerminal::SendResult::NoTcpClient: message = IDS_NO_TCP_CLIENT; break;
    case HovrandTerminal::SendResult::InputError: message = IDS_INPUT_ERROR; break;
    }
    // A failing timed send stops at its first failure rather than raising a
    // box at every tick.
    const bool timed = m_timer1->isActive();
    if (timed) {
        m_timer1->stop();
        Check1->setChecked(false);
    }
    // The box names the failure and, for a timed send, adds that the timer stopped.
    QString text = Text(message);
    if (timed)
        text += u'\n' + Text(IDS_TIMER_STOPPED);
    ShowMessage(text, Text(IDS_TITLE), MB_OK | MB_ICONWARNING);
    // After an input error (nothing to send, or a short write) the send box is emptied.
    if (result == HovrandTerminal::SendResult::InputError)
        Text1->clear();
}

void Hovrand::OnCheck1(bool on)
{
    if (!on) {
        m_timer1->stop();
        return;
    }
    bool ok = false;
    // The interval must be a whole number from 1 to 65535 ms; "0" or "abc" untick the box and
    // raise a warning without starting the timer.
    const int interval = Text6->text().trimmed().toInt(&ok);
    if (!ok || interval < 1 || interval > 65535) {
        Check1->setChecked(false);
        ShowMessage(Text(IDS_BAD_INTERVAL), Text(IDS_TITLE), MB_OK | MB_ICONWARNING);
        return;
    }
    // The first send comes one interval after the tick, not at once.
    m_timer1->start(interval);
}

void Hovrand::UpdateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Local date and time go to panels 2 and 3.
    Panels[2]->setText(now.date().toString(u"yyyy-MM-dd"_s));
    Panels[3]->setText(now.time().toString(u"HH:mm:ss"_s));
}

void Hovrand::closeEvent(QCloseEvent* event)
{
    // The timer stops first, so no tick sends through sockets that are being closed.
    m_timer1->stop();
    m_terminal.CloseAll();
    QWidget::closeEvent(event);
}
