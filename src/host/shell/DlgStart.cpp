/*
 * Runs a database test on a worker thread behind a frameless splash picture and closes the splash
 * when the test finishes. The test starts on the first show. In the folder constructor the test is
 * TestDataDbConnection, preceded by a data-file rewrite when StartTest found one due. The
 * rewrite's progress is posted to the GUI thread and painted in a band at the bottom of the
 * picture. Escape is ignored while the test runs, and destruction waits for a running worker.
 */
#include "host/shell/DlgStart.h"

#include "core/shell/HostIds.h"
#include "host/shell/ShellPictures.h"

#include "core/common/ResStrings.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StartupDbTest.h"

#include <QFontMetrics>
#include <QFutureWatcher>
#include <QLocale>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

class CDlgStart::Worker : public QFutureWatcher<bool>
{
};

CDlgStart::CDlgStart(const ProgramFolder& folder, CLogFile& log, QWidget* parent)
    : CDlgStart(std::function<bool()>(), parent)
{
    // The delegated constructor leaves m_folder empty, so only this constructor makes StartTest
    // look for a due rewrite.
    m_folder = folder;
    // A data file of the earlier form is rewritten before it is test-opened.
    m_test = [this, folder, &log] {
        // m_rewriteDue is written in StartTest on the GUI thread before QtConcurrent::run starts
        // this lambda.
        if (m_rewriteDue)
            RewriteOldDataFile(folder, [this](qint64 done, qint64 total) { ReportProgress(done, total); });
        return TestDataDbConnection(folder, log);
    };
}

CDlgStart::CDlgStart(std::function<bool()> test, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_test(std::move(test))
{
    setWindowTitle(LoadResString(HostIds::kStrWeatherStation));
    m_picture = ShellPictures::SplashPicture(LoadResString(HostIds::kStrWeatherStation));
    setFixedSize(m_picture.size());
}

CDlgStart::~CDlgStart()
{
    // Waits for the test to return, since the test lambda captures this and may still report
    // progress.
    if (m_worker)
        m_worker->waitForFinished();
}

void CDlgStart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_started makes the test run once even if the splash is hidden and shown again.
    if (!m_started)
        StartTest();
}

void CDlgStart::StartTest()
{
    m_started = true;
    m_running = true;
    // The rewrite replaces the file under its name: the connections the start
    // keeps open on it are closed here, on the thread that opened them.
    if (m_folder && DataFileRewriteDue(*m_folder)) {
        m_rewriteDue = true;
        DbConnection::CloseKept();
    }
    m_worker = new Worker;
    m_worker->setParent(this);
    connect(m_worker, &QFutureWatcher<bool>::finished, this, [this] {
        m_running = false;
        // Calls the base reject because the override refuses while m_running is set.
        QDialog::reject();   // the splash ends as cancelled; its result is not used
    });
    m_worker->setFuture(QtConcurrent::run(m_test));
}

void CDlgStart::ReportProgress(qint64 done, qint64 total)
{
    // Queued to the dialog's thread, so ShowProgress touches the widget only on the GUI thread,
    // whichever thread reports.
    QMetaObject::invokeMethod(this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
}

void CDlgStart::ShowProgress(qint64 done, qint64 total)
{
    // Both figures are formatted for the locale: in an English locale, 12345 and 50000 become
    // "12,345" and "50,000".
    m_progressText = LoadResString(HostIds::kStrRewritingProgress).arg(QLocale().toString(done), QLocale().toString(total));
    update();
}

void CDlgStart::reject()
{
    if (!m_running)
        QDialog::reject();
}

void CDlgStart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
    if (m_progressText.isEmpty())
        return;
    const QFontMetrics metrics(font());
    // The wrapped text is measured within the width less 8 pixels on each side; the band is its
    // height plus 8, a translucent white strip along the bottom.
    const QRect text = metrics.boundingRect(QRect(8, 0, width() - 16, height()), Qt::TextWordWrap, m_progressText);
    const int band = text.height() + 8;
    const QRect bottom(0, height() - band, width(), band);
    painter.fillRect(bottom, QColor(255, 255, 255, 220));
    painter.setPen(Qt::black);
    painter.drawText(bottom.adjusted(8, 4, -8, -4), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     m_progressText);
}
