#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// The network channel of a station: target address and port (a server channel
// uses only the port). The heartbeat, forwarding, instrument id and cipher
// fields are shown greyed; nothing reads them.
class CNetWorkDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CNetWorkDlg(QWidget* parent = nullptr);

    QString m_ip;
    int m_port = 0;
    int m_localPort = 0;
    int m_kind = 2;

    QLineEdit* PortEdit() const { return m_portEdit; }
    QLineEdit* IpEdit() const { return m_ipEdit; }
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_localEdit;
    QLineEdit* m_portEdit;
    QLineEdit* m_ipEdit;
    QLineEdit* m_heartbeat;
    QCheckBox* m_forward;
    QLineEdit* m_instrument;
    QLineEdit* m_cipher;
};
