#pragma once

#include <QByteArray>
#include <QString>

// The program's own options, read before any application object exists (the single-instance
// guard decides first). Qt's own options pass through untouched, with their values.
struct CommandLine
{
    enum class Action { Run, Help, Version, Refuse };

    Action action = Action::Run;
    bool verbose = false;
    // The link or file to open, as given.
    QString argument;
    // Why the command line is refused (Action::Refuse).
    QString error;

    static CommandLine parse(int argc, const char* const argv[]);
    static QByteArray usage();
};
