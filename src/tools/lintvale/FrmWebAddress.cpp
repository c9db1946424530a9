/*
 * Builds the address dialog shared by the started-site and browse windows: a read-only field
 * holding the URL, an open-link button that hands the field's text to the injected opener, and OK.
 * Every text is looked up by the dialog's number.
 */
#include "tools/lintvale/FrmWebAddress.h"

#include "tools/lintvale/LintvaleIds.h"

#include "ui/UiTexts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

bool OpenInBrowser(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

FrmWebAddress::FrmWebAddress(int dialog, const QString& url, UrlOpener opener, QWidget* parent)
    : QDialog(parent)
    , m_text1(new QLineEdit(url, this))
    , m_command1(new QPushButton(UiTexts::DialogText(dialog, UiTexts::kOk), this))
    , m_command2(new QPushButton(UiTexts::DialogText(dialog, LintvaleIds::kOpenLink), this))
    , m_opener(std::move(opener))
{
    setWindowTitle(UiTexts::DialogText(dialog, UiTexts::kCaption));
    // The dialog deletes itself once closed, so whoever holds it must keep a guarded pointer
    // rather than a plain one.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text1->setReadOnly(true);
    // The field is wide enough for the whole address and at least 360 pixels; for example, a URL
    // 500 pixels wide gives 524.
    m_text1->setMinimumWidth(std::max(360, m_text1->fontMetrics().horizontalAdvance(url) + 24));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(UiTexts::DialogText(dialog, LintvaleIds::kAddressLabel), this));
    layout->addWidget(m_text1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_command2);
    buttons->addWidget(m_command1);
    layout->addLayout(buttons);
    m_command1->setDefault(true);
    connect(m_command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_command2, &QPushButton::clicked, this, [this] { m_opener(m_text1->text()); });
}
