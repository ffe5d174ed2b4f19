#pragma once

#include <QString>

// The first line of every run in the log: which ZEBO, on which libraries, system, session and
// renderer, so a report can be read without asking. Needs the application object.
namespace RunHeader {
QString text();
}
