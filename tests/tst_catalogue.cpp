#include "TestMain.h"

#include "CommandLog.h"

#include "BackEndFixture.h"
#include "HttpServer.h"
#include "Publisher.h"
#include "SampleContent.h"

#include "backend/BackEnd.h"
#include "backend/BrowseList.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QSettings>

// A large catalogue on the real window: the list comes before the banners, favourites touch only
// their own rows, and an unchanged catalogue leaves the programme files alone.
class TestCatalogue : public QObject
{
    Q_OBJECT

    BackEndFixture fixture;

    BackEnd* backEnd() { return fixture.backEnd; }
    QObject* page(const char* name) { return backEnd()->find(QLatin1String(name)); }
    QAbstractItemModel* listModel(const char* pageName)
    {
        QObject* list = page(pageName)->property("m_list").value<QObject*>();
        return list ? list->property("model").value<QAbstractItemModel*>() : nullptr;
    }
    static QVariant cell(QAbstractItemModel* model, int row, const QByteArray& role)
    {
        return model->data(model->index(row, 0), model->roleNames().key(role));
    }
    // The banner pictures of the delegates the browse list has made.
    QList<QQuickItem*> browseBanners()
    {
        // Delegates hang from the view's items, not from its QObject children.
        QList<QQuickItem*> out;
        QList<QQuickItem*> todo{qobject_cast<QQuickItem*>(page("_PAGE_BROWSE_")->property("m_list").value<QObject*>())};
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            if (item->property("m_revision").isValid() && !item->property("m_id").toString().isEmpty())
                out << item;
            todo += item->childItems();
        }
        return out;
    }
    // Whether the list's current row is drawn whole inside the view.
    static bool currentRowInView(QQuickItem* list)
    {
        auto* item = list->property("currentItem").value<QQuickItem*>();
        if (!item || !item->isVisible())
            return false;
        const QRectF inView = item->mapRectToItem(list, item->boundingRect());
        return inView.top() >= -1 && inView.bottom() <= list->height() + 1;
    }
    // What a "P" line of a script queues once the catalogue is in memory.
    void feed()
    {
        for (const QString& line : {QString("update|history|"), QString("update|browse"), QString("update|favorite"),
                                    QString("get|banner")})
            backEnd()->command(line);
        QTRY_VERIFY(backEnd()->m_queue.lines().isEmpty());
        backEnd()->m_store.programFiles().wait();
    }
    static QJsonArray plainCatalogue(int n, const QString& bannerBase = QString())
    {
        QJsonArray out;
        for (int i = 0; i < n; ++i) {
            const QString id = QString("p%1").arg(i, 5, 10, QChar('0'));
            QJsonObject p{{"id", id}, {"title", QString("프로그램 %1").arg(i)}, {"rating", QString::number(i % 20)},
                          {"begin", "2020-01-01"}, {"time", "21:00"},
                          {"episode", QJsonObject{{"2026.01.0" + QString::number(1 + i % 9), QString::number(i)}}},
                          {"hash", QJsonObject{{"2026.01.0" + QString::number(1 + i % 9), QJsonArray{"0720|x|f"}}}}};
            if (!bannerBase.isEmpty())
                p.insert("banner", bannerBase + "/b/" + id);
            out.append(p);
        }
        return out;
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(qml); }
    void init()
    {
        QSettings().setValue("showHelp", "0");
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        backEnd()->setProperty("_MAIN_TAB_", "m_currentIndex", 2); // the browse page
    }
    void cleanup() { fixture.stop(); }

    // Through the publisher's script and catalogue torrent, with banners answered late.
    void listBeforeBanners()
    {
        const int n = 300;
        QTemporaryDir content;
        QVERIFY(SampleContent::generateSynthetic(content.path(), n));
        Publisher::Options options;
        options.contentDir = content.path();
        options.port = 0;
        options.bannerDelayMs = 100;
        Publisher publisher(options);
        QVERIFY2(publisher.start(), qPrintable(publisher.error()));
        QSettings().setValue("deployment/dataServer", publisher.base());

        QAbstractItemModel* rows = listModel("_PAGE_BROWSE_");
        QVERIFY(rows);
        int rowsAtFirstBanner = -1;
        int readyAtFirstBanner = -1;
        connect(&backEnd()->m_store.banners(), &BannerFetcher::landed, this, [&] {
            if (rowsAtFirstBanner >= 0)
                return;
            rowsAtFirstBanner = rows->rowCount();
            readyAtFirstBanner = 0;
            for (QQuickItem* banner : browseBanners())
                readyAtFirstBanner += banner->property("status").toInt() == 1 ? 1 : 0;
        });
        publisher.seeder().connectTo(backEnd()->m_torrent.listenPort());
        backEnd()->command("get|command|update");
        QTRY_VERIFY_WITH_TIMEOUT(backEnd()->m_store.banners().landedCount() == n, 60000);

        QCOMPARE(rowsAtFirstBanner, n);
        QVERIFY(!browseBanners().isEmpty());
        QCOMPARE(readyAtFirstBanner, 0); // every row showed its title then
        // Each row that was waiting now shows its picture.
        const auto allShown = [this] {
            const QList<QQuickItem*> banners = browseBanners();
            return std::all_of(banners.cbegin(), banners.cend(),
                               [](QQuickItem* b) { return b->property("status").toInt() == 1; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allShown(), 10000);
        QCOMPARE(backEnd()->m_store.banners().failedCount(), 0);
    }

    void favouriteTouchesOnlyItsRows()
    {
        const int n = 3000;
        backEnd()->m_store.m_programs = plainCatalogue(n);
        feed();
        QAbstractItemModel* browse = listModel("_PAGE_BROWSE_");
        QAbstractItemModel* favourites = listModel("_PAGE_FAVORITE_");
        QObject* program = page("_PAGE_PROGRAM_");
        QCOMPARE(browse->rowCount(), n);
        const auto hearts = [&] {
            QStringList on;
            for (int i = 0; i < browse->rowCount(); ++i)
                if (cell(browse, i, "isFavorite").toBool())
                    on << cell(browse, i, "id").toString();
            return on;
        };
        const QString chosen = "p01234";
        backEnd()->command("update|program|" + chosen + "|-");
        QCOMPARE(program->property("m_id").toString(), chosen);
        QVERIFY(!program->property("m_isFavorite").toBool());

        QMetaObject::invokeMethod(page("_PAGE_FAVORITE_"), "toggle", Q_ARG(QVariant, chosen));
        QCOMPARE(hearts(), QStringList{chosen});
        QCOMPARE(favourites->rowCount(), 1);
        QCOMPARE(cell(favourites, 0, "id").toString(), chosen);
        QVERIFY(program->property("m_isFavorite").toBool());
        backEnd()->command("update|program|p00007|-");
        QVERIFY(!program->property("m_isFavorite").toBool());

        // A second favourite, then the first one off again.
        QMetaObject::invokeMethod(page("_PAGE_FAVORITE_"), "toggle", Q_ARG(QVariant, QString("p00007")));
        QStringList both = hearts();
        both.sort();
        QCOMPARE(both, (QStringList{"p00007", chosen}));
        QCOMPARE(favourites->rowCount(), 2);
        QMetaObject::invokeMethod(page("_PAGE_FAVORITE_"), "toggle", Q_ARG(QVariant, chosen));
        QCOMPARE(hearts(), QStringList{"p00007"});
        QCOMPARE(favourites->rowCount(), 1);
        QCOMPARE(cell(favourites, 0, "id").toString(), QString("p00007"));
        QVERIFY(program->property("m_isFavorite").toBool());
        backEnd()->command("update|program|" + chosen + "|-");
        QVERIFY(!program->property("m_isFavorite").toBool());
        // The hearts survive a new feed of the same catalogue.
        feed();
        QCOMPARE(hearts(), QStringList{"p00007"});
    }

    // Fed in several parts, the list keeps its orders: newest hash first (then the later air
    // time, programmes without hashes last) on the first tab, the catalogue's own on the title tab.
    void partsKeepTheOrders()
    {
        const int n = 1234;
        QJsonArray catalogue = plainCatalogue(n);
        QHash<QString, QStringList> key; // id -> what the newest-first order compares, in turn
        QStringList ids;
        for (int i = 0; i < n; ++i) {
            QJsonObject p = catalogue.at(i).toObject();
            p.insert("time", QString("%1:00").arg(10 + (i * 7) % 13));
            if (i % 50 == 0)
                p.remove("hash");
            catalogue.replace(i, p);
            key.insert(p.value("id").toString(), {p.value("episode").toObject().keys().last(), p.value("time").toString()});
            ids << p.value("id").toString();
        }
        backEnd()->m_store.m_programs = catalogue;
        feed();
        QAbstractItemModel* browse = listModel("_PAGE_BROWSE_");
        QCOMPARE(browse->rowCount(), n);
        for (int i = 1; i < n; ++i) {
            const QStringList a = key.value(cell(browse, i - 1, "id").toString());
            const QStringList b = key.value(cell(browse, i, "id").toString());
            QVERIFY2(!(a < b), qPrintable(QString("row %1: %2 before %3").arg(i).arg(a.join(' '), b.join(' '))));
        }
        QSet<QString> listed;
        for (int i = 0; i < n; ++i)
            listed.insert(cell(browse, i, "id").toString());
        QCOMPARE(listed.size(), n);

        // "프로그램 2" before "프로그램 10": the titles' numbers are read as numbers.
        page("_PAGE_BROWSE_")->property("m_tab").value<QObject*>()->setProperty("currentIndex", 2);
        QStringList byTitle;
        for (int i = 0; i < browse->rowCount(); ++i)
            byTitle << cell(browse, i, "id").toString();
        QCOMPARE(byTitle, ids);
    }

    // Each order lists what its name says, on a catalogue whose own order is none of them, and
    // "NEW!" marks only a programme still on air.
    void browseOrders_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("업데이트순") << 0 << QStringList{"다시 만난 세계", "가족 오락관", "하늘 정원", "나의 아저씨"};
        QTest::newRow("시청률순") << 1 << QStringList{"나의 아저씨", "하늘 정원", "다시 만난 세계", "가족 오락관"};
        QTest::newRow("가나다순") << 2 << QStringList{"가족 오락관", "나의 아저씨", "다시 만난 세계", "하늘 정원"};
    }
    void browseOrders()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, titles);
        const auto programme = [](const char* id, const char* title, const char* rating, const char* last,
                                  const char* time, const char* end) {
            return QJsonObject{{"id", id}, {"title", QString::fromUtf8(title)}, {"rating", rating},
                               {"begin", "2019-01-01"}, {"end", end}, {"time", time},
                               {"episode", QJsonObject{{"2019.01.05", "1"}, {last, "2"}}},
                               {"hash", QJsonObject{{"2019.01.05", QJsonArray{"0720|x|f"}}}}};
        };
        backEnd()->m_store.m_programs = QJsonArray{programme("sky", "하늘 정원", "7.5", "2026.12.01", "20:00", ""),
                                           programme("family", "가족 오락관", "", "2026.12.16", "21:00", "2026-12-16"),
                                           programme("mister", "나의 아저씨", "12.1", "2019.04.13", "21:00", ""),
                                           programme("again", "다시 만난 세계", "3", "2026.12.16", "22:00", "")};
        feed();
        page("_PAGE_BROWSE_")->property("m_tab").value<QObject*>()->setProperty("currentIndex", tab);
        QAbstractItemModel* browse = listModel("_PAGE_BROWSE_");
        QStringList listed;
        for (int i = 0; i < browse->rowCount(); ++i) {
            listed << cell(browse, i, "title").toString();
            QCOMPARE(cell(browse, i, "hasNew").toBool(), cell(browse, i, "id").toString() != "family");
        }
        QCOMPARE(listed, titles);
        if (tab == 0)
            QCOMPARE(cell(browse, 0, "text").toString(), QString("26.12.16"));
        QCOMPARE(page("_PAGE_BROWSE_")->property("m_categories").toStringList().at(tab), QString(QTest::currentDataTag()));
    }

    // Twenty thousand programmes of fifty dated episodes inflate far past a hundred megabytes:
    // the catalogue is still read, and every programme is a row of the list.
    void twentyThousandProgrammes()
    {
        const int n = 20000;
        QJsonArray catalogue;
        const QDate epoch(2026, 1, 4);
        for (int i = 0; i < n; ++i) {
            const QString id = QString("s%1").arg(i, 5, 10, QChar('0'));
            QJsonObject episode, synopsis, hash;
            for (int e = 0; e < 50; ++e) {
                const QString k = epoch.addDays(7 * e - i % 300).toString("yyyy.MM.dd");
                episode.insert(k, QString::number(e + 1));
                synopsis.insert(k, QString("프로그램 %1의 %2회. 출연진이 새로운 곳을 찾아 이야기를 나누고, 시청자가 보낸 사연을 함께 읽는다.")
                                       .arg(i).arg(e + 1));
                const QString digest = QString::fromLatin1(QCryptographicHash::hash((id + k).toUtf8(), QCryptographicHash::Sha1).toHex());
                hash.insert(k, QJsonArray{"0720|" + digest + "|" + id + ".mp4"});
            }
            catalogue.append(QJsonObject{{"id", id}, {"title", QString("프로그램 %1").arg(i)}, {"rating", QString::number(i % 20)},
                                         {"begin", "2020-01-01"}, {"time", "21:00"}, {"episode", episode},
                                         {"synopsis", synopsis}, {"hash", hash}});
        }
        QFile file(backEnd()->m_pathDownload + "/p.data");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Publisher::encode(catalogue, Deployment::catalogueMask()));
        file.close();
        catalogue = QJsonArray();
        backEnd()->m_store.arrived();
        // Generous: under the sanitizers every allocation of the decoding thread is unwound.
        QTRY_VERIFY_WITH_TIMEOUT(!backEnd()->m_store.decoding(), 600000);
        QCOMPARE(backEnd()->m_store.m_programs.size(), n);
        backEnd()->command("update|browse");
        QAbstractItemModel* browse = listModel("_PAGE_BROWSE_");
        QTRY_COMPARE_WITH_TIMEOUT(browse->rowCount(), n, 300000);
        QCOMPARE(cell(browse, n - 1, "id").toString().left(1), QString("s"));

        // End reaches the last row of the long list, and it is drawn with its title; Home the first.
        backEnd()->command("busy|stop"); // the start-up overlay of the test profile takes the keys
        QTRY_VERIFY(backEnd()->m_queue.lines().isEmpty());
        QObject* root = fixture.engine->rootObjects().first();
        auto* list = qobject_cast<QQuickItem*>(page("_PAGE_BROWSE_")->property("m_list").value<QObject*>());
        for (const int key : {2, -2}) {
            QMetaObject::invokeMethod(root, "pageKey", Q_ARG(QVariant, key));
            QTRY_COMPARE_WITH_TIMEOUT(list->property("currentIndex").toInt(), key > 0 ? n - 1 : 0, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(currentRowInView(list), 10000);
        }
    }

    // In 가나다순 a letter of the column beside the rows jumps to the first title that begins
    // with it, or with the next letter that has titles, and that row is drawn in the view.
    void jumpByLetter()
    {
        // 3,000 titles beginning with eight syllables (none with ㄹ), in no order, and a few in
        // Latin letters. One catalogue serves every case: filling the window with it is most of
        // the test's time.
        const QStringList syllables{"하", "가", "사", "나", "마", "다", "바", "아"};
        QJsonArray catalogue = plainCatalogue(3000);
        for (int i = 0; i < catalogue.size(); ++i) {
            QJsonObject p = catalogue.at(i).toObject();
            p.insert("title", i % 500 == 7 ? QString("KBS 스페셜 %1").arg(i)
                                           : syllables.at((i * 7) % syllables.size()) + QString("늘 %1").arg(i));
            catalogue[i] = p;
        }
        backEnd()->m_store.m_programs = catalogue;
        feed();
        QObject* browse = page("_PAGE_BROWSE_");
        browse->property("m_tab").value<QObject*>()->setProperty("currentIndex", 2);
        QAbstractItemModel* rows = listModel("_PAGE_BROWSE_");
        QTRY_COMPARE(rows->rowCount(), 3000);
        auto* index = qobject_cast<QQuickItem*>(backEnd()->find("_BROWSE_INDEX_"));
        QVERIFY(index && index->isVisible());
        auto* list = qobject_cast<QQuickItem*>(browse->property("m_list").value<QObject*>());

        // The letter, and the first syllable of the title it jumps to; out of the column's order,
        // so that each jump goes both ways.
        const QList<QPair<QString, QString>> cases{{"ㅅ", "사"}, {"ㄱ", "가"}, {"ㅎ", "하"},
                                                    {"ㄹ", "마"}, // no title: the next letter's first
                                                    {"A", "K"},   // Latin, after Hangul
                                                    {"ㄴ", "나"}};
        for (const auto& c : cases) {
            const int letterRow = index->property("m_letters").toStringList().indexOf(c.first);
            QVERIFY2(letterRow >= 0, qPrintable(c.first));
            // Moving along the column jumps, as Up and Down do there.
            index->setProperty("currentIndex", letterRow);
            const int row = list->property("currentIndex").toInt();
            const QString title = cell(rows, row, "title").toString();
            QVERIFY2(title.startsWith(c.second), qPrintable(c.first + ": " + title));
            QVERIFY2(row == 0 || !cell(rows, row - 1, "title").toString().startsWith(c.second), qPrintable(c.first));
            QTRY_VERIFY2_WITH_TIMEOUT(currentRowInView(list), qPrintable(c.first), 10000);
        }
    }

    // The bar beside a long list, dragged from its top to its bottom, brings the last rows into
    // view, each drawn with its title while its banner is still to come.
    void scrollBarReachesTheEnd()
    {
        const int n = 3000;
        backEnd()->m_store.m_programs = plainCatalogue(n);
        feed();
        backEnd()->command("busy|stop"); // the start-up overlay of the test profile takes the clicks
        QTRY_VERIFY(backEnd()->m_queue.lines().isEmpty());
        QObject* browse = page("_PAGE_BROWSE_");
        QAbstractItemModel* rows = listModel("_PAGE_BROWSE_");
        QTRY_COMPARE(rows->rowCount(), n);
        auto* list = qobject_cast<QQuickItem*>(browse->property("m_list").value<QObject*>());
        QQuickItem* bar = nullptr;
        QList<QQuickItem*> todo{list->parentItem()};
        while (!todo.isEmpty() && !bar) {
            QQuickItem* item = todo.takeFirst();
            if (item->objectName() == "_LIST_BAR_" && item->parentItem() == list)
                bar = item;
            todo += item->childItems();
        }
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible() && bar->height() > 0);
        QQuickWindow* window = list->window();
        const QPointF top = bar->mapToScene(QPointF(bar->width() / 2, 4));
        const QPointF bottom = bar->mapToScene(QPointF(bar->width() / 2, bar->height() + 40));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, top.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, (top + (bottom - top) * step / 10.0).toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, bottom.toPoint());
        // The rows in view: every one titled, the last of the list among them.
        const auto shownTitles = [this, list] {
            QStringList out;
            for (QQuickItem* banner : browseBanners()) {
                const QRectF inView = banner->mapRectToItem(list, banner->boundingRect());
                if (banner->isVisible() && inView.bottom() > 0 && inView.top() < list->height())
                    out << banner->property("m_text").toString();
            }
            return out;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shownTitles().contains(cell(rows, n - 1, "title").toString()),
                                  qPrintable(shownTitles().join(", ")), 10000);
        QVERIFY(!shownTitles().contains(QString()));
    }

    // The initials search compares a title's letters by their first consonant.
    void initials_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("initials");
        QTest::newRow("syllables and space") << "가나 다" << "ㄱㄴ ㄷ";
        QTest::newRow("first and last syllable") << "가힣" << "ㄱㅎ";
        QTest::newRow("final cluster") << "밟" << "ㅂ";
        QTest::newRow("cluster letter") << "ㄳ" << "ㄱ";
        QTest::newRow("vowel letter") << "ㅢ" << "ㅡ";
        QTest::newRow("other characters") << "A1 " << "A1 ";
    }
    void initials()
    {
        QFETCH(QString, title);
        QFETCH(QString, initials);
        QCOMPARE(BrowseList::initialsOf(title), initials);
    }

    // A programme opened while the files of its catalogue are still being written shows.
    void programmeWhileFilesAreWritten()
    {
        backEnd()->m_store.m_programs = plainCatalogue(3000);
        backEnd()->command("get|banner");
        backEnd()->command("update|program|p02999|-");
        QTRY_VERIFY(backEnd()->m_queue.lines().isEmpty());
        QObject* program = page("_PAGE_PROGRAM_");
        QCOMPARE(program->property("m_id").toString(), QString("p02999"));
        QCOMPARE(program->property("m_program").toMap().value("title").toString(), QString("프로그램 2999"));
        backEnd()->m_store.programFiles().wait();
    }

    void unchangedCatalogueWritesNothing()
    {
        HttpServer server;
        QVERIFY(server.listen());
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        server.handler = [png](const QString&) {
            HttpServer::Response r;
            r.body = png;
            return r;
        };
        QJsonArray catalogue = plainCatalogue(40, server.base());
        backEnd()->m_store.m_programs = catalogue;
        feed();
        QTRY_COMPARE(backEnd()->m_store.banners().landedCount(), catalogue.size());
        QCOMPARE(server.requests.size(), catalogue.size());

        // Back-date every file, so that any rewrite shows whatever the clock's resolution.
        const QDateTime old = QDateTime::currentDateTime().addYears(-3);
        QList<QFileInfo> files;
        listFiles(backEnd()->m_pathProgram, files);
        QCOMPARE(files.size(), 2 * catalogue.size());
        for (const QFileInfo& f : qAsConst(files)) {
            QFile file(f.absoluteFilePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }

        // A second start with the same catalogue, one programme changed.
        delete fixture.backEnd;
        fixture.backEnd = new BackEnd(fixture.engine);
        CommandLog::follow(fixture.backEnd);
        QTRY_VERIFY(backEnd()->m_queue.lines().isEmpty() && backEnd()->m_scripts.settled());
        QJsonObject changed = catalogue.at(3).toObject();
        changed.insert("title", "바뀐 제목");
        catalogue.replace(3, changed);
        backEnd()->m_store.m_programs = catalogue;
        feed();
        QTest::qWait(0);
        QCOMPARE(backEnd()->m_store.banners().pending(), 0);
        QCOMPARE(server.requests.size(), catalogue.size()); // no banner asked for again
        QStringList written;
        for (const QFileInfo& f : qAsConst(files))
            if (QFileInfo(f.absoluteFilePath()).lastModified() != old)
                written << f.fileName();
        QCOMPARE(written, QStringList{changed.value("id").toString()});
    }
};

ZEBO_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
