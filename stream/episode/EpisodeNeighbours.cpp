/*
 * Flattens a programme's air dates into one list of episodes and reads the entries on either side
 * of the one asked for. The result holds all four keys from the start, so an unknown episode or an
 * end of the list leaves empty texts.
 */
#include "stream/episode/EpisodeNeighbours.h"

#include <QPair>
#include <QStringList>

QVariantMap EpisodeNeighbours::of(const QJsonObject& programme, const QString& episode)
{
    QVariantMap result{{QStringLiteral("prevEpisode"), QString()}, {QStringLiteral("prevDate"), QString()},
                       {QStringLiteral("nextEpisode"), QString()}, {QStringLiteral("nextDate"), QString()}};
    if (episode.isEmpty())
        return result;
    // The keys of a JSON object come sorted, and the dates sort as text: this is airing order.
    const QJsonObject days = programme.value(QStringLiteral("episode")).toObject();
    QList<QPair<QString, QString>> aired;
    for (auto it = days.begin(); it != days.end(); ++it) {
        for (const QString& e : it.value().toString().split(QLatin1Char('|'), Qt::SkipEmptyParts))
            aired.append({it.key(), e});
    }
    // The first match wins if an episode is listed twice. With 2024.01.01 holding 1|2 and
    // 2024.01.08 holding 3, asking for 2 finds index 1: the previous is 1, of the same day, and
    // the next is 3, of 2024.01.08.
    int at = -1;
    for (int i = 0; i < aired.size() && at < 0; ++i) {
        if (aired.at(i).second == episode)
            at = i;
    }
    if (at < 0)
        return result;
    if (at > 0) {
        result.insert(QStringLiteral("prevEpisode"), aired.at(at - 1).second);
        result.insert(QStringLiteral("prevDate"), aired.at(at - 1).first);
    }
    if (at + 1 < aired.size()) {
        result.insert(QStringLiteral("nextEpisode"), aired.at(at + 1).second);
        result.insert(QStringLiteral("nextDate"), aired.at(at + 1).first);
    }
    return result;
}
