#include "TestMain.h"

#include "ResidentMemory.h"

#include "CommandLog.h"
#include "HttpServer.h"
#include "Publisher.h"
#include "SampleContent.h"
#include "backend/BackEnd.h"
#include "backend/Catalogue.h"
#include "backend/ScriptRetry.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QSettings>

// Server scripts, the catalogue and the page feeds, against a loopback data server.
class TestScripts : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    // Null until startBackEnd() runs. cleanup() sets it back to null, so a test that stops before
    // its startBackEnd() still leaves something that can be deleted.
    BackEnd* backEnd = nullptr;
    // Its base address goes into the deployment/dataServer setting. The requests list grows by one
    // path per request, and the retry tests count "/c" in it.
    HttpServer* server = nullptr;
    CommandLog* commands = nullptr;
    // Stands in for the user's cache location. Deleting the QTemporaryDir deletes the folder and
    // what the test put in it.
    QTemporaryDir* movies = nullptr;

    // first() needs a loaded scene, which startBackEnd() checks before anything here is called.
    // The entries of m_log stand in the order the scene received them, so tests can compare
    // positions with indexOf().
    QObject* root() { return engine->rootObjects().first(); }
    QStringList log() const { return engine->rootObjects().first()->property("m_log").toStringList(); }
    void clearLog() { root()->setProperty("m_log", QVariantList()); }
    // cleanup() removes this folder whole, so it has to resolve inside the test profile.
    QString dataDir() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

    // The catalogue file as its torrent leaves it in the download folder, and the store told.
    bool deliver(const QByteArray& bytes)
    {
        QFile file(backEnd->m_pathDownload + "/p.data");
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        backEnd->m_store.arrived();
        return true;
    }
    void startBackEnd(bool drain = true)
    {
        engine = new QQmlApplicationEngine;
        engine->load(QUrl::fromLocalFile(QStringLiteral(ZEBO_TEST_DATA "/scene.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        backEnd = new BackEnd(engine);
        CommandLog::follow(backEnd);
        if (drain)
            QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(), 10000);
        clearLog();
        CommandLog::clear();
    }
    // Runs one script of the given kind, beside the queue: returns once the script has been
    // handled and the queue has run what it queued at once.
    bool runScript(const QString& kind, const QByteArray& script)
    {
        server->route("/c", script);
        const int asked = server->requests.count("/c");
        backEnd->command("get|command|" + kind);
        return QTest::qWaitFor([this, asked] {
            return server->requests.count("/c") > asked && !backEnd->m_scripts.fetching()
                   && backEnd->m_queue.lines().isEmpty();
        }, 5000);
    }
    // A good catalogue of one programme for the one loading now, and the lines it brings run.
    bool deliverGood()
    {
        return deliver(Publisher::encode(QJsonArray{QJsonObject{{"id", "one"}, {"title", "One"}}},
                                         Deployment::catalogueMask()))
               && QTest::qWaitFor([this] { return !backEnd->m_store.decoding() && backEnd->m_queue.lines().isEmpty(); },
                                  10000);
    }

private slots:
    void init()
    {
        // Runs before each data row, after the row tables have been built. The server has to be
        // listening before its base address is written to the settings.
        commands = new CommandLog;
        movies = new QTemporaryDir;
        server = new HttpServer;
        QVERIFY(server->listen());
        QSettings().setValue("deployment/dataServer", server->base());
        QSettings().setValue("cacheLocation", movies->path());
    }
    void cleanup()
    {
        // The BackEnd goes before the engine it was built on and whose scene it talks to, and the
        // server outlives both. The other three pointers need no reset, because init() assigns
        // them again before the next row.
        delete backEnd;
        backEnd = nullptr;
        delete engine;
        engine = nullptr;
        delete server;
        delete movies;
        delete commands;
        // Comes after the BackEnd is gone, so nothing it writes on its way out is left for the
        // next row.
        TestProfile::resetSettings();
        removeDir(dataDir());
    }

    // Each row: a script, and the lines that run once each catalogue it names has come, in turn.
    void scripts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("showHelp");
        QTest::addColumn<QString>("lastProgram");
        QTest::addColumn<QStringList>("catalogues");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<QStringList>("shown");

        const QString h1(40, QLatin1Char('1'));
        const QString h2(40, QLatin1Char('2'));
        const QStringList feed{"update|history|", "update|browse", "update|favorite", "get|banner"};
        const QStringList tail{"last", "busy|stop", "keepalive|off"};

        QTest::newRow("init with help") << "init" << ("P|" + h1).toUtf8() << "" << "" << QStringList{h1}
            << (feed + tail + QStringList{"help"}) << QStringList{"credit"};
        // A second catalogue refreshes the pages; the start-up ends once.
        QTest::newRow("help shown once") << "init" << ("P|" + h1 + "\nP|" + h2 + "\n").toUtf8() << "1" << ""
            << QStringList{h1, h2} << (feed + tail + QStringList{"help"} + feed)
            << QStringList{"credit", "credit"};
        QTest::newRow("no help after 0") << "init" << ("P|" + h1).toUtf8() << "0" << "" << QStringList{h1}
            << (feed + tail) << QStringList{"credit"};
        QTest::newRow("update has no tail") << "update" << ("P|" + h1).toUtf8() << "" << "" << QStringList{h1}
            << feed << QStringList{"credit"};
        QTest::newRow("last programme") << "update" << ("P|" + h1).toUtf8() << "0" << "runningman" << QStringList{h1}
            << (feed + QStringList{"update|program|runningman|610"}) << QStringList{"credit"};
        QTest::newRow("ignored lines") << "update"
            << ("M|a|b\nP|" + h1 + "|x\nU|9.0|W|" + h2 + "\nQ|x\n").toUtf8() << "" << "" << QStringList{}
            << QStringList{} << QStringList{};
        QTest::newRow("message") << "update" << QByteArray("M|점검 안내\r") << "" << "" << QStringList{}
            << QStringList{} << QStringList{"message:점검 안내"};
        // Hashes in either case, lines ending in CR LF: the same catalogue.
        QTest::newRow("upper-case hash") << "update" << ("P|" + QString(40, 'A')).toUtf8() << "" << ""
            << QStringList{QString(40, 'a')} << feed << QStringList{"credit"};
        QTest::newRow("CR LF") << "update" << ("M|안내\r\nP|" + h1 + "\r\n").toUtf8() << "" << "" << QStringList{h1}
            << feed << QStringList{"message:안내", "credit"};
        // No script and no saved catalogue: the overlay says so and offers to retry or quit.
        QTest::newRow("failed request") << "init" << QByteArray() << "" << "" << QStringList{}
            << QStringList{"busy|setTextA|저장된 프로그램 목록이 없습니다", "busy|setTextB|서버에 연결할 수 없습니다",
                           "busy|setImage|cancel.svg", "busy|setActionOk|{retry}", "busy|setActionCancel|quit",
                           "busy|start|retry"}
            << QStringList{"setTextA:저장된 프로그램 목록이 없습니다:string", "setActionOk:{retry}",
                           "setActionCancel:quit", "start:retry"};
        QTest::newRow("P without a hash") << "update" << QByteArray("P|\nP|xyz\nP|" + QByteArray(40, 'g')) << "" << ""
            << QStringList{} << QStringList{} << QStringList{};
    }

    void scripts()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, script);
        QFETCH(QString, showHelp);
        QFETCH(QString, lastProgram);
        QFETCH(QStringList, catalogues);
        QFETCH(QStringList, ran);
        QFETCH(QStringList, shown);
        startBackEnd();
        QSettings settings;
        if (!showHelp.isEmpty())
            settings.setValue("showHelp", showHelp);
        if (!lastProgram.isEmpty()) {
            settings.setValue("lastProgram", lastProgram);
            settings.setValue("lastEpisode", "610");
        }
        if (script.isEmpty())
            server->route("/c", QByteArray(), 500);
        QVERIFY(runScript(kind, script));
        // Nothing waits in the queue for the catalogues: each is fetched beside it, in turn.
        QCOMPARE(backEnd->m_queue.lines(), QStringList{});
        for (const QString& hash : catalogues) {
            QTRY_COMPARE(backEnd->m_torrent.programHash, hash);
            QVERIFY(deliverGood());
        }
        QVERIFY(!backEnd->m_scripts.cataloguesPending());
        QCOMPARE(CommandLog::lines().mid(1), ran);
        QStringList seen;
        for (const QString& s : log())
            if (!s.startsWith("setTextB:") && !s.startsWith("history:") && !s.startsWith("browse:")
                && !s.startsWith("favorite") && !s.startsWith("program:") && s != "stop" && !s.startsWith("last"))
                seen << s;
        QCOMPARE(seen, shown);
        QCOMPARE(server->requests.last(), QString("/c"));
        if (!catalogues.isEmpty() && kind == "init")
            QCOMPARE(QSettings().value("showHelp").toString(), QString("0"));
    }

    // Start-up without a script (refused, empty "P|", a NUL before the "P" line, a hang past the
    // inactivity bound): the saved catalogue comes up, the overlay stops with a message, no help
    // tour covers it, and the script is fetched again after a growing pause until one arrives.
    void startupFallsBackToSavedCatalogue_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hang");
        // Each row is a different way for the script to be useless. Status 200 in the later rows
        // shows that an answer alone does not count as success.
        QTest::newRow("server error") << QByteArray("oops") << 500 << false;
        QTest::newRow("empty P line") << QByteArray("P|\n") << 200 << false;
        // The NUL is appended as a single character, because a string literal turned into a
        // QByteArray ends at its first NUL and the "P" line would be lost.
        QTest::newRow("NUL in script") << QByteArray("M|x\n") + '\0' + "P|" + QByteArray(40, '1') << 200 << false;
        QTest::newRow("hangs") << QByteArray() << 200 << true;
    }
    void startupFallsBackToSavedCatalogue()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, status);
        QFETCH(bool, hang);
        // Short bounds keep the test quick: the hanging row gives up after half a second, and
        // retries start from a 300 ms pause.
        QSettings().setValue("deployment/httpTimeoutMs", 500);
        QSettings().setValue("deployment/scriptRetryMs", 300);
        QDir().mkpath(dataDir() + "/program");
        const QJsonArray saved{QJsonObject{{"id", "a"}, {"title", "A"}}, QJsonObject{{"id", "b"}, {"title", "B"}}};
        QFile file(dataDir() + "/program/p.data");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The saved copy has the same masked form as a downloaded one, so the same mask is needed
        // here.
        file.write(Publisher::encode(saved, Deployment::catalogueMask()));
        file.close();
        HttpServer::Response r;
        r.status = status;
        r.body = script;
        r.hang = hang;
        server->route("/c", r);

        startBackEnd(false);
        // The message is the last step of the fallback, so once it is in the log the rest can be
        // checked without waiting. The list must come first (browse:2 for the two saved
        // programmes), then the overlay stops, then the message.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("start:message"), 10000);
        const QStringList l = log();
        QVERIFY(l.contains("browse:2"));
        QVERIFY(l.indexOf("stop") > l.indexOf("browse:2"));
        QVERIFY(l.indexOf("start:message") > l.indexOf("stop"));
        QVERIFY(l.contains("setTextA:서버에 연결할 수 없습니다:string"));
        // The tour is neither queued nor marked as shown, so it stays due for a later start.
        QVERIFY(!CommandLog::lines().contains("help"));
        QVERIFY(QSettings().value("showHelp").toString() != "0");
        QCOMPARE(backEnd->m_store.m_programs.size(), 2);

        // Attempts keep coming, each pause longer than the one before.
        QTRY_VERIFY_WITH_TIMEOUT(server->requests.count("/c") >= 3, 15000);
        // 1200 is four times the 300 ms set above, that is, the pause doubled twice by the third
        // request. The upper bound checks that the growth keeps to its cap.
        QVERIFY(backEnd->m_scripts.m_retry.nextDelayMs() >= 1200);
        QVERIFY(backEnd->m_scripts.m_retry.nextDelayMs() <= ScriptRetry::kMaxDelayMs);

        // Once the server answers, its catalogue is asked for as usual (beside the queue).
        const QString h(40, QLatin1Char('c'));
        server->route("/c", ("P|" + h).toUtf8());
        // The new script is seen at the next retry, so this wait has to outlast a pause that has
        // already grown.
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->m_torrent.programHash, h, 15000);
        QVERIFY(backEnd->m_torrent.contains(h));
    }

    void startupWithoutCatalogueOffersRetry()
    {
        QSettings().setValue("deployment/scriptRetryMs", 60000);
        server->route("/c", QByteArray("down"), 503);
        startBackEnd(false);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("start:retry"), 10000);
        QVERIFY(log().contains("setActionOk:{retry}"));
        QVERIFY(log().contains("setActionCancel:quit"));
        QVERIFY(!log().contains("stop"));
        QVERIFY(backEnd->m_queue.lines().isEmpty());
        // The retry the overlay offers is a start-up script again, which now brings the
        // usual end of start-up.
        const QString h(40, QLatin1Char('e'));
        server->route("/c", ("P|" + h).toUtf8());
        QSettings().setValue("showHelp", "0");
        clearLog();
        backEnd->command("get|command|init");
        QTRY_COMPARE(backEnd->m_torrent.programHash, h);
        QVERIFY(!CommandLog::lines().contains("busy|stop"));
        QVERIFY(deliverGood());
        QVERIFY(CommandLog::lines().contains("busy|stop"));
        QVERIFY(log().contains("browse:1"));
    }

    // A malformed "U" line cleans up nothing in the download folder.
    void malformedUpgradeLineKeepsFiles_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Each row breaks one field and leaves the rest well-formed: the hash is too short or not
        // hexadecimal, or the version has a trailing letter or is empty.
        QTest::newRow("short hash") << QByteArray("U|9.9|M|zz");
        QTest::newRow("hash not hex") << QByteArray("U|9.9|M|" + QByteArray(40, 'z'));
        QTest::newRow("version not a number") << QByteArray("U|9.9x|M|" + QByteArray(40, 'a'));
        QTest::newRow("empty version") << QByteArray("U||M|" + QByteArray(40, 'a'));
    }
    void malformedUpgradeLineKeepsFiles()
    {
        QFETCH(QByteArray, line);
        startBackEnd();
        // One file carries a version below the 9.9 in the lines, the other has nothing to do with
        // the program. Both must survive.
        for (const char* name : {"ZEBO_0.93.dmg", "notes.txt"}) {
            QFile f(backEnd->m_pathDownload + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        runScript("update", line);
        QVERIFY(QFileInfo::exists(backEnd->m_pathDownload + "/ZEBO_0.93.dmg"));
        QVERIFY(QFileInfo::exists(backEnd->m_pathDownload + "/notes.txt"));
        // The line must not start an upgrade either.
        QCOMPARE(backEnd->m_torrent.upgradeHash, QString());
    }

    // Lines that put a hash into a path take 40 hexadecimal digits and nothing else.
    void hashInPathIsChecked_data()
    {
        QTest::addColumn<QString>("line");
        // 40 characters that climb out of the cache and history folders.
        const QString climb = "../" + QString(37, 'v');
        // 3 + 37 makes 40 characters, the length of a real hash, so a check of the length alone
        // would let this through.
        QTest::newRow("delete cache") << "delete|cache|" + climb;
        QTest::newRow("queue") << "que|" + climb + "|0";
        QTest::newRow("seek") << "log|seek|" + climb + "|1000";
        // The %1 is filled in by the test, because the row table is built before init() has made
        // the movies folder.
        QTest::newRow("play") << "play|%1|" + climb + "|id|1|0";
    }
    void hashInPathIsChecked()
    {
        QFETCH(QString, line);
        startBackEnd();
        const QString victimName = QString(37, 'v');
        // What "../" + 37 v's names next to the cache folder and next to the history folder.
        const QString besideCache = movies->path() + "/" + victimName;
        const QString besideHistory = backEnd->m_pathData + "/" + victimName;
        // The target of the "delete|cache|" row: taken relative to the cache folder, the climbing
        // name would lead to this folder and its file.
        QDir().mkpath(besideCache);
        QFile precious(besideCache + "/precious");
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        const QString episode = movies->path() + "/episode.mp4";
        QFile e(episode);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        // The target of the "log|seek|" row: a valid history record, one level above where records
        // are kept. A seek that followed the path would add a "seek" member to it.
        saveJson(QJsonObject{{"hash", QString(40, 'f')}, {"id", "x"}, {"episode", "1"}, {"filePath", episode}},
                 besideHistory);
        // The play log already knows the climbing name, so a command cannot be turned down merely
        // because its entry is missing.
        backEnd->m_playLog.m_entries.append({"x", "1", "../" + victimName, "d", "t", "0", episode, "T"});
        CommandLog::clear();
        clearLog();
        // QString::arg() warns when there is no place marker to fill, so rows without one are
        // passed as they are.
        backEnd->command(line.contains("%1") ? line.arg(episode) : line);
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty());
        QVERIFY(QFileInfo::exists(besideCache + "/precious"));
        QVERIFY(!loadJson(besideHistory).contains("seek"));
        // The play row may log the line the test itself sent, and that one alone. For the other
        // rows even one would mean that a queued item had begun to play.
        QVERIFY(CommandLog::starting("play|").size() <= (line.startsWith("play|") ? 1 : 0));
        QVERIFY(log().filter("playVideo").isEmpty());
        // Still one entry: the delete row has not removed it and the others have not added to it.
        QCOMPARE(backEnd->m_playLog.m_entries.size(), 1);
    }

    void sameCatalogueHashDoesNothing()
    {
        startBackEnd();
        const QString h(40, QLatin1Char('a'));
        backEnd->m_torrent.programHash = h;
        QVERIFY(runScript("update", ("P|" + h).toUtf8()));
        QVERIFY(!backEnd->m_scripts.cataloguesPending());
        QCOMPARE(log(), QStringList{"credit"});
    }

    void initSaysWhatComesNext()
    {
        startBackEnd();
        runScript("init", "");
        // value(0) gives an empty string for an empty log, so a missing entry fails the comparison
        // instead of stopping the run.
        QCOMPARE(log().value(0), QString("setTextB:프로그램 목록을 받는 중입니다"));
    }

    // The hourly update goes beside the queue: with the server hanging, a click is answered at
    // once, and the script is asked for once, not at every check while it hangs.
    void hourlyUpdate()
    {
        // Two minutes is longer than the whole test, so the hanging request cannot end by timing
        // out and let a second one through.
        QSettings().setValue("deployment/httpTimeoutMs", 120000);
        startBackEnd();
        const int asked = server->requests.count("/c");
        // One second short of the 3600 in an hour: checkAge() must leave the time untouched. The
        // later 3601 is one second past it and must send a request.
        const QDateTime young = QDateTime::currentDateTime().addSecs(-3599);
        backEnd->m_scripts.m_lastCommandTime = young;
        backEnd->m_scripts.checkAge();
        QCOMPARE(backEnd->m_scripts.m_lastCommandTime, young);
        HttpServer::Response hang;
        hang.hang = true;
        server->route("/c", hang);
        backEnd->m_scripts.m_lastCommandTime = QDateTime::currentDateTime().addSecs(-3601);
        backEnd->m_scripts.checkAge();
        // The second check comes while the first request is still open and must not add another.
        backEnd->m_scripts.checkAge();
        QTRY_VERIFY_WITH_TIMEOUT(server->requests.count("/c") == asked + 1, 10000);
        backEnd->command("update|program|a|1");
        QTRY_VERIFY_WITH_TIMEOUT(!log().filter(QRegularExpression("^program:")).isEmpty(), 10000);
        QVERIFY(backEnd->m_queue.lines().isEmpty());
        QCOMPARE(server->requests.count("/c"), asked + 1);
        // The time has moved to now although no answer came, so it is renewed without waiting for
        // the script.
        QVERIFY(backEnd->m_scripts.m_lastCommandTime.secsTo(QDateTime::currentDateTime()) < 5);
    }

    void catalogueDecoding_data()
    {
        // A refused catalogue leaves the one "old" programme, so refused rows expect 1. So do rows
        // where a good catalogue has a single usable entry; the test tells the two apart by the
        // id.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("programs");
        const QJsonArray two{QJsonObject{{"id", "a"}}, QJsonObject{{"id", "b"}}};
        const quint8 mask = Deployment::catalogueMask();
        // Puts the mask on bytes of the test's own making, since Publisher::encode() takes a JSON
        // array and cannot produce broken content. XOR is its own inverse, so the same step masks
        // and unmasks.
        const auto masked = [mask](QByteArray bytes) {
            for (char& c : bytes)
                c ^= char(mask);
            return bytes;
        };
        // Undecodable: the catalogue in hand (one programme, "old") stays.
        QTest::newRow("good") << Publisher::encode(two, mask) << 2;
        // Taking the real mask off again leaves each byte XORed with 0x11, which is no longer a
        // compressed stream.
        QTest::newRow("wrong mask") << Publisher::encode(two, mask ^ 0x11) << 1;
        // Twelve bytes are the four of the length that qCompress() puts first and eight of the
        // stream, so inflating starts but cannot finish.
        QTest::newRow("truncated") << Publisher::encode(two, mask).left(12) << 1;
        QTest::newRow("not zlib") << masked("\0\0\0\x10not a zlib stream") << 1;
        QTest::newRow("object, not array") << masked(qCompress(QJsonDocument(QJsonObject{{"id", "a"}}).toJson())) << 1;
        // Well-formed but without a single programme: no list to show, and not saved over the last.
        QTest::newRow("empty array") << Publisher::encode(QJsonArray{}, mask) << 1;
        QTest::newRow("no usable programme") << Publisher::encode(QJsonArray{QJsonValue(), QJsonObject{{"title", "a"}}}, mask) << 1;
        // Inflates past any real catalogue, whatever the header says.
        QByteArray bomb = qCompress("[" + QByteArray(100 * 1024 * 1024, ' ') + "]", 9);
        QTest::newRow("inflates too far") << masked(bomb) << 1;
        // qCompress() stores the expected length in the first four bytes. With zeros there, the
        // limit has to come from counting what is really inflated.
        bomb[0] = bomb[1] = bomb[2] = bomb[3] = 0;
        QTest::newRow("header says nothing") << masked(bomb) << 1;
        // Bombs that are JSON: one field without end, and a list of tiny programmes that
        // inflates past any ratio a real catalogue has.
        QTest::newRow("huge single field") << masked(qCompress("[{\"id\":\"a\",\"title\":\"" + QByteArray(64 * 1024 * 1024, 'x') + "\"},{\"id\":\"b\"}]", 9)) << 1;
        // Each entry with its comma takes 11 bytes, so four times 1024 * 1024 of them inflate to
        // 44 MiB of well-formed JSON.
        QTest::newRow("compressible garbage") << masked(qCompress("[" + QByteArray("{\"id\":\"x\"},").repeated(4 * 1024 * 1024) + "{\"id\":\"x\"}]", 9)) << 1;
        // Entries that are not programmes go; the rest stay.
        QTest::newRow("null and numbers") << Publisher::encode(QJsonArray{QJsonValue(), 7, "x", QJsonObject{{"id", "a"}}}, mask) << 1;
        // An id must be a string: the entry without one and the entry with the number 3 go, and
        // "b" stays.
        QTest::newRow("programme without id") << Publisher::encode(QJsonArray{QJsonObject{{"title", "a"}}, QJsonObject{{"id", 3}}, QJsonObject{{"id", "b"}}}, mask) << 1;
        // The array is read element by element as it inflates: texts holding brackets, commas
        // and quotes, and nested arrays, are still one element each; anything that is not
        // exactly one JSON array is still refused.
        const auto text = [masked](const QByteArray& json) { return masked(qCompress(json)); };
        QTest::newRow("brackets in texts") << text(" [ {\"id\":\"a\",\"title\":\"x],[\\\"{y}\\\",\\\\\"} , {\"id\":\"b\",\"hash\":{\"2020.01.01\":[[\"x\"],[]]}} ] ") << 2;
        QTest::newRow("escaped quote") << text("[{\"id\":\"a\",\"title\":\"\\\"\"},{\"id\":\"b\"}]") << 2;
        // The inner array is dropped as one element, and the object with id "q" inside it must not
        // be taken for a programme. That leaves "a" and "b".
        QTest::newRow("array as an element") << text("[[\"x\",{\"id\":\"q\"}],{\"id\":\"a\"},{\"id\":\"b\"}]") << 2;
        QTest::newRow("comma at the end") << text("[{\"id\":\"a\"},]") << 1;
        QTest::newRow("two commas") << text("[{\"id\":\"a\"},,{\"id\":\"b\"}]") << 1;
        QTest::newRow("text after the array") << text("[{\"id\":\"a\"}] x") << 1;
        QTest::newRow("array not closed") << text("[{\"id\":\"a\"}") << 1;
        QTest::newRow("brace not opened") << text("[{\"id\":\"a\"}}]") << 1;
        QTest::newRow("a member named twice with objects") << text("[{\"id\":\"a\",\"hash\":{},\"hash\":{}},{\"id\":\"b\"}]") << 1;
        QTest::newRow("two values in one element") << text("[{\"id\":\"a\"} {\"id\":\"b\"}]") << 1;
    }

    void catalogueDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, programs);
        startBackEnd();
        backEnd->m_store.m_programs = QJsonArray{QJsonObject{{"id", "old"}}};
        // Start-up may have left a saved copy. With it gone, the file's existence afterwards tells
        // whether this delivery was saved.
        QFile::remove(backEnd->m_pathProgram + "/p.data");
        QVERIFY(deliver(bytes));
        // Generous: a catalogue that inflates a long way decodes for seconds under the sanitizers.
        QTRY_VERIFY_WITH_TIMEOUT(!backEnd->m_store.decoding(), 300000);
        QCOMPARE(backEnd->m_store.m_programs.size(), programs);
        // Read from the outcome, not from the row: "old" still in first place means the delivery
        // was refused. The saved file and the message must then both agree with that.
        const bool good = backEnd->m_store.m_programs.first().toObject().value("id") != "old";
        // Only a catalogue that decodes replaces the saved copy; one that does not is said.
        QCOMPARE(QFileInfo::exists(backEnd->m_pathProgram + "/p.data"), good);
        QTRY_COMPARE(log().contains("start:message"), !good);
        if (!good)
            QVERIFY(log().contains("setTextA:새 프로그램 목록을 읽을 수 없습니다:string"));
    }

    void wrongTypedFieldsAreDropped()
    {
        startBackEnd();
        // In "a" the title is a number, the episodes are a text and the banner is an array, so
        // those three go. A list of texts for the days, a text rating and an unknown member stay.
        // In "b" the days hold a number and go, while an empty hash object is fine.
        const QJsonArray programmes{QJsonObject{{"id", "a"}, {"title", 5}, {"episode", "x"}, {"banner", QJsonArray{}},
                                                {"day", QJsonArray{"월", "금"}}, {"rating", "90"}, {"extra", 1}},
                                    QJsonObject{{"id", "b"}, {"day", QJsonArray{1}}, {"hash", QJsonObject{}}}};
        QVERIFY(deliver(Publisher::encode(programmes, Deployment::catalogueMask())));
        // Generous: a catalogue that inflates a long way decodes for seconds under the sanitizers.
        QTRY_VERIFY_WITH_TIMEOUT(!backEnd->m_store.decoding(), 300000);
        QCOMPARE(backEnd->m_store.m_programs.size(), 2);
        const QJsonObject a = backEnd->m_store.m_programs.at(0).toObject();
        // QJsonObject returns its keys sorted, so the expected lists are in alphabetical order.
        QCOMPARE(a.keys(), (QStringList{"day", "extra", "id", "rating"}));
        QCOMPARE(backEnd->m_store.m_programs.at(1).toObject().keys(), (QStringList{"hash", "id"}));
        // The browse page takes it without a hitch.
        backEnd->command("update|browse");
        QVERIFY(log().contains("browse:2"));
    }

    // Beyond what one programme may hold, the excess goes and the programme stays: a text too
    // long for any field, and dates past the most a programme keeps (its newest stay).
    void oversizedFieldsAreTrimmed()
    {
        startBackEnd();
        QJsonObject episodes;
        const QDate first(2000, 1, 1);
        // One episode a day from the first date, ten more than may stay. Written as yyyy.MM.dd,
        // dates sort as text in calendar order, so the last key is the newest.
        for (int e = 0; e < Catalogue::kMaxEpisodes + 10; ++e)
            episodes.insert(first.addDays(e).toString("yyyy.MM.dd"), QString::number(e + 1));
        // Both long texts are one character over the limit. The banner goes as a whole field,
        // whereas the synopsis loses just the date whose text is too long.
        const QJsonArray programmes{QJsonObject{{"id", "a"}, {"title", "A"}, {"episode", episodes},
                                                {"synopsis", QJsonObject{{"2000.01.01", QString(Catalogue::kMaxTextChars + 1, 'y')},
                                                                         {"2000.01.02", "짧은 줄거리"}}},
                                                {"banner", QString(Catalogue::kMaxTextChars + 1, 'z')}}};
        QVERIFY(deliver(Publisher::encode(programmes, Deployment::catalogueMask())));
        // Generous: a catalogue that inflates a long way decodes for seconds under the sanitizers.
        QTRY_VERIFY_WITH_TIMEOUT(!backEnd->m_store.decoding(), 300000);
        QCOMPARE(backEnd->m_store.m_programs.size(), 1);
        const QJsonObject a = backEnd->m_store.m_programs.at(0).toObject();
        QCOMPARE(a.value("title").toString(), QString("A"));
        QVERIFY(!a.contains("banner"));
        const QJsonObject kept = a.value("episode").toObject();
        QCOMPARE(kept.size(), Catalogue::kMaxEpisodes);
        // The loop's last index is kMaxEpisodes + 9, so this is the newest date. With the size
        // right as well, the ten that went are the oldest.
        QCOMPARE(kept.keys().last(), first.addDays(Catalogue::kMaxEpisodes + 9).toString("yyyy.MM.dd"));
        QCOMPARE(a.value("synopsis").toObject().keys(), QStringList{"2000.01.02"});
    }

    // A bomb while nothing is in hand: refused and said, and the saved catalogue comes up whole.
    void bombKeepsSavedCatalogue()
    {
        // The saved copy is written before start-up because the fallback reads it from the program
        // folder.
        QDir().mkpath(dataDir() + "/program");
        const QByteArray saved = Publisher::encode(QJsonArray{QJsonObject{{"id", "a"}}, QJsonObject{{"id", "b"}}},
                                                   Deployment::catalogueMask());
        QFile savedFile(dataDir() + "/program/p.data");
        QVERIFY(savedFile.open(QIODevice::WriteOnly));
        savedFile.write(saved);
        savedFile.close();
        startBackEnd();
        backEnd->m_store.m_programs = QJsonArray(); // as at a start that has shown nothing yet
        QByteArray bomb = qCompress("[{\"id\":\"a\",\"title\":\"" + QByteArray(64 * 1024 * 1024, 'x') + "\"}]", 9);
        // Masked by hand like a real delivery, so the refusal comes from the size and not from a
        // wrong mask.
        for (char& c : bomb)
            c ^= char(Deployment::catalogueMask());
        QVERIFY(deliver(bomb));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("start:message"), 30000);
        QVERIFY(log().contains("setTextA:새 프로그램 목록을 읽을 수 없습니다:string"));
        QVERIFY(log().contains("setTextB:저장된 프로그램 목록을 보여 드립니다"));
        QCOMPARE(backEnd->m_store.m_programs.size(), 2);
        // Compared byte for byte: falling back must read the saved file, and the refused delivery
        // must not have replaced it.
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        QCOMPARE(savedFile.readAll(), saved);
    }

    void missingCatalogueKeepsPrevious()
    {
        startBackEnd();
        backEnd->m_store.m_programs = QJsonArray{QJsonObject{{"id", "old"}}};
        // No p.data was put into the download folder, so the store is told of a catalogue that is
        // not there and must keep the one in hand.
        backEnd->m_store.arrived();
        QCOMPARE(backEnd->m_store.m_programs.size(), 1);
    }

    void unsafeIdsAreSkipped()
    {
        startBackEnd();
        // Each id but the last would be a wrong file name: two climb out of the program folder,
        // the empty one names the folder itself, and one points into a subfolder.
        backEnd->m_store.m_programs = QJsonArray{QJsonObject{{"id", "../escape"}, {"banner", "http://127.0.0.1:9/x"}},
                                         QJsonObject{{"id", ".."}}, QJsonObject{{"id", ""}},
                                         QJsonObject{{"id", "a/b"}},
                                         QJsonObject{{"id", "fine"}, {"title", "좋아"}}};
        backEnd->command("get|banner");
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty());
        // The programme files are written in the background, after the queue has emptied, so the
        // folder can be read only once that work is done.
        backEnd->m_store.programFiles().wait();
        // An exact match, so a file left by one of the bad ids would show. Folders such as the
        // banners' are not counted.
        QCOMPARE(QDir(backEnd->m_pathProgram).entryList(QDir::Files), QStringList{"fine"});
        QVERIFY(!QFileInfo::exists(backEnd->m_pathData + "/escape"));
        QCOMPARE(loadJson(backEnd->m_pathProgram + "/fine").value("title").toString(), QString("좋아"));
    }

    // What the profile says about the user is the user's alone: the data folder, everything the
    // program writes into it and the settings, closed to the machine's other users.
    void freshProfileIsPrivate()
    {
        // The program has to create the folder and the settings file itself here, or the test
        // would be checking permissions somebody else had set.
        removeDir(dataDir());
        QFile::remove(QSettings().fileName());
        startBackEnd();
        backEnd->m_store.m_programs = QJsonArray{QJsonObject{{"id", "show"}, {"title", "쇼"}}};
        backEnd->command("get|banner");
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty());
        backEnd->m_store.programFiles().wait();
        backEnd->m_playLog.m_entries.append({"show", "1", QString(40, 'a'), "2024.01.01", "00:00:00", "0", "/x", "쇼"});
        QVERIFY(backEnd->m_playLog.save());
        // Settings are written to disk lazily; sync() makes sure the file exists before its
        // permissions are read.
        QSettings().sync();

        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QStringList open;
        QStringList paths{dataDir(), QSettings().fileName()};
        // Hidden entries and subfolders are included, since a readable file deep in the tree gives
        // away as much as one at the top.
        QDirIterator it(dataDir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : qAsConst(paths)) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            if (QFileInfo(path).permissions() & others)
                open << QString::number(QFileInfo(path).permissions(), 16) + " " + path;
        }
        // Two paths are given and the rest must be found, so at least four entries have to exist.
        // Without this, a walk that found nothing would pass.
        QVERIFY(paths.size() > 5);
        QVERIFY2(open.isEmpty(), qPrintable(open.join('\n')));
    }

    // Banner hosts that never stop sending cost only their pictures: the list is there, memory
    // stays bounded, and a good banner beside them lands.
    void endlessBannersCostOnlyTheirPictures()
    {
        HttpServer::Response endless;
        // A negative count makes the server send without end.
        endless.streamBytes = -1;
        server->route("/endless", endless);
        server->route("/good", QByteArray("GIF89a small picture"));
        startBackEnd();
        QJsonArray programmes;
        for (int i = 0; i < 6; ++i)
            programmes.append(QJsonObject{{"id", QString("p%1").arg(i)}, {"title", "T"},
                                          {"banner", server->base() + "/endless"}});
        programmes.append(QJsonObject{{"id", "fine"}, {"title", "F"}, {"banner", server->base() + "/good"}});
        backEnd->m_store.m_programs = programmes;
        // Taken before the first banner is asked for, so the growth measured below is down to the
        // downloads.
        const qint64 before = residentKiB();
        qint64 peak = before;
        QTimer sample;
        connect(&sample, &QTimer::timeout, [&] { peak = qMax(peak, residentKiB()); });
        // The timer fires only while events are processed, which here means during the wait for
        // the banners. One more sample is taken after it to catch the final state.
        sample.start(5);
        backEnd->command("update|browse");
        backEnd->command("get|banner");
        // Six endless programmes and the good one make seven, and they must be listed at once,
        // without waiting for a banner.
        QVERIFY(log().contains("browse:7"));
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->m_store.banners().pending(), 0, 60000);
        peak = qMax(peak, residentKiB());
        qInfo("6 endless banners: resident memory grew by %lld MiB at most", (peak - before) / 1024);
        QCOMPARE(backEnd->m_store.banners().failedCount(), 6);
        QCOMPARE(backEnd->m_store.banners().landedCount(), 1);
        QVERIFY(QFileInfo(backEnd->m_pathBanner + "/fine").size() > 0);
        QVERIFY(!QFileInfo::exists(backEnd->m_pathBanner + "/p0"));
        // residentKiB() counts in KiB, so 300 * 1024 is 300 MiB for six downloads together.
        QVERIFY2(peak - before < 300 * 1024, qPrintable(QString::number((peak - before) / 1024) + " MiB"));
    }

    // While the start-up script is retried, beside the queue, what the user does is answered at
    // once: neither a server that never answers nor a catalogue that never comes holds it up.
    void clickDuringRetry_data()
    {
        QTest::addColumn<bool>("slowServer");
        QTest::newRow("server never answers") << true;
        QTest::newRow("catalogue never comes") << false;
    }
    void clickDuringRetry()
    {
        QFETCH(bool, slowServer);
        // Retries come quickly, while both timeouts lie far beyond the 10 s waits below. Whatever
        // is stalled is therefore still stalled when the click is made.
        QSettings().setValue("deployment/scriptRetryMs", 200);
        QSettings().setValue("deployment/httpTimeoutMs", 120000);
        QSettings().setValue("deployment/catalogueTimeoutMs", 120000);
        QDir().mkpath(dataDir() + "/program");
        QFile file(dataDir() + "/program/p.data");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Publisher::encode(QJsonArray{QJsonObject{{"id", "a"}, {"title", "A"}}}, Deployment::catalogueMask()));
        file.close();
        // Start-up has to fail first, so that the later requests are retries running beside the
        // queue.
        server->route("/c", QByteArray("down"), 503);
        startBackEnd(false);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("start:message"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty(), 10000);

        const QString nobody(40, QLatin1Char('d'));
        if (slowServer) {
            HttpServer::Response hang;
            hang.hang = true;
            server->route("/c", hang);
        } else {
            server->route("/c", ("P|" + nobody).toUtf8());
        }
        // Counted after the route has changed, so one more request is sure to have met the new
        // behaviour.
        const int asked = server->requests.count("/c");
        QTRY_VERIFY_WITH_TIMEOUT(server->requests.count("/c") > asked, 10000);
        // In this row the stall begins only when the torrent has been added; a click before that
        // would not test it.
        if (!slowServer)
            QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_torrent.contains(nobody), 10000);
        clearLog();
        QElapsedTimer clock;
        clock.start();
        backEnd->command("update|program|a|1");
        QTRY_VERIFY_WITH_TIMEOUT(!log().filter(QRegularExpression("^program:")).isEmpty(), 10000);
        qInfo("the click was answered after %lld ms", clock.elapsed());
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    // The start-up's own script and the catalogue it names are waited for beside the queue, as
    // the retries are: while the server trickles the script, or nobody seeds the catalogue, the
    // saved catalogue is up and a link handed over meanwhile is dispatched at once.
    void startupFetchBesideTheQueue_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("script trickles") << true;
        QTest::newRow("catalogue nobody seeds") << false;
    }
    void startupFetchBesideTheQueue()
    {
        QFETCH(bool, trickle);
        QSettings().setValue("deployment/httpTimeoutMs", 120000);
        QSettings().setValue("deployment/catalogueTimeoutMs", 120000);
        QDir().mkpath(dataDir() + "/program");
        QFile file(dataDir() + "/program/p.data");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Publisher::encode(QJsonArray{QJsonObject{{"id", "a"}, {"title", "A"}}}, Deployment::catalogueMask()));
        file.close();
        const QString nobody(40, QLatin1Char('d'));
        HttpServer::Response script;
        script.body = ("M|안내\nP|" + nobody).toUtf8();
        // A byte a second: the script takes most of a minute, never silent for long.
        if (trickle)
            script.trickleMs = 1000;
        server->route("/c", script);
        startBackEnd(false);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("browse:1") && log().contains("stop"), 10000);
        if (trickle)
            QTRY_VERIFY_WITH_TIMEOUT(server->requests.contains("/c"), 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_torrent.contains(nobody), 10000);

        const QString link = "open|link|magnet:?xt=urn:btih:" + QString(40, QLatin1Char('e')) + "&dn=x";
        QElapsedTimer clock;
        clock.start();
        backEnd->command(link);
        backEnd->command("update|program|a|1");
        QTRY_VERIFY_WITH_TIMEOUT(CommandLog::lines().contains(link), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!log().filter(QRegularExpression("^program:a:")).isEmpty(), 5000);
        qInfo("the link and the click were dispatched after %lld ms", clock.elapsed());
        // Still waiting for the server meanwhile.
        if (trickle)
            QVERIFY(backEnd->m_scripts.fetching());
        else
            QVERIFY(backEnd->m_scripts.cataloguesPending());
        QVERIFY(!log().contains("start:message"));
    }

    // With nothing saved to show, a start-up script that trickles does not keep the overlay
    // waiting without a way out: it offers to retry or quit while the fetch goes on, and the
    // script that comes in the end still ends the start-up.
    void slowStartupWithoutSavedCatalogueOffersRetry()
    {
        QSettings().setValue("deployment/httpTimeoutMs", 120000);
        const QString h(40, QLatin1Char('1'));
        HttpServer::Response script;
        script.body = ("P|" + h).toUtf8();
        // Some 40 s for the whole script, never silent for long.
        script.trickleMs = 1000;
        server->route("/c", script);
        QElapsedTimer clock;
        clock.start();
        startBackEnd(false);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("start:retry"), StartupScripts::kStartupWaitMs + 15000);
        qInfo("retry offered after %lld ms", clock.elapsed());
        QVERIFY(clock.elapsed() >= StartupScripts::kStartupWaitMs - 1000);
        QVERIFY(backEnd->m_scripts.fetching());
        QVERIFY(log().contains("setActionCancel:quit"));
        QVERIFY(!CommandLog::lines().contains("busy|stop"));
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->m_torrent.programHash, h, 90000);
        QVERIFY(deliverGood());
        QVERIFY(CommandLog::lines().contains("busy|stop"));
    }

    // A later catalogue of the script that does not come leaves the one that loaded in hand,
    // and says nothing of a failure.
    void laterCatalogueFailingKeepsTheLoadedOne()
    {
        QSettings().setValue("deployment/catalogueTimeoutMs", 1000);
        QDir().mkpath(dataDir() + "/program");
        QFile file(dataDir() + "/program/p.data");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Publisher::encode(QJsonArray{QJsonObject{{"id", "saved"}}}, Deployment::catalogueMask()));
        file.close();
        const QString loads(40, QLatin1Char('1'));
        const QString nobody(40, QLatin1Char('d'));
        server->route("/c", ("P|" + loads + "\nP|" + nobody).toUtf8());
        startBackEnd(false);
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->m_torrent.programHash, loads, 10000);
        QVERIFY(deliver(Publisher::encode(QJsonArray{QJsonObject{{"id", "a"}}, QJsonObject{{"id", "b"}}},
                                          Deployment::catalogueMask())));
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->m_torrent.programHash, nobody, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(CommandLog::messages().contains("CATALOGUE TIMEOUT \"" + nobody + "\""), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(), 10000);
        QCOMPARE(backEnd->m_store.m_programs.size(), 2);
        const QStringList l = log();
        QCOMPARE(l.filter(QRegularExpression("^browse:")).last(), QString("browse:2"));
        QVERIFY2(!l.contains("start:message"), qPrintable(l.join('\n')));
        QVERIFY(!backEnd->m_scripts.m_retry.failing());
    }

    // A catalogue that keeps not coming is said once, not after every attempt.
    void outageSaidOnce()
    {
        // The script itself arrives each time and names a catalogue that nobody provides, so each
        // attempt fails by the 300 ms timeout and the next follows soon after.
        QSettings().setValue("deployment/scriptRetryMs", 200);
        QSettings().setValue("deployment/catalogueTimeoutMs", 300);
        QDir().mkpath(dataDir() + "/program");
        QFile file(dataDir() + "/program/p.data");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Publisher::encode(QJsonArray{QJsonObject{{"id", "a"}, {"title", "A"}}}, Deployment::catalogueMask()));
        file.close();
        server->route("/c", ("P|" + QString(40, QLatin1Char('d'))).toUtf8());
        startBackEnd(false);
        // By the fourth request at least three attempts have failed, enough for a repeated message
        // to show in the count below.
        QTRY_VERIFY_WITH_TIMEOUT(server->requests.count("/c") >= 4, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty(), 10000);
        QCOMPARE(log().count("start:message"), 1);
        QVERIFY(log().contains("browse:1"));
        QVERIFY(backEnd->m_scripts.m_retry.failing());
    }

    void catalogueTimeoutFreesTheQueue()
    {
        QSettings().setValue("deployment/catalogueTimeoutMs", 400);
        // The catalogue of the last run stands in while the new one does not come.
        QDir().mkpath(dataDir() + "/program");
        QFile saved(dataDir() + "/program/p.data");
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write(Publisher::encode(QJsonArray{QJsonObject{{"id", "saved"}}}, Deployment::catalogueMask()));
        saved.close();
        const QString nobody(40, QLatin1Char('d'));
        server->route("/c", ("P|" + nobody).toUtf8());
        QSettings().setValue("showHelp", "1");
        startBackEnd(false);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(), 5000);
        QCOMPARE(backEnd->m_torrent.programHash, QString());
        const QStringList l = log();
        QVERIFY(l.indexOf("stop") >= 0);
        QVERIFY(l.lastIndexOf("start:message") > l.indexOf("stop"));
        // The Korean reaches the overlay as Korean.
        QVERIFY2(l.contains("setTextA:프로그램 목록을 불러오지 못했습니다:string"), qPrintable(l.join('\n')));
        QVERIFY(l.contains("browse:1"));
        // The tour would cover the message: it waits for the next start.
        QVERIFY(!CommandLog::lines().contains("help"));
        QVERIFY(QSettings().value("showHelp").toString() != "0");
        // The next script with the same hash tries again.
        CommandLog::clear();
        backEnd->command("get|command|update");
        QTRY_COMPARE(backEnd->m_torrent.programHash, nobody);
    }

    // The publisher's real script and catalogue torrent, end to end.
    void publishedCatalogue()
    {
        QTemporaryDir content;
        QVERIFY(SampleContent::generate(content.path(), 0));
        // A title with "|" is only text: its banner comes like any other.
        QJsonArray programmes = SampleContent::readCatalogue(content.path());
        QVERIFY(!programmes.isEmpty());
        QJsonObject first = programmes.at(0).toObject();
        first.insert("title", "Running|Man");
        programmes.replace(0, first);
        QVERIFY(SampleContent::writeCatalogue(content.path(), programmes));

        Publisher::Options options;
        options.contentDir = content.path();
        options.port = 0;
        options.message = "테스트 서버";
        Publisher publisher(options);
        QVERIFY2(publisher.start(), qPrintable(publisher.error()));
        QSettings().setValue("deployment/dataServer", publisher.base());

        // A banner left empty by an earlier failed download is fetched again.
        QDir().mkpath(dataDir() + "/program/banner");
        QFile empty(dataDir() + "/program/banner/alone");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        startBackEnd(false);
        publisher.seeder().connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(), 30000);

        QCOMPARE(backEnd->m_store.m_programs.size(), programmes.size());
        backEnd->m_store.programFiles().wait();
        for (const QJsonValue& v : qAsConst(programmes)) {
            const QString id = v.toObject().value("id").toString();
            QVERIFY2(QFileInfo::exists(backEnd->m_pathProgram + "/" + id), qPrintable(id));
            // Banners land in the background, after the queue has run.
            QTRY_VERIFY2(QFileInfo(backEnd->m_pathBanner + "/" + id).size() > 1000, qPrintable(id));
        }
        const QStringList l = log();
        QVERIFY(l.contains("message:테스트 서버"));
        QVERIFY(l.contains(QString("browse:%1").arg(programmes.size())));
        QVERIFY(l.indexOf("stop") > l.indexOf(QString("browse:%1").arg(programmes.size())));
        QCOMPARE(backEnd->m_torrent.programHash, publisher.programHash());
    }

    void folderListing()
    {
        startBackEnd();
        QTemporaryDir dir;
        // Names in mixed case, with a hidden file and one holding a quote and a backslash, to test
        // order, filtering and escaping together.
        QDir(dir.path()).mkpath("b");
        QDir(dir.path()).mkpath("A");
        for (const char* name : {"c", "B", ".hidden", "q\"uote\\d"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        backEnd->command("update|fileDialog|" + dir.path());
        const QStringList l = log();
        QCOMPARE(l.size(), 2);
        // Cuts off the six characters of "files:", which leaves the JSON.
        const QString json = l.at(0).mid(6);
        const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
        QStringList names;
        for (const QJsonValue& r : rows)
            names << r.toObject().value("type").toString() + r.toObject().value("fileName").toString();
        // Folders come before files, each group sorted without regard to case, and the hidden file
        // is left out.
        QCOMPARE(names, (QStringList{"DA", "Db", "FB", "Fc", "Fq\"uote\\d"}));
        // Compared as text, because this also fixes the order of the members and the plain
        // spelling of the path.
        QVERIFY(json.startsWith("[{\"filePath\":\"" + dir.path() + "/A\",\"fileName\":\"A\",\"writable\":true,\"type\":\"D\"},"));
        // The last field says whether the folder could be listed: 1 here, and 0 for the missing
        // one below, which still gets an empty list.
        QCOMPARE(l.at(1), "path:" + dir.path() + ":1");

        clearLog();
        backEnd->command("update|fileDialog|" + dir.path() + "/missing");
        QCOMPARE(log(), (QStringList{"files:[]", "path:" + dir.path() + "/missing:0"}));

        clearLog();
        backEnd->command("update|fileDialog|V");
        QVERIFY(QJsonDocument::fromJson(log().value(0).mid(6).toUtf8()).isArray());
        QCOMPARE(log().value(1), QString("path::0"));
    }

    void cacheListing()
    {
        startBackEnd();
        backEnd->command("update|cache");
        QCOMPARE(log(), QStringList{"cache:[]"});

        // Mixed case on purpose: the listing must return the folder's name as it stands.
        const QString hash = "0123456789ABCDEF0123456789abcdef01234567";
        QDir(backEnd->m_pathCache).mkpath(hash + "/show");
        // A video two levels down with its extension in capitals, a text file that must not be
        // listed, and a video outside any hash folder, which comes with an empty hash.
        for (const QString& name : {hash + "/show/EP1.MP4", hash + "/notes.txt", QString("loose.mkv")}) {
            QFile f(backEnd->m_pathCache + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        clearLog();
        backEnd->command("update|cache");
        const QJsonArray rows = QJsonDocument::fromJson(log().value(0).mid(6).toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        QStringList seen;
        for (const QJsonValue& r : rows)
            seen << r.toObject().value("fileName").toString() + "@" + r.toObject().value("hash").toString();
        // The order of the listing is not part of this check.
        seen.sort();
        QCOMPARE(seen, (QStringList{"EP1.MP4@" + hash, "loose.mkv@"}));
    }

    void programFeed()
    {
        startBackEnd();
        saveJson(QJsonObject{{"id", "runningman"}, {"title", "런닝맨"}}, backEnd->m_pathProgram + "/runningman");
        // An empty id sends nothing to the page, not even an empty programme.
        backEnd->command("update|program||5");
        QVERIFY(log().isEmpty());
        backEnd->command("update|program|runningman|5");
        // The tab and the line break must reach the page unchanged as part of the argument.
        backEnd->command("update|history|a\tb\n");
        backEnd->command("update|browse");
        QCOMPARE(log(), (QStringList{"program:runningman:5", "history:a\tb\n", "browse:0"}));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in this source and
// not in a header.
ZEBO_TEST_MAIN(TestScripts)
#include "tst_scripts.moc"
