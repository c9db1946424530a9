/*
 * Serial-line settings are edited in five combo boxes: port, baud rate, parity, data bits and stop
 * bits, each list built once in the constructor. Callers set the public fields before showing the
 * dialog. Each showEvent selects the entry that matches each field. OnOK copies the selected item
 * data back into the fields and accepts, while Cancel rejects and leaves the fields as they were.
 */
#include "host/registry/SerialSetDlg.h"

#include "core/registry/RegistryIds.h"
#include "host/registry/SheetPage.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include "core/common/ResStrings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
constexpr int kDialog = RegistryIds::kDlgSerialSetup;
// The five labels are controls 2001 to 2005 of the dialog's text table, one per row i, in the
// order of m_lists.
constexpr int kFirstLabel = 2001;   // port, baud rate, parity, data bits, stop bits
}

CSerialSetDlg::CSerialSetDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(LoadResString(RegistryIds::kStrSerialSetup));
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 5; ++i) {
        m_lists[i] = new QComboBox(this);
        m_lists[i]->setMinimumWidth(160);
        grid->addWidget(new QLabel(UiTexts::DialogText(kDialog, kFirstLabel + i), this), i, 0);
        grid->addWidget(m_lists[i], i, 1);
    }
    // The item data is the port number itself, so showEvent finds the entry by data; for example,
    // m_port 5 selects "Com5" at index 4.
    for (int port = 1; port <= 32; ++port)
        m_lists[0]->addItem(u"Com%1"_s.arg(port), port);
    for (const int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        m_lists[1]->addItem(QString::number(baud), baud);
    const char* parities[] = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
    for (int i = 0; i < 5; ++i)
        m_lists[2]->addItem(QString::fromLatin1(parities[i]), i);
    for (int bits = 5; bits <= 8; ++bits)
        m_lists[3]->addItem(QString::number(bits), bits);
    // The stop-bits data is the position 0 to 2, not the bit count: "1.5" carries 1 and "2"
    // carries 2.
    const char* stops[] = {"1", "1.5", "2"};
    for (int i = 0; i < 3; ++i)
        m_lists[4]->addItem(QString::fromLatin1(stops[i]), i);

    COffice2003Button* ok = nullptr;
    grid->addLayout(OkCancelRow(this, kDialog, ok), 5, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &CSerialSetDlg::OnOK);
}

void CSerialSetDlg::showEvent(QShowEvent* event)
{
    // findData gives -1 for a value that is not listed (a baud rate of 300, say), which leaves the
    // box with no selection.
    m_lists[0]->setCurrentIndex(m_lists[0]->findData(m_port));
    m_lists[1]->setCurrentIndex(m_lists[1]->findData(m_baud));
    // Parity, data bits and stop bits go by position.
    m_lists[2]->setCurrentIndex(m_parity >= 0 && m_parity < 5 ? m_parity : -1);
    // Data bits 5 to 8 sit at indices 0 to 3, so 7 selects index 2.
    m_lists[3]->setCurrentIndex(m_dataBits >= 5 && m_dataBits <= 8 ? m_dataBits - 5 : -1);
    m_lists[4]->setCurrentIndex(m_stopIndex >= 0 && m_stopIndex < 3 ? m_stopIndex : -1);
    QDialog::showEvent(event);
}

void CSerialSetDlg::OnOK()
{
    int* members[] = {&m_port, &m_baud, &m_parity, &m_dataBits, &m_stopIndex};
    for (int i = 0; i < 5; ++i) {
        // A list with no selection is skipped, so a field whose value was not listed keeps that
        // value through OK.
        if (m_lists[i]->currentIndex() >= 0)
            *members[i] = m_lists[i]->currentData().toInt();
    }
    accept();
}
