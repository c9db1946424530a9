#pragma once

#include "tools/lintvale/LintvaleIds.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The address window of the tool: a read-only address, "open link" and OK.
// FrmLintvale (after a start) and FrmWebUrlPro (the browse command) are this
// window under their own dialog texts.
class FrmWebAddress : public QDialog
{
    Q_OBJECT

public:
    using UrlOpener = std::function<bool(const QString&)>;

    // dialog: 2 FrmLintvale, 3 FrmWebUrlPro.
    FrmWebAddress(int dialog, const QString& url, UrlOpener opener, QWidget* parent = nullptr);

    QLineEdit* Text1() const { return m_text1; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }

private:
    QLineEdit* m_text1;
    QPushButton* m_command1;
    QPushButton* m_command2;
    UrlOpener m_opener;
};

class FrmLintvale : public FrmWebAddress
{
    Q_OBJECT
public:
    FrmLintvale(const QString& url, UrlOpener opener, QWidget* parent = nullptr)
        : FrmWebAddress(LintvaleIds::kDlgStarted, url, std::move(opener), parent) {}
};

class FrmWebUrlPro : public FrmWebAddress
{
    Q_OBJECT
public:
    FrmWebUrlPro(const QString& url, UrlOpener opener, QWidget* parent = nullptr)
        : FrmWebAddress(LintvaleIds::kDlgAddress, url, std::move(opener), parent) {}
};

// Opens the address in the desktop's default browser.
bool OpenInBrowser(const QString& url);
