#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

// What a window shows once it has settled after a change: every image loaded, the change drawn,
// and two pictures in a row alike (fades and slides over). A pulse that never ends is taken as
// it stands once timeoutMs has gone by.
namespace SettledFrame {

inline bool imagesLoading(QQuickItem* item)
{
    // Image.Loading
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
        return true;
    for (QQuickItem* child : item->childItems())
        if (imagesLoading(child))
            return true;
    return false;
}

inline QImage grab(QQuickWindow* window, int timeoutMs = 1000)
{
    (void)QTest::qWaitFor([window] { return !imagesLoading(window->contentItem()); }, 10000);
    // A frame drawn after the change; on a busy machine it may take a while.
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    drawn.wait(10000);
    QElapsedTimer clock;
    clock.start();
    QImage previous = window->grabWindow();
    for (;;) {
        // The next frame, or a short quiet spell when nothing moves and so nothing is drawn.
        drawn.clear();
        drawn.wait(100);
        const QImage current = window->grabWindow();
        if (current == previous || clock.elapsed() > timeoutMs)
            return current;
        previous = current;
    }
}

} // namespace SettledFrame
