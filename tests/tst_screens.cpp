#include "TestMain.h"

#include "backend/BackEnd.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

// Runs the real window under a real X server (Xvfb) and saves what it shows into
// build/screenshots/, so anyone can look at the interface without starting the program.
class TestScreens : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    QQuickWindow* window = nullptr;
    QString dir = QStringLiteral(ZEBO_BINARY_DIR "/screenshots");

    QImage shoot(const QString& name)
    {
        QTest::qWait(700); // animations and asynchronous image loading settle
        const QImage image = window->grabWindow();
        image.save(dir + "/" + name + ".png");
        return image;
    }
    static int lit(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (qGray(image.pixel(x, y)) > 60)
                    ++count;
        return count;
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(qml);
        QDir().mkpath(dir);
        engine = new QQmlApplicationEngine;
        engine->load(QUrl("qrc:/_qml/main.qml"));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(window);
        backEnd = new BackEnd(engine);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanupTestCase()
    {
        delete backEnd;
        delete engine;
    }

    void startupOverlay()
    {
        const QImage image = shoot("startup");
        QVERIFY(backEnd->getProperty("_BUSY_", "visible").toBool());
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_textA").toString(), QString("초기화 중입니다"));
        QVERIFY(lit(image) > 20); // text and icon were drawn on the black overlay
    }

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        for (int i = 0; i < 6; ++i)
            QTest::newRow(qPrintable(QString("tab%1").arg(i))) << i;
    }
    void tabs()
    {
        QFETCH(int, tab);
        backEnd->command("busy|stop");
        backEnd->setProperty("_MAIN_TAB_", "m_currentIndex", tab);
        const QImage image = shoot(QString("tab%1").arg(tab));
        QVERIFY(lit(image) > 20);
    }

    void quitConfirmation()
    {
        QMetaObject::invokeMethod(window, "back");
        shoot("quit");
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_textA").toString(),
                 QString("ZEBO를 종료하시겠습니까?"));
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_mode").toString(), QString("okcancel"));
    }
};

ZEBO_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
