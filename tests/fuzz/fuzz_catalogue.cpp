// Catalogue files: masked, compressed JSON as a swarm may deliver it.
#include "backend/Catalogue.h"
#include "deployment/Deployment.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QJsonArray programmes;
    if (Catalogue::decode(QByteArray(reinterpret_cast<const char*>(data), int(size)),
                          Deployment::kDefaultCatalogueMask, programmes)) {
        // What the browse page is handed.
        QJsonDocument(programmes).toJson(QJsonDocument::Indented);
    }
    return 0;
}
