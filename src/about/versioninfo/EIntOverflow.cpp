/*
 * Carries a Qt message through std::overflow_error as UTF-8 and back.
 */
#include "EIntOverflow.h"

EIntOverflow::EIntOverflow(const QString &message)
    : std::overflow_error(message.toStdString())
{
}

QString EIntOverflow::message() const
{
    return QString::fromStdString(what());
}
