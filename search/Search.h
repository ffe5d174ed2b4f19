#pragma once

#include "net/Http.h"

#include <QString>

// Finds the torrent of an episode. The fields below are what the torrent session reads while a
// found torrent connects: the status word and the episode being searched.
class Search : public Http
{
    Q_OBJECT

public:
    explicit Search(QObject* parent = nullptr);

    // "connecting" while a found torrent waits for its metadata, "finished" once handed over.
    QString m_status;
    QString m_hash;
    QString m_id;
    QString m_episode;
};
