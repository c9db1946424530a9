#pragma once

#include "tools/pellow/DtuForm.h"
#include "tools/pellow/DtuSession.h"

#include <QMainWindow>
#include <QSerialPort>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The main form: the unit's two parameter blocks on two tabs, read from the
// unit, edited and written back. Every edit goes into a DtuForm, which the
// protocol session turns into blocks.
class FrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // Opens the port the start-up form found the unit on.
    FrmMain(const QString& portName, int baud, QWidget* parent = nullptr);

    DtuSession& Session() { return *m_session; }
    const DtuForm& Form() const { return m_form; }
    bool PortOpen() const { return m_port.isOpen(); }

    // Controls, by the names the protocol's description uses.
    QTabWidget* SSTab1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    std::array<QLineEdit*, 5> Text1{};   // 1 to 4
    std::array<QLineEdit*, 4> Text4{};
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLineEdit* Text7 = nullptr;
    std::array<QLineEdit*, 4> Text5{};
    std::array<QLineEdit*, 4> Text6{};
    std::array<QLineEdit*, 7> Text2{};   // 3 to 6
    QCheckBox* Check1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    std::array<QPushButton*, 3> cmdRec{}; // 1, 2
    std::array<QPushButton*, 3> cmdSend{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildBasicTab();
    QWidget* BuildAdvancedTab();
    void BuildMenus();
    QLineEdit* NumberBox(QWidget* parent, const DtuEntry::Rule& rule);
    // Controls to the form's values and back.
    void ReadControls();
    void ShowForm();

    QSerialPort m_port;
    DtuForm m_form;
    MessageBoxPrompter m_prompter;
    DtuSession* m_session = nullptr;
    std::vector<std::pair<QLineEdit*, DtuEntry::Rule>> m_rules;
};
