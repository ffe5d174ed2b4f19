/*
 * Checks the storage helpers against real files: lists of tab-separated records with a capacity,
 * JSON objects, folder walks and removal, and small text functions. The list tests mostly write
 * raw bytes, call init() and load(), compare m_entries, then save and compare the bytes again, so
 * memory and file are checked separately. Tests that touch the disk each work in their own
 * QTemporaryDir. The one process-wide setting that could disturb other tests is the file-size
 * limit, which the failed-save test lowers and restores.
 */
#include "TestMain.h"

#include "storage/FileUtil.h"
#include "storage/ListFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

class TestStorage : public QObject
{
    Q_OBJECT

private:
    // A failing QVERIFY returns from this helper only: the test is marked as failed, but its body
    // carries on. The file is flushed and closed when f goes out of scope, so callers can read it
    // at once.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array; tests that must tell them apart
    // ask QFile::exists().
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void listFileLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("records");
        using R = QList<QStringList>;
        QTest::newRow("plain") << QByteArray("a\tb\nc\n") << R{{"a", "b"}, {"c"}};
        // Only a line feed completes a record, so the unfinished "c" at the end is dropped.
        QTest::newRow("no final line feed") << QByteArray("a\tb\nc") << R{{"a", "b"}};
        // An empty line is a record with one empty field, not a record without fields.
        QTest::newRow("empty middle line") << QByteArray("a\n\nb\n") << R{{"a"}, {""}, {"b"}};
        QTest::newRow("empty fields") << QByteArray("\t\tx\n") << R{{"", "", "x"}};
        // Lines are split at LF alone, so a CR stays as the last character of the last field.
        QTest::newRow("CR LF keeps CR") << QByteArray("a\tb\r\nc\r\n") << R{{"a", "b\r"}, {"c\r"}};
        // A NUL spoils its own record only; the records after it stay.
        QTest::newRow("zero byte") << QByteArray("a\nb\n\0c\nd\n", 9) << R{{"a"}, {"b"}, {"d"}};
        // The whole record is dropped, including the "c" in front of the NUL. The explicit length
        // is needed because a QByteArray made from a char pointer alone ends at the first NUL.
        QTest::newRow("zero byte mid record") << QByteArray("a\tb\nc\0x\ty\ne\n", 13) << R{{"a", "b"}, {"e"}};
        // Twelve records, 0 to 11, meet a capacity of 10: the two oldest, 0 and 1, go and 2 to 11
        // remain.
        QByteArray twelve;
        for (int i = 0; i < 12; ++i)
            twelve += QByteArray::number(i) + '\n';
        QTest::newRow("over capacity keeps the newest") << twelve
            << R{{"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}, {"10"}, {"11"}};
        QTest::newRow("utf-8") << QByteArray("런닝맨\t410\n") << R{{"런닝맨", "410"}};
        QTest::newRow("empty file") << QByteArray() << R{};
    }

    void listFileLoad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, records);
        QTemporaryDir dir;
        const QString path = dir.filePath("list");
        write(path, bytes);
        ListFile list;
        list.init(path, 10);
        list.load();
        QCOMPARE(list.m_entries, records);
        // A damaged file is kept as it was beside the list, before anything rewrites it.
        QCOMPARE(read(path + ".damaged"), bytes.contains('\0') ? bytes : QByteArray());
        // Saving rewrites the list without the spoiled record, so the check is repeated to show
        // that the damaged copy outlives the save.
        QVERIFY(list.save());
        QCOMPARE(read(path + ".damaged"), bytes.contains('\0') ? bytes : QByteArray());
    }

    void symbolicLinksAreNotFollowed()
    {
        QTemporaryDir outside;
        write(outside.filePath("precious"), "keep me");
        QTemporaryDir dir;
        const QString entry = dir.filePath("0123456789abcdef0123456789abcdef01234567");
        QDir().mkpath(entry + "/sub");
        write(entry + "/sub/episode.mp4", "video");
        // One link leads to a folder and one to a file, since a walk and a removal may treat the
        // two differently.
        QVERIFY(QFile::link(outside.path(), entry + "/sub/to-outside"));
        QVERIFY(QFile::link(outside.filePath("precious"), entry + "/file-link"));
        // Two links into each other's folders: a walk that followed them would never end.
        QDir().mkpath(dir.filePath("a"));
        QDir().mkpath(dir.filePath("b"));
        QVERIFY(QFile::link(dir.filePath("b"), dir.filePath("a/to-b")));
        QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("b/to-a")));

        QList<QFileInfo> files;
        listFiles(dir.path(), files);
        QStringList names;
        for (const QFileInfo& f : files)
            names << f.fileName();
        // Only the real file is listed: neither the linked file nor anything reached through a
        // linked folder appears.
        QCOMPARE(names, QStringList{"episode.mp4"});

        // The folder can only vanish if the links inside are deleted as entries themselves, while
        // the file they lead to has to keep its content.
        QVERIFY(removeDir(entry));
        QVERIFY(!QFileInfo::exists(entry));
        QCOMPARE(read(outside.filePath("precious")), QByteArray("keep me"));

        // A link given as the folder to remove goes itself.
        QVERIFY(QFile::link(outside.path(), dir.filePath("link-dir")));
        QVERIFY(removeDir(dir.filePath("link-dir")));
        // isSymLink() looks at the link itself, whereas exists() would answer for its target,
        // which is still there.
        QVERIFY(!QFileInfo(dir.filePath("link-dir")).isSymLink());
        QCOMPARE(read(outside.filePath("precious")), QByteArray("keep me"));
        // Folder a holds a link to b, so b must survive the removal of a.
        QVERIFY(removeDir(dir.filePath("a")));
        QVERIFY(QFileInfo::exists(dir.filePath("b")));
    }

    // Loading a list whose file does not exist yet creates that file and leaves no entries.
    void listFileMissingIsCreatedEmpty()
    {
        QTemporaryDir dir;
        ListFile list;
        list.init(dir.filePath("play.log"), 10);
        list.load();
        QVERIFY(list.m_entries.isEmpty());
        QVERIFY(QFile::exists(dir.filePath("play.log")));
    }

    void listFileCapacityAndOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list");
        ListFile list;
        list.init(path, 1000);
        // Appending straight to m_entries goes past the capacity; save() does the trimming. Of 0
        // to 1004 the first five are dropped, so the list in memory then starts at "5" as well.
        for (int i = 0; i < 1005; ++i)
            list.m_entries.append({QString::number(i)});
        QVERIFY(list.save());
        QCOMPARE(list.m_entries.size(), 1000);
        QCOMPARE(list.m_entries.first(), QStringList{"5"});

        ListFile again;
        again.init(path, 1000);
        again.load();
        QCOMPARE(again.m_entries, list.m_entries);
    }

    // A file name may hold anything but '/' and NUL: its record still reads back whole, and the
    // lines of earlier versions (no marker) read as before.
    void listFileFieldsWithTabsAndLineBreaks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list");
        // The bar and the %41 look like pieces of an encoding, but in a line without a marker they
        // have to be taken literally.
        write(path, "old\t/m/a|b %41.mp4\n");
        ListFile list;
        list.init(path, 10);
        list.load();
        QCOMPARE(list.m_entries, (QList<QStringList>{{"old", "/m/a|b %41.mp4"}}));
        // Combines a tab, a line feed, a bar, a percent sequence and a field that starts with a
        // control character, each of which could be confused with separators or encoding.
        const QStringList odd{"id", "/m/tab\there\nline|bar %41.mp4", QString(QChar(0x01)) + "x", "런닝맨"};
        list.add(odd, false);
        // One line feed per record: the one inside the file name must not be written raw, or the
        // count would be 3 and the record would split on loading.
        QCOMPARE(read(path).count('\n'), 2);
        ListFile appended;
        appended.init(path, 10);
        appended.load();
        QCOMPARE(appended.m_entries, list.m_entries);
        // add() appends one line while save() rewrites the whole file, so both ways of writing are
        // checked to read back the same.
        QVERIFY(list.save());
        QCOMPARE(read(path).count('\n'), 2);
        QVERIFY(read(path).startsWith("old\t/m/a|b %41.mp4\n"));
        ListFile again;
        again.init(path, 10);
        again.load();
        QCOMPARE(again.m_entries, list.m_entries);
    }

    void listFileAddAtFront()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list");
        write(path, "old\n");
        ListFile list;
        list.init(path, 10);
        list.load();
        // With true the record goes to the front in memory; with false, as in the test above, it
        // goes to the end.
        list.add({"new", "x"}, true);
        QCOMPARE(list.m_entries.first(), (QStringList{"new", "x"}));
        // The file only ever gets appended to; memory order reaches it at the next save.
        QCOMPARE(read(path), QByteArray("old\nnew\tx\n"));
        list.save();
        QCOMPARE(read(path), QByteArray("new\tx\nold\n"));
        // toString() gives the same text as the saved file, in memory order.
        QCOMPARE(list.toString(), QString("new\tx\nold\n"));
    }

    // A column of -1 for the second pair switches that condition off, and an index of -1 means no
    // record matched.
    void listFileFind_data()
    {
        QTest::addColumn<int>("colA");
        QTest::addColumn<QString>("valueA");
        QTest::addColumn<int>("colB");
        QTest::addColumn<QString>("valueB");
        QTest::addColumn<int>("index");
        QTest::newRow("field 0 alone") << 0 << "h" << -1 << "" << 0;
        // Record 0 has "h" but no field 1 and record 1 has no fields at all, so the match is
        // record 2.
        QTest::newRow("two fields skip short record") << 0 << "h" << 1 << "y" << 2;
        QTest::newRow("case-sensitive") << 0 << "H" << -1 << "" << -1;
        QTest::newRow("column beyond all") << 5 << "h" << -1 << "" << -1;
    }

    void listFileFind()
    {
        QFETCH(int, colA);
        QFETCH(QString, valueA);
        QFETCH(int, colB);
        QFETCH(QString, valueB);
        QFETCH(int, index);
        ListFile list;
        // find() needs no init(), as it works on m_entries alone. The empty record checks that a
        // column is compared with the record's length before it is read.
        list.m_entries = {{"h"}, {}, {"h", "y"}};
        QCOMPARE(list.find(colA, valueA, colB, valueB), index);
    }

    // clear() empties the list in memory and the file on disk together, without a separate save().
    void listFileClear()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list");
        write(path, "a\nb\n");
        ListFile list;
        list.init(path, 10);
        list.load();
        list.clear();
        QVERIFY(list.m_entries.isEmpty());
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    // A save that cannot be completed (here: the file-size limit hit half-way, as on a full
    // disk) must leave the previous log in place, byte for byte.
    void listFileFailedSaveKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("play.log");
        const QByteArray old("keep\tme\n");
        write(path, old);
        ListFile list;
        list.init(path, 100000);
        list.load();
        // Each record takes 42 bytes plus the digits of its number, about 90,900 bytes in all, far
        // above the 4096 allowed below. The capacity of 100000 keeps save() from trimming them
        // away.
        for (int i = 0; i < 2000; ++i)
            list.m_entries.append({QString(40, QLatin1Char('a')), QString::number(i)});

        // By default this signal ends the process when a write passes the limit; ignored, it lets
        // the write fail with an error that save() can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered, so the process may raise it again without special
        // rights.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit is restored: a failing QVERIFY returns at
        // once and would leave the low limit in force for the tests that follow.
        const bool ok = list.save();
        const QString json = dir.filePath("record.json");
        write(json, "{}\n");
        // The 20000 characters exceed the limit too, so saveJson() must also leave the earlier
        // file as it was.
        saveJson(QJsonObject{{"big", QString(20000, QLatin1Char('x'))}}, json);
        setrlimit(RLIMIT_FSIZE, &saved);

        QVERIFY(!ok);
        QCOMPARE(read(path), old);
        QCOMPARE(read(json), QByteArray("{}\n"));
        // Hidden files are listed as well, so a half-written temporary file left beside the two
        // would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"play.log", "record.json"}));
    }

    void jsonRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        // The title mixes non-ASCII text, quotes and a backslash, which must survive escaping and
        // parsing.
        QJsonObject o{{"id", "runningman"}, {"title", "런닝맨 \"1\"\\"}, {"n", 3}};
        saveJson(o, path);
        QCOMPARE(loadJson(path), o);
        QVERIFY(read(path).endsWith("}\n"));
        QVERIFY(read(path).contains("\n    \"id\": \"runningman\""));

        // An array at the top, broken text and a missing file all load as an empty object, so a
        // caller cannot tell these cases apart by the result.
        write(path, "[1,2]");
        QVERIFY(loadJson(path).isEmpty());
        write(path, "{broken");
        QVERIFY(loadJson(path).isEmpty());
        QVERIFY(loadJson(dir.filePath("missing")).isEmpty());
    }

    // A member named again after an object or array value is refused (the parser would lose
    // that value's memory); any other text parses as Qt parses it.
    void parseJsonRefusesRepeatedContainers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("parsed");  // compact; empty when refused
        // Written with ' for " to stay readable.
        const auto json = [](const char* text) { return QByteArray(text).replace('\'', '"'); };
        QTest::newRow("object, then again") << json("{'a':{'x':'1'},'a':{'y':'2'}}") << QByteArray();
        QTest::newRow("array, then a number") << json("[1,{'b':0,'a':[1],'a':2}]") << QByteArray();
        // The array is neither first nor last, so each repetition has to be checked against the
        // value just before it, not only the first one.
        QTest::newRow("third of three") << json("{'a':1,'a':[],'a':2}") << QByteArray();
        // The escape spells the letter a, so names have to be compared after unescaping.
        QTest::newRow("escaped spelling") << json("{'\\u0061':[1],'a':2}") << QByteArray();
        QTest::newRow("deep inside") << json("{'h':{'d':[{'e':{},'e':{}}]}}") << QByteArray();
        // The parser sees two backslashes, an escaped backslash, so the quote after them closes
        // the text. Taking that quote as escaped would hide the repeated name.
        QTest::newRow("after a text ending in a backslash") << json("{'t':'x\\\\','a':[1],'a':2}") << QByteArray();
        QTest::newRow("plain values repeated") << json("{'a':'1','a':'2'}") << json("{'a':'2'}");
        // The container comes last and replaces a plain value, so this is accepted; the order
        // decides, not the mere presence of a container.
        QTest::newRow("object kept last") << json("{'a':'1','a':{'y':'2'}}") << json("{'a':{'y':'2'}}");
        // A name counts as repeated only within one object: siblings and nested objects may use it
        // again.
        QTest::newRow("same name, other objects") << json("[{'a':{}},{'a':{'a':[]}}]") << json("[{'a':{}},{'a':{'a':[]}}]");
        // Quotes, brackets and names inside a text are not structure. The expected text has its
        // members in another order because QJsonObject sorts them by name.
        QTest::newRow("names inside texts") << json("{'t':'\\',\\'a\\':[','a':[1],'v':'a','w':'{\\'a\\':'}")
                                            << json("{'a':[1],'t':'\\',\\'a\\':[','v':'a','w':'{\\'a\\':'}");
        QTest::newRow("not JSON") << json("{'a':[1],'a'") << QByteArray();
    }

    void parseJsonRefusesRepeatedContainers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, parsed);
        QJsonParseError error;
        const QJsonDocument document = parseJson(text, &error);
        // A refused text gives a null document, whose compact form is empty, which is why an empty
        // "parsed" stands for refusal.
        QCOMPARE(document.toJson(QJsonDocument::Compact), parsed);
        QCOMPARE(error.error == QJsonParseError::NoError, !parsed.isEmpty());
        QTemporaryDir dir;
        write(dir.filePath("r.json"), text);
        // loadJson() must refuse the same texts. It also returns an empty object for a valid
        // array, hence the second condition.
        QCOMPARE(loadJson(dir.filePath("r.json")).isEmpty(), parsed.isEmpty() || !document.isObject());
    }

    void listAndRemoveTree()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("tree");
        QDir().mkpath(root + "/sub/deeper");
        write(root + "/a", "1");
        // Hidden files are left out by listFiles() but must be deleted by removeDir(), or the
        // folders holding them could not be removed.
        write(root + "/.hidden", "1");
        write(root + "/sub/b", "1");
        write(root + "/sub/deeper/c", "1");
        write(root + "/sub/.h2", "1");

        QList<QFileInfo> files;
        QCOMPARE(listFiles(root + "/./", files), 1);
        QStringList names;
        for (const QFileInfo& f : files)
            names << f.fileName();
        // Sorted so that the test does not depend on the order in which the walk meets the files.
        names.sort();
        QCOMPARE(names, (QStringList{"a", "b", "c"}));

        QVERIFY(removeDir(root));
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(removeDir(root)); // already gone
    }

    void findHash()
    {
        QTemporaryDir dir;
        const QString cache = dir.filePath("movies/ZEBO");
        const QString upper = QString("0123456789ABCDEF0123456789ABCDEF01234567");
        QDir().mkpath(cache + "/" + upper + "/season/x");
        // Only the folders were created, not file.mp4, so the path need not exist. The climb from
        // x through season reaches the 40-digit name and returns it with its case unchanged.
        QCOMPARE(findHashFromPath(cache + "/" + upper + "/season/x/file.mp4", cache), upper);
        QCOMPARE(findHashFromPath(cache + "/" + upper, cache), upper);
        QDir().mkpath(cache + "/plain/dir");
        QCOMPARE(findHashFromPath(cache + "/plain/dir/file.mp4", cache), QString());
        // Outside the cache the climb ends at the root.
        QCOMPARE(findHashFromPath(dir.filePath("elsewhere/f"), cache), QString());
        // With 39 hexadecimal digits the name is one short of a hash and is not accepted.
        QCOMPARE(findHashFromPath(cache + "/" + upper.left(39) + "/f", cache), QString());
    }

    void extractScans()
    {
        const QString page = "<a href=\"x\">one</a> <a href=\"y\">two</a>";
        int pos = 0;
        // Finds "<a", then the first marker after it, and returns the text up to "</a>".
        QCOMPARE(extract(page, pos, "<a", "\">", "</a>"), QString("one"));
        // The position ends up just behind the end text: "</a>" starts at 15 and is 4 long, so the
        // next call searches from 19.
        QCOMPARE(pos, page.indexOf("</a>") + 4);
        QCOMPARE(extract(page, pos, "<a", "\">", "</a>"), QString("two"));
        const QString none = extract(page, pos, "<a", "\">", "</a>");
        // Tested with isNull() because QString's comparison treats null and empty as equal.
        // Together with a position of -1 this lets a caller's loop tell "nothing left" from an
        // empty match.
        QVERIFY(none.isNull());
        QCOMPARE(pos, -1);

        pos = 0;
        QVERIFY(extract("<a but no marker", pos, "<a", "\">", "</a>").isNull());
        QCOMPARE(pos, -1);
        pos = 0;
        QCOMPARE(extract("[]", pos, "[", "[", "]"), QString(""));
    }

    void removeChars()
    {
        QCOMPARE(remove("a b  c\td", " "), QString("abc\td"));
        // The second argument is a set of characters, not a sequence: ".-" never occurs as such in
        // the text, yet both characters go.
        QCOMPARE(remove("R.U-N", ".-"), QString("RUN"));
        // Each byte becomes two lower-case digits, so the leading zero byte is kept as "00".
        QCOMPARE(hashToHex(QByteArray::fromHex("00ff10")), QString("00ff10"));
    }
};

ZEBO_TEST_MAIN(TestStorage)
#include "tst_storage.moc"
