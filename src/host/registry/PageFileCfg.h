#pragma once

#include "host/registry/SheetPage.h"

#include <functional>

// File page: saves the station being edited as a station file, or loads one
// into it (which publishes it at once).
class CPageFileCfg : public SheetPage
{
    Q_OBJECT

public:
    explicit CPageFileCfg(CSheetModifyDev& sheet);

    void OnSaveFile();
    void OnLoadFile();

    // Chooses a file: (save?, proposed name) → path, empty when cancelled.
    // The file dialogs by default; tests put their own.
    using Chooser = std::function<QString(bool save, const QString& proposed)>;
    void SetChooser(Chooser chooser) { m_choose = std::move(chooser); }

private:
    QString Choose(bool save, const QString& proposed, bool& cancelled);

    Chooser m_choose;
};
