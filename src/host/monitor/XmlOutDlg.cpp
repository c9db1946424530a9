/*
 * A dialog that edits the XML snapshot switch and its file path, both stored in the program
 * folder's config. The constructor builds the widgets and loads both values from ProgramConfig.
 * The select button asks chooseFolder for a folder and turns it into a data.xml path. OK turns a
 * typed folder into the same kind of path, tests the file with CanWrite while the switch is on,
 * makes the config file owner-writable, stores both values, and only then calls onApply. An empty
 * path is still stored and applied, but it is reported and the dialog stays open.
 */
#include "host/monitor/XmlOutDlg.h"

#include "core/monitor/MonitorIds.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Template ids of the two group boxes and the explanation label, whose captions are looked up like
// the public ids in the header.
constexpr int kGroupSetting = 1000;
constexpr int kGroupExplain = 2000;
constexpr int kExplanation = 1003;

// Looks up a control's caption among this dialog's texts by its template id.
QString Text(int control)
{
    return UiTexts::DialogText(CXmlOutDlg::kDialogId, control);
}

} // namespace

CXmlOutDlg::CXmlOutDlg(const ProgramFolder& folder, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
{
    setWindowTitle(Text(UiTexts::kCaption));
    // The default uses the native folder picker, which returns an empty string when cancelled;
    // OnSelectFile treats that as no folder.
    chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, LoadResString(MonitorIds::kStrChooseFolder));
    };

    m_edit = new QLineEdit;
    m_edit->setObjectName(u"edit%1"_s.arg(kEditPath));
    m_edit->setMaxLength(259);
    m_select = new COffice2003Button(Text(kButtonSelect));
    m_select->setObjectName(u"button%1"_s.arg(kButtonSelect));
    m_select->setMinimumSize(100, 26);
    m_check = new QCheckBox(Text(kCheckOpen));
    m_check->setObjectName(u"check%1"_s.arg(kCheckOpen));

    auto* setting = new QGroupBox(Text(kGroupSetting));
    auto* settingGrid = new QGridLayout(setting);
    settingGrid->addWidget(m_edit, 0, 0);
    settingGrid->addWidget(m_select, 0, 1);
    settingGrid->addWidget(m_check, 1, 0, 1, 2);

    auto* explain = new QGroupBox(Text(kGroupExplain));
    auto* explainLayout = new QVBoxLayout(explain);
    auto* explanation = new QLabel(Text(kExplanation));
    explanation->setWordWrap(true);
    explainLayout->addWidget(explanation);

    auto* ok = new COffice2003Button(Text(kButtonOk));
    ok->setObjectName(u"button%1"_s.arg(kButtonOk));
    auto* cancel = new COffice2003Button(Text(UiTexts::kCancel));
    cancel->setObjectName(u"button%1"_s.arg(UiTexts::kCancel));
    for (auto* b : {ok, cancel})
        b->setMinimumSize(88, 26);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(setting);
    layout->addWidget(explain);
    layout->addLayout(buttons);
    setMinimumWidth(500);

    connect(m_select, &QPushButton::clicked, this, &CXmlOutDlg::OnSelectFile);
    connect(ok, &QPushButton::clicked, this, &CXmlOutDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The box is ticked only when OpenXml is exactly 1, so any other stored value shows as off.
    const ProgramConfig config(m_folder);
    m_check->setChecked(config.XmlOpenXml() == 1);
    m_edit->setText(config.XmlDir());
    m_edit->setFocus();
}

void CXmlOutDlg::OnSelectFile()
{
    // If a test clears the chooser, the empty result takes the invalid-folder path, and so does a
    // cancelled picker.
    const QString folder = chooseFolder ? chooseFolder() : QString();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        ShowMessage(LoadResString(MonitorIds::kStrInvalidFolder), QString(), MB_OK);
        return;
    }
    // For example, choosing /srv/out gives /srv/out/data.xml; nothing is created on disk here.
    m_edit->setText(QDir(folder).filePath(u"data.xml"_s));
}

bool CXmlOutDlg::CanWrite(const QString& path)
{
    // Appending leaves what is there as it was; a file made only to try goes again.
    QFile file(path);
    // Existence is read before opening, because opening for writing creates a missing file.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.close();
    // Only a file this probe created is removed, so an existing snapshot keeps its content.
    if (!existed)
        file.remove();
    return true;
}

void CXmlOutDlg::OnOK()
{
    const bool on = m_check->isChecked();
    QString path = m_edit->text();
    // A folder, typed as well as chosen, gets the file inside it.
    if (!path.isEmpty() && (QFileInfo(path).isDir() || path.endsWith(u'/'))) {
        path = QDir(path).filePath(u"data.xml"_s);
        // The edit shows the resolved path, so the user sees exactly what gets stored.
        m_edit->setText(path);
    }
    // The probe runs only while the switch is on and a path is given, so a switched-off setting is
    // stored even for an unwritable path.
    if (on && !path.isEmpty() && !CanWrite(path)) {
        ShowMessage(LoadResString(MonitorIds::kStrXmlWriteFailed).replace(u"%s"_s, path), QString(), MB_OK | MB_ICONWARNING);
        m_edit->setFocus();
        return;
    }
    // The config is opened only after the checks pass, so a refused path leaves config.ini
    // untouched.
    ProgramConfig config(m_folder);
    // The file may have been left read-only; the settings belong to the user.
    QFile::setPermissions(config.path(), QFile::permissions(config.path()) | QFile::WriteOwner);
    QString error;
    // On a failed write the error is shown with the config path, onApply is not called and the
    // dialog stays open.
    if (!config.SetXml(on ? 1 : 0, path, &error)) {
        ShowSettingsNotSaved(config.path(), error);
        return;
    }
    if (onApply)
        onApply(on, path);
    // By this point the empty path is already stored and applied; only closing is held back.
    if (path.isEmpty()) {
        ShowMessage(LoadResString(MonitorIds::kStrEmptyPath), QString(), MB_OK);
        return;
    }
    accept();
}
