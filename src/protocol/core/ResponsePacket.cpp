#include "ResponsePacket.h"

QString ResponsePacket(const QString &destination, const QString &defaultDestination,
                       const QString &responseName, const QString &parameters)
{
    QString body = parameters.isEmpty() ? responseName : responseName + QLatin1Char(';') + parameters;
    if (destination == defaultDestination)
        return body;
    return QLatin1String("destination=") + destination + QLatin1Char(':') + body;
}
