#include "app/LogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

LogFile* s_log = nullptr;
bool s_echo = false;

const char* kindOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "D";
    case QtInfoMsg:
        return "I";
    case QtWarningMsg:
        return "W";
    case QtCriticalMsg:
        return "C";
    case QtFatalMsg:
        return "F";
    }
    return "?";
}

void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (s_log)
        s_log->write(type, message);
    if (s_echo) {
        const QByteArray line = message.toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

} // namespace

LogFile::LogFile(const QString& path, qint64 maxBytes, int keep)
    : m_path(path)
    , m_maxBytes(maxBytes)
    , m_keep(qMax(1, keep))
    , m_file(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
}

LogFile::~LogFile()
{
    if (s_log == this)
        install(nullptr, s_echo);
}

bool LogFile::openFile()
{
    if (m_file.isOpen())
        return true;
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void LogFile::write(QtMsgType type, const QString& message)
{
    QMutexLocker lock(&m_mutex);
    if (!openFile())
        return;
    QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    line += ' ';
    line += kindOf(type);
    line += ' ';
    // One message, one line: embedded breaks would split a message into lines that look like
    // separate entries.
    line += QString(message).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toUtf8();
    line += '\n';
    m_file.write(line);
    m_file.flush();
    if (m_file.size() >= m_maxBytes)
        rotate();
}

void LogFile::rotate()
{
    m_file.close();
    QFile::remove(m_path + QLatin1Char('.') + QString::number(m_keep));
    for (int i = m_keep - 1; i >= 1; --i)
        QFile::rename(m_path + QLatin1Char('.') + QString::number(i),
                      m_path + QLatin1Char('.') + QString::number(i + 1));
    QFile::rename(m_path, m_path + QStringLiteral(".1"));
}

void LogFile::install(LogFile* log, bool echo)
{
    s_log = log;
    s_echo = echo;
    qInstallMessageHandler(handler);
}
