/*
 * Turns mpv's node tree into Qt values, so the lists stay usable after the caller frees the node.
 * Each read starts from empty lists and sorts the entries by their type, dropping those that are
 * neither audio nor sub. The language lookup keeps no state and works on whichever list it is
 * handed.
 */
#include "stream/player/MpvTracks.h"

#include <QVariantMap>

#include <mpv/client.h>

namespace {

QVariant value(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        // The cast picks a QVariant constructor: int64_t can be long, which has none of its own.
        return qlonglong(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    default:
        // Nested or empty nodes become an invalid QVariant, which later reads as "", 0 or false.
        return {};
    }
}

} // namespace

void MpvTracks::clear()
{
    m_audio.clear();
    m_subtitles.clear();
}

void MpvTracks::read(const mpv_node* trackList)
{
    // Cleared before the check, so a null or non-array node leaves no tracks of an earlier file.
    clear();
    if (!trackList || trackList->format != MPV_FORMAT_NODE_ARRAY)
        return;
    const mpv_node_list* list = trackList->u.list;
    for (int i = 0; i < list->num; ++i) {
        const mpv_node& entry = list->values[i];
        if (entry.format != MPV_FORMAT_NODE_MAP)
            continue;
        QVariantMap fields;
        for (int k = 0; k < entry.u.list->num; ++k)
            fields.insert(QString::fromUtf8(entry.u.list->keys[k]), value(entry.u.list->values[k]));
        const QString type = fields.value(QStringLiteral("type")).toString();
        const QVariantMap track{{QStringLiteral("id"), fields.value(QStringLiteral("id")).toInt()},
                                {QStringLiteral("lang"), fields.value(QStringLiteral("lang")).toString()},
                                {QStringLiteral("title"), fields.value(QStringLiteral("title")).toString()},
                                {QStringLiteral("default"), fields.value(QStringLiteral("default")).toBool()},
                                {QStringLiteral("external"), fields.value(QStringLiteral("external")).toBool()},
                                {QStringLiteral("file"), fields.value(QStringLiteral("external-filename")).toString()},
                                {QStringLiteral("selected"), fields.value(QStringLiteral("selected")).toBool()}};
        if (type == QLatin1String("audio"))
            m_audio.append(track);
        else if (type == QLatin1String("sub"))
            m_subtitles.append(track);
    }
}

int MpvTracks::byLanguage(const QVariantList& tracks, const QString& lang)
{
    // Untagged tracks carry an empty lang, so an empty request would otherwise match the first of
    // them.
    if (lang.isEmpty())
        return 0;
    for (const QVariant& t : tracks) {
        const QVariantMap track = t.toMap();
        // Whole codes are compared, ignoring case: "KOR" finds "kor", but "en" does not find
        // "eng".
        if (track.value(QStringLiteral("lang")).toString().compare(lang, Qt::CaseInsensitive) == 0)
            return track.value(QStringLiteral("id")).toInt();
    }
    return 0;
}
