#include "FontText.h"

#include "ColorText.h"

#include <QCoreApplication>

QString FontText(const QString &name, int size, TColor color)
{
    return name + QLatin1String(", ") + QCoreApplication::translate("Orvane", "Color") + QLatin1String(": ")
           + ColorText(color) + QLatin1String(", ") + QCoreApplication::translate("Orvane", "Size")
           + QLatin1String(": ") + QString::number(size);
}
