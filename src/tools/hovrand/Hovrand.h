#pragma once

#include "tools/hovrand/HovrandTerminal.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QVBoxLayout;

// The terminal's one form: transport, display mode, peer and local port,
// the send box with timed sending, the receive log and four status panels.
class Hovrand : public QWidget
{
    Q_OBJECT

public:
    explicit Hovrand(QWidget* parent = nullptr);

    HovrandTerminal& Terminal() { return m_terminal; }
    QTimer* Timer1() const { return m_timer1; }

    // Controls by the form's names.
    QRadioButton* Option1 = nullptr; // hexadecimal
    QRadioButton* Option2 = nullptr; // text
    QPlainTextEdit* Text1 = nullptr; // send box
    QPlainTextEdit* Text2 = nullptr; // receive log
    QRadioButton* Option3 = nullptr; // TCP
    QRadioButton* Option4 = nullptr; // UDP
    QLineEdit* Text3 = nullptr;      // remote host
    QLineEdit* Text4 = nullptr;      // remote port
    QLineEdit* Text5 = nullptr;      // local port
    QCheckBox* Check1 = nullptr;
    QLineEdit* Text6 = nullptr;      // interval, ms
    QPushButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr; // start / stop the server
    std::array<QLabel*, 4> Panels{};

    // The form as it opens: nothing listens until the person starts the server,
    // so opening the tool never opens a port on every interface.
    void FormLoad();
    bool Running() const { return m_terminal.Listening(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* BuildTextBoxes();
    QVBoxLayout* BuildSettings();
    QStatusBar* BuildStatusBar();
    void ConnectSignals();
    void OnSend();
    void OnCheck1(bool on);
    void OnText5Changed();
    void OnText1Changed();
    void OnStartStop();
    void OnTransportChosen();
    void ShowRunning();
    void UpdateClock();
    quint16 LocalPort() const;

    HovrandTerminal m_terminal;
    QTimer* m_timer1 = nullptr;
    QTimer* m_clock = nullptr;
};
