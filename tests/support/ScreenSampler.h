#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVector>
#include <QtTest>

#include <functional>

// What the TV page shows, read off the real window's items every 250 ms while a test waits:
// the texts a viewer reads (the file name at the top, the status and the title at the bottom,
// the phase over the picture, the time beside the slider) and the slider's on-disk ranges. A
// probe of the test's own (the truth at that moment, e.g. the bytes the library has) is taken
// with each sample, so the two can be held against each other afterwards.
class ScreenSampler : public QObject
{
public:
    struct Sample
    {
        qint64 ms = 0;
        QString fileName;
        QString status;
        QString title;
        // The line of notices over the status.
        QString bottom;
        QString phase;
        QString time;
        // [from, to) fractions of the file.
        QVector<QPair<double, double>> ranges;
        // What the test's probe said at that moment.
        qint64 truth = 0;
    };

    explicit ScreenSampler(QQmlApplicationEngine* engine, std::function<qint64()> probe = {})
        : m_root(engine->rootObjects().value(0))
        , m_probe(std::move(probe))
    {
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, [this] { take(); });
    }

    void start()
    {
        m_clock.start();
        m_samples.clear();
        take();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    const QVector<Sample>& samples() const { return m_samples; }

    QString text(const char* objectName) const
    {
        QObject* item = m_root ? m_root->findChild<QObject*>(QLatin1String(objectName)) : nullptr;
        if (!item)
            return QString();
        auto* quick = qobject_cast<QQuickItem*>(item);
        if (quick && !quick->isVisible())
            return QString();
        return item->property("text").toString();
    }

    // The "done" figure of a status line "12/36 MB    400 kB/s", -1 without one.
    static int megabytes(const QString& status)
    {
        static const QRegularExpression figure(QStringLiteral("^(\\d+)/(\\d+) MB"));
        const QRegularExpressionMatch match = figure.match(status);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    static double covered(const QVector<QPair<double, double>>& ranges)
    {
        double sum = 0;
        for (const auto& range : ranges)
            sum += range.second - range.first;
        return sum;
    }
    // The notice line over ms milliseconds of samples: each sample that is not the text
    // expected, with its time; empty when it held throughout.
    static QString bottomOtherThan(QQmlApplicationEngine* engine, const QString& expected, int ms)
    {
        ScreenSampler sampler(engine);
        sampler.start();
        QTest::qWait(ms);
        sampler.stop();
        QStringList other;
        for (const Sample& s : sampler.samples()) {
            if (s.bottom != expected)
                other << QStringLiteral("%1 ms: %2").arg(s.ms).arg(s.bottom);
        }
        return other.join(QStringLiteral(" | "));
    }

    // Each sample on a line, for a failure's message.
    QString dump() const
    {
        QStringList lines;
        for (const Sample& s : m_samples)
            lines << QStringLiteral("%1 ms | %2 | %3 | %4 | %5 | on screen %6 | truth %7")
                         .arg(s.ms)
                         .arg(s.fileName, s.title, s.status, s.phase)
                         .arg(covered(s.ranges), 0, 'f', 3)
                         .arg(s.truth);
        return lines.join(QLatin1Char('\n'));
    }

private:
    void take()
    {
        Sample s;
        s.ms = m_clock.elapsed();
        s.fileName = text("_FILE_NAME_");
        s.status = text("_TORRENT_STATUS_");
        s.title = text("_TITLE_EPISODE_");
        s.bottom = text("_TV_BOTTOM_");
        s.phase = text("_PHASE_");
        s.time = text("_TIME_");
        QObject* slider = m_root ? m_root->findChild<QObject*>(QStringLiteral("_POSITION_")) : nullptr;
        if (slider) {
            for (const QVariant& range : slider->property("m_ranges").toList()) {
                const QVariantList pair = range.toList();
                if (pair.size() == 2)
                    s.ranges.append({pair.at(0).toDouble(), pair.at(1).toDouble()});
            }
        }
        if (m_probe)
            s.truth = m_probe();
        m_samples.append(s);
    }

    QObject* m_root;
    std::function<qint64()> m_probe;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QVector<Sample> m_samples;
};
