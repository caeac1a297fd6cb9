#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>

// Runs `act` on the next modal window of kind `Window` as soon as it is on screen and active,
// for tests that drive a box or dialog whose exec() blocks the test. A modal window of another
// kind (the dialog that is to open the box looked for) is passed over. A window that `act`
// leaves open (a failed check returns early) is closed, so a failure never hangs the test.
template <typename Window = QWidget>
void whenShown(std::type_identity_t<std::function<void(Window *)>> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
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
