/*
 * Finds the torrent of one episode and hands its hash to playback, or passes it on as a remote
 * command. For automatic play start() first tries hashes already known; otherwise it takes a
 * recent result file or searches the web. gotSearchResults() builds records of three fields: text,
 * page address and hash. getPage() walks these from m_page, and gotPage() settles one, ending the
 * search or stepping to the next. Requests run one at a time through the Http base, whose m_data
 * the two slots read; m_hash and m_page carry the state between the calls.
 */
#include "search/Search.h"

#include "bridge/ObjectNames.h"
#include "deployment/Deployment.h"
#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/Paths.h"
#include "stream/episode/Playback.h"
#include "stream/torrent/TorrentLink.h"
#include "storage/FileUtil.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Only lower case passes, so a hash has to be lowered before it gets here, as gotPage() does with
// a scraped one.
bool validHash(const QString& hash)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{40}$"));
    return pattern.match(hash).hasMatch();
}

// The trackers of a scraped link that the session is given: web and UDP trackers only, a few,
// of a sane length (a page is anyone's to write).
QStringList scrapedTrackers(const QStringList& trackers)
{
    constexpr int kMaxTrackers = 10;
    constexpr int kMaxLength = 512;
    QStringList kept;
    for (const QString& tracker : trackers) {
        const QUrl url(tracker, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (tracker.size() > kMaxLength || !url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("udp")))
            continue;
        // Duplicates are dropped before they count, so the limit is ten different trackers;
        // refused ones do not count either.
        if (!kept.contains(tracker))
            kept << tracker;
        if (kept.size() == kMaxTrackers)
            break;
    }
    return kept;
}

} // namespace

Search::Search(const Bridge& bridge, CommandSink& sink, const Paths& paths, CatalogueView& catalogue,
               const ListFile& playLog, Playback& playback)
    : Http(nullptr)
    , m_bridge(bridge)
    , m_sink(sink)
    , m_paths(paths)
    , m_catalogue(catalogue)
    , m_playLog(playLog)
    , m_playback(playback)
{
}

void Search::command(const QString& line)
{
    m_sink.command(line);
}

// Turns a double episode into the number of its pair: "13-14" gives 14 / 2 = 7. With nothing after
// the dash, as in "13-", the text comes back unchanged.
QString Search::filterCombined(QString episode)
{
    if (episode.contains(QLatin1Char('-'))) {
        const QStringList pieces = episode.split(QLatin1Char('-'));
        if (!pieces.value(1).isEmpty())
            return QString::number(pieces.at(1).toInt() / 2);
    }
    return episode;
}

// Builds the tag that result rows carry: "7" becomes "E07", "687" becomes "E687", and "13-14"
// becomes "E07" by way of filterCombined().
QString Search::addE(QString episode)
{
    if (episode.indexOf(QLatin1Char('-')) > 0)
        episode = filterCombined(episode);
    return episode.size() == 1 ? QStringLiteral("E0") + episode : QStringLiteral("E") + episode;
}

// Puts the six digits of m_date back into the catalogue's form: "261213" becomes "2026.12.13".
QString Search::dateKey() const
{
    return QStringLiteral("20") + m_date.mid(0, 2) + QLatin1Char('.') + m_date.mid(2, 2) + QLatin1Char('.')
           + m_date.mid(4, 2);
}

// Gives one pair of title and file list for each catalogue entry with this id. An entry without
// files on the date still appears, with an empty list, so callers must allow for that.
QList<QPair<QString, QJsonArray>> Search::catalogueFiles() const
{
    QList<QPair<QString, QJsonArray>> out;
    const QString key = dateKey();
    for (const QJsonValue& value : m_catalogue.programmes()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("id")).toString() == m_id)
            out.append({entry.value(QStringLiteral("title")).toString(),
                        entry.value(QStringLiteral("hash")).toObject().value(key).toArray()});
    }
    return out;
}

QString Search::query() const
{
    const QString tag = addE(m_episode);
    QString q = QStringLiteral("magnet:?xt=urn:btih:+") + m_title + QLatin1Char('+') + m_date;
    // An episode with a dot in it is searched by title and date alone.
    if (!tag.contains(QLatin1Char('.')))
        q += QLatin1Char('+') + tag;
    return q.replace(QLatin1Char(' '), QLatin1Char('+'));
}

// An id the catalogue has no title for returns before stop(), so a search already running goes on
// undisturbed.
void Search::start(QString id, QString episode, QString date, bool autoPlay, QString hash)
{
    const QJsonObject program = m_catalogue.program(id);
    if (!program.contains(QStringLiteral("title")))
        return;
    // A request of an earlier search must not complete against this one, nor hold up its own.
    stop();

    m_program = program;
    m_title = program.value(QStringLiteral("title")).toString().toUpper();
    m_id = id;
    m_episode = episode;
    // "2026.12.13" loses its dots and its century and becomes "261213", the form that result rows
    // are compared with.
    m_date = date.remove(QLatin1Char('.')).mid(2);
    // -1 means that no result record is being tried. A known hash then goes through gotPage()
    // without touching m_results, and if it proves invalid the search ends there.
    m_page = -1;
    m_hash = hash;
    m_trackers.clear();
    m_auto = autoPlay;
    m_skipHosts = QStringList{Deployment::skipHost()};
    showStatus(QStringLiteral("searching"));

    if (m_auto) {
        // A hash of 40 characters makes gotPage() skip reading m_data, so it can be called
        // directly without a request.
        if (m_hash.size() == 40) {
            gotPage();
            return;
        }
        // The play log is matched on id in column 0 and episode in column 1; column 2 of the entry
        // found holds the hash.
        const int known = m_playLog.find(0, id, 1, episode);
        if (known >= 0 && m_playLog.m_entries.at(known).size() >= 8) {
            m_hash = m_playLog.m_entries.at(known).at(2);
            qDebug() << "KNOWN HASH A:" << m_hash;
            gotPage();
            return;
        }
        for (const auto& [title, files] : catalogueFiles()) {
            if (files.isEmpty())
                continue;
            // The first file is the fallback, replaced by the first one whose leading field is
            // "0720".
            QString chosen = files.first().toString();
            for (const QJsonValue& f : files) {
                if (f.toString().section(QLatin1Char('|'), 0, 0) == QLatin1String("0720")) {
                    chosen = f.toString();
                    break;
                }
            }
            // The fields are quality, hash and file name; without the second there is nothing to
            // play.
            const QStringList fields = chosen.split(QLatin1Char('|'));
            if (fields.size() < 2)
                continue;
            qDebug() << "STIMPACK:" << title << fields.at(1);
            m_hash = fields.at(1);
            gotPage();
            return;
        }
    }

    const QString path = m_paths.google + QLatin1Char('/') + id + QLatin1Char('_') + episode;
    const QFileInfo info(path);
    // Results are reused for ten minutes. An older file is removed before load(), so m_results
    // comes up empty and a new search is made.
    if (info.exists() && info.lastModified().secsTo(QDateTime::currentDateTime()) > 600)
        QFile::remove(path);
    m_results.init(path, 1024);
    m_results.load();
    m_page = 0;
    if (m_results.m_entries.isEmpty()) {
        m_results.clear();
        search();
    } else {
        showStatus(QStringLiteral("results"));
        showResults();
        if (m_auto)
            getPage();
    }
}

QString Search::firstMagnet(const QString& page)
{
    // The link ends where its attribute's quote, its tag or white space begins.
    static const QRegularExpression link(QStringLiteral("magnet:\\?[^\"'<>\\s]{1,4096}"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = link.match(page);
    // In HTML source the '&' between a link's parameters is written "&amp;", and it must be turned
    // back before the link can be split.
    return match.hasMatch() ? match.captured(0).replace(QLatin1String("&amp;"), QLatin1String("&")) : QString();
}

void Search::getPage()
{
    // Records settled without a request (a known hash that turns out invalid) move the walk on
    // from inside gotPage(); that comes back here as a flag, so a long list of such records is
    // a loop, not a recursion one frame deep per record.
    if (m_walking) {
        m_walkOn = true;
        return;
    }
    m_walking = true;
    do {
        // Cleared before walkOne(), which may set it again through gotPage(). When walkOne()
        // starts a request instead, the flag stays false and the loop ends; the slot begins a new
        // walk later.
        m_walkOn = false;
        walkOne();
    } while (m_walkOn);
    m_walking = false;
}

void Search::walkOne()
{
    if (m_page < 0 || m_page >= m_results.m_entries.size()) {
        showStatus(QStringLiteral("noresults"));
        return;
    }
    const QStringList record = m_results.m_entries.at(m_page);
    // Catalogue records come with their hash, and scraped ones gain it once gotPage() has read
    // their page; either way no request is needed. The trackers are cleared because they belong to
    // the link read last.
    if (record.value(2).size() == 40) {
        if (!record.value(1).isEmpty())
            qDebug() << "KNOWN HASH B:" << record.at(2);
        else
            qDebug() << "STIMPACK:" << record.value(0);
        m_hash = record.at(2);
        m_trackers.clear();
        gotPage();
        return;
    }
    get(record.value(1), QString(), this, SLOT(gotPage()));
    qDebug() << "GET PAGE :" << record.value(1);
}

// Runs both as the slot of a page request and as a direct call with m_hash already set; the length
// of m_hash tells the two apart.
void Search::gotPage()
{
    if (m_hash.size() != 40) {
        // The whole link, whichever form its hash takes (hex or base32), and its trackers: a
        // scraped episode often has few peers beyond them.
        const TorrentLink link = TorrentLink::read(firstMagnet(m_data));
        // A page without a valid link leaves the hash empty, which the check below refuses, so the
        // walk moves on.
        m_hash = link.isValid() ? link.hash.toLower() : QString();
        m_trackers = link.isValid() ? scrapedTrackers(link.trackers) : QStringList();
    }
    if (!validHash(m_hash)) {
        qDebug() << "ERROR: Invalid Magnet";
        // With three records the walk steps from 0 to 1 to 2 and reports no results after the
        // last. For m_page -1 there is nothing to step to.
        if (m_page >= 0 && m_page < m_results.m_entries.size() - 1) {
            ++m_page;
            // An invalid value that is 40 characters long would otherwise stop the next call from
            // reading its page.
            m_hash.clear();
            getPage();
        } else {
            showStatus(QStringLiteral("noresults"));
        }
        return;
    }

    // In this mode the episode is not played here. The hash goes out as a "show" command, with its
    // fields in the order Remote::dispatch() reads them: hash, id, episode, date.
    if (m_bridge.getProperty(ObjectName::Main, QStringLiteral("m_rm")).toBool()) {
        command(QStringLiteral("remote|show|") + m_hash + QLatin1Char('|') + m_id + QLatin1Char('|')
                + m_episode + QLatin1Char('|') + dateKey());
        command(QStringLiteral("busy|stop"));
        return;
    }

    // The hash is saved into the record, so a later walk over the same results takes it from there
    // instead of fetching the page again.
    if (m_page >= 0 && m_page < m_results.m_entries.size() && m_results.m_entries.at(m_page).size() > 2) {
        m_results.m_entries[m_page][2] = m_hash;
        m_results.save();
    }

    m_status = QStringLiteral("found");
    m_playback.found({m_hash, m_id, m_episode, m_title, dateKey()}, m_catalogue.isPublished(m_hash, m_id), m_trackers);
}

// The busy commands depend on their order: texts, image and actions are set first, and "start"
// comes last.
void Search::showStatus(QString status)
{
    m_status = status;
    if (status == QLatin1String("searching")) {
        m_bridge.callMethod(ObjectName::Busy, QStringLiteral("clearList"));
        command(QStringLiteral("busy|setTextA|_Searching_"));
        // The numeric conversion drops leading zeros, so the date "260105" is shown as "1월 5일".
        command(QStringLiteral("busy|setTextB|") + m_title + QLatin1Char(' ') + m_episode + QStringLiteral("회 ")
                + QString::number(m_date.mid(2, 2).toInt()) + QStringLiteral("월 ")
                + QString::number(m_date.mid(4, 2).toInt()) + QStringLiteral("일"));
        command(QStringLiteral("busy|setImage|search.svg"));
        command(QStringLiteral("busy|setActionCancel|search;cancel"));
        if (m_auto) {
            command(QStringLiteral("busy|start|cancel"));
        } else {
            command(QStringLiteral("busy|setActionOk|{connect}"));
            command(QStringLiteral("busy|start|search"));
        }
    } else if (status == QLatin1String("results")) {
        // Automatic play goes on to a record by itself, so the user is not asked to choose.
        if (!m_auto) {
            command(QStringLiteral("busy|setTextA|_SelectFile_"));
            command(QStringLiteral("busy|setImage|search.svg"));
        }
    } else if (status == QLatin1String("noresults")) {
        qDebug() << "SEARCH FAILED!!!";
        // A message the user closes: read at leisure, and without the results' empty box and OK.
        command(QStringLiteral("busy|setTextA|_NoFile_"));
        command(QStringLiteral("busy|setImage|cancel.svg"));
        command(QStringLiteral("busy|start|message"));
    }
}

// Rows are appended in the order of m_entries, the order m_page counts in.
void Search::showResults()
{
    QStringList objects;
    for (const QStringList& record : qAsConst(m_results.m_entries)) {
        objects << QStringLiteral("{\"fileName\":") + jsonString(record.value(0))
                       + QStringLiteral(",\"id\":") + jsonString(m_id)
                       + QStringLiteral(",\"episode\":") + jsonString(m_episode)
                       + QStringLiteral(",\"date\":") + jsonString(m_date) + QLatin1Char('}');
    }
    m_bridge.callMethod(ObjectName::ListFile, QStringLiteral("append"),
                        QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']'));
}

void Search::search()
{
    const QString q = query();
    qDebug() << q;
    get(Deployment::searchBase() + QStringLiteral("/search?q=") + q, QString(), this, SLOT(gotSearchResults()));
}

// Catalogue files are added first, then the rows of the result page held in m_data. Failed or
// empty pages therefore still leave the catalogue's files to choose from.
void Search::gotSearchResults()
{
    for (const auto& [title, files] : catalogueFiles()) {
        for (const QJsonValue& f : files) {
            const QStringList fields = f.toString().split(QLatin1Char('|'));
            if (fields.size() < 3)
                continue;
            const QString& file = fields.at(2);
            // A file name with a dash in it must mention the episode to be kept, unless the
            // episode has a dot.
            if (file.indexOf(QLatin1Char('-')) > 0 && !file.contains(m_episode)
                && !m_episode.contains(QLatin1Char('.')))
                continue;
            qDebug() << "STIMPACK:" << title << fields.at(1);
            // "0720" becomes "0720P" and then "720P", while "1080" becomes "1080P" and keeps its
            // first digit.
            QString quality = fields.at(0) + QLatin1Char('P');
            if (quality.startsWith(QLatin1Char('0')))
                quality.remove(0, 1);
            m_results.add({file, QString(), fields.at(1)}, quality == QLatin1String("720P"));
        }
    }

    const QString tag = addE(m_episode);
    // The row text below loses its spaces and is upper-cased; the title was upper-cased in start()
    // and loses its spaces here, so the two can be compared.
    const QString titleKey = QString(m_title).remove(QLatin1Char(' '));
    const bool combined = m_episode.indexOf(QLatin1Char('-')) > 0;
    // The page is read once per quality, so scraped rows are added in this order of preference,
    // and "ANY" picks up the rows that name none of the three.
    for (const char* token : {"720P", "1080P", "360P", "ANY"}) {
        const QString quality = QLatin1String(token);
        int pos = 0;
        for (;;) {
            const QString address = extract(m_data, pos, QStringLiteral("class=\"r\"><a href=\"/url?q"),
                                            QStringLiteral("="), QStringLiteral("&amp"));
            if (pos < 0)
                break;
            bool skip = false;
            // An empty host has to be left out, because every address contains the empty string
            // and all rows would be skipped.
            for (const QString& host : qAsConst(m_skipHosts))
                skip = skip || (!host.isEmpty() && address.contains(host));
            if (skip)
                continue;
            const QString text = extract(m_data, pos, QStringLiteral("\""), QStringLiteral(">"),
                                         QStringLiteral("</a>"))
                                     .remove(QStringLiteral("<b>"))
                                     .remove(QStringLiteral("</b>"))
                                     .toUpper()
                                     .remove(QLatin1Char(' '));
            if (pos < 0)
                break;
            // For "13-14" a row must carry "E07" or "13-14회"; a single episode is not checked here
            // and rests on title and date.
            if (combined && !text.contains(tag) && !text.contains(m_episode + QStringLiteral("회")))
                continue;
            if (!text.contains(titleKey) || !text.contains(m_date)
                || !(text.contains(quality) || quality == QLatin1String("ANY")))
                continue;
            // A row taken in an earlier pass matches "ANY" again, so a text already listed is not
            // added twice. The hash stays empty until gotPage() has read the page.
            if (m_results.find(0, text, -1, QString()) < 0)
                m_results.add({text, QUrl::fromPercentEncoding(address.toUtf8()), QString()}, false);
        }
    }

    if (m_results.m_entries.isEmpty()) {
        showStatus(QStringLiteral("noresults"));
    } else {
        showStatus(QStringLiteral("results"));
        showResults();
        if (m_auto)
            getPage();
    }
}
