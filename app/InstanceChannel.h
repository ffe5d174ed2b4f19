#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// How a second start reaches the running instance: the running one listens on a local socket
// named like its single-instance guard, a second start writes its argument there (its length,
// then its bytes) and exits.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(const QString& name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // For the running instance, which holds the guard: a socket a crashed instance left behind
    // is removed first, as nobody else can be listening.
    bool listen();

    // For a second start; waits up to timeoutMs for the running instance, which may still be
    // starting. True once the argument is written.
    static bool send(const QString& name, const QString& argument, int timeoutMs = 5000);

    // An argument as the running instance can read it, whatever its working folder: paths are
    // made absolute, links stay as they are.
    static QString normalised(const QString& argument);

signals:
    void received(QString argument);

private:
    void accept();

    const QString m_name;
    QLocalServer* m_server = nullptr;
};
