#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the command lines the dispatcher runs, from its "COMMAND :" debug lines, so a test
// can check what was sent and in which order. Other messages go on to the previous handler.
class CommandLog
{
public:
    CommandLog() { s_lines.clear(); s_previous = qInstallMessageHandler(&CommandLog::handle); }
    ~CommandLog() { qInstallMessageHandler(s_previous); }

    static QStringList lines() { return s_lines; }
    static void clear() { s_lines.clear(); }
    // Lines that begin with prefix, in order.
    static QStringList starting(const QString& prefix)
    {
        QStringList out;
        for (const QString& l : qAsConst(s_lines))
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        static const QString marker = QStringLiteral("COMMAND : ");
        if (message.startsWith(marker)) {
            s_lines << message.mid(marker.size());
            return;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
