#pragma once

#include "core/registry/StationSheetModel.h"
#include "host/registry/SheetPage.h"

class QLineEdit;

// Communication page: the reply time-out and the connection count.
class CPageIOSet : public SheetPage
{
    Q_OBJECT

public:
    explicit CPageIOSet(CSheetModifyDev& sheet);

    void OnSetActive();
    // Leaving the page: the sheet keeps the texts as typed.
    void OnKillActive();
    void OnSave();
    void Focus(StationSheetModel::SheetField field);
    QLineEdit* TimeOutEdit() const { return m_timeOut; }
    QLineEdit* ReLoadEdit() const { return m_reload; }

private:
    QLineEdit* m_timeOut;
    QLineEdit* m_reload;
};
