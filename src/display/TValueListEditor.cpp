#include "TValueListEditor.h"

#include <QLocale>

TValueListEditor::TValueListEditor(QWidget *parent)
    : QWidget(parent)
{
    setVisible(false);
}

QString TValueListEditor::key(const QString &caption) const
{
    return QLocale().toLower(caption);
}

void TValueListEditor::InsertPair(const QString &caption, const QString &value)
{
    FNewest.insert(key(caption), value);
}

std::optional<QString> TValueListEditor::Lookup(const QString &caption) const
{
    const auto it = FNewest.constFind(key(caption));
    if (it == FNewest.constEnd())
        return std::nullopt;
    return it.value();
}
