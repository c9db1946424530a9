#pragma once

#include <QDialog>
#include <QSerialPort>

class DtuConfigMode;
class QComboBox;
class QLabel;
class QPushButton;

// The start-up form: chooses the PC's port and baud rate and waits until the
// data unit is in configuration mode. Accepted once the unit has answered.
class SerialConfig : public QDialog
{
    Q_OBJECT

public:
    explicit SerialConfig(QWidget* parent = nullptr);
    ~SerialConfig() override;

    // Pace of the configuration-mode requests (tests shorten it).
    void SetPace(int ms) { m_pace = ms; }

    QString PortName() const { return m_portName; }
    int Baud() const { return m_baud; }

    QComboBox* Combo1() const { return m_combo1; }
    QComboBox* Combo2() const { return m_combo2; }
    QPushButton* Ok() const { return m_ok; }
    QPushButton* Cancel() const { return m_cancel; }

public slots:
    void reject() override;

private:
    void OnOk();

    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_state = nullptr;
    QSerialPort m_port;
    DtuConfigMode* m_wait = nullptr;
    QString m_portName;
    int m_baud = 9600;
    int m_pace = 100;
};
