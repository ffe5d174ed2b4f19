#pragma once

#include <QString>
#include <QVariantList>

struct mpv_node;

// The audio and subtitle tracks of the file libmpv has loaded, as the player bar lists them:
// each a map of id, lang, title, default, external (with the file it was read from) and
// selected. Built from mpv's "track-list".
class MpvTracks
{
public:
    void read(const mpv_node* trackList);
    void clear();

    const QVariantList& audio() const { return m_audio; }
    const QVariantList& subtitles() const { return m_subtitles; }

    // The id of the first track of the list in language lang (mpv's code, "kor", "eng"), 0 when
    // none has it.
    static int byLanguage(const QVariantList& tracks, const QString& lang);

private:
    QVariantList m_audio;
    QVariantList m_subtitles;
};
