// The window driven by the keyboard alone: arrows, Return and Back through the real scene and
// back end, from a fresh start, and prompts that keep every key and click to themselves.
#include "BackEndFixture.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

class TestKeys : public QObject
{
    Q_OBJECT

    BackEndFixture fx;
    QQuickWindow* window = nullptr;

    // Five programmes, two of them entertainment aired after the third one, and a drama newer
    // than all: the third entertainment programme by newest episode is "c".
    static QJsonObject programme(const QString& id, const QString& title, const QString& genre,
                                 const QStringList& dates)
    {
        QJsonObject episode;
        for (int i = 0; i < dates.size(); ++i)
            episode.insert(dates.at(i), QString::number(8 + i));
        return QJsonObject{{"id", id}, {"title", title}, {"genre", genre}, {"channel", "KBS"},
                           {"begin", "2026-01-01"}, {"end", ""}, {"time", "20:00"}, {"rating", "5.0"},
                           {"episode", episode}};
    }

    // The back end has run every line the keys caused.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(fx.backEnd->m_queue.lines().isEmpty(), 30000);
        QCoreApplication::processEvents();
    }
    static int keyOf(const QString& name)
    {
        static const QHash<QString, int> keys{
            {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right},         {"Up", Qt::Key_Up},
            {"Down", Qt::Key_Down},   {"Return", Qt::Key_Return},       {"Enter", Qt::Key_Enter},
            {"Space", Qt::Key_Space}, {"Backspace", Qt::Key_Backspace}, {"Esc", Qt::Key_Escape},
            {"4", Qt::Key_4},         {"PgDown", Qt::Key_PageDown},     {"End", Qt::Key_End},
            {"Home", Qt::Key_Home}};
        return keys.value(name, 0);
    }
    void press(const QString& sequence)
    {
        for (const QString& name : sequence.split(' ', Qt::SkipEmptyParts)) {
            const int key = keyOf(name);
            QVERIFY2(key != 0, qPrintable(name));
            QTest::keyClick(window, Qt::Key(key), name == "Enter" ? Qt::KeypadModifier : Qt::NoModifier);
            settle();
        }
    }
    QObject* child(const char* name) const { return fx.backEnd->find(name); }
    QQuickItem* cursorParent() const
    {
        auto* cursor = fx.root()->property("m_cursor").value<QQuickItem*>();
        return cursor ? cursor->parentItem() : nullptr;
    }
    bool cursorShown() const { return fx.root()->property("m_at").toBool(); }

private slots:
    void init()
    {
        CommandLog::clear();
        QVERIFY(fx.start(BackEndFixture::mainScene()));
        window = qobject_cast<QQuickWindow*>(fx.root());
        QVERIFY(window);
        for (const char* folder : {"가을", "겨울", "봄"})
            QVERIFY(QDir(fx.movies->path()).mkpath(QString::fromUtf8(folder)));
        fx.backEnd->m_store.m_programs = QJsonArray{
            programme("a", "가족", "예능", {"2026-12-03", "2026-12-10"}),
            programme("z", "드라마", "드라마", {"2026-12-12"}),
            programme("b", "나들이", "예능", {"2026-12-01", "2026-12-08"}),
            programme("d", "라디오", "예능", {"2026-11-24", "2026-12-01"}),
            programme("c", "다큐", "예능", {"2026-11-28", "2026-12-05"})};
        // One episode in the cache.
        const QString episode = fx.backEnd->m_pathCache + "/" + QString(40, 'a') + "/다큐.E9.261205.720p-ZEBO.mp4";
        QVERIFY(QDir().mkpath(QFileInfo(episode).path()));
        QFile f(episode);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x", 1) == 1);
        f.close();
        fx.backEnd->m_store.programFiles().saveAll(fx.backEnd->m_store.m_programs, fx.backEnd->m_pathProgram);
        fx.backEnd->m_store.programFiles().wait();
        // The test profile's data server refuses: its prompt goes, as the user would close it.
        for (const QString& line : {QString("update|browse"), QString("update|cache"), QString("busy|stop")})
            fx.backEnd->command(line);
        settle();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(!cursorShown());
        CommandLog::clear();
    }
    void cleanup() { fx.stop(); }

    // From a fresh start, arrows and Return reach what a mouse would: the third entertainment
    // programme's second episode, a setting, a folder of the folder browser.
    void reach_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("line");
        // Down shows the cursor on the first row; Left goes to the categories, four down to
        // 예능, Right back to its rows, two down to the third, Return opens it on its newest
        // episode, Down to the one before, Return watches it.
        QTest::newRow("entertainment, third programme, second episode")
            << "Down Left Down Down Down Down Right Down Down Return Down Return"
            << "search|start|c|8|2026-11-28|1";
        // Up to the tab row, right to 도구, down into it, left to its pages, down to 설정, right
        // to its first setting, down to the cache size, Enter opens its sizes, Down and Enter
        // take the next one.
        QTest::newRow("setting") << "Down Up Right Right Right Down Left Down Right Down Enter Down Enter"
                                 << "set|cache|size|100";
        // Return on the cache folder opens the folder browser on its rows: down to the second
        // folder, Return opens it.
        QTest::newRow("folder") << "Down Up Right Right Right Down Left Down Right Return Down Return"
                                << "update|fileDialog|{second folder}";
        // Down into 도구 lands on the cache's episodes: Return plays the first.
        QTest::newRow("cached episode") << "Down Up Right Right Right Down Return"
                                        << "que|" + QString(40, 'a') + "|0";
        // Long lists: End and Home jump to the last and first row.
        QTest::newRow("end of the list") << "Down End Return" << "update|program|d|-";
        QTest::newRow("end and home") << "Down End Home Return" << "update|program|z|-";
        // 가나다순 (two down the categories), Right to its rows and Right again to the letter
        // column: three down to ㄹ jumps to 라디오, Return goes back to the rows and opens it.
        QTest::newRow("jump by letter") << "Down Left Down Down Right Right Down Down Down Return Return"
                                        << "update|program|d|-";
    }
    void reach()
    {
        QFETCH(QString, keys);
        QFETCH(QString, line);
        // The folder browser lists the cache folder's folders by name (the cache's own among them).
        QStringList folders = QDir(fx.movies->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(folders.begin(), folders.end());
        QVERIFY(folders.size() >= 3);
        line.replace("{second folder}", fx.movies->path() + "/" + folders.at(1));
        press(keys);
        QVERIFY2(CommandLog::lines().contains(line), qPrintable(CommandLog::lines().join("\n")));
    }

    // Return on a setting shows its choices and changes nothing; the arrows pick, Return takes
    // the row picked, Esc leaves the setting as it was. The arrows stop at either end.
    void settingChoices_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("keys");     // once the cursor is on the setting
        QTest::addColumn<QString>("shown");    // what the setting then shows
        QTest::addColumn<bool>("open");        // whether its choices are still shown
        QTest::newRow("size, Return") << "_SETTING_SIZE_" << "Return" << "50 기가" << true;
        QTest::newRow("size, Down Return") << "_SETTING_SIZE_" << "Return Down Return" << "100 기가" << false;
        QTest::newRow("size, Down Esc") << "_SETTING_SIZE_" << "Return Down Esc" << "50 기가" << false;
        QTest::newRow("size, past the last") << "_SETTING_SIZE_" << "Return Down Down Down Down Down Return"
                                             << "400 기가" << false;
        QTest::newRow("colour, Return") << "_SETTING_COLOR_" << "Return" << "주황" << true;
        QTest::newRow("colour, Down Return") << "_SETTING_COLOR_" << "Return Down Return" << "노랑" << false;
        QTest::newRow("colour, Up Backspace") << "_SETTING_COLOR_" << "Return Up Backspace" << "주황" << false;
        QTest::newRow("zoom, Return") << "_SETTING_ZOOM_" << "Return" << "사용안함" << true;
        QTest::newRow("zoom, Down Return") << "_SETTING_ZOOM_" << "Return Down Return" << "사용함" << false;
        QTest::newRow("zoom, Up Return") << "_SETTING_ZOOM_" << "Return Up Return" << "사용안함" << false;
    }
    void settingChoices()
    {
        QFETCH(QString, setting);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(bool, open);
        const QStringList order{"_SETTING_SIZE_", "_SETTING_COLOR_", "_SETTING_ZOOM_"};
        // To 도구 → 설정's first setting (the cache folder), then down to this one.
        press("Down Up Right Right Right Down Left Down Right");
        for (int i = 0; i <= order.indexOf(setting); ++i)
            press("Down");
        QObject* combo = child(setting.toUtf8().constData());
        QVERIFY(combo);
        QCOMPARE(cursorParent(), qobject_cast<QQuickItem*>(combo));
        const int size = fx.backEnd->m_cache.size();
        CommandLog::clear();
        press(keys);
        QObject* choice = child("_CHOICE_");
        QCOMPARE(choice->property("visible").toBool(), open);
        QCOMPARE(combo->property("displayText").toString(), shown);
        if (setting == "_SETTING_SIZE_" && shown == "50 기가") {
            QCOMPARE(fx.backEnd->m_cache.size(), size);
            QCOMPARE(CommandLog::lines().filter("set|cache|size|"), QStringList());
        }
        // With the choices closed the arrows are the page's again.
        if (!open) {
            press("Up");
            QVERIFY(cursorParent() != qobject_cast<QQuickItem*>(combo));
        }
    }

    // The smallest size on offer is 1 GB, and it is the cache's limit once chosen.
    void smallestCacheSize()
    {
        press("Down Up Right Right Right Down Left Down Right Down Return Up Up Up Up Up Up Up");
        QObject* choice = child("_CHOICE_");
        QVERIFY(choice->property("visible").toBool());
        QCOMPARE(choice->property("m_rows").toStringList().value(choice->property("m_focus").toInt()), QString("1 기가"));
        press("Return");
        QVERIFY(CommandLog::lines().contains("set|cache|size|1"));
        QCOMPARE(fx.backEnd->m_cache.size(), 1);
        QCOMPARE(child("_SETTING_SIZE_")->property("displayText").toString(), QString("1 기가"));
    }

    // The programme page's row, from its episodes: left to right the episodes, 즐겨찾기, 검색 and
    // 바로보기 (Right from the episodes goes to 바로보기); the arrows stop at either end.
    void programRow_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focus"); // the button's object name, empty for the episodes
        QTest::newRow("list, Left") << "Left" << "";
        QTest::newRow("list, Right") << "Right" << "_PROGRAM_SHOW_";
        QTest::newRow("show, Right") << "Right Right" << "_PROGRAM_SHOW_";
        QTest::newRow("show, Left") << "Right Left" << "_PROGRAM_SEARCH_";
        QTest::newRow("search, Left") << "Right Left Left" << "_PROGRAM_FAVORITE_";
        QTest::newRow("favourite, Right") << "Right Left Left Right" << "_PROGRAM_SEARCH_";
        QTest::newRow("favourite, Left") << "Right Left Left Left" << "";
        // Down to the player bar and Up again: back on the control the cursor came down from.
        QTest::newRow("search, Down Up") << "Right Left Down Up" << "_PROGRAM_SEARCH_";
        QTest::newRow("favourite, Down Up") << "Right Left Left Down Up" << "_PROGRAM_FAVORITE_";
    }
    void programRow()
    {
        QFETCH(QString, keys);
        QFETCH(QString, focus);
        // The third entertainment programme's page, the cursor on its episodes.
        press("Down Left Down Down Down Down Right Down Down Return");
        QObject* page = child("_PAGE_PROGRAM_");
        QTRY_VERIFY(page->property("visible").toBool());
        press(keys);
        if (focus.isEmpty()) {
            QQuickItem* row = cursorParent();
            QVERIFY(row);
            QVERIFY2(!row->objectName().startsWith("_PROGRAM_"), qPrintable(row->objectName()));
            QVERIFY(qobject_cast<QQuickItem*>(page)->isAncestorOf(row));
        } else {
            QCOMPARE(cursorParent(), qobject_cast<QQuickItem*>(child(focus.toUtf8().constData())));
        }
    }

    // Back after a notice on the TV page ("자막이 없습니다", C with nothing playing) closes the
    // notice and nothing else; the next Back is the usual one (the quit question).
    void backClosesTheNoticeFirst_data()
    {
        QTest::addColumn<QString>("back");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Backspace") << "Backspace";
    }
    void backClosesTheNoticeFirst()
    {
        QFETCH(QString, back);
        QObject* notice = child("_TV_CENTER_");
        QObject* busy = child("_BUSY_");
        press("Down Up Left Left");
        QCOMPARE(fx.backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 0);
        QTest::keyClick(window, Qt::Key_C);
        QTRY_COMPARE(notice->property("text").toString(), QString("자막이 없습니다"));
        QVERIFY(notice->property("opacity").toDouble() > 0.5);
        press(back);
        QTRY_COMPARE(notice->property("opacity").toDouble(), 0.0);
        QVERIFY(!busy->property("visible").toBool());
        press(back);
        QTRY_VERIFY(busy->property("visible").toBool());
    }

    // A new cache folder chosen in the folder browser, by keys: the episodes already downloaded
    // stay in the old one, and the user is told where, by the program with its back end.
    void movingTheCacheSaysWhereOldEpisodesStay()
    {
        QCOMPARE(child("_PAGE_CACHE_")->property("m_list").value<QObject*>()->property("count").toInt(), 1);
        // To the cache folder's button and into the folder browser; down to a folder, into it,
        // right to 선택 and Return.
        press("Down Up Right Right Right Down Left Down Right Return Down Return Right Return");
        QObject* busy = child("_BUSY_");
        QTRY_VERIFY(busy->property("visible").toBool());
        QCOMPARE(busy->property("m_textA").toString(), QString("이전 폴더의 파일은 그대로 남아 있습니다"));
        QCOMPARE(busy->property("m_textB").toString(), fx.movies->path() + "/ZEBO");
        QVERIFY(CommandLog::lines().filter("set|cache|location|" + fx.movies->path() + "/").size() == 1);
    }

    // With the quit prompt open nothing behind it reacts: neither play, a tab's digit, the
    // volume, the list's row, nor a click on the tab bar. Return then cancels it.
    void promptKeepsKeysAndClicks()
    {
        QObject* busy = child("_BUSY_");
        QObject* browse = child("_PAGE_BROWSE_");
        auto* list = browse->property("m_list").value<QObject*>();
        press("Backspace");
        QVERIFY(busy->property("visible").toBool());
        QCOMPARE(busy->property("m_textA").toString(), QString("ZEBO를 종료하시겠습니까?"));
        auto* cancel = busy->property("m_b_cancel").value<QQuickItem*>();
        QVERIFY(cursorShown());
        QCOMPARE(cursorParent(), cancel);
        const double volume = fx.backEnd->getProperty("_VOLUME_", "m_value").toDouble();
        const int row = list->property("currentIndex").toInt();
        CommandLog::clear();
        press("Space 4 Up Down Up Down");
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() * 3.5 / 6, 5));
        settle();
        QVERIFY(busy->property("visible").toBool());
        QCOMPARE(fx.backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 2);
        QCOMPARE(fx.backEnd->getProperty("_VOLUME_", "m_value").toDouble(), volume);
        QCOMPARE(list->property("currentIndex").toInt(), row);
        QCOMPARE(cursorParent(), cancel);
        QCOMPARE(CommandLog::lines(), QStringList());
        press("Return");
        QVERIFY(!busy->property("visible").toBool());
        QVERIFY(!CommandLog::lines().contains("quit"));
        // The cursor came with the prompt and goes with it.
        QVERIFY(!cursorShown());
    }

    // A prompt shows its focus at once, on the safe button of a destructive question and on the
    // highlighted row of a result list, so that Return plays it.
    void promptFocus_data()
    {
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<bool>("onResult");
        QTest::addColumn<QString>("line");
        QTest::newRow("quit") << QStringList{"busy|setTextA|_Quit?_", "busy|start|okcancel", "busy|setActionOk|{quit}"}
                              << false << "";
        QTest::newRow("delete") << QStringList{"busy|setTextA|_DeleteFile?_", "busy|setActionOk|delete;cache;x",
                                               "busy|start|okcancel"}
                                << false << "";
        QTest::newRow("results") << QStringList{"busy|setTextA|_SelectFile_", "busy|setActionOk|{connect}",
                                                "busy|start|search"}
                                 << true << "search|get|1";
    }
    void promptFocus()
    {
        QFETCH(QStringList, open);
        QFETCH(bool, onResult);
        QFETCH(QString, line);
        for (const QString& l : open)
            fx.backEnd->command(l);
        settle();
        QObject* busy = child("_BUSY_");
        auto* results = busy->property("m_list").value<QQuickItem*>();
        if (onResult)
            QMetaObject::invokeMethod(results, "update", Q_ARG(QVariant, QVariant(QString(
                "[{\"fileName\":\"다큐.E9.261205.720p-ZEBO.mp4\",\"episode\":\"9\"},"
                "{\"fileName\":\"다큐.E9.261205.1080p-ZEBO.mkv\",\"episode\":\"9\"}]"))));
        QVERIFY(cursorShown());
        if (onResult) {
            QCOMPARE(cursorParent(), results->property("currentItem").value<QQuickItem*>());
            press("Down");
        } else {
            QCOMPARE(cursorParent(), busy->property("m_b_cancel").value<QQuickItem*>());
        }
        CommandLog::clear();
        press("Return");
        if (line.isEmpty()) {
            QVERIFY(!busy->property("visible").toBool());
            QCOMPARE(CommandLog::lines(), QStringList());
        } else {
            QVERIFY2(CommandLog::lines().contains(line), qPrintable(CommandLog::lines().join("\n")));
        }
    }
};

ZEBO_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
