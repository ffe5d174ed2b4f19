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

// Cuts at a character boundary: a UTF-8 sequence is never split.
QByteArray capped(const QString& message)
{
    QByteArray bytes = message.toUtf8();
    if (bytes.size() <= LogFile::kMaxLineBytes)
        return bytes;
    const int total = bytes.size();
    int cut = LogFile::kMaxLineBytes;
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    bytes += " [... " + QByteArray::number(total - cut) + " bytes more]";
    return bytes;
}

} // namespace

LogFile::LogFile(const QString& path, qint64 maxBytes, int keep)
    : m_path(path)
    , m_maxBytes(maxBytes)
    , m_keep(qMax(1, keep))
    , m_file(path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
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
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    // What the user watched and searched for is nobody else's business on a shared machine.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void LogFile::startRun(const QString& header)
{
    QMutexLocker lock(&m_mutex);
    // Room for the run's start-up in one file, with its header.
    if (QFileInfo(m_path).size() > m_maxBytes / 2)
        rotate(false);
    m_header = header;
    m_rotations = 0;
    append(QtInfoMsg, header);
}

void LogFile::write(QtMsgType type, const QString& message)
{
    QMutexLocker lock(&m_mutex);
    append(type, message);
    if (m_file.isOpen() && m_file.size() >= m_maxBytes) {
        // Once the run has filled every file kept, its first file is the oldest: keep it.
        rotate(!m_header.isEmpty() && m_rotations >= m_keep);
        ++m_rotations;
        if (!m_header.isEmpty())
            append(QtInfoMsg, m_header + QStringLiteral(" (continued)"));
    }
}

void LogFile::append(QtMsgType type, const QString& message)
{
    if (!openFile()) {
        // The file cannot be written (a data folder that is read-only): warnings and errors
        // are not lost for it, they go to the terminal; the file takes the lines again once
        // it can be opened.
        if (!s_echo && type != QtDebugMsg && type != QtInfoMsg) {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            std::fflush(stderr);
        }
        return;
    }
    QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    line += ' ';
    line += kindOf(type);
    line += ' ';
    // One message, one line: embedded breaks would split a message into lines that look like
    // separate entries.
    line += capped(QString(message).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
    line += '\n';
    m_file.write(line);
    m_file.flush();
}

void LogFile::rotate(bool keepRunStart)
{
    m_file.close();
    const QString base = m_path + QLatin1Char('.');
    // Keeping the run's start means the oldest file stays and the one after it goes.
    const int last = keepRunStart ? m_keep - 1 : m_keep;
    if (last < 1) {
        QFile::remove(m_path);
        return;
    }
    QFile::remove(base + QString::number(last));
    for (int i = last - 1; i >= 1; --i)
        QFile::rename(base + QString::number(i), base + QString::number(i + 1));
    QFile::rename(m_path, base + QStringLiteral("1"));
}

void LogFile::install(LogFile* log, bool echo)
{
    s_log = log;
    s_echo = echo;
    qInstallMessageHandler(handler);
}
