#pragma once

#include <QString>

// What a release name ("런닝맨.E687.261213.720p-NEXT.mp4", a magnet's display name, a torrent's
// name) says of its episode, read by the marks the search looks for in result rows: the episode
// tag "E687" (or "687회"), the air date as six digits (yymmdd) and the title before them.
struct ReleaseName
{
    QString title;
    QString episode;
    // "yyyy.MM.dd", as the catalogue keys its dates; empty when the name carries none.
    QString date;

    static ReleaseName parse(const QString& name);
};
