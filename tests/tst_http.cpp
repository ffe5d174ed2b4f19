/*
 * Runs Http against servers on the local machine: HttpServer for routed answers and a list of
 * requests, a raw QTcpServer where the test must shape the bytes itself. A Client passes get() an
 * address, a target path or an empty string for memory, and its own slot; the slot counts the call
 * and copies the text. Tests wait for that count, then check text, file, busy state and requests.
 * A failed request must still call the slot once, with no text and no file left. The raw servers
 * and the timers share the test's event loop, so they advance only while a wait runs.
 */
#include "TestMain.h"

#include "ResidentMemory.h"

#include "HttpServer.h"
#include "net/Http.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

// An Http user as the program's services are: it passes itself and one of its slots.
class Client : public Http
{
    Q_OBJECT
public:
    // A count rather than a flag, so that a request reported twice is noticed.
    int calls = 0;
    QString data;
public slots:
    // Runs on success and on failure alike. The copy keeps the text as it stood at the moment of
    // the call.
    void done()
    {
        ++calls;
        data = m_data;
    }
};

class TestHttp : public QObject
{
    Q_OBJECT

    HttpServer* server = nullptr;
    // Lives as long as the test object, so files outlast a single test or data row. Each test uses
    // its own file name to stay apart from the others.
    QTemporaryDir dir;

    // A missing file and an empty one both read as an empty array, so tests for absence use
    // QFile::exists() instead.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // A new server per test and data row starts with no routes and no recorded requests. The
    // settings are removed because they are stored outside the test object, and a short timeout
    // from one test would otherwise cut off requests in the next.
    void init()
    {
        server = new HttpServer(this);
        QVERIFY(server->listen());
        QSettings().remove("deployment/httpTimeoutMs");
        QSettings().remove("deployment/httpDeadlineMs");
    }
    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    void inMemory()
    {
        server->route("/c", QByteArray("P|abc\nM|안녕"));
        Client c;
        c.get(server->base() + "/c", QString(), &c, SLOT(done()));
        // Busy at once, before the event loop has had a turn to deliver an answer.
        QVERIFY(c.isBusy());
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.data, QString("P|abc\nM|안녕"));
        QVERIFY(!c.isBusy());
        QCOMPARE(server->userAgents.value(0), QByteArray("Mozilla/5.0"));
    }

    void zeroByteCutsText()
    {
        // The explicit length keeps the bytes after the zero; from the literal alone QByteArray
        // would stop at "abc" and the test would prove nothing.
        server->route("/z", QByteArray("abc\0def", 7));
        Client c;
        c.get(server->base() + "/z", QString(), &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.data, QString("abc"));
    }

    void redirectChainIntoFile()
    {
        server->redirect("/a", server->base() + "/b");
        server->redirect("/b", "/c"); // relative Location, resolved against the request
        server->route("/c", QByteArray("banner bytes"));
        const QString path = dir.filePath("banner");
        Client c;
        c.get(server->base() + "/a", path, &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
        // Leaves time for a surplus call, such as one for each hop of the chain, before the count
        // is checked again.
        QTest::qWait(50);
        QCOMPARE(c.calls, 1);
        QCOMPARE(read(path), QByteArray("banner bytes"));
        QCOMPARE(server->requests, (QStringList{"/a", "/b", "/c"}));
    }

    // A 302 is not followed even though it has a Location: its own body is the result and
    // /elsewhere is not requested. The answers made by redirect() in the other tests are followed.
    void found302IsFinal()
    {
        HttpServer::Response r;
        r.status = 302;
        r.body = "moved";
        r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        server->route("/r", r);
        Client c;
        c.get(server->base() + "/r", QString(), &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.data, QString("moved"));
        QCOMPARE(server->requests, QStringList{"/r"});
    }

    void secondGetWhileBusyIsDropped()
    {
        HttpServer::Response slow;
        // The answer does not come, which keeps the client busy for as long as the test needs.
        slow.hang = true;
        server->route("/slow", slow);
        server->route("/fast", QByteArray("fast"));
        Client c;
        c.get(server->base() + "/slow", QString(), &c, SLOT(done()));
        c.get(server->base() + "/fast", QString(), &c, SLOT(done()));
        // Long enough for the second request to show up if it had been queued or sent. The request
        // list then proves that it was dropped.
        QTest::qWait(300);
        QCOMPARE(c.calls, 0);
        QCOMPARE(server->requests, QStringList{"/slow"});

        // stop() abandons it silently, and the object takes the next request.
        c.stop();
        QVERIFY(!c.isBusy());
        QTest::qWait(100);
        QCOMPARE(c.calls, 0);
        c.get(server->base() + "/fast", QString(), &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.data, QString("fast"));
    }

    // Stopping an idle client must leave nothing behind that blocks or swallows the next request.
    void stopOnIdleThenGet()
    {
        server->route("/x", QByteArray("x"));
        Client c;
        c.stop();
        c.get(server->base() + "/x", QString(), &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
    }

    // A request refused before it leaves (a file: address) is told on the next turn of the
    // event loop: a stop() or a new get() before then means nobody waits for it any more, and the
    // late call must not read as the end of the next request.
    void refusalTold_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("stopped") << true;
        QTest::newRow("next request") << false;
    }
    void refusalTold()
    {
        QFETCH(bool, stopFirst);
        HttpServer::Response slow;
        slow.hang = true;
        server->route("/slow", slow);
        Client c;
        // Watches the signal as well as the slot, since a late refusal must trigger neither.
        QSignalSpy completed(&c, &Http::completed);
        c.get(QUrl::fromLocalFile(dir.filePath("x")).toString(), QString(), &c, SLOT(done()));
        if (stopFirst) {
            c.stop();
        } else {
            // The refused request is no longer busy, so this one goes out at once.
            c.get(server->base() + "/slow", QString(), &c, SLOT(done()));
            QTRY_COMPARE(server->requests, QStringList{"/slow"});
        }
        // Posted after the refusal's own call, so delivered after it.
        bool turned = false;
        QMetaObject::invokeMethod(&c, [&turned] { turned = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(turned);
        QCOMPARE(c.calls, 0);
        QCOMPARE(completed.count(), 0);
        // Only the row with a next request is still busy. Its hanging request has survived the
        // late turn of the refused one.
        QCOMPARE(c.isBusy(), !stopFirst);
    }

    void timeoutCompletesAsFailure()
    {
        // Set before the request starts, so the hanging answer is given up after 300 ms. The 5
        // seconds allowed below are just a ceiling for slow machines.
        QSettings().setValue("deployment/httpTimeoutMs", 300);
        HttpServer::Response r;
        r.hang = true;
        server->route("/hang", r);
        const QString path = dir.filePath("never");
        Client c;
        c.get(server->base() + "/hang", path, &c, SLOT(done()));
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 5000);
        QVERIFY(c.data.isEmpty());
        QVERIFY(!c.isBusy());
        QVERIFY(!QFile::exists(path));
    }

    // A body that keeps trickling never trips the inactivity bound: the overall deadline ends it.
    void trickleHitsTheDeadline_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("in memory") << false;
        QTest::newRow("into a file") << true;
    }
    // One byte every 200 ms stays well inside the 1000 ms inactivity bound, so the 1500 ms
    // deadline has to end the request. At that pace the announced 100000 bytes would take over
    // five hours.
    void trickleHitsTheDeadline()
    {
        QFETCH(bool, toFile);
        QSettings().setValue("deployment/httpTimeoutMs", 1000);
        QSettings().setValue("deployment/httpDeadlineMs", 1500);
        QTcpServer trickle;
        QVERIFY(trickle.listen(QHostAddress::LocalHost));
        QTimer drip;
        // Guarded pointers turn null when a socket is deleted, so the timer can skip it instead of
        // writing to a dead object.
        QList<QPointer<QTcpSocket>> sockets;
        connect(&trickle, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = trickle.nextPendingConnection();
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            sockets << s;
        });
        connect(&drip, &QTimer::timeout, [&] {
            for (QTcpSocket* s : qAsConst(sockets))
                if (s)
                    s->write("x");
        });
        drip.start(200);
        const QString path = dir.filePath("trickle");
        Client c;
        QElapsedTimer clock;
        clock.start();
        c.get(QString("http://127.0.0.1:%1/t").arg(trickle.serverPort()), toFile ? path : QString(), &c,
              SLOT(done()));
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 10000);
        // Later than the 1000 ms inactivity bound, which shows that it was not the one that fired.
        // The 100 ms below the deadline are slack for timer precision.
        QVERIFY(clock.elapsed() >= 1400);
        QVERIFY(c.data.isEmpty());
        QVERIFY(!c.isBusy());
        QVERIFY(!QFile::exists(path));
    }

    // Bodies over the limit fail as any failed request does: no text, no file.
    void sizeLimits_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("declared");
        QTest::newRow("memory, length declared") << false << true;
        QTest::newRow("memory, chunked") << false << false;
        QTest::newRow("file, length declared") << true << true;
        QTest::newRow("file, chunked") << true << false;
    }
    void sizeLimits()
    {
        QFETCH(bool, toFile);
        QFETCH(bool, declared);
        QTcpServer big;
        QVERIFY(big.listen(QHostAddress::LocalHost));
        // Three times the limit set further down, yet within the default one, as the first request
        // shows.
        const QByteArray body(300000, 'b');
        connect(&big, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = big.nextPendingConnection();
            // A declared length can be judged from the headers; a chunked body has no total, so
            // its bytes must be counted as they arrive.
            if (declared) {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            } else {
                s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
                // Thirty chunks of 10000 bytes, each preceded by its size in hexadecimal, 2710.
                // The zero-size chunk afterwards ends the body.
                for (int i = 0; i < body.size(); i += 10000)
                    s->write(QByteArray::number(10000, 16) + "\r\n" + body.mid(i, 10000) + "\r\n");
                s->write("0\r\n\r\n");
            }
        });
        const QString url = QString("http://127.0.0.1:%1/big").arg(big.serverPort());
        const QString path = dir.filePath("big");
        // Within the limit the same body arrives whole.
        Client fits;
        fits.get(url, toFile ? path : QString(), &fits, SLOT(done()));
        QTRY_COMPARE_WITH_TIMEOUT(fits.calls, 1, 10000);
        // The body is plain ASCII, so the number of characters in the text equals the number of
        // bytes.
        QCOMPARE(toFile ? read(path).size() : fits.data.size(), body.size());

        Client c;
        c.setLimits(100000, 100000);
        c.get(url, toFile ? path : QString(), &c, SLOT(done()));
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 10000);
        QVERIFY(c.data.isEmpty());
        QVERIFY(!c.isBusy());
        // In the file rows the first request has just written this path, so the failing one must
        // also remove the older file.
        QVERIFY(!QFile::exists(path));
    }

    // A body far past the cap never sits in memory: it is taken as it arrives, and the request
    // fails as soon as it passes the cap (or at once, when its announced length does).
    void hugeBodyEndsAtTheCap_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("1 GB announced") << (qint64(1) << 30) << false;
        QTest::newRow("endless, no length") << qint64(-1) << false;
        QTest::newRow("endless into a file") << qint64(-1) << true;
    }
    void hugeBodyEndsAtTheCap()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, toFile);
        HttpServer::Response r;
        r.streamBytes = bytes;
        server->route("/c", r);
        const QString path = dir.filePath("huge");
        // Taken before the request, so that the limit applies to the growth and not to what the
        // process already used.
        const qint64 before = residentKiB();
        qint64 peak = before;
        QTimer sample;
        // Sampled every 5 ms while the wait runs the event loop, because a short peak would be
        // gone by the time the request has failed.
        connect(&sample, &QTimer::timeout, [&] { peak = qMax(peak, residentKiB()); });
        sample.start(5);
        QElapsedTimer clock;
        clock.start();
        Client c;
        c.get(server->base() + "/c", toFile ? path : QString(), &c, SLOT(done()));
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 120000);
        // One more sample, in case the request ended between two timer ticks.
        peak = qMax(peak, residentKiB());
        qInfo("%s: failed after %lld ms; resident memory grew by %lld MiB at most (cap %lld MiB in memory, %lld MiB into a file)",
              QTest::currentDataTag(), clock.elapsed(), (peak - before) / 1024, Http::kMaxMemoryBytes >> 20,
              Http::kMaxFileBytes >> 20);
        QVERIFY(c.data.isEmpty());
        QVERIFY(c.body().isEmpty());
        QVERIFY(!c.isBusy());
        QVERIFY(!QFile::exists(path));
        // The values are in KiB, so the bound is 200 MiB, far below the 1 GB that a fully buffered
        // body would take.
        QVERIFY2(peak - before < 200 * 1024, qPrintable(QString::number((peak - before) / 1024) + " MiB"));
    }

    // Only servers are asked: a redirect to (or a request for) another kind of address reads
    // nothing from this machine, and fails like any failed request.
    void onlyHttpAndHttps_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("file URL") << "@file";
        QTest::newRow("data URL") << "data:text/plain,P%7C1111111111111111111111111111111111111111";
        QTest::newRow("ftp") << "ftp://127.0.0.1:9/c";
    }
    void onlyHttpAndHttps()
    {
        QFETCH(QString, location);
        const QString script = dir.filePath("script");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file has readable content, so empty text afterwards means that it was not delivered,
        // not that there was nothing to read.
        file.write("P|" + QByteArray(40, '1') + "\n");
        file.close();
        // The data row holds a marker, replaced here by the address of the file just written.
        if (location == "@file")
            location = QUrl::fromLocalFile(script).toString();
        server->redirect("/c", location);
        Client c;
        c.get(server->base() + "/c", QString(), &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
        QVERIFY(c.data.isEmpty());
        QVERIFY(!c.succeeded());
        QVERIFY(!c.isBusy());
        QCOMPARE(server->requests, QStringList{"/c"});

        // The same address asked for directly, without a server in between, must fail in the same
        // way and be told once.
        Client direct;
        direct.get(location, QString(), &direct, SLOT(done()));
        QTRY_COMPARE(direct.calls, 1);
        QVERIFY(direct.data.isEmpty());
        QTest::qWait(50);
        QCOMPARE(direct.calls, 1);
    }

    void redirectLoopIsBounded()
    {
        server->redirect("/loop", "/loop");
        const QString path = dir.filePath("loop");
        Client c;
        c.get(server->base() + "/loop", path, &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
        QVERIFY(!c.isBusy());
        QVERIFY(!QFile::exists(path));
        // The first request plus the permitted redirects: a limit of 5, for example, would give 6
        // requests.
        QCOMPARE(server->requests.size(), Http::kMaxRedirects + 1);
        QTest::qWait(100);
        QCOMPARE(c.calls, 1);
    }

    void failedFileRequestsLeaveNoFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("404") << "/missing";
        QTest::newRow("500") << "/error";
        QTest::newRow("empty body") << "/empty";
        QTest::newRow("connection refused") << "refused";
    }

    // A body of zero bytes counts as a failure here, even when the server answers normally.
    void failedFileRequestsLeaveNoFile()
    {
        QFETCH(QString, path);
        server->route("/error", QByteArray("oops"), 500);
        server->route("/empty", QByteArray());
        const QString target = dir.filePath("out");
        // An older file stands at the target, so its absence afterwards shows that a failed
        // request removes it and does not merely skip writing.
        QFile stale(target);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();

        QString url = server->base() + path;
        if (path == "refused") {
            QTcpServer probe; // a port that was free a moment ago and has no listener now
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            // The port is read before close(), since a closed server reports port 0.
            url = QString("http://127.0.0.1:%1/").arg(probe.serverPort());
            probe.close();
        }
        Client c;
        c.get(url, target, &c, SLOT(done()));
        QTRY_COMPARE(c.calls, 1);
        QVERIFY(!QFile::exists(target));
    }
};

ZEBO_TEST_MAIN(TestHttp)
#include "tst_http.moc"
