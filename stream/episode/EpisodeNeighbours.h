#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// The episodes aired before and after one of a programme, as the catalogue lists them (a map of
// air dates, "yyyy.MM.dd", to the episodes of the day separated by '|'): what the end of an
// episode offers next, and where the desktop's next and previous buttons go.
class EpisodeNeighbours
{
public:
    // prevEpisode, prevDate, nextEpisode, nextDate; empty texts where there is none.
    static QVariantMap of(const QJsonObject& programme, const QString& episode);
};
