#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the command lines the dispatcher runs, from its "COMMAND :" debug lines, so a test
// can check what was sent and in which order. Other messages go on to the previous handler.
class CommandLog
{
public:
    CommandLog() { clear(); s_previous = qInstallMessageHandler(&CommandLog::handle); }
    ~CommandLog() { qInstallMessageHandler(s_previous); }

    static QStringList lines() { return s_lines; }
    // Every other debug line, as the program wrote it.
    static QStringList messages() { return s_messages; }
    static void clear() { s_lines.clear(); s_messages.clear(); }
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
        s_messages << message;
        if (s_previous && type != QtDebugMsg)
            s_previous(type, context, message);
    }

    static inline QStringList s_lines;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};
