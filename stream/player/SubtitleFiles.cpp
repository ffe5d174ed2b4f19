#include "stream/player/SubtitleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

bool SubtitleFiles::isSubtitle(const QString& path)
{
    static const QStringList suffixes{QStringLiteral("smi"), QStringLiteral("sami"), QStringLiteral("srt"),
                                      QStringLiteral("ass"), QStringLiteral("ssa"), QStringLiteral("vtt")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

bool SubtitleFiles::belongsTo(const QString& subtitlePath, const QString& videoPath)
{
    const QFileInfo subtitle(subtitlePath);
    const QFileInfo video(videoPath);
    if (!isSubtitle(subtitlePath) || subtitle.path() != video.path())
        return false;
    const QString base = video.completeBaseName();
    const QString name = subtitle.completeBaseName();
    // The video's name, alone or followed by a language part after a dot.
    return name.compare(base, Qt::CaseInsensitive) == 0
           || (name.size() > base.size() && name.at(base.size()) == QLatin1Char('.')
               && name.startsWith(base, Qt::CaseInsensitive));
}

QString SubtitleFiles::utf8(const QString& path, const QString& copyDir)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    QTextCodec* utf = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    utf->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return path;
    QTextCodec* korean = QTextCodec::codecForName("CP949");
    if (!korean)
        korean = QTextCodec::codecForName("EUC-KR");
    if (!korean || !QDir().mkpath(copyDir))
        return QString();
    QString text = korean->toUnicode(bytes);
    // A SAMI file names its own charset; the copy is UTF-8 whatever it said.
    text.replace(QStringLiteral("charset=euc-kr"), QStringLiteral("charset=utf-8"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("charset=ks_c_5601-1987"), QStringLiteral("charset=utf-8"), Qt::CaseInsensitive);
    QSaveFile copy(QDir(copyDir).filePath(QFileInfo(path).fileName()));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(text.toUtf8()) < 0 || !copy.commit())
        return QString();
    return copy.fileName();
}
