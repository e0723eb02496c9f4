#pragma once
// The text of a response packet.

#include <QString>

// Body is responseName, or responseName + ";" + parameters when parameters is
// not empty. The packet is the bare Body when destination equals
// defaultDestination exactly (letter case significant), otherwise
// "destination=" + destination + ":" + Body, so the answer always goes back to
// the station that asked.
QString ResponseBody(const QString &responseName, const QString &parameters);
QString ResponsePacket(const QString &destination, const QString &defaultDestination, const QString &responseName,
                       const QString &parameters);
