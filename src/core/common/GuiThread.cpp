/*
 * Compares the calling thread with the application object's thread, if any.
 */
#include "core/common/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

bool GuiThread::IsCurrent()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
