#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `step` on the modal window of type T as soon as it shows.
template <typename T>
void WhenModal(std::function<void(T*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(window);
        }
    });
    timer->start();
}
