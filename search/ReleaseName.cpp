/*
 * Reads title, episode and air date out of a release name by pattern matching. Each mark found
 * moves a cut position to the left, and the title is what stands before the earliest mark. For
 * "런닝맨.E687.261213.720p-NEXT.mp4" that gives "런닝맨", "687" and "2026.12.13".
 */
#include "search/ReleaseName.h"

#include <QDate>
#include <QRegularExpression>

ReleaseName ReleaseName::parse(const QString& name)
{
    static const QRegularExpression extension(
        QStringLiteral("\\.(mp4|mkv|avi|ts|m4v|webm|torrent)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression separators(QStringLiteral("[._+]"));
    static const QRegularExpression episodeTag(QStringLiteral("(?:^|[\\s\\-\\[(])(?:S\\d{1,2})?E(\\d{1,4})(?=$|[\\s\\-\\])])"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression episodeWord(QStringLiteral("(?:^|\\D)(\\d{1,4})\\s*회"));
    // The character after the digits is only looked at, not consumed, because the next number
    // needs it as its own leading separator: in "720720 261213" both are found.
    static const QRegularExpression sixDigits(QStringLiteral("(?:^|\\D)(\\d{6})(?=\\D|$)"));
    static const QRegularExpression quality(QStringLiteral("(?:^|\\s)\\d{3,4}p(?=\\s|-|$)"),
                                            QRegularExpression::CaseInsensitiveOption);

    ReleaseName out;
    QString text = name.trimmed();
    // The extension goes first, since its pattern needs the dot that the next step turns into a
    // space.
    text.remove(extension);
    text.replace(separators, QStringLiteral(" "));
    text = text.simplified();
    int cut = text.size();

    const QRegularExpressionMatch tag = episodeTag.match(text);
    if (tag.hasMatch()) {
        // The conversion to a number drops leading zeros, so "E07" gives "7".
        out.episode = QString::number(tag.captured(1).toInt());
        // The tag's start after the separator before it (a season's "S01" with it).
        cut = qMin(cut, tag.capturedStart() + (tag.capturedStart() > 0 ? 1 : 0));
    } else {
        const QRegularExpressionMatch word = episodeWord.match(text);
        if (word.hasMatch()) {
            out.episode = QString::number(word.captured(1).toInt());
            cut = qMin(cut, word.capturedStart(1));
        }
    }
    // The first six digits that make a date; a number that is none (a resolution, a group's
    // tag) is passed over.
    QRegularExpressionMatchIterator dates = sixDigits.globalMatch(text);
    while (dates.hasNext()) {
        const QRegularExpressionMatch d = dates.next();
        // The century is fixed at 20: "261213" is read as 20261213, while "261332" has no
        // thirteenth month and is skipped.
        const QDate date = QDate::fromString(QStringLiteral("20") + d.captured(1), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            continue;
        out.date = date.toString(QStringLiteral("yyyy.MM.dd"));
        cut = qMin(cut, d.capturedStart(1));
        break;
    }
    const QRegularExpressionMatch q = quality.match(text);
    if (q.hasMatch())
        cut = qMin(cut, q.capturedStart());
    // Removes what the cut leaves hanging, such as the bracket of "Title [".
    static const QRegularExpression trailing(QStringLiteral("[\\s\\-\\[(|]+$"));
    out.title = text.left(cut).remove(trailing).trimmed();
    if (out.title.isEmpty()) {
        // The marks come first ("261213 런닝맨 E687"): the title is what is left between them.
        QString rest = text.left(q.hasMatch() ? q.capturedStart() : text.size());
        rest.remove(episodeTag).remove(episodeWord).remove(sixDigits);
        out.title = rest.remove(trailing).simplified();
    }
    // A name made of marks only, such as "E687.mp4", keeps its whole text "E687" as title, so the
    // title is empty only when the text is.
    if (out.title.isEmpty())
        out.title = text;
    return out;
}
