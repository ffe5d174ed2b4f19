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
    // Above the largest catalogue the program is built for: 5,000 programmes of 50 dated
    // episodes, synopses and hashes each inflate to about 68 MB.
    static constexpr int kMaxInflatedBytes = 96 * 1024 * 1024;

    // The programmes of a catalogue file, or false (and programmes untouched) when the bytes
    // are not a catalogue: wrong mask, not zlib, too large, not a JSON array.
    static bool decode(const QByteArray& masked, quint8 mask, QJsonArray& programmes);
    static bool decodeFile(const QString& path, quint8 mask, QJsonArray& programmes);

    // The zlib stream of qCompress output, inflated up to limit bytes, each piece of output
    // handed to sink as it comes; false when the stream is damaged, incomplete or longer than
    // limit, or when sink returns false (which stops the inflation).
    static bool inflate(const QByteArray& compressed, int limit, const std::function<bool(const char*, int)>& sink);

    // One entry of the array: true, with the programme in programme, when it is an object with
    // a non-empty text "id"; a known field of the wrong type is dropped (texts stay texts, the
    // date-keyed maps stay objects), unknown fields pass unchanged.
    static bool sanitize(const QJsonValue& entry, QJsonObject& programme);
};
