/*
 * A dialog that edits the alarm settings of the current station's channels. It shows a list of
 * channels that have settings and a menu to add one, and for the selected channel its upper and
 * lower limits, enabled and sound flags, duration and wave file. m_settings (AlarmSettings) holds
 * the channel slots and decides adds, deletes and saves. The dialog fills its fields from it and
 * from the station record, and Store writes changed records to the station store and to the
 * frame's current station. LoadStation resets everything and runs at construction, on each show
 * and on each station change. Audition and stop use the given SoundService, which may be null.
 */
#include "host/monitor/SetAlarmDlg.h"

#include "ui/MyDrawMenu.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/MonitorIds.h"
#include "core/registry/StationRecord.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationStore.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDialog = MonitorIds::kDlgAlarmSettings;
constexpr int kConditionGroup = 1000;
constexpr int kSettingGroup = 1003;
constexpr int kDurationLabel = 1004;
constexpr int kSecondsLabel = 1005;

QString Text(int control)
{
    return UiTexts::DialogText(kDialog, control);
}

COffice2003Button* Button(int control, QWidget* parent)
{
    auto* b = new COffice2003Button(Text(control), parent);
    // Buttons are at least 90 pixels wide, or their text's width plus 12 when that is wider.
    b->setMinimumSize(std::max(90, b->sizeHint().width() + 12), 28);
    return b;
}

// The file dialog's filter from the resource's "text|pattern|text|pattern||".
QString FileFilter(const QString& resource)
{
    // For "Wave|*.wav|All|*.*||" the four parts give "Wave (*.wav);;All (*.*)"; a last text
    // without a pattern is dropped by the i + 1 test.
    const QStringList parts = resource.split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts[i] + u" ("_s + parts[i + 1] + u')');
    return filters.join(u";;"_s);
}

} // namespace

CSetAlarmDlg::CSetAlarmDlg(StationStore& stations, FrameStatus& status, SoundService* sound,
                           const ProgramFolder& folder, QWidget* parent)
    : QDialog(parent)
    , m_stations(stations)
    , m_status(status)
    , m_sound(sound)
    , m_folder(folder)
    , m_settings(stations.Lookup())
{
    setWindowTitle(Text(UiTexts::kCaption));
    // m_drawMenu has no Qt parent and is deleted in the destructor.
    m_drawMenu = new CMyDrawMenu;
    m_menu = new QMenu(this);
    // Every control first, in their focus order; the boxes below only place them.
    CreateControls();
    QLayout* left = ListColumn();
    QLayout* right = SettingsColumn();
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 2);
    top->addLayout(right, 3);
    ScreenFit::SizeWindow(this, QSize(680, 380));
    // Signals are connected before LoadStation, so making the first row current fills the fields.
    ConnectControls();
    LoadStation();
}

void CSetAlarmDlg::CreateControls()
{
    m_list = new QListWidget(this);
    m_add = Button(IDC_ADD, this);
    m_delete = Button(IDC_DELETE, this);
    m_upperLabel = new QLabel(Text(IDC_UPPER_LABEL), this);
    m_upper = new QLineEdit(this);
    m_upperUnit = new QLabel(Text(IDC_UPPER_UNIT), this);
    m_lowerLabel = new QLabel(Text(IDC_LOWER_LABEL), this);
    m_lower = new QLineEdit(this);
    m_lowerUnit = new QLabel(Text(IDC_LOWER_UNIT), this);
    m_enabled = new QCheckBox(Text(IDC_ENABLED), this);
    m_soundBox = new QCheckBox(Text(IDC_SOUND), this);
    m_duration = new QLineEdit(this);
    // Digits only for the duration; the limit fields take any text and are judged by the result of
    // AlarmSettings::Save.
    m_duration->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_duration));
    m_wav = new QLineEdit(this);
    m_browse = Button(IDC_BROWSE, this);
    m_audition = Button(IDC_AUDITION, this);
    m_stop = Button(IDC_STOP, this);
    m_save = Button(IDC_SAVE, this);
    m_cancel = Button(IDC_CANCEL, this);
    for (QLineEdit* e : {m_upper, m_lower, m_duration})
        e->setMinimumWidth(120);
    for (QLabel* l : {m_upperUnit, m_lowerUnit})
        l->setMinimumWidth(60);
}

QLayout* CSetAlarmDlg::ListColumn()
{
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_delete);
    left->addLayout(listButtons);
    return left;
}

QGroupBox* CSetAlarmDlg::ConditionGroup()
{
    auto* condition = new QGroupBox(Text(kConditionGroup), this);
    auto* conditionGrid = new QGridLayout(condition);
    conditionGrid->addWidget(m_upperLabel, 0, 0);
    conditionGrid->addWidget(m_upper, 0, 1);
    conditionGrid->addWidget(m_upperUnit, 0, 2);
    conditionGrid->addWidget(m_lowerLabel, 1, 0);
    conditionGrid->addWidget(m_lower, 1, 1);
    conditionGrid->addWidget(m_lowerUnit, 1, 2);
    conditionGrid->setColumnStretch(1, 1);
    return condition;
}

QGroupBox* CSetAlarmDlg::SettingGroup()
{
    auto* setting = new QGroupBox(Text(kSettingGroup), this);
    auto* settingGrid = new QGridLayout(setting);
    settingGrid->addWidget(m_enabled, 0, 0, 1, 2);
    settingGrid->addWidget(m_soundBox, 0, 2, 1, 2);
    settingGrid->addWidget(new QLabel(Text(kDurationLabel), setting), 1, 0);
    settingGrid->addWidget(m_duration, 1, 1);
    settingGrid->addWidget(new QLabel(Text(kSecondsLabel), setting), 1, 2);
    settingGrid->addWidget(m_wav, 2, 0, 1, 3);
    settingGrid->addWidget(m_browse, 2, 3);
    auto* listen = new QHBoxLayout;
    listen->addStretch(1);
    listen->addWidget(m_audition);
    listen->addWidget(m_stop);
    settingGrid->addLayout(listen, 3, 0, 1, 4);
    settingGrid->setColumnStretch(1, 1);
    return setting;
}

QLayout* CSetAlarmDlg::SettingsColumn()
{
    QGroupBox* condition = ConditionGroup();
    QGroupBox* setting = SettingGroup();
    auto* right = new QVBoxLayout;
    right->addWidget(condition);
    right->addWidget(setting);
    right->addStretch(1);
    auto* closeButtons = new QHBoxLayout;
    closeButtons->addStretch(1);
    closeButtons->addWidget(m_save);
    closeButtons->addWidget(m_cancel);
    right->addLayout(closeButtons);
    return right;
}

void CSetAlarmDlg::ConnectControls()
{
    // A click makes the row current before it selects it, the keyboard the
    // other way round: either signal may be the one that finds the selection.
    connect(m_list, &QListWidget::currentRowChanged, this, &CSetAlarmDlg::OnSelectionChanged);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CSetAlarmDlg::OnSelectionChanged);
    // Any edit enables Save, as long as a channel is selected.
    for (QLineEdit* e : {m_upper, m_lower, m_duration, m_wav})
        connect(e, &QLineEdit::textChanged, this, &CSetAlarmDlg::OnEdited);
    for (QCheckBox* b : {m_enabled, m_soundBox})
        connect(b, &QCheckBox::toggled, this, &CSetAlarmDlg::OnEdited);
    connect(m_add, &QPushButton::clicked, this, &CSetAlarmDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CSetAlarmDlg::OnDelete);
    connect(m_save, &QPushButton::clicked, this, &CSetAlarmDlg::OnSave);
    connect(m_cancel, &QPushButton::clicked, this, &CSetAlarmDlg::reject);
    connect(m_browse, &QPushButton::clicked, this, &CSetAlarmDlg::OnBrowse);
    connect(m_audition, &QPushButton::clicked, this, &CSetAlarmDlg::OnAudition);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_sound)
            m_sound->StopAll();
    });
    // Each action's data is kFirstMenuCommand plus its channel number.
    connect(m_menu, &QMenu::triggered, this, [this](QAction* a) { OnMenuCommand(a->data().toInt()); });
}

CSetAlarmDlg::~CSetAlarmDlg()
{
    delete m_drawMenu;
}

QWidget* CSetAlarmDlg::Control(int id) const
{
    switch (id) {
    case IDC_LIST: return m_list;
    case IDC_ADD: return m_add;
    case IDC_DELETE: return m_delete;
    case IDC_UPPER_LABEL: return m_upperLabel;
    case IDC_UPPER: return m_upper;
    case IDC_UPPER_UNIT: return m_upperUnit;
    case IDC_LOWER_LABEL: return m_lowerLabel;
    case IDC_LOWER: return m_lower;
    case IDC_LOWER_UNIT: return m_lowerUnit;
    case IDC_ENABLED: return m_enabled;
    case IDC_SOUND: return m_soundBox;
    case IDC_DURATION: return m_duration;
    case IDC_WAV: return m_wav;
    case IDC_BROWSE: return m_browse;
    case IDC_AUDITION: return m_audition;
    case IDC_STOP: return m_stop;
    case IDC_SAVE: return m_save;
    case IDC_CANCEL: return m_cancel;
    default: return nullptr;
    }
}

void CSetAlarmDlg::showEvent(QShowEvent* event)
{
    // Reloaded on every show, so the fields match the current station even after the dialog was
    // hidden with unsaved edits.
    LoadStation();
    if (parentWidget()) {
        const QRect frame = parentWidget()->geometry();
        // Centred over the parent's frame.
        move(frame.center() - rect().center());
    }
    QDialog::showEvent(event);
}

void CSetAlarmDlg::OnStationChanged(const CStationRecord&, int)
{
    LoadStation();
}

void CSetAlarmDlg::LoadStation()
{
    // Signals are blocked while the list is emptied, so the selection handler does not run for the
    // previous station's rows.
    m_list->blockSignals(true);
    m_list->clear();
    m_list->blockSignals(false);
    const CStationRecord& station = m_status.CurStation();
    m_settings.Load(station);
    // Nothing of the station shown before stays on screen.
    m_shownChannel = 0;
    m_upperLabel->setText(Text(IDC_UPPER_LABEL));
    m_lowerLabel->setText(Text(IDC_LOWER_LABEL));
    m_upperUnit->setText(Text(IDC_UPPER_UNIT));
    m_lowerUnit->setText(Text(IDC_LOWER_UNIT));
    for (QLineEdit* e : {m_upper, m_lower, m_duration, m_wav})
        e->clear();
    m_enabled->setChecked(false);
    m_soundBox->setChecked(false);
    // A station number of 0 or less leaves the title without a name.
    m_loadedName = station.FacIndex > 0 ? station.FacName : QString();
    const QString caption = Text(UiTexts::kCaption);
    setWindowTitle(m_loadedName.isEmpty() ? caption : caption + u" - "_s + m_loadedName);
    // Save stays disabled until a channel is shown or edited.
    m_save->setEnabled(false);
    for (const int k : m_settings.ListedChannels()) {
        // Channel numbers start at 1, so channel k is slot k - 1; each row keeps k in its user
        // role.
        auto* item = new QListWidgetItem(m_settings.Slots()[size_t(k - 1)].name, m_list);
        item->setData(Qt::UserRole, k);
    }
    BuildMenu();
    if (m_list->count() > 0) {
        // Making row 0 current fires the selection handlers, which fill the fields for that
        // channel.
        m_list->setCurrentRow(0);
        m_list->setFocus();
    }
}

void CSetAlarmDlg::BuildMenu()
{
    m_menu->clear();
    // The menu lists the channels MenuChannels offers, each action tagged with its command id.
    for (const int k : m_settings.MenuChannels()) {
        QAction* a = m_menu->addAction(m_settings.Slots()[size_t(k - 1)].name);
        a->setData(kFirstMenuCommand + k);
    }
    m_drawMenu->Clear();
    m_drawMenu->ChangeMenuItem(m_menu, this, false);
}

int CSetAlarmDlg::SelectedChannel() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current row that is not selected counts as no channel and gives 0.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

bool CSetAlarmDlg::BoundRecord(CStationRecord& out) const
{
    // The record is read afresh from the store under BoundStation's number, not taken from the
    // frame.
    return m_stations.GetDeviceByIndex(BoundStation(), out);
}

void CSetAlarmDlg::OnEdited()
{
    m_save->setEnabled(SelectedChannel() > 0);
}

void CSetAlarmDlg::OnSelectionChanged()
{
    const int k = SelectedChannel();
    CStationRecord station;
    // No selection forgets the shown channel, so selecting the same row again reloads it from the
    // record.
    if (k < 1) {
        m_shownChannel = 0;
        return;
    }
    // The same row again keeps what the operator typed.
    if (k == m_shownChannel || !BoundRecord(station))
        return;
    m_shownChannel = k;
    const AlarmSettings::Slot& slot = m_settings.Slots()[size_t(k - 1)];
    // Chinese runs the element's name into the word; English needs a space.
    const QString gap = Session::Current().language == 0 ? QString() : u" "_s;
    m_upperLabel->setText(slot.name + gap + LoadResString(MonitorIds::kStrUpperLimit).toLower());
    m_lowerLabel->setText(slot.name + gap + LoadResString(MonitorIds::kStrLowerLimit).toLower());
    m_upperUnit->setText(slot.unit);
    m_lowerUnit->setText(slot.unit);
    // The values come from the stored record through AlarmSettings::Shown, not from what was typed
    // before.
    const AlarmSettings::Edit shown = AlarmSettings::Shown(station, k);
    m_upper->setText(shown.upper);
    m_lower->setText(shown.lower);
    m_enabled->setChecked(shown.enabled);
    m_soundBox->setChecked(shown.sound);
    m_duration->setText(shown.duration);
    m_wav->setText(shown.wavFile);
    // Setting the fields has run OnEdited already; Save is enabled here for the loaded channel
    // either way.
    m_save->setEnabled(true);
}

void CSetAlarmDlg::OnAdd()
{
    // The menu opens at the Add button's top-left corner; a picked item goes through
    // OnMenuCommand.
    m_menu->exec(m_add->mapToGlobal(QPoint(0, 0)));
}

void CSetAlarmDlg::OnMenuCommand(int id)
{
    // Undoes the menu's tagging: the command id less kFirstMenuCommand is the channel number.
    const int k = id - kFirstMenuCommand;
    // A channel that Add refuses gets no row and keeps its menu item.
    if (!m_settings.Add(k))
        return;
    auto* item = new QListWidgetItem(m_settings.Slots()[size_t(k - 1)].name, m_list);
    item->setData(Qt::UserRole, k);
    // The chosen channel's item leaves the menu so it cannot be added twice from it; BuildMenu
    // rebuilds the menu after a delete.
    for (QAction* a : m_menu->actions()) {
        if (a->data().toInt() == id) {
            m_menu->removeAction(a);
            delete a;
        }
    }
}

bool CSetAlarmDlg::Store(const CStationRecord& record)
{
    if (!m_stations.UpdateStation(record.FacIndex, record, true))
        return false;
    // The frame's copy of the current station must not bring the old text back.
    if (m_status.CurStation().FacIndex == record.FacIndex)
        m_status.SetCurStation(record);
    return true;
}

void CSetAlarmDlg::OnDelete()
{
    const int k = SelectedChannel();
    if (k < 1) {
        ShowMessage(LoadResString(MonitorIds::kStrSelectOneItem), QString(), MB_OK);
        return;
    }
    // Forgotten before the row goes, so whichever row becomes current is loaded from the record.
    m_shownChannel = 0;
    delete m_list->takeItem(m_list->currentRow());
    CStationRecord station;
    // The record is stored only when the station is found and Delete reports a change; the row is
    // gone either way.
    if (BoundRecord(station) && m_settings.Delete(k, station))
        Store(station);
    // The menu is rebuilt from MenuChannels after the delete.
    BuildMenu();
}

void CSetAlarmDlg::OnSave()
{
    const int k = SelectedChannel();
    if (k < 1) {
        ShowMessage(LoadResString(MonitorIds::kStrSelectOneItem), QString(), MB_OK);
        return;
    }
    AlarmSettings::Edit edit;
    edit.upper = m_upper->text();
    edit.lower = m_lower->text();
    edit.duration = m_duration->text();
    edit.wavFile = m_wav->text();
    edit.enabled = m_enabled->isChecked();
    edit.sound = m_soundBox->isChecked();
    CStationRecord station;
    const bool found = BoundRecord(station);
    // A station missing from the store is treated as no selection and ends in the save-failed
    // message.
    switch (found ? m_settings.Save(k, edit, station) : AlarmSettings::SaveResult::NoSelection) {
    case AlarmSettings::SaveResult::BadLimits:
        ShowMessage(LoadResString(MonitorIds::kStrLimitsReversed), QString(), MB_OK);
        return;
    case AlarmSettings::SaveResult::EmptyPath:
        ShowMessage(LoadResString(MonitorIds::kStrNotEmpty), QString(), MB_OK);
        m_wav->setFocus();
        return;
    case AlarmSettings::SaveResult::BadPath:
        ShowMessage(LoadResString(MonitorIds::kStrBadSoundPath), QString(), MB_OK);
        m_wav->setFocus();
        return;
    case AlarmSettings::SaveResult::Saved:
        // Only a successful store disables Save; a failed one falls through to the failure
        // message.
        if (Store(station)) {
            m_save->setEnabled(false);
            ShowMessage(LoadResString(MonitorIds::kStrSaveSucceeded), QString(), MB_OK);
            return;
        }
        break;
    case AlarmSettings::SaveResult::NoSelection:
        break;
    }
    ShowMessage(LoadResString(MonitorIds::kStrSaveFailed), QString(), MB_OK);
}

void CSetAlarmDlg::OnBrowse()
{
    QFileDialog dlg(this, QString(), QString(), FileFilter(LoadResString(MonitorIds::kStrWavFilter)));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // Only existing files can be picked; the path goes into the field as the file dialog gives it.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        m_wav->setText(dlg.selectedFiles().first());
}

void CSetAlarmDlg::OnAudition()
{
    if (!m_sound)
        return;
    const QString path = m_wav->text();
    // No audio output gets its own warning, before any file is tried.
    if (!m_sound->HasAudioOutput()) {
        ShowMessage(LoadResString(MonitorIds::kStrNoAudioOutput), QString(), MB_OK | MB_ICONWARNING);
        return;
    }
    // Relative paths name files of the program folder, as the settings write them.
    if (!m_sound->PlayLooped(m_folder.Resolve(path)))
        ShowMessage(LoadResString(MonitorIds::kStrCannotPlaySound).replace(u"%s"_s, path), QString(),
                    MB_OK | MB_ICONWARNING);
}

void CSetAlarmDlg::reject()
{
    // An audition still playing stops with the dialog; hiding keeps the dialog for the next show,
    // which reloads the station.
    if (m_sound)
        m_sound->StopAll();
    hide();
}
