/*
 * Keeps the message twice: for what() and unconverted as a QString.
 */
#include "TNexoCmdProtocol5X.h"

NexoError::NexoError(const QString &message)
    : std::runtime_error(message.toStdString())
    , FMessage(message)
{
}
