#pragma once

#include <QString>

// The folders of the profile, set once at start; the cache folder follows the user's choice.
struct Paths
{
    QString data;
    QString program;
    QString banner;
    QString cache;
    QString search;
    QString google;
    QString resume;
    QString history;
    QString download;
};
