/*
 * Builds an answer's text in two steps, the body and then the routing prefix where the destination
 * needs one.
 */
#include "ResponsePacket.h"

QString ResponseBody(const QString &responseName, const QString &parameters)
{
    if (parameters.isEmpty())
        return responseName;
    QString body;
    // The 1 is for the semicolon.
    body.reserve(responseName.size() + 1 + parameters.size());
    body += responseName;
    body += QLatin1Char(';');
    body += parameters;
    return body;
}

QString ResponsePacket(const QString &destination, const QString &defaultDestination, const QString &responseName,
                       const QString &parameters)
{
    QString body = ResponseBody(responseName, parameters);
    if (destination == defaultDestination)
        return body;
    // "P2" with "ShowResponse" and "Status=Normal;" gives
    // "destination=P2:ShowResponse;Status=Normal;".
    return QLatin1String("destination=") + destination + QLatin1Char(':') + body;
}
