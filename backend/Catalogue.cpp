#include "backend/Catalogue.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

bool Catalogue::inflate(const QByteArray& compressed, int limit, QByteArray& out)
{
    // The first four bytes are qCompress's length header: qUncompress allocates by it, so a
    // forged header costs memory before a byte is inflated. Here it is skipped, and the output
    // grows only as the stream really produces data.
    if (compressed.size() <= 4)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData() + 4));
    stream.avail_in = uInt(compressed.size() - 4);
    out.clear();
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = ::inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        const int produced = int(sizeof buffer - stream.avail_out);
        if (out.size() + qint64(produced) > limit) {
            result = Z_MEM_ERROR;
            break;
        }
        out.append(buffer, produced);
        // No input left and no progress: the stream is cut short.
        if (result == Z_OK && stream.avail_in == 0 && produced == 0)
            break;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

QJsonArray Catalogue::sanitize(const QJsonArray& entries)
{
    static const char* const texts[] = {"id", "title", "banner", "time", "begin", "end", "rating", "genre"};
    static const char* const maps[] = {"episode", "synopsis", "hash"};
    QJsonArray out;
    for (const QJsonValue& value : entries) {
        if (!value.isObject())
            continue;
        QJsonObject p = value.toObject();
        for (const char* key : texts) {
            const QString k = QLatin1String(key);
            if (p.contains(k) && !p.value(k).isString())
                p.remove(k);
        }
        for (const char* key : maps) {
            const QString k = QLatin1String(key);
            if (p.contains(k) && !p.value(k).isObject())
                p.remove(k);
        }
        // "day" is a text, or two texts for a range.
        const QJsonValue day = p.value(QStringLiteral("day"));
        if (!day.isUndefined() && !day.isString()) {
            const QJsonArray range = day.toArray();
            if (!day.isArray() || range.size() != 2 || !range.at(0).isString() || !range.at(1).isString())
                p.remove(QStringLiteral("day"));
        }
        if (p.value(QStringLiteral("id")).toString().isEmpty())
            continue;
        out.append(p);
    }
    return out;
}

bool Catalogue::decode(const QByteArray& masked, quint8 mask, QJsonArray& programmes)
{
    QByteArray bytes = masked;
    for (char& c : bytes)
        c ^= char(mask);
    QByteArray text;
    if (!inflate(bytes, kMaxInflatedBytes, text))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    programmes = sanitize(document.array());
    return true;
}

bool Catalogue::decodeFile(const QString& path, quint8 mask, QJsonArray& programmes)
{
    QFile file(path);
    // A compressed catalogue larger than the inflated cap cannot be a real one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxInflatedBytes)
        return false;
    return decode(file.readAll(), mask, programmes);
}
