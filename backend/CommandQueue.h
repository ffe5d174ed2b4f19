#pragma once

#include "bridge/CommandSink.h"

#include <QObject>
#include <QStringList>

#include <functional>

// The queue of command lines from the interface, the scripts and the services. A line runs when
// it reaches the head; one that defers (a download, a wait) stays there until next() moves on.
class CommandQueue : public QObject, public CommandSink
{
    Q_OBJECT

public:
    // Runs one line; true when the line is deferred and stays at the head.
    using Executor = std::function<bool(const QString& line)>;

    explicit CommandQueue(Executor execute, QObject* parent = nullptr);

    // "next" runs the head again (a line that deferred itself asks for its own turn).
    void command(QString line) override;
    // The head is done: the line behind it runs.
    void next();
    // Lets a line "wait" at the head go.
    void removeWait();
    // Lines that must run before everything queued, in their order.
    void prepend(const QStringList& lines);
    // The lines queued while produce runs go right behind the head, in their order: where they
    // would have gone had the head queued them itself as it ran.
    void queueBehindHead(const std::function<void()>& produce);
    // One line right behind the head (it runs at once when nothing is queued).
    void insertBehindHead(const QString& line);
    // Takes every queued copy of the line out; how many there were.
    int removeAll(const QString& line) { return m_lines.removeAll(line); }
    QString head() const { return m_lines.value(0); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // The lines still queued, the head first.
    QStringList& lines() { return m_lines; }

private:
    void run();

    Executor m_execute;
    QStringList m_lines;
    bool m_running = false;
    bool m_pending = false;
    // Where command() puts a line while queueBehindHead() runs (0: at the end).
    int m_insertAt = 0;
};
