/*
 * Implements what all display controls share: each control counts itself into its module on
 * construction and out on destruction, and CanUnloadNow reads those counts. The About box is built
 * from the module's texts for the About dialog and shown modally by AboutBox. The Properties verb
 * asks the module for the page class factory, creates a property page through it and shows that
 * page in a PropertySheetDlg.
 */
#include "controls/api/ControlBase.h"

#include "controls/api/ControlIds.h"
#include "controls/api/ControlModule.h"
#include "controls/api/PropertySheetDlg.h"
#include "ui/UiTexts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The About box's.
constexpr int kAboutText = 2;
// Both numbers are control ids within the About dialog's text table, passed with
// ControlIds::kDlgAbout to DialogText.
constexpr int kAboutOk = 3;

} // namespace

COleControlBase::COleControlBase(ControlModule& module) : m_module(module)
{
    m_module.ObjectCreated();
}

COleControlBase::~COleControlBase()
{
    m_module.ObjectDestroyed();
}

QWidget* COleControlBase::CreateAboutBox(QWidget* parent)
{
    auto* dlg = new QDialog(parent);
    dlg->setObjectName(u"AboutBox"_s);
    dlg->setWindowTitle(m_module.DialogText(ControlIds::kDlgAbout, UiTexts::kCaption));
    auto* icon = new QLabel(dlg);
    icon->setPixmap(Icon());
    auto* text = new QLabel(m_module.DialogText(ControlIds::kDlgAbout, kAboutText), dlg);
    auto* ok = new QPushButton(m_module.DialogText(ControlIds::kDlgAbout, kAboutOk), dlg);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(dlg);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Fixes the dialog at its layout's preferred size, widened to at least 260 pixels; the height
    // stays whatever the size hint gives.
    dlg->setFixedSize(dlg->sizeHint().expandedTo(QSize(260, 0)));
    return dlg;
}

QPixmap COleControlBase::Icon() const
{
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48);
}

void COleControlBase::AboutBox()
{
    QWidget* box = CreateAboutBox(nullptr);
    // The box has no parent, so nothing else owns it and it is deleted here once the modal loop
    // returns.
    static_cast<QDialog*>(box)->exec();
    delete box;
}

void COleControlBase::DoPropertiesVerb(QWidget* parent)
{
    void* object = nullptr;
    IPropertyPage* page = nullptr;
    IClassFactory* factory = nullptr;
    // Looks up the page factory by the type library's page class id; if that id is unknown or the
    // factory makes no page, page stays null and the verb does nothing.
    if (m_module.GetClassObject(m_module.TypeLib().pageClsid, IID_IClassFactory, &object) == ComResult::S_OK) {
        factory = static_cast<IClassFactory*>(object);
        if (factory->CreateInstance(IID_IPropertyPage, &object) == ComResult::S_OK)
            page = static_cast<IPropertyPage*>(object);
    }
    if (!page)
        return;
    PropertySheetDlg sheet(m_module, page, this, parent);
    sheet.exec();
    // The page came from the factory's maker and is owned here, so it is deleted after the sheet
    // closes; the factory is a member of the module and is not released.
    delete page;
}
