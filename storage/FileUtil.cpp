#include "storage/FileUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

#include <cstring>
#include <vector>

namespace {

// Where an object names a member again after an earlier value of that name was an object or an
// array, or -1. Only nesting, strings and names are followed: whether the text is JSON at all is
// the parser's to say, so whatever this walk does not understand is left to it.
int repeatedContainerMember(const QByteArray& text)
{
    struct Level
    {
        bool object = false;
        bool expectName = false;
        bool awaitingValue = false;
        // Names as their bytes in the text (the walk keeps no copies); an escaped one decoded.
        QByteArray name;
        // Names of this object whose value so far was an object or an array: only these leak when
        // named again, and a programme has few of them beside its many plain ones.
        QSet<QByteArray> containers;
    };
    // The parser refuses deeper nesting itself; the walk stops there so its own stack stays small.
    constexpr int kDeepest = 1024;
    std::vector<Level> levels;
    const char* p = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':')
            continue;
        if (!levels.empty() && levels.back().awaitingValue) {
            Level& level = levels.back();
            level.awaitingValue = false;
            if (level.containers.contains(level.name))
                return i;
            if (c == '{' || c == '[')
                level.containers.insert(level.name);
        }
        if (c == '"') {
            // Texts are most of a catalogue's bytes: their end is found a quote at a time, a
            // quote ending the text when an even number of backslashes stands before it.
            const int start = i + 1;
            int end = start;
            for (;;) {
                const auto* quote = static_cast<const char*>(std::memchr(p + end, '"', size_t(n - end)));
                if (!quote) {
                    end = n;
                    break;
                }
                end = int(quote - p);
                int backslashes = 0;
                while (end - 1 - backslashes >= start && p[end - 1 - backslashes] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0)
                    break;
                ++end;
            }
            i = end;
            if (levels.empty() || !levels.back().object || !levels.back().expectName)
                continue;
            Level& level = levels.back();
            const bool escapes = std::memchr(p + start, '\\', size_t(end - start)) != nullptr;
            // Escaped names are read by the parser itself, so "\u0061" and "a" compare as it does;
            // any other name is its UTF-8 bytes, as the parser reads them.
            level.name = escapes ? QJsonDocument::fromJson('[' + text.mid(start - 1, end - start + 2) + ']').array().at(0).toString().toUtf8()
                                 : QByteArray::fromRawData(p + start, end - start);
            level.expectName = false;
            level.awaitingValue = true;
        } else if (c == '{' || c == '[') {
            if (int(levels.size()) >= kDeepest)
                return -1;
            levels.emplace_back();
            levels.back().object = c == '{';
            levels.back().expectName = c == '{';
        } else if (c == '}' || c == ']') {
            if (!levels.empty())
                levels.pop_back();
        } else if (c == ',') {
            if (!levels.empty() && levels.back().object)
                levels.back().expectName = true;
        }
    }
    return -1;
}

} // namespace

QJsonDocument parseJson(const QByteArray& text, QJsonParseError* error)
{
    const int repeated = repeatedContainerMember(text);
    if (repeated >= 0) {
        qWarning() << "JSON REFUSED: a member named again after an object or array at" << repeated;
        if (error) {
            error->error = QJsonParseError::IllegalValue;
            error->offset = repeated;
        }
        return QJsonDocument();
    }
    return QJsonDocument::fromJson(text, error);
}

QJsonObject loadJson(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return parseJson(file.readAll()).object();
}

void saveJson(QJsonObject object, QString path)
{
    // Written beside the target and renamed over it, so a crash or a full disk leaves the old
    // record rather than a truncated one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // A short write (disk full) is not an error to QSaveFile: check the count.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

int listFiles(QString dir, QList<QFileInfo>& files)
{
    // Symbolic links are never followed nor listed: a torrent may carry a link to any folder of
    // the machine, and what lies behind it is not ours to size or delete. Not following links
    // also means a link loop cannot make the walk endless.
    dir = QDir::cleanPath(dir);
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Unsorted);
    int count = 0;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QFileInfo info(dir + QLatin1Char('/') + name);
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            listFiles(info.absoluteFilePath(), files);
        } else if (info.isFile()) {
            files.append(info);
            ++count;
        }
    }
    return count;
}

bool removeDir(QString const& path)
{
    const QFileInfo top(path);
    // A link given as the folder itself goes, not what it points to.
    if (top.isSymLink())
        return QFile::remove(path);
    QDir dir(path);
    if (!dir.exists())
        return true;
    QList<QFileInfo> files;
    listFiles(path, files);
    for (const QFileInfo& f : files) {
        if (!QFile::remove(f.absoluteFilePath()))
            return false;
    }
    // removeRecursively() unlinks symbolic links without descending into them.
    return dir.removeRecursively();
}

bool isHash(const QString& s)
{
    if (s.size() != 40)
        return false;
    for (const QChar c : s) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

QString findHashFromPath(QString path, const QString& boundary)
{
    const QString stop = QDir::cleanPath(boundary);
    QString current = QDir::cleanPath(path);
    for (;;) {
        const QFileInfo info(current);
        if (isHash(info.fileName()))
            return info.fileName();
        const QString parent = info.path();
        if (parent == current || parent.isEmpty() || !QFileInfo::exists(parent)
            || (!stop.isEmpty() && QDir::cleanPath(parent) == stop))
            return QString();
        current = parent;
    }
}


QString hashToHex(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex());
}

QString extract(QString text, int& pos, QString start, QString from, QString to)
{
    const int s = text.indexOf(start, pos);
    if (s < 0) {
        pos = -1;
        return QString();
    }
    const int f = text.indexOf(from, s + start.size());
    if (f < 0) {
        pos = -1;
        return QString();
    }
    const int begin = f + from.size();
    const int t = text.indexOf(to, begin);
    if (t < 0) {
        pos = -1;
        return QString();
    }
    pos = t + to.size();
    return text.mid(begin, t - begin);
}

QString remove(QString text, QString chars)
{
    for (const QChar c : chars)
        text.remove(c);
    return text;
}

QString jsonString(const QString& s)
{
    const QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
