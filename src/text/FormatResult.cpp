#include "FormatResult.h"

#include <QCoreApplication>

QString FormatResult::errorText() const
{
    const qsizetype column = Position + 1;
    switch (Error) {
    case FormatError::None:
        return {};
    case FormatError::Malformed:
        return QCoreApplication::translate("Orvane", "Format string: incomplete or unknown specifier at character %1")
            .arg(column);
    case FormatError::ArgumentType:
        return QCoreApplication::translate("Orvane",
                                           "Format string: the specifier at character %1 does not fit the value")
            .arg(column);
    case FormatError::MissingArgument:
        return QCoreApplication::translate("Orvane",
                                           "Format string: the specifier at character %1 asks for a second value")
            .arg(column);
    case FormatError::OutOfRange:
        return QCoreApplication::translate("Orvane", "Format string: width or precision above 1000 at character %1")
            .arg(column);
    case FormatError::ValueOutOfRange:
        return QCoreApplication::translate("Orvane", "Format string: the value does not fit the integer specifier at "
                                                     "character %1")
            .arg(column);
    }
    return {};
}
