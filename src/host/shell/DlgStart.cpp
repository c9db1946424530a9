#include "host/shell/DlgStart.h"

#include "host/shell/ShellPictures.h"

#include "core/common/ResStrings.h"
#include "core/storage/StartupDbTest.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

class CDlgStart::Worker : public QFutureWatcher<bool>
{
};

CDlgStart::CDlgStart(std::function<bool()> test, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_test(std::move(test))
{
    if (!m_test)
        m_test = [] { return TestDataDbConnection(); };
    setWindowTitle(LoadResString(HostIds::kStrWeatherStation));
    m_picture = ShellPictures::SplashPicture(LoadResString(HostIds::kStrWeatherStation));
    setFixedSize(m_picture.size());
}

CDlgStart::~CDlgStart()
{
    if (m_worker)
        m_worker->waitForFinished();
}

void CDlgStart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started)
        StartTest();
}

void CDlgStart::StartTest()
{
    m_started = true;
    m_running = true;
    m_worker = new Worker;
    m_worker->setParent(this);
    connect(m_worker, &QFutureWatcher<bool>::finished, this, [this] {
        m_running = false;
        QDialog::reject();   // the splash ends as cancelled; its result is not used
    });
    m_worker->setFuture(QtConcurrent::run(m_test));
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
}
