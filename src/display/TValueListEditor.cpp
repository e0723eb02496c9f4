/*
 * Stores and looks up values through one ValueMemory; a memory passed in is not owned and must
 * outlive this widget.
 */
#include "TValueListEditor.h"

TValueListEditor::TValueListEditor(QWidget *parent, ValueMemory *memory)
    : QWidget(parent)
    , FMemory(memory ? memory : &FOwn)
{
    setVisible(false);
}

void TValueListEditor::InsertPair(const QString &caption, const QString &value)
{
    FMemory->remember(caption, value);
}

std::optional<QString> TValueListEditor::Lookup(const QString &caption) const
{
    return FMemory->recall(caption);
}
