/*
 * Keeps the QString message alongside the converted copy that std::runtime_error holds.
 */
#include "Arx.h"

ArxError::ArxError(const QString &message, qint64 line, qint64 column)
    : std::runtime_error(message.toStdString())
    , FMessage(message)
    , FLine(line)
    , FColumn(column)
{
}
