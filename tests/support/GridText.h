#pragma once
// The configuration text of a grid (captions, buttons, format strings) holding
// the given items in order, as the grid itself writes it. Header only: the tests
// that use it link the property bag.

#include "Arx.h"

#include <QList>
#include <QString>

#include <utility>

inline QString gridText(const QList<std::pair<QString, QString>> &items)
{
    TArx bag;
    bag.SetName(QStringLiteral("Tabulon2X"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString section = QStringLiteral("Item%1").arg(i + 1);
        bag.AddSection(QString(), section);
        bag.AddTextProperty(section, QStringLiteral("Key"), items[i].first);
        bag.AddTextProperty(section, QStringLiteral("Value"), items[i].second);
    }
    return bag.ArxXml();
}
