#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

// The catalogue file: masked bytes of a qCompress layout (a 4-byte big-endian length, then a
// zlib stream) holding a UTF-8 JSON array of programme objects. Decoding never trusts what the
// file says about itself: the inflated size is capped whatever the length header claims, and
// entries that are not usable programme objects are dropped.
class Catalogue
{
public:
    // A zip bomb is told by how far it inflates, not by a size a large catalogue could reach:
    // real catalogues (dated synopses, hashes) inflate ten to fifteen times, zlib at most about a
    // thousand. Small files may go further (short texts compress less well, but "[]" still
    // inflates a few times), hence the floor.
    static constexpr qint64 kMaxRatio = 64;
    static constexpr qint64 kMinInflateLimit = 1024 * 1024;
    // The compressed file itself: 20,000 programmes of 50 episodes take about 40 MB.
    static constexpr qint64 kMaxFileBytes = 512 * 1024 * 1024;
    // What one programme may hold. Its text as a whole (beyond it the catalogue is refused: the
    // text is held whole to be parsed), and per field (beyond it the field is dropped, logged).
    static constexpr int kMaxProgrammeBytes = 4 * 1024 * 1024;
    static constexpr int kMaxTextChars = 16 * 1024;
    // Dated entries per map ("episode", "synopsis", "hash"): the newest are kept.
    static constexpr int kMaxEpisodes = 2000;

    // The inflated size a compressed stream of this many bytes may reach.
    static qint64 inflateLimit(qint64 compressedBytes)
    {
        return qMax(kMinInflateLimit, compressedBytes * kMaxRatio);
    }

    // The programmes of a catalogue file, or false (and programmes untouched) when the bytes
    // are not a catalogue: wrong mask, not zlib, inflating too far, a programme too large, not a
    // JSON array.
    static bool decode(const QByteArray& masked, quint8 mask, QJsonArray& programmes);
    static bool decodeFile(const QString& path, quint8 mask, QJsonArray& programmes);

    // The zlib stream of qCompress output, inflated up to limit bytes, each piece of output
    // handed to sink as it comes; false when the stream is damaged, incomplete or longer than
    // limit, or when sink returns false (which stops the inflation).
    static bool inflate(const QByteArray& compressed, qint64 limit, const std::function<bool(const char*, int)>& sink);

    // One entry of the array: true, with the programme in programme, when it is an object with
    // a non-empty text "id"; a known field of the wrong type is dropped (texts stay texts, the
    // date-keyed maps stay objects), unknown fields pass unchanged. Texts longer than
    // kMaxTextChars are dropped, and maps keep their kMaxEpisodes newest dates.
    static bool sanitize(const QJsonValue& entry, QJsonObject& programme);
};
