/*
 * A property page that only shows one centred placeholder text, and counts itself among its
 * module's live objects from construction to destruction.
 */
#include "controls/api/EmptyPropPage.h"

#include "controls/api/ControlIds.h"
#include "controls/api/ControlModule.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The property page's placeholder text.
constexpr int kPlaceholder = 1;

} // namespace

CEmptyPropPage::CEmptyPropPage(ControlModule& module) : m_module(module)
{
    m_module.ObjectCreated();
}

CEmptyPropPage::~CEmptyPropPage()
{
    m_module.ObjectDestroyed();
}

QWidget* CEmptyPropPage::CreatePage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    // The label and layout are children of page, so whoever takes the returned page owns
    // everything built here.
    auto* text = new QLabel(m_module.DialogText(ControlIds::kDlgPropertyPage, kPlaceholder), page);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    page->setMinimumSize(400, 130);
    return page;
}
