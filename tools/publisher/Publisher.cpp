/*
 * Seeds a folder of episodes, writes and seeds a catalogue of them, and serves over HTTP what a
 * client needs to find them. start() does the work once and in order: read the description,
 * listen, seed the episodes, write and seed the catalogue, then announce and connect. Along the
 * way it fills the hash, banner and web episode tables, which serve() only reads when requests
 * come in. With a DHT node, a timer repeats the announces until the node knows each seeded hash,
 * and the node's change signal then stops the timer.
 */
#include "Publisher.h"
#include "SampleContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

// m_dht is declared before m_seeder and so exists when its address is passed on. With dhtPort -1
// there is no node, and the empty router turns DHT off in the seeder's settings. Port 0 lets the
// system pick the seeder's listen port.
Publisher::Publisher(const Options& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_dht(options.dhtPort >= 0 ? std::make_unique<DhtNode>(options.host + QLatin1Char(':')
                                                             + QString::number(options.dhtPort))
                                 : nullptr)
    , m_seeder(options.uploadRate, m_dht ? m_dht->address() : QString(), nullptr,
               options.host + QStringLiteral(":0"))
{
    m_http.handler = [this](const QString& target) { return serve(target); };
    if (m_dht) {
        // Later changes that find everything announced emit the signal again, so a receiver must
        // cope with repeats.
        connect(m_dht.get(), &DhtNode::announcedChanged, this, [this] {
            if (dhtReady()) {
                m_announceTimer.stop();
                emit dhtReadyChanged();
            }
        });
        connect(&m_announceTimer, &QTimer::timeout, this, &Publisher::announceMissing);
    }
}

QString Publisher::dhtRouter() const
{
    return m_dht ? m_dht->address() : QString();
}

bool Publisher::dhtReady() const
{
    if (!m_dht)
        return true;
    const QSet<QString> announced = m_dht->announced();
    // With nothing seeded yet there is nothing to miss and the answer is true, so it is meaningful
    // only after start().
    for (const QString& hash : m_seeded) {
        if (!announced.contains(hash))
            return false;
    }
    return true;
}

void Publisher::announceMissing()
{
    // The seeder's first announces can leave before its DHT knows the node's address; they
    // are repeated until the node has heard of every torrent.
    const QSet<QString> announced = m_dht->announced();
    for (const QString& hash : qAsConst(m_seeded)) {
        if (!announced.contains(hash))
            m_seeder.announceToDht(hash);
    }
}

QString Publisher::base() const
{
    return QStringLiteral("http://%1:%2").arg(m_options.host).arg(m_http.port());
}

QByteArray Publisher::encode(const QJsonArray& catalogue, quint8 mask)
{
    // qCompress puts the uncompressed length in four bytes before the zlib data, and the mask
    // covers those too. XOR undoes itself: 0x78 with mask 0x5a becomes 0x22, and 0x22 becomes 0x78
    // again. A reader unmasks first, then calls qUncompress.
    QByteArray data = qCompress(QJsonDocument(catalogue).toJson(QJsonDocument::Compact));
    for (char& c : data)
        c ^= char(mask);
    return data;
}

bool Publisher::start()
{
    const QDir content(m_options.contentDir);
    QFile description(content.filePath(QStringLiteral("catalogue.json")));
    if (!description.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + description.fileName();
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(description.readAll());
    if (!doc.isArray()) {
        m_error = description.fileName() + QStringLiteral(" is not a JSON array");
        return false;
    }
    // Listening comes before the catalogue is built because the banner links contain base(), which
    // needs the port really in use.
    if (!m_http.listen(m_options.port, QHostAddress(m_options.host))) {
        m_error = QStringLiteral("cannot listen on port %1").arg(m_options.port);
        return false;
    }

    // Only the catalogue is reset here; m_seeded and m_web just grow, so start() is to be called
    // once per object.
    m_catalogue = QJsonArray();
    QStringList episodes; // id, date key, episode and hash of every seeded episode
    for (const QJsonValue& value : doc.array()) {
        QJsonObject p = value.toObject();
        const QString id = p.value(QStringLiteral("id")).toString();

        QJsonObject hashes = p.value(QStringLiteral("hash")).toObject();
        const QJsonObject numbers = p.value(QStringLiteral("episode")).toObject();
        // "media" episodes are listed in the catalogue's hashes; "web" ones only in search results.
        for (const QString& kind : {QStringLiteral("media"), QStringLiteral("web")}) {
            // take() removes the key, so these local file paths do not end up in the published
            // catalogue.
            const QJsonObject files = p.take(kind).toObject();
            for (auto it = files.begin(); it != files.end(); ++it) {
                const QString file = content.filePath(it.value().toString());
                const QString hash = m_seeder.seed(file, m_options.pieceSize);
                if (hash.isEmpty()) {
                    m_error = QStringLiteral("cannot seed ") + file;
                    return false;
                }
                m_seeded << hash;
                const QString episode = numbers.value(it.key()).toString();
                const QString fileName = QFileInfo(file).fileName();
                episodes << QStringList{id, it.key(), episode, hash}.join(QLatin1Char('\t'));
                if (kind == QLatin1String("media")) {
                    QJsonArray entries = hashes.value(it.key()).toArray();
                    entries.prepend(QStringLiteral("0720|") + hash + QLatin1Char('|') + fileName);
                    hashes.insert(it.key(), entries);
                } else {
                    const QString title = p.value(QStringLiteral("title")).toString();
                    // Both keys are shaped to match the search in serve(): "Some Show" becomes
                    // SOMESHOW, and a date key 2015.03.07 loses its dots and first two digits,
                    // leaving 150307. it.key() is copied because remove() changes the string in
                    // place.
                    m_web.append({title.toUpper().remove(QLatin1Char(' ')),
                                  QString(it.key()).remove(QLatin1Char('.')).mid(2), episode, hash, fileName,
                                  SampleContent::releaseName(title, episode, it.key(), QStringLiteral("720p"))});
                }
            }
        }
        if (!hashes.isEmpty())
            p.insert(QStringLiteral("hash"), hashes);

        const QString bannerFile = p.take(QStringLiteral("bannerFile")).toString();
        if (!bannerFile.isEmpty() && QFileInfo::exists(content.filePath(bannerFile))) {
            m_banners.insert(id, content.filePath(bannerFile));
            // The id is percent-encoded as it may hold spaces or slashes; serve() looks it up in
            // its decoded form.
            p.insert(QStringLiteral("banner"),
                     base() + QStringLiteral("/banner/") + QString::fromUtf8(QUrl::toPercentEncoding(id)));
        }
        m_catalogue.append(p);
    }

    const QString published = content.filePath(QStringLiteral("published"));
    QDir().mkpath(published);
    QFile data(published + QStringLiteral("/p.data"));
    if (!data.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write ") + data.fileName();
        return false;
    }
    data.write(encode(m_catalogue, m_options.mask));
    // Closing flushes the file; seed() hashes it from disk and must see all of it.
    data.close();
    QFile list(published + QStringLiteral("/episodes.txt"));
    if (list.open(QIODevice::WriteOnly))
        list.write((episodes.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The catalogue can only be hashed now that it holds the media hashes; its own hash goes out
    // through script().
    m_programHash = m_seeder.seed(data.fileName(), 16 * 1024);
    if (m_programHash.isEmpty()) {
        m_error = QStringLiteral("cannot seed the catalogue");
        return false;
    }
    m_seeded << m_programHash;

    if (!m_options.upgrade.isEmpty()) {
        // A stand-in image: the program only downloads it and shows it to the user.
        const QString image = published + QStringLiteral("/ZEBO_") + m_options.upgrade + QStringLiteral(".dmg");
        // An existing image is kept, and the fixed seed gives a new one the same content each
        // time, so its hash is stable for a given version. If seeding it fails, the script just
        // has no "U" line.
        if (!QFileInfo::exists(image))
            Seeder::makeFile(image, 2 * 1024 * 1024, 9);
        m_upgradeHash = m_seeder.seed(image, 256 * 1024);
        if (!m_upgradeHash.isEmpty())
            m_seeded << m_upgradeHash;
    }

    if (m_dht) {
        // Runs after the last seed() so that the first round covers all of m_seeded; the timer
        // repeats it twice a second.
        announceMissing();
        m_announceTimer.start(500);
    }
    for (const auto& peer : qAsConst(m_options.peers))
        m_seeder.connectTo(peer.second, peer.first);
    return true;
}

QString Publisher::script() const
{
    QString script = QStringLiteral("P|") + m_programHash + QLatin1Char('\n');
    if (!m_upgradeHash.isEmpty())
        script += QStringLiteral("U|") + m_options.upgrade + QStringLiteral("|M|") + m_upgradeHash + QLatin1Char('\n');
    if (!m_options.message.isEmpty())
        script += QStringLiteral("M|") + m_options.message + QLatin1Char('\n');
    return script;
}

// Dispatches on the decoded path, without the query. A banner that is unknown or cannot be opened
// falls through to the 404 at the end.
HttpServer::Response Publisher::serve(const QString& target)
{
    HttpServer::Response response;
    const QString path = QUrl(target).path();
    if (path == QLatin1String("/c")) {
        response.body = script().toUtf8();
        response.headers.append(qMakePair(QByteArray("Content-Type"),
                                          QByteArray("text/plain; charset=utf-8")));
        return response;
    }
    if (path.startsWith(QLatin1String("/banner/"))) {
        // Banners are found by programme id, never by a path taken from the request.
        QFile banner(m_banners.value(path.mid(8)));
        if (!banner.fileName().isEmpty() && banner.open(QIODevice::ReadOnly)) {
            response.body = banner.readAll();
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
            response.delayMs = m_options.bannerDelayMs;
            return response;
        }
    }
    if (path == QLatin1String("/search")) {
        // QUrlQuery leaves a plus sign as it is, so it is removed by hand along with spaces:
        // some+show+150307 becomes SOMESHOW150307, which contains both SOMESHOW and 150307.
        const QString q = QUrlQuery(QUrl(target)).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                              .toUpper().remove(QLatin1Char('+')).remove(QLatin1Char(' '));
        QString html = QStringLiteral("<html><body><div id=\"search\">\n");
        const auto link = [&](const QString& address, const QString& text) {
            // The address is a parameter of the redirect link, so its special characters are
            // encoded; text goes in as markup and may carry tags.
            html += QStringLiteral("<div class=\"g\"><h3 class=\"r\"><a href=\"/url?q=")
                    + QString::fromUtf8(QUrl::toPercentEncoding(address)) + QStringLiteral("&amp;sa=U&amp;ved=0\">")
                    + text + QStringLiteral("</a></h3></div>\n");
        };
        for (int i = 0; i < m_web.size(); ++i) {
            const WebEpisode& e = m_web.at(i);
            if (!q.contains(e.titleKey) || !q.contains(e.date))
                continue;
            // A page without a magnet link ranks first, the real one after it.
            link(base() + QStringLiteral("/page/none"),
                 e.titleKey + QStringLiteral(" <b>") + e.date + QStringLiteral("</b> 720p 미리보기"));
            // replace() works in place and e is const, hence the copy. The page number is the
            // index in m_web, so that list must keep its order once links are out.
            QString release = e.release;
            link(base() + QStringLiteral("/page/%1").arg(i),
                 release.replace(e.date, QStringLiteral("<b>") + e.date + QStringLiteral("</b>")));
        }
        html += QStringLiteral("</div></body></html>\n");
        response.body = html.toUtf8();
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        return response;
    }
    // The query is ignored: an announce for any torrent gets the same peer.
    if (path == QLatin1String("/announce")) {
        // A tracker that knows one peer, our seeder: a client that announces finds it at once
        // instead of waiting for the seeder to dial in.
        response.body = Seeder::trackerReply(m_options.host, m_seeder.port());
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
        return response;
    }
    if (path.startsWith(QLatin1String("/page/"))) {
        bool ok = false;
        const int i = path.mid(6).toInt(&ok);
        QString html = QStringLiteral("<html><body><p>ZEBO sample episode</p>");
        // Text such as "none" fails to convert and a number past the list is refused; both give a
        // page without a magnet link, still with status 200.
        if (ok && i >= 0 && i < m_web.size())
            html += QStringLiteral("<a href=\"magnet:?xt=urn:btih:") + m_web.at(i).hash + QStringLiteral("&dn=")
                    + QString::fromUtf8(QUrl::toPercentEncoding(m_web.at(i).fileName)) + QStringLiteral("\">magnet</a>");
        html += QStringLiteral("</body></html>\n");
        response.body = html.toUtf8();
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        return response;
    }
    response.status = 404;
    return response;
}
