#pragma once

#include "host/registry/SheetPage.h"

class QLineEdit;

// Communication page: the reply time-out and the connection count.
class CPageIOSet : public SheetPage
{
    Q_OBJECT

public:
    explicit CPageIOSet(CSheetModifyDev& sheet);

    void OnSetActive();
    void OnSave();
    QLineEdit* TimeOutEdit() const { return m_timeOut; }
    QLineEdit* ReLoadEdit() const { return m_reload; }

private:
    QLineEdit* m_timeOut;
    QLineEdit* m_reload;
};
