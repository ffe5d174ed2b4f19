#include "TestMain.h"

#include "SampleContent.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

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
    QTemporaryDir content;

    QImage shoot(const QString& name)
    {
        QTest::qWait(700); // animations and asynchronous image loading settle
        const QImage image = window->grabWindow();
        image.save(dir + "/" + name + ".png");
        return image;
    }
    // Rows of a page's list (its m_list, or the property named): what the user sees listed.
    int rows(const QString& page, const char* list = "m_list") const
    {
        QObject* object = backEnd->find(page);
        QObject* view = object ? object->property(list).value<QObject*>() : nullptr;
        return view ? view->property("count").toInt() : -1;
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

    // The test profile's data server refuses and there is no saved catalogue: the overlay says
    // so and offers to retry or quit instead of waiting.
    void startupOverlay()
    {
        QTRY_COMPARE(backEnd->getProperty("_BUSY_", "m_mode").toString(), QString("retry"));
        const QImage image = shoot("startup");
        QVERIFY(backEnd->getProperty("_BUSY_", "visible").toBool());
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_textA").toString(), QString("저장된 프로그램 목록이 없습니다"));
        QObject* ok = backEnd->getProperty("_BUSY_", "m_b_ok").value<QObject*>();
        QObject* cancel = backEnd->getProperty("_BUSY_", "m_b_cancel").value<QObject*>();
        QVERIFY(ok->property("visible").toBool() && cancel->property("visible").toBool());
        QCOMPARE(ok->property("m_text").toString(), QString("다시 시도"));
        QCOMPARE(cancel->property("m_text").toString(), QString("종료"));
        QVERIFY(lit(image) > 20); // text, icon and buttons were drawn on the black overlay

        // Retrying puts the overlay back to waiting while the script is fetched again.
        QMetaObject::invokeMethod(backEnd->find("_BUSY_"), "ok");
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_textA").toString(), QString("초기화 중입니다"));
        QTRY_COMPARE(backEnd->getProperty("_BUSY_", "m_mode").toString(), QString("retry"));
    }

    // The sample catalogue, as if the publisher had delivered it, with some history and cache.
    void loadSampleCatalogue()
    {
        QVERIFY(content.isValid());
        QVERIFY(SampleContent::generate(content.path(), 0));
        QJsonArray programmes = SampleContent::readCatalogue(content.path());
        QVERIFY(!programmes.isEmpty());
        for (int i = 0; i < programmes.size(); ++i) {
            QJsonObject p = programmes.at(i).toObject();
            QFile::copy(content.filePath(p.take("bannerFile").toString()),
                        backEnd->m_pathBanner + "/" + p.value("id").toString());
            programmes.replace(i, p);
        }
        backEnd->m_programs = programmes;
        const QJsonObject first = programmes.at(0).toObject();
        const QStringList dates = first.value("episode").toObject().keys();
        const QString episode = first.value("episode").toObject().value(dates.last()).toString();
        const QString hash = "0123456789abcdef0123456789abcdef01234567";
        const QString video = backEnd->m_pathCache + "/" + hash + "/runningman-" + episode + ".mp4";
        QDir().mkpath(QFileInfo(video).path());
        QFile f(video);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        backEnd->m_playLog.m_entries = {{"runningman", episode, hash, "2026-12-13", "18:00:00", "0", video, "런닝맨"},
                                        {"blues", "5", QString(40, 'b'), "2026-12-12", "21:00:00", "0", "/x", "우리들의 블루스"}};
        QObject* settings = engine->rootObjects().first()->property("m_settings").value<QObject*>();
        settings->setProperty("favorite", QVariantList{"blues", "alone", "gone"});
        for (const QString& line : {QString("get|banner"), "update|history|" + backEnd->m_playLog.toString(),
                                    QString("update|browse"), QString("update|favorite"), QString("update|cache"),
                                    "update|program|runningman|" + episode})
            backEnd->command(line);
        QTRY_VERIFY(backEnd->m_commands.isEmpty());
        // The favourite that left the catalogue is dropped.
        QCOMPARE(settings->property("favorite").toStringList(), (QStringList{"blues", "alone"}));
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
        // What each page lists: the programme's episodes, the catalogue, the two favourites
        // still in it, the two history records.
        const int catalogue = int(backEnd->m_programs.size());
        switch (tab) {
        case 1:
            QCOMPARE(backEnd->getProperty("_PAGE_PROGRAM_", "m_id").toString(), QString("runningman"));
            QVERIFY(rows("_PAGE_PROGRAM_", "m_l_episode") > 0);
            break;
        case 2:
            QCOMPARE(rows("_PAGE_BROWSE_"), catalogue);
            break;
        case 3:
            QCOMPARE(rows("_PAGE_FAVORITE_"), 2);
            break;
        case 4:
            QCOMPARE(rows("_PAGE_HISTORY_"), 2);
            break;
        default:
            break;
        }
    }

    void pages_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("subpage");
        QTest::addColumn<int>("category");
        QTest::newRow("browse-drama") << 2 << -1 << 3;
        QTest::newRow("browse-rating") << 2 << -1 << 1;
        QTest::newRow("browse-initials") << 2 << -1 << 11;
        QTest::newRow("tools-cache") << 5 << 0 << -1;
        QTest::newRow("tools-settings") << 5 << 1 << -1;
        QTest::newRow("tools-help") << 5 << 2 << -1;
    }
    void pages()
    {
        QFETCH(int, tab);
        QFETCH(int, subpage);
        QFETCH(int, category);
        backEnd->setProperty("_MAIN_TAB_", "m_currentIndex", tab);
        QObject* root = engine->rootObjects().first();
        if (category >= 0) {
            QObject* browse = backEnd->find("_PAGE_BROWSE_");
            browse->property("m_tab").value<QObject*>()->setProperty("currentIndex", category);
            if (category == 11)
            {
                const QVariant initials = QVariantList{"ㄴ", "ㅅ"};
                QMetaObject::invokeMethod(browse, "filter", Q_ARG(QVariant, initials));
            }
        }
        if (subpage >= 0) {
            QObject* tool = root->findChild<QObject*>("_PAGE_CACHE_")->parent()->parent()->parent();
            tool->property("m_tab").value<QObject*>()->setProperty("currentIndex", subpage);
        }
        const QImage image = shoot(QString(QTest::currentDataTag()));
        QVERIFY(lit(image) > 20);
        if (category >= 0)
            QVERIFY2(rows("_PAGE_BROWSE_") > 0, QTest::currentDataTag());
        if (subpage == 0)
            QCOMPARE(rows("_PAGE_CACHE_"), 1);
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
