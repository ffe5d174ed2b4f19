/*
 * Drives the program's real QML window and saves settled frames of it as PNGs, judging each by
 * sampled pixels and by properties read from the QML objects. One engine, window and back end are
 * made at the start and shared by the tests, which Qt Test runs in the order they are declared.
 * That order matters: startupOverlay needs an empty catalogue, loadSampleCatalogue then fills the
 * store, play log and cache, and the later tests count on those contents. The helpers first bring
 * the window to a page or prompt and wait for the command queue, then capture, then measure
 * brightness, row counts or overlapping texts.
 */
#include "TestMain.h"

#include "SampleContent.h"
#include "SettledFrame.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSettings>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

// Runs the real window under a real X server (Xvfb) and saves what it shows into
// build/screenshots/, so anyone can look at the interface without starting the program.
class TestScreens : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    // Built on the loaded engine, so it is created after the QML and deleted before it.
    BackEnd* backEnd = nullptr;
    // The engine's root object. The engine owns it, so it is not deleted here.
    QQuickWindow* window = nullptr;
    QString dir = QStringLiteral(ZEBO_BINARY_DIR "/screenshots");
    // Holds the generated sample catalogue and is also the folder the "folder" prompt lists. It is
    // removed from disk together with the test object.
    QTemporaryDir content;

    // Returns the very frame it saved, so that a failed pixel check can be compared with the PNG
    // of the same name.
    QImage shoot(const QString& name)
    {
        const QImage image = SettledFrame::grab(window);
        image.save(dir + "/" + name + ".png");
        return image;
    }
    // Rows of a page's list (its m_list, or the property named): what the user sees listed.
    int rows(const QString& page, const char* list = "m_list") const
    {
        // A page or list that is not found gives -1, which no expected count equals, so a renamed
        // object fails the test instead of passing for an empty list.
        QObject* object = backEnd->find(page);
        QObject* view = object ? object->property(list).value<QObject*>() : nullptr;
        return view ? view->property("count").toInt() : -1;
    }
    // Counts pixels brighter than 60 of 255 on a grid of every fourth column and row, a sixteenth
    // of the image: 800x600 gives 200 x 150 = 30000 samples. A black frame gives 0, so the
    // callers' "more than 20" tells that something was drawn.
    static int lit(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (qGray(image.pixel(x, y)) > 60)
                    ++count;
        return count;
    }

    // A page (tab, tool page, browse category) or a prompt, as the user opens it.
    void show(int tab, int subpage, int category, const QStringList& initials = {"ㄴ", "ㅅ"})
    {
        // Whatever an earlier test left open would cover the page, so overlay, folder browser and
        // tour are closed before the tab changes. A subpage or category of -1 leaves that selector
        // as it was.
        backEnd->command("busy|stop");
        backEnd->setProperty("_FILE_DIALOG_", "visible", false);
        backEnd->setProperty("_HELP_", "visible", false);
        backEnd->setProperty("_MAIN_TAB_", "m_currentIndex", tab);
        QObject* root = engine->rootObjects().first();
        if (category >= 0) {
            QObject* browse = backEnd->find("_PAGE_BROWSE_");
            browse->property("m_tab").value<QObject*>()->setProperty("currentIndex", category);
            // Category 11 is the search by initials, which lists by the consonants handed to it.
            // An empty list gives the page as it is before one is picked.
            if (category == 11)
                QMetaObject::invokeMethod(browse, "filter", Q_ARG(QVariant, QVariant(initials)));
        }
        if (subpage >= 0) {
            // The tools page is reached by climbing three parents from the cache page. Adding or
            // removing a level of nesting in the QML makes this land on another object, and the
            // m_tab lookup below fails.
            QObject* tool = root->findChild<QObject*>("_PAGE_CACHE_")->parent()->parent()->parent();
            tool->property("m_tab").value<QObject*>()->setProperty("currentIndex", subpage);
        }
    }
    // Opens a prompt over the programme page as the program would.
    void prompt(const QString& name)
    {
        // Every prompt opens over the same page, with any earlier prompt closed first.
        show(1, -1, -1);
        if (name == "quit") {
            QMetaObject::invokeMethod(window, "back");
        } else if (name == "delete") {
            // Picture and texts go ahead of the start line, so the prompt opens already filled.
            // The last field of that line names the kind of prompt.
            for (const QString& line : {QString("busy|setImage|delete_forever.svg"), QString("busy|setTextA|_DeleteFile?_"),
                                        QString("busy|setTextB|런닝맨.E687.261213.720p-ZEBO.mp4"),
                                        QString("busy|start|okcancel")})
                backEnd->command(line);
        } else if (name == "results") {
            for (const QString& line : {QString("busy|setTextA|_SelectFile_"), QString("busy|setTextB|런닝맨 687회 12월 13일"),
                                        QString("busy|setImage|search.svg"), QString("busy|setActionOk|{connect}"),
                                        QString("busy|start|search")})
                backEnd->command(line);
            // The list takes its rows as JSON text. The four names are long and differ in their
            // punctuation, which gives the overlap check realistic widths to work on.
            QMetaObject::invokeMethod(backEnd->find("_LIST_FILE_"), "update", Q_ARG(QVariant, QVariant(QString(
                "[{\"fileName\":\"런닝맨.E687.261213.720p-ZEBO.mp4\",\"episode\":\"687\"},"
                "{\"fileName\":\"런닝맨.E687.261213.1080p-ZEBO.mkv\",\"episode\":\"687\"},"
                "{\"fileName\":\"런닝맨.E687.261213.720P-NEXT\",\"episode\":\"687\"},"
                "{\"fileName\":\"런닝맨261213E687720P-ZEBO\",\"episode\":\"687\"}]"))));
        } else if (name == "nofile") {
            for (const QString& line : {QString("busy|setTextA|_NoFile_"), QString("busy|setTextB|런닝맨 687회 12월 13일"),
                                        QString("busy|setImage|search.svg"), QString("busy|start|message")})
                backEnd->command(line);
        } else if (name == "retry") {
            for (const QString& line : {QString("busy|setTextA|저장된 프로그램 목록이 없습니다"),
                                        QString("busy|setTextB|서버에 연결할 수 없습니다"),
                                        QString("busy|setImage|cancel.svg"), QString("busy|start|retry")})
                backEnd->command(line);
        } else if (name == "folder") {
            // The folder is listed before the browser is shown, and both the path and the
            // visibility are set again on each call, since show() hid it.
            backEnd->command("update|fileDialog|" + content.path());
            backEnd->setProperty("_FILE_DIALOG_", "visible", true);
        } else if (name == "tour") {
            backEnd->setProperty("_HELP_", "visible", true);
        }
        // Commands pass through a queue, so a capture made before it is empty could show a
        // half-built prompt. On a timeout the macro records the failure and returns from this
        // helper only; the caller runs on.
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty());
    }
    void resize(const QSize& size)
    {
        // The X server applies a new size asynchronously. Without the wait, the next capture and
        // the geometry read from the items could still be those of the old size.
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
    }

    // The text as drawn: the painted extent of a Text placed by its alignment, cut to the
    // clipping items above it, in window coordinates.
    struct Drawn { QRectF rect; QString text; qreal pixels; };
    // Walks the item tree depth first and appends each visible text to `out`. `clip` is passed by
    // value, so a clipping item narrows it for its own subtree and leaves its siblings untouched.
    static void drawnTexts(QQuickItem* item, QRectF clip, QList<Drawn>& out)
    {
        // Returning here skips the children as well, so a text inside a faded-out parent is left
        // out although its own opacity is 1.
        if (!item->isVisible() || item->opacity() < 0.01)
            return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (item->clip())
            clip &= box;
        // Nothing below an item that is scrolled or placed wholly outside the clip can be seen, so
        // the branch ends here.
        if (clip.isEmpty())
            return;
        // The C++ classes of these items are private to Qt Quick, so they are told apart by class
        // name and read through their properties.
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
            const QString text = item->property("text").toString().trimmed();
            // The content size is that of the laid-out text, not of the item. A short label in a
            // wide item would otherwise seem to cover its neighbours.
            const qreal w = item->property("contentWidth").toReal();
            const qreal h = item->property("contentHeight").toReal();
            if (!text.isEmpty() && w > 0 && h > 0) {
                const int ha = item->property("effectiveHorizontalAlignment").toInt();
                const int va = item->property("verticalAlignment").toInt();
                // Places the text within its item: 80 px of text in a 200 px item starts at 120
                // when aligned right, at 60 when centred and at 0 when aligned left. Text wider
                // than a centred item gets a negative start and sticks out on both sides, as it
                // does on screen.
                const qreal x = ha & Qt::AlignRight ? item->width() - w : ha & Qt::AlignHCenter ? (item->width() - w) / 2 : 0;
                const qreal y = va & Qt::AlignBottom ? item->height() - h : va & Qt::AlignVCenter ? (item->height() - h) / 2 : 0;
                const QRectF drawn = item->mapRectToScene(QRectF(x, y, w, h)) & clip;
                const QFont font = item->property("font").value<QFont>();
                // A font set in points reports a pixel size of -1, so it is converted at 96 dpi: 9
                // pt is 12 px, just the smallest size overlaps() accepts.
                const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
                if (!drawn.isEmpty())
                    out.append({drawn, text, pixels});
            }
        }
        for (QQuickItem* child : item->childItems())
            drawnTexts(child, clip, out);
    }
    // Pairs of visible texts that are drawn over each other (a pixel of touching is allowed).
    QStringList overlaps()
    {
        // The overlay and the folder browser are opaque, the tour puts a backing behind its text:
        // only what they draw is seen.
        QQuickItem* root = window->contentItem();
        // With several overlays open the last visible one in this order is examined, so the tour
        // wins over the prompt and the prompt over the folder browser. With none open the whole
        // window is.
        for (const char* name : {"_FILE_DIALOG_", "_BUSY_", "_HELP_"}) {
            auto* overlay = qobject_cast<QQuickItem*>(backEnd->find(name));
            if (overlay && overlay->isVisible())
                root = overlay;
        }
        QList<Drawn> texts;
        drawnTexts(root, QRectF(QPointF(0, 0), window->size()), texts);
        QStringList found;
        // Texts that are too small are reported in the same list, so an empty result means that
        // both rules hold.
        for (const Drawn& t : qAsConst(texts))
            if (t.pixels < 12)
                found << QString("\"%1\" is %2 px").arg(t.text.left(30)).arg(t.pixels);
        for (int i = 0; i < texts.size(); ++i)
            for (int k = i + 1; k < texts.size(); ++k) {
                // Each rectangle loses a pixel on every side, so two texts must share more than 2
                // px both across and down to count. Spans 0 to 20 and 18 to 40 become 1 to 19 and
                // 19 to 39, which only touch; had the second begun at 17, they would be reported.
                const QRectF a = texts.at(i).rect.adjusted(1, 1, -1, -1);
                const QRectF b = texts.at(k).rect.adjusted(1, 1, -1, -1);
                if (a.intersects(b))
                    found << QString("\"%1\" %2 over \"%3\" %4")
                                 .arg(texts.at(i).text.left(30), rectText(texts.at(i).rect),
                                      texts.at(k).text.left(30), rectText(texts.at(k).rect));
            }
        return found;
    }
    static QString rectText(const QRectF& r)
    {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

private slots:
    void initTestCase()
    {
        // Registers the compiled-in QML before the qrc URL below is opened. Resources that come
        // from a static library are not registered without this call.
        Q_INIT_RESOURCE(qml);
        QDir().mkpath(dir);
        engine = new QQmlApplicationEngine;
        engine->load(QUrl("qrc:/_qml/main.qml"));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(window);
        // Made once the root object exists, because the back end finds and sets the QML objects by
        // name.
        backEnd = new BackEnd(engine);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanupTestCase()
    {
        // The reverse of the order of creation: the back end was given the engine and must not
        // outlive it.
        delete backEnd;
        delete engine;
    }

    // The test profile's data server refuses and there is no saved catalogue: the overlay says
    // so and offers to retry or quit instead of waiting.
    void startupOverlay()
    {
        // The retry mode appears only after the first fetch has failed, so the overlay is read
        // after this wait.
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
        // Compared without waiting: the call runs directly in this thread, so the text has to
        // change within ok() itself.
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_textA").toString(), QString("초기화 중입니다"));
        // Waits for the second attempt to fail too, so that it is not still running when the next
        // test fills the catalogue.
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
            // take() hands over the banner's path and removes the key, so the programme put back
            // below no longer carries it. The picture is copied under the bare programme id,
            // without an extension.
            QJsonObject p = programmes.at(i).toObject();
            QFile::copy(content.filePath(p.take("bannerFile").toString()),
                        backEnd->m_pathBanner + "/" + p.value("id").toString());
            programmes.replace(i, p);
        }
        // Set directly in the store, with no fetch. The update commands further down are what
        // bring it to the pages.
        backEnd->m_store.m_programs = programmes;
        const QJsonObject first = programmes.at(0).toObject();
        // keys() comes sorted, so last() is the greatest date string. The episode found under it
        // is used below for the id runningman, so the sample catalogue has to begin with that
        // programme.
        const QStringList dates = first.value("episode").toObject().keys();
        const QString episode = first.value("episode").toObject().value(dates.last()).toString();
        const QString hash = "0123456789abcdef0123456789abcdef01234567";
        const QString video = backEnd->m_pathCache + "/" + hash + "/"
                              + SampleContent::releaseName("런닝맨", episode, dates.last(), "720p") + ".mp4";
        QDir().mkpath(QFileInfo(video).path());
        QFile f(video);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 350 * 1024 * 1024 is 367001600, which still fits an int. pages() expects this size as
        // "350 MB" in the cache total.
        QVERIFY(f.resize(350 * 1024 * 1024)); // sparse: a size to show, no disk taken
        f.close();
        // Only the first record points to a file in the cache. That is why the later tests find
        // two history rows but a single cache row.
        backEnd->m_playLog.m_entries = {{"runningman", episode, hash, "2026-12-13", "18:00:00", "0", video, "런닝맨"},
                                        {"blues", "5", QString(40, 'b'), "2026-12-12", "21:00:00", "0", "/x", "우리들의 블루스"}};
        QObject* settings = engine->rootObjects().first()->property("m_settings").value<QObject*>();
        // "gone" is not an id of the catalogue; it is there to be dropped, which leaves the two
        // favourites that tabs() counts.
        settings->setProperty("favorite", QVariantList{"blues", "alone", "gone"});
        // The store and the play log are filled before these lines are sent, as the pages are
        // built from them.
        for (const QString& line : {QString("get|banner"), "update|history|" + backEnd->m_playLog.toString(),
                                    QString("update|browse"), QString("update|favorite"), QString("update|cache"),
                                    "update|program|runningman|" + episode})
            backEnd->command(line);
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty());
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
        const int catalogue = int(backEnd->m_store.m_programs.size());
        // Tabs 0 and 5 have no list checked here; for them the brightness check above is the whole
        // test.
        switch (tab) {
        case 1:
            // Set by the update|program command at the end of loadSampleCatalogue, so this page
            // depends on that test having run.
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
        // The columns are the arguments of show(), where -1 leaves a selector alone. The row name
        // becomes the name of the screenshot.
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
        show(tab, subpage, category);
        const QImage image = shoot(QString(QTest::currentDataTag()));
        QVERIFY(lit(image) > 20);
        if (category >= 0)
            QVERIFY2(rows("_PAGE_BROWSE_") > 0, QTest::currentDataTag());
        if (subpage == 0) {
            // The one sparse file written by loadSampleCatalogue.
            QCOMPARE(rows("_PAGE_CACHE_"), 1);
            // The entry's size and the total against the limit.
            QCOMPARE(backEnd->find("_CACHE_TOTAL_")->property("text").toString(), QString("사용 중 350 MB / 최대 50 GB"));
        }
    }

    // The choices of a setting, as Return on it opens them: over the page, heading and rows
    // inside the window, the row in use picked.
    void settingChoices()
    {
        show(5, 1, -1);
        QObject* combo = backEnd->find("_SETTING_SIZE_");
        QVERIFY(combo);
        QStringList rows;
        // The row texts are read from the control itself, so the list opened below has the same
        // rows in the same order and currentIndex points to the right one.
        for (int i = 0; i < combo->property("count").toInt(); ++i) {
            QString text;
            QVERIFY(QMetaObject::invokeMethod(combo, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i)));
            rows << text;
        }
        QObject* root = engine->rootObjects().first();
        // QML functions with untyped parameters take QVariant arguments. The call is matched by
        // signature, so an argument passed as another type would make it fail.
        QVERIFY(QMetaObject::invokeMethod(root, "openChoice", Q_ARG(QVariant, QVariant::fromValue(combo)),
                                          Q_ARG(QVariant, QString("캐시 용량")), Q_ARG(QVariant, rows),
                                          Q_ARG(QVariant, combo->property("currentIndex")), Q_ARG(QVariant, QVariant())));
        auto* choice = qobject_cast<QQuickItem*>(backEnd->find("_CHOICE_"));
        QTRY_VERIFY(choice->isVisible());
        shoot("tools-settings-choices");
        const QRectF rect = choice->mapRectToScene(QRectF(0, 0, choice->width(), choice->height()));
        QVERIFY2(QRectF(0, 0, window->width(), window->height()).contains(rect),
                 qPrintable(QString("the list lies at %1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
        // value() gives an empty string for a focus outside the rows, so a wrong index fails the
        // comparison instead of stopping the program.
        QCOMPARE(choice->property("m_rows").toStringList().value(choice->property("m_focus").toInt()), QString("50 기가"));
        // Closed again, or the list would lie over the pages the following tests capture.
        QMetaObject::invokeMethod(choice, "close");
    }

    // Every page, and every prompt over a page, from the smallest supported size to full HD: no
    // text is drawn over another (labels and values, a caption and its neighbour, list rows),
    // and none is smaller than 12 px.
    // The screenshots are named by page and size.
    void pagesAndPrompts_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("subpage");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("tv") << 0 << -1 << -1 << "";
        QTest::newRow("program") << 1 << -1 << -1 << "";
        QTest::newRow("browse") << 2 << -1 << 0 << "";
        QTest::newRow("browse-rating") << 2 << -1 << 1 << "";
        QTest::newRow("browse-title") << 2 << -1 << 2 << "";
        QTest::newRow("browse-drama") << 2 << -1 << 3 << "";
        QTest::newRow("browse-initials") << 2 << -1 << 11 << "";
        // 12 is a marker rather than a tab to select: the test turns it into category 11 with no
        // initials.
        QTest::newRow("browse-initials-empty") << 2 << -1 << 12 << "";
        QTest::newRow("favorite") << 3 << -1 << -1 << "";
        QTest::newRow("history") << 4 << -1 << -1 << "";
        QTest::newRow("tools-cache") << 5 << 0 << -1 << "";
        QTest::newRow("tools-settings") << 5 << 1 << -1 << "";
        QTest::newRow("tools-help") << 5 << 2 << -1 << "";
        // For prompts the three numbers go unused, since prompt() picks its own page.
        for (const char* name : {"quit", "delete", "results", "nofile", "retry", "folder", "tour"})
            QTest::newRow(qPrintable(QString("prompt-") + name)) << -1 << -1 << -1 << name;
    }
    void pagesAndPrompts()
    {
        QFETCH(int, tab);
        QFETCH(int, subpage);
        QFETCH(int, category);
        // This local hides the method of the same name, hence the this-> in the call below.
        QFETCH(QString, prompt);
        for (const QSize& size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
            resize(size);
            if (prompt.isEmpty() && category == 12) // the initials search before a consonant is picked
                show(tab, subpage, 11, {});
            else if (prompt.isEmpty())
                show(tab, subpage, category);
            else
                this->prompt(prompt);
            const QImage image = shoot(QString("%1-%2x%3").arg(QTest::currentDataTag()).arg(size.width()).arg(size.height()));
            QVERIFY(lit(image) > 20);
            const QStringList found = overlaps();
            QVERIFY2(found.isEmpty(), qPrintable(QString("at %1x%2:\n").arg(size.width()).arg(size.height())
                                                 + found.join("\n")));
        }
        // Leaves the page bare, whichever prompt the row opened.
        backEnd->command("busy|stop");
        backEnd->setProperty("_FILE_DIALOG_", "visible", false);
        backEnd->setProperty("_HELP_", "visible", false);
    }

    // The focus cursor as drawn: a white band at least 3 px wide inside a dark edge, all round
    // the focused control, on a banner row, on a prompt's button and on the empty favourites
    // page. Saved as build/screenshots/focus-<page>/<size>.png.
    void focusShown_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("browse-row") << "browse-row";
        QTest::newRow("prompt-button") << "prompt-button";
        QTest::newRow("favorite-empty") << "favorite-empty";
    }
    void focusShown()
    {
        QFETCH(QString, page);
        QObject* root = engine->rootObjects().first();
        QObject* settings = root->property("m_settings").value<QObject*>();
        // Kept because the empty-page case clears the favourites, and the guard below puts them
        // back.
        const QVariant favourites = settings->property("favorite");
        auto* cursor = root->property("m_cursor").value<QQuickItem*>();
        QVERIFY(cursor);
        // Whatever the outcome, the window goes on as it was for the next test.
        auto restore = qScopeGuard([&] {
            root->setProperty("m_at", false);
            backEnd->command("busy|stop");
            settings->setProperty("favorite", favourites);
            backEnd->command("update|favorite");
            // Waits for the queue and the scripts, as the update just sent has still to run. A
            // timeout is only warned about, so the test keeps the result it already has.
            if (!QTest::qWaitFor([this] { return backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(); }, 30000))
                qWarning() << "the queue did not drain:" << backEnd->m_queue.lines();
        });
        QDir().mkpath(dir + "/focus-" + page);
        for (const QSize& size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
            resize(size);
            // Hides the cursor again at each size, so that the check of m_at below proves it was
            // brought up anew and not left over from the size before.
            root->setProperty("m_at", false);
            if (page == "browse-row") {
                show(2, -1, 0);
            } else if (page == "prompt-button") {
                prompt("quit");
            } else {
                settings->setProperty("favorite", QVariantList());
                backEnd->command("update|favorite");
                show(3, -1, -1);
            }
            QTRY_VERIFY(backEnd->m_queue.lines().isEmpty());
            // A prompt shows the cursor by itself; on a page the first arrow does.
            if (page != "prompt-button")
                QMetaObject::invokeMethod(root, "arrow", Q_ARG(QVariant, 4));
            QVERIFY(root->property("m_at").toBool());
            const QImage image = SettledFrame::grab(window);
            image.save(QString("%1/focus-%2/%3x%4.png").arg(dir, page).arg(size.width()).arg(size.height()));
            // Rounded outwards to whole pixels and cut to the image, so that each pixel read below
            // lies inside it.
            const QRect frame = cursor->mapRectToScene(QRectF(0, 0, cursor->width(), cursor->height())).toAlignedRect()
                                & QRect(QPoint(0, 0), image.size());
            QVERIFY2(frame.width() > 20 && frame.height() > 20, qPrintable(rectText(frame)));
            // Along each side, sampled every few pixels: from the edge inwards a dark pixel and
            // then at least 3 white ones.
            int samples = 0;
            // Starts 12 px from the corner and stops 12 px short of the shorter side's length, so
            // all four sides are sampled at the same offsets. A frame of 300x60 is read at 12, 19,
            // 26, 33, 40 and 47, which makes 24 samples.
            for (int t = 12; t < qMin(frame.width(), frame.height()) - 12; t += 7) {
                // Each side is a starting point on the edge and a step of one pixel towards the
                // middle.
                const QPoint inwards[4][2] = {{frame.topLeft() + QPoint(t, 0), QPoint(0, 1)},
                                              {frame.bottomLeft() + QPoint(t, 0), QPoint(0, -1)},
                                              {frame.topLeft() + QPoint(0, t), QPoint(1, 0)},
                                              {frame.topRight() + QPoint(0, t), QPoint(-1, 0)}};
                for (const auto& side : inwards) {
                    auto white = [&](int k) {
                        const QRgb c = image.pixel(side[0] + side[1] * k);
                        return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230;
                    };
                    bool banded = false;
                    // The dark pixel may be any of the first four, which allows for rounding and a
                    // soft edge. With the dark one at k = 1, pixels 2, 3 and 4 must be white. The
                    // deepest read is 6 px in, within the 20 px asked for above.
                    for (int k = 0; k < 4 && !banded; ++k)
                        banded = qGray(image.pixel(side[0] + side[1] * k)) < 80 && white(k + 1) && white(k + 2) && white(k + 3);
                    const QPoint at = side[0];
                    QVERIFY2(banded, qPrintable(QString("no dark edge and white band inwards from %1,%2 at %3x%4")
                                                    .arg(at.x()).arg(at.y()).arg(size.width()).arg(size.height())));
                    ++samples;
                }
            }
            // Guards against a loop that hardly ran. Two offsets give only 8 samples, so a third
            // at 26 is needed, which takes a shorter side of at least 39 px.
            QVERIFY(samples > 8);
        }
    }

    // A window left alone draws nothing once it has settled: the history page with a full play
    // log, and an open notice or question (its icon's pulse ends).
    void stillWindowDrawsNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("history of 1000") << "history";
        QTest::newRow("notice") << "nofile";
        QTest::newRow("question") << "delete";
    }
    void stillWindowDrawsNothing()
    {
        QFETCH(QString, what);
        // A copy, from which the log is put back once the window has been seen to rest.
        const auto entries = backEnd->m_playLog.m_entries;
        if (what == "history") {
            backEnd->command("busy|stop");
            // The hashes are 40 times one letter from a to f, so they look like real ones and
            // repeat every six rows. The records go on top of the two already there, which makes
            // 1002 rows.
            for (int i = 0; i < 1000; ++i)
                backEnd->m_playLog.m_entries.append({"runningman", QString::number(i + 1), QString(40, QChar('a' + i % 6)),
                                                     "2026-12-13", "18:00:00", "0", "/x", "런닝맨"});
            backEnd->setProperty("_MAIN_TAB_", "m_currentIndex", 4);
            backEnd->command("update|history|" + backEnd->m_playLog.toString());
            QTRY_COMPARE(rows("_PAGE_HISTORY_"), backEnd->m_playLog.m_entries.size());
        } else {
            prompt(what);
            QTRY_VERIFY(backEnd->getProperty("_BUSY_", "visible").toBool());
        }
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        // True when a whole second passes without a frame. It is called again until that happens
        // or 30 seconds are over, so an animation that ends is accepted and one that goes on
        // fails.
        const auto quietSecond = [&frames] {
            frames.clear();
            return !frames.wait(1000);
        };
        QVERIFY2(QTest::qWaitFor(quietSecond, 30000), qPrintable(what + " keeps drawing"));
        backEnd->command("busy|stop");
        backEnd->m_playLog.m_entries = entries;
        backEnd->command("update|history|" + backEnd->m_playLog.toString());
    }

    void quitConfirmation()
    {
        // The test before ended with busy|stop, so the prompt read here is the one this call
        // opened.
        QMetaObject::invokeMethod(window, "back");
        shoot("quit");
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_textA").toString(),
                 QString("ZEBO를 종료하시겠습니까?"));
        QCOMPARE(backEnd->getProperty("_BUSY_", "m_mode").toString(), QString("okcancel"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included in that same file,
// after the class.
ZEBO_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
