#pragma once

#include "backend/BackEnd.h"

#include <QStringList>
#include <QtGlobal>

// Collects the command lines a back end runs, whole and in order, from its lineRan signal (follow
// each back end a test makes), and every other debug line the program writes. Messages other than
// debug lines go on to the previous handler.
class CommandLog
{
public:
    CommandLog() { clear(); s_previous = qInstallMessageHandler(&CommandLog::handle); }
    ~CommandLog() { qInstallMessageHandler(s_previous); }

    static void follow(BackEnd* backEnd)
    {
        QObject::connect(backEnd, &BackEnd::lineRan, backEnd, [](const QString& line) { s_lines << line; });
    }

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
        // The lines themselves come from the signal.
        // ZEBO_TEST_ECHO=1 shows every line as it comes, for a test that fails only somewhere else.
        static const bool echo = qEnvironmentVariableIntValue("ZEBO_TEST_ECHO") != 0;
        if (message.startsWith(QLatin1String("COMMAND : ")) && !echo)
            return;
        if (!message.startsWith(QLatin1String("COMMAND : ")))
            s_messages << message;
        if (s_previous && (type != QtDebugMsg || echo))
            s_previous(type, context, message);
    }

    static inline QStringList s_lines;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};
