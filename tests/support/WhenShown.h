#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` on the next modal window as soon as it is on screen and active, for tests that
// drive a box or dialog whose exec() blocks the test. A window that `act` leaves open (a
// failed check returns early) is closed, so a failure never hangs the test.
inline void whenShown(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> guard(window);
        window->activateWindow();
        [window] { QVERIFY(QTest::qWaitForWindowActive(window, 2000)); }();
        act(window);
        if (guard && guard->isVisible())
            QMetaObject::invokeMethod(guard, "reject");
    });
    timer->start();
}
