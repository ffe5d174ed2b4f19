#include "backend/CommandQueue.h"

CommandQueue::CommandQueue(Executor execute, QObject* parent)
    : QObject(parent)
    , m_execute(std::move(execute))
{
}

void CommandQueue::command(QString line)
{
    if (line.isEmpty())
        return;
    if (line == QLatin1String("next")) {
        if (!m_lines.isEmpty())
            run();
        return;
    }
    if (m_insertAt > 0 && !m_lines.isEmpty()) {
        m_lines.insert(qMin(m_insertAt++, m_lines.size()), line);
        return;
    }
    m_lines.append(line);
    if (m_lines.size() == 1)
        run();
}

void CommandQueue::queueBehindHead(const std::function<void()>& produce)
{
    const int outer = m_insertAt;
    m_insertAt = 1;
    produce();
    m_insertAt = outer;
}

void CommandQueue::insertBehindHead(const QString& line)
{
    if (m_lines.isEmpty())
        command(line);
    else
        m_lines.insert(1, line);
}

void CommandQueue::next()
{
    if (m_lines.isEmpty())
        return;
    m_lines.removeFirst();
    if (!m_lines.isEmpty())
        command(QStringLiteral("next"));
}

void CommandQueue::removeWait()
{
    if (!m_lines.isEmpty() && m_lines.first() == QLatin1String("wait"))
        next();
}

void CommandQueue::prepend(const QStringList& lines)
{
    for (int i = lines.size() - 1; i >= 0; --i)
        m_lines.prepend(lines.at(i));
}

void CommandQueue::run()
{
    // A run of immediate lines is a loop here rather than a recursion through next(), so a long
    // script cannot exhaust the stack; the order is the same: the next line starts before
    // control returns to the event loop.
    if (m_running) {
        m_pending = true;
        return;
    }
    m_running = true;
    do {
        m_pending = false;
        if (!m_execute(m_lines.first()))
            next();
    } while (m_pending && !m_lines.isEmpty());
    m_running = false;
}
