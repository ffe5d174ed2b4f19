#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The catalogue as the program keeps it: one file per programme, and the short rows the list
// pages show.
class ProgramFiles
{
public:
    // Writes the programme as its file unless the file already holds exactly these bytes, so an
    // unchanged catalogue leaves the files (and their modification times) alone. True when the
    // file was written.
    static bool save(const QJsonObject& program, const QString& path);

    // Compact JSON array with, per programme, only what a list row needs and the keys the list
    // sorts by: id, title, channel, begin, end, time, rating, genre, hasHash, newest (newest
    // hash date), lastKey (newest episode date) and lastEpisode (its episode text). The synopses
    // and hashes stay in the programme files, read when a programme is opened.
    static QByteArray rows(const QJsonArray& programs);
};
