#include "search/Search.h"

Search::Search(QObject* parent)
    : Http(parent)
{
}
