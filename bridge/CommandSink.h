#pragma once

#include <QString>

// Where a service hands a command line: the queue runs it in turn, as it runs the interface's.
class CommandSink
{
public:
    virtual void command(QString line) = 0;

protected:
    ~CommandSink() = default;
};
