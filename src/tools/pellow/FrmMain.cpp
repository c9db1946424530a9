/*
 * Builds the main window's two tabs of fields, keeps them in step with a DtuForm, and hands read
 * and write requests to a DtuSession. Every button first copies all controls into the form through
 * ReadControls, so the session and the defaults work on what is on screen. ShowForm copies the
 * form back to the controls after defaults are applied or after the session signals blockShown.
 * Number boxes carry a DtuEntry rule that eventFilter applies: typed characters are filtered, and
 * the text is rewritten when the box loses focus. Boxes with a typing limit still show a longer
 * value read from the unit whole.
 */
#include "tools/pellow/FrmMain.h"

#include "tools/pellow/Define.h"
#include "tools/pellow/PellowTexts.h"

#include "core/common/MessageBox.h"
#include "ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace PellowTexts;

namespace PellowTexts {

// Looks the control's text up in the shared dialog texts under the "pellow" key, always in
// kLanguage.
QString Dialog(int dialog, int control)
{
    return UiTexts::DialogText(u"pellow"_s, dialog, control, kLanguage);
}

} // namespace PellowTexts

namespace {

// Dynamic property holding a box's typing limit, so ShowText can widen the box for a longer value
// and still know the limit to fall back to.
constexpr const char* kTypingLimit = "typingLimit";
constexpr int kNoHint = 0;   // a row without a range hint

// Text of a control on the main form, by its PellowTexts number.
QString T(int control)
{
    return Dialog(kFrmMain, control);
}

// A maxLength of 0 sets no limit and no property, so such a box is free text. textEdited fires
// only for user edits, not for setText, so this handler never undoes ShowText's widening. Example:
// limit 4 and a shown value of 6 characters; deleting one leaves 5 and sets the maximum to 5, and
// deleting two more leaves 3 and sets it back to 4.
QLineEdit* Box(QWidget* parent, int maxLength)
{
    auto* box = new QLineEdit(parent);
    if (maxLength > 0) {
        box->setMaxLength(maxLength);
        // The limit is for typing: a value read from the unit may be longer and
        // is shown and written back whole. Deleting from it narrows the room
        // again down to the typing limit.
        box->setProperty(kTypingLimit, maxLength);
        QObject::connect(box, &QLineEdit::textEdited, box, [box, maxLength](const QString& text) {
            box->setMaxLength(qMax(maxLength, static_cast<int>(text.size())));
        });
    }
    return box;
}

// Shows a value whole, whatever the box's typing limit.
void ShowText(QLineEdit* box, const QString& text)
{
    // Boxes without the property read 0 and keep their maximum. The maximum is raised before
    // setText because setText cuts text to the current maximum.
    const int limit = box->property(kTypingLimit).toInt();
    if (limit > 0)
        box->setMaxLength(qMax(limit, static_cast<int>(text.size())));
    box->setText(text);
}

// Four boxes of one address in a row.
QWidget* AddressRow(QWidget* parent, std::array<QLineEdit*, 4>& boxes)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < 4; ++i) {
        // Each part of an address gets a typing limit of 4 characters.
        boxes[i] = Box(row, 4);
        boxes[i]->setFixedWidth(52);
        layout->addWidget(boxes[i]);
        if (i < 3)
            layout->addWidget(new QLabel(u"."_s, row));
    }
    layout->addStretch();
    return row;
}

// A label, its field and the hint on the range after it.
void AddRow(QGridLayout* grid, QWidget* tab, int row, int label, QWidget* field, int hint)
{
    grid->addWidget(new QLabel(T(label), tab), row, 0);
    grid->addWidget(field, row, 1);
    if (hint != kNoHint)
        grid->addWidget(new QLabel(T(hint), tab), row, 2);
}

QHBoxLayout* ButtonRow(QPushButton* defaults, QPushButton* receive, QPushButton* send)
{
    auto* row = new QHBoxLayout;
    row->addWidget(defaults);
    row->addStretch();
    row->addWidget(receive);
    row->addWidget(send);
    return row;
}

} // namespace

FrmMain::FrmMain(const QString& portName, int baud, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(Text(IDS_PRODUCT) + T(UiTexts::kCaption));
    BuildMenus();
    SSTab1 = new QTabWidget(this);
    SSTab1->addTab(BuildBasicTab(), T(kBasicTab));
    SSTab1->addTab(BuildAdvancedTab(), T(kAdvancedTab));
    setCentralWidget(SSTab1);

    // Run once, before the session exists and before any exchange can start.
    Dtu::InitTableLengths();
    // The session works directly on this window's port, form and prompter; blockShown is the path
    // by which a read result reaches the controls.
    m_session = new DtuSession(m_port, m_form, m_prompter, this);
    connect(m_session, &DtuSession::blockShown, this, [this] { ShowForm(); });
    // n covers the two blocks, 1 on the basic tab and 2 on the advanced tab, the same indexes the
    // buttons were stored under when the tabs were built.
    for (int n = 1; n <= 2; ++n) {
        connect(cmdRec[size_t(n)], &QPushButton::clicked, this, [this, n] {
            // The screen is copied into the form first, so the session sees the current values.
            ReadControls();
            m_session->ReadBlock(n);
        });
        connect(cmdSend[size_t(n)], &QPushButton::clicked, this, [this, n] {
            ReadControls();
            m_session->WriteBlock(n);
        });
    }
    connect(Command1, &QPushButton::clicked, this, [this] {
        ReadControls();
        // Controls are read first, so after ShowForm the screen differs only where SetDefaults1
        // changed the form.
        m_form.SetDefaults1();
        ShowForm();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        ReadControls();
        m_form.SetDefaults2();
        ShowForm();
    });
    // Shows the form's starting values before the port is opened.
    ShowForm();

    QString error;
    // A failed open only warns; the window still appears, and PortOpen reports the port's state.
    if (!Dtu::OpenCommPort(m_port, portName, baud, &error))
        ShowMessage(Text(IDS_PORT_FAILED).arg(error), Text(IDS_TITLE_PROMPT), MB_OK | MB_ICONWARNING);
}

void FrmMain::BuildMenus()
{
    QMenu* params = menuBar()->addMenu(T(kParamsMenu));
    // The tabs are chosen by index, 0 basic and 1 advanced, the order in which the constructor
    // adds them.
    params->addAction(T(kBasicItem), this, [this] { SSTab1->setCurrentIndex(0); });
    params->addAction(T(kAdvancedItem), this, [this] { SSTab1->setCurrentIndex(1); });
    menuBar()->addMenu(T(kTestMenu))->addAction(T(kSignalTestItem));
    QMenu* info = menuBar()->addMenu(T(kInfoMenu));
    info->addAction(T(kMakerItem));
    info->addAction(T(kProductItem));
    QMenu* help = menuBar()->addMenu(T(kHelpMenu));
    help->addAction(T(kAboutItem));
    help->addAction(T(kExitItem), this, &QWidget::close);
}

// Registers the box with its rule so eventFilter can find it. The box's typing limit comes from
// the rule's maxLength.
QLineEdit* FrmMain::NumberBox(QWidget* parent, const DtuEntry::Rule& rule)
{
    QLineEdit* box = Box(parent, rule.maxLength);
    box->installEventFilter(this);
    m_rules.emplace_back(box, rule);
    return box;
}

QWidget* FrmMain::BuildBasicTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* server = new QGroupBox(T(kServerGroup), tab);
    auto* sgrid = new QGridLayout(server);
    Option1 = new QRadioButton(T(kDomainName), server);
    Option2 = new QRadioButton(T(kStaticIp), server);
    // Text1[4] is the domain-name box; Text1[1] to Text1[3] are the numeric rows below. These are
    // the same slots ReadControls and ShowForm use.
    Text1[4] = Box(server, 30);
    sgrid->addWidget(Option1, 0, 0);
    sgrid->addWidget(Text1[4], 0, 1);
    sgrid->addWidget(Option2, 1, 0);
    sgrid->addWidget(AddressRow(server, Text4), 1, 1);
    layout->addWidget(server);

    auto* grid = new QGridLayout;
    const auto row = [&](int r, int label, QWidget* field, int hint) { AddRow(grid, tab, r, label, field, hint); };
    Text1[1] = NumberBox(tab, DtuEntry::kPort);
    Text1[2] = NumberBox(tab, DtuEntry::kTrigger);
    Text1[3] = NumberBox(tab, DtuEntry::kPacket);
    Combo1 = new QComboBox(tab);
    // Editable, so a value that is not among the items can still be shown and taken back by
    // currentText.
    Combo1->setEditable(true);
    Combo1->addItems(DtuForm::BaudItems());
    Combo2 = new QComboBox(tab);
    Combo2->setEditable(true);
    Combo2->addItems(DtuForm::ConnectionItems());
    // A limit of 0: no typing limit and no rule.
    Text7 = Box(tab, 0);
    row(0, kServerPortLabel, Text1[1], kServerPortHint);
    row(1, kTriggerLabel, Text1[2], kTriggerHint);
    row(2, kPacketLabel, Text1[3], kPacketHint);
    row(3, kBaudLabel, Combo1, kNoHint);
    row(4, kConnectionLabel, Combo2, kNoHint);
    row(5, kSmsCentreLabel, Text7, kNoHint);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    Command1 = new QPushButton(T(kUseDefaults), tab);
    cmdRec[1] = new QPushButton(T(kReceive), tab);
    cmdSend[1] = new QPushButton(T(kSend), tab);
    layout->addLayout(ButtonRow(Command1, cmdRec[1], cmdSend[1]));
    return tab;
}

QWidget* FrmMain::BuildAdvancedTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* grid = new QGridLayout;
    const auto row = [&](int r, int label, QWidget* field, int hint) { AddRow(grid, tab, r, label, field, hint); };
    row(0, kDns1Label, AddressRow(tab, Text5), kNoHint);
    row(1, kDns2Label, AddressRow(tab, Text6), kNoHint);
    Text2[3] = Box(tab, 10);
    // Both intervals share the kInterval rule, so they accept the same keys and are rewritten the
    // same way on leaving.
    Text2[4] = NumberBox(tab, DtuEntry::kInterval);
    Text2[5] = NumberBox(tab, DtuEntry::kInterval);
    Text2[6] = Box(tab, 15);
    row(2, kHeartbeatTextLabel, Text2[3], kHeartbeatTextHint);
    row(3, kHeartbeatLabel, Text2[4], kSecondsHint);
    row(4, kReconnectLabel, Text2[5], kSecondsHint);
    row(5, kApnLabel, Text2[6], kNoHint);
    Check1 = new QCheckBox(T(kWakeByCall), tab);
    Text3 = NumberBox(tab, DtuEntry::kWakeMinutes);
    Text3->setFixedWidth(60);
    auto* wake = new QHBoxLayout;
    wake->addWidget(Check1);
    wake->addWidget(Text3);
    wake->addWidget(new QLabel(T(kMinutesLabel), tab));
    wake->addStretch();
    // The wake row spans all three grid columns in row 6.
    grid->addLayout(wake, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    Command2 = new QPushButton(T(kUseDefaults), tab);
    cmdRec[2] = new QPushButton(T(kReceive), tab);
    cmdSend[2] = new QPushButton(T(kSend), tab);
    layout->addLayout(ButtonRow(Command2, cmdRec[2], cmdSend[2]));
    return tab;
}

// Searches the registered boxes for the watched object, so only that box's rule applies. Events
// for any other object go straight to the base filter.
bool FrmMain::eventFilter(QObject* watched, QEvent* event)
{
    for (const auto& [box, rule] : m_rules) {
        if (watched != box)
            continue;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Keys that type a character: only digits and Backspace pass.
            if (!text.isEmpty() && text[0].isPrint()
                && !DtuEntry::KeyAccepted(text[0], key->key() == Qt::Key_Backspace))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // The box's text is replaced by what OnLeave makes of it under the rule. The event
            // still goes on, so the box loses focus normally.
            box->setText(DtuEntry::OnLeave(box->text(), rule));
        }
        break;
    }
    // Key presses that pass and every other event continue here unchanged.
    return QMainWindow::eventFilter(watched, event);
}

// Uses the same index ranges as ShowForm: Text1 1 to 4, address parts 0 to 3, Text2 3 to 6.
// Option2 is not read, because ShowForm always sets it to the opposite of Option1.
void FrmMain::ReadControls()
{
    m_form.Option1 = Option1->isChecked();
    for (size_t i = 1; i <= 4; ++i)
        m_form.Text1[i] = Text1[i]->text();
    for (size_t i = 0; i < 4; ++i) {
        m_form.Text4[i] = Text4[i]->text();
        m_form.Text5[i] = Text5[i]->text();
        m_form.Text6[i] = Text6[i]->text();
    }
    // For an editable combo, currentText is what is in the edit line, even if it matches no item.
    m_form.Combo1 = Combo1->currentText();
    m_form.Combo2 = Combo2->currentText();
    m_form.Text7 = Text7->text();
    for (size_t i = 3; i <= 6; ++i)
        m_form.Text2[i] = Text2[i]->text();
    m_form.Check1 = Check1->isChecked();
    m_form.Text3 = Text3->text();
}

void FrmMain::ShowForm()
{
    Option1->setChecked(m_form.Option1);
    Option2->setChecked(!m_form.Option1);
    for (size_t i = 1; i <= 4; ++i)
        ShowText(Text1[i], m_form.Text1[i]);
    for (size_t i = 0; i < 4; ++i) {
        ShowText(Text4[i], m_form.Text4[i]);
        ShowText(Text5[i], m_form.Text5[i]);
        ShowText(Text6[i], m_form.Text6[i]);
    }
    // A matching item is selected first, then setCurrentText puts the exact text in the edit line.
    // A value not in the list therefore still shows, with the index left as it was.
    const int baud = Combo1->findText(m_form.Combo1);
    if (baud >= 0)
        Combo1->setCurrentIndex(baud);
    Combo1->setCurrentText(m_form.Combo1);
    const int kind = Combo2->findText(m_form.Combo2);
    if (kind >= 0)
        Combo2->setCurrentIndex(kind);
    Combo2->setCurrentText(m_form.Combo2);
    ShowText(Text7, m_form.Text7);
    for (size_t i = 3; i <= 6; ++i)
        ShowText(Text2[i], m_form.Text2[i]);
    Check1->setChecked(m_form.Check1);
    ShowText(Text3, m_form.Text3);
}
