#pragma once

#include "core/common/ProgramFolder.h"
#include "core/monitor/MonitorIds.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class COffice2003Button;

// Switches the XML snapshot on or off and names its file, in config.ini [XML]
// OpenXml and XmlDir. A folder, chosen or typed, gets data.xml inside it. OK
// stores both (also into the running program, through the apply callback) and
// closes unless the path is empty; with the snapshot on, a file that cannot be
// written is refused with a message and nothing is stored.
class CXmlOutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = MonitorIds::kDlgXmlOut;
    static constexpr int kEditPath = 1062;
    static constexpr int kButtonSelect = 1060;
    static constexpr int kCheckOpen = 1061;
    static constexpr int kButtonOk = 1135;

    // Shows and writes [XML] of the folder's config.ini.
    explicit CXmlOutDlg(const ProgramFolder& folder, QWidget* parent = nullptr);

    // Called on OK with the switch and the path, after config.ini got them.
    std::function<void(bool on, const QString& path)> onApply;
    // Asks for a folder; an empty result means none was chosen. Tests replace it.
    std::function<QString()> chooseFolder;

    void OnSelectFile();
    void OnOK();
    // Whether the file can be written (made when missing, and removed again).
    static bool CanWrite(const QString& path);

    QLineEdit* PathEdit() const { return m_edit; }
    QCheckBox* OpenCheck() const { return m_check; }

private:
    const ProgramFolder m_folder;
    QLineEdit* m_edit;
    QCheckBox* m_check;
    COffice2003Button* m_select;
};
