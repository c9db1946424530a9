/*
 * Creates a QThread around an empty lambda and starts it at once.
 */
#include <QThread>

void ServeLater()
{
    QThread* worker = QThread::create([] {});
    worker->start();
}
