#include "remote/Remote.h"

void Remote::broadcast(QString)
{
}

void Remote::sendStats(QString)
{
}
