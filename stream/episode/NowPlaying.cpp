/*
 * Keeps the figures QML binds to and signals a change only when there is one. A setter compares
 * the whole group it is given with what is stored, returns silently when nothing differs, and
 * otherwise stores all of it before the one signal, so a binding never reads half an update. The
 * composed texts are built anew at each read from the stored fields.
 */
#include "stream/episode/NowPlaying.h"

#include <QFileInfo>
#include <QQmlEngine>

NowPlaying::NowPlaying(QObject* parent)
    : QObject(parent)
{
}

void NowPlaying::registerType()
{
    // The engine calls this factory when the singleton is first used and owns the object it
    // returns, hence no parent; each engine gets its own instance.
    qmlRegisterSingletonType<NowPlaying>("Zebo.Media", 1, 0, "NowPlaying",
                                         [](QQmlEngine*, QJSEngine*) -> QObject* { return new NowPlaying; });
}

QString NowPlaying::titleLine() const
{
    QStringList parts;
    if (!m_title.isEmpty())
        parts.append(m_title);
    if (!m_episode.isEmpty())
        parts.append(m_episode + QStringLiteral("회"));
    // Only a full ten-character date is shown, less the first two digits of its year: "2026.12.13"
    // becomes "(26.12.13)". A date of another length is left out.
    if (m_airDate.size() == 10)
        parts.append(QLatin1Char('(') + m_airDate.mid(2) + QLatin1Char(')'));
    return parts.join(QLatin1Char(' '));
}

QString NowPlaying::fileName() const
{
    return m_filePath.isEmpty() ? QString() : QFileInfo(m_filePath).fileName();
}

QString NowPlaying::statusText(qint64 done, qint64 size, qint64 rate)
{
    // Until the torrent's files are known there is no size to count against.
    if (size <= 0)
        return QString::number(rate / 1000) + QStringLiteral(" kB/s");
    // Units are decimal and the division drops the rest: 734500000 of 1400000000 bytes at 2350999
    // bytes a second reads "734/1400 MB    2350 kB/s".
    return QString::number(done / 1000000) + QLatin1Char('/') + QString::number(size / 1000000)
           + QStringLiteral(" MB    ") + QString::number(rate / 1000) + QStringLiteral(" kB/s");
}

QString NowPlaying::statusLine() const
{
    return m_hash.isEmpty() ? QString() : statusText(m_bytesOnDisk, m_size, m_rate);
}

void NowPlaying::setIdentity(const QString& hash, const QString& programId, const QString& episode,
                             const QString& title, const QString& airDate, const QString& filePath)
{
    if (hash == m_hash && programId == m_programId && episode == m_episode && title == m_title
        && airDate == m_airDate && filePath == m_filePath)
        return;
    m_hash = hash;
    m_programId = programId;
    m_episode = episode;
    m_title = title;
    m_airDate = airDate;
    m_filePath = filePath;
    emit identityChanged();
}

void NowPlaying::setDownload(qint64 bytesOnDisk, qint64 size, qint64 rate, int peers, double progress,
                             const QVariantList& ranges)
{
    // qFuzzyCompare is relative and useless when one side is 0, where progress starts; adding 1 to
    // both sides avoids that.
    if (bytesOnDisk == m_bytesOnDisk && size == m_size && rate == m_rate && peers == m_peers
        && qFuzzyCompare(1 + progress, 1 + m_progress) && ranges == m_ranges)
        return;
    m_bytesOnDisk = bytesOnDisk;
    m_size = size;
    m_rate = rate;
    m_peers = peers;
    m_progress = progress;
    m_ranges = ranges;
    emit downloadChanged();
}

void NowPlaying::setWaitPercent(int percent)
{
    if (percent == m_waitPercent)
        return;
    m_waitPercent = percent;
    emit waitPercentChanged();
}

void NowPlaying::setStage(Stage stage)
{
    if (stage == m_stage)
        return;
    m_stage = stage;
    emit stageChanged();
}

void NowPlaying::setNotice(const QString& notice, const QString& detail, const QString& folder)
{
    if (notice == m_notice && detail == m_noticeDetail && folder == m_noticeFolder)
        return;
    m_notice = notice;
    m_noticeDetail = detail;
    m_noticeFolder = folder;
    emit noticeChanged();
}

void NowPlaying::setFiles(const QStringList& files, const QVariantList& indexes, int row)
{
    if (files == m_files && indexes == m_fileIndexes && row == m_fileRow)
        return;
    m_files = files;
    m_fileIndexes = indexes;
    m_fileRow = row;
    emit filesChanged();
}

void NowPlaying::clear()
{
    // The identity goes first: statusLine is read again on downloadChanged and is empty only once
    // the hash is. The other order would leave "0 kB/s" standing there.
    setIdentity({}, {}, {}, {}, {}, {});
    setDownload(0, 0, 0, 0, 0, {});
    setWaitPercent(-1);
    setStage(Idle);
    setNotice({});
    setFiles({}, {}, -1);
}
