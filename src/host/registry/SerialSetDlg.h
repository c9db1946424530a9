#pragma once

#include <QDialog>

class QComboBox;

// The serial line of a station: port, baud rate, parity, data bits, stop bits.
class CSerialSetDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CSerialSetDlg(QWidget* parent = nullptr);

    int m_port = 1;
    int m_baud = 9600;
    int m_parity = 0;
    int m_dataBits = 8;
    int m_stopIndex = 0;

    QComboBox* List(int index) const { return m_lists[index]; }   // port, baud, parity, data bits, stop bits
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_lists[5];
};
