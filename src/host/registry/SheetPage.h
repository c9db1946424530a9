#pragma once

#include "ui/MyPropertyPage.h"

class COffice2003Button;
class QDialog;
class QHBoxLayout;
class CSheetModifyDev;
class QBoxLayout;
class QVBoxLayout;

// What the pages of the station sheet share: the sheet they edit, and a Save
// and a Close button at the bottom right (Close closes the whole sheet).
class SheetPage : public CMyPropertyPage
{
    Q_OBJECT

public:
    explicit SheetPage(CSheetModifyDev& sheet, bool withButtons = true);

    COffice2003Button* SaveButton() const { return m_save; }
    COffice2003Button* CloseButton() const { return m_close; }

protected:
    // The page's own controls go here, above the buttons.
    QVBoxLayout* Body() const { return m_body; }
    CSheetModifyDev& m_sheet;

private:
    QVBoxLayout* m_body;
    COffice2003Button* m_save = nullptr;
    COffice2003Button* m_close = nullptr;
};

// OK and Cancel of the sheet's small dialogs, at the right of a row (texts of
// controls 1 and 2 of the dialog's table). Cancel rejects; OK is the caller's.
QHBoxLayout* OkCancelRow(QDialog* dialog, int dialogId, COffice2003Button*& ok);
