#include "PanelLists.h"

#include "FormatResult.h"
#include "PanelModel.h"
#include "ReadNumber.h"
#include "ValueFormat.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

const QString NoValue = QStringLiteral("-");
const QString DefaultFormat = QStringLiteral("%6.2f");

// The last item of a list whose key is caption ignoring case, as lines are
// found by caption; -1 when there is none. Of items that differ only in case,
// as a file may hold, the last one counts, for formats and dimensions alike.
int itemIgnoringCase(const TabulonModel &list, const QString &caption)
{
    const QLocale locale;
    const QString wanted = locale.toLower(caption);
    for (int i = list.itemCount() - 1; i >= 0; --i) {
        if (locale.toLower(list.keyAt(i)) == wanted)
            return i;
    }
    return -1;
}

QString valueIgnoringCase(const TabulonModel &list, const QString &caption)
{
    return list.valueAt(itemIgnoringCase(list, caption));
}

// wanted, or wanted with " (2)", " (3)"... when an item of list has it, ignoring case.
QString freeCaption(const TabulonModel &list, const QString &wanted)
{
    const auto taken = [&list](const QString &caption) {
        for (int i = 0; i < list.itemCount(); ++i) {
            if (list.keyAt(i).compare(caption, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QString caption = wanted;
    for (int k = 2; taken(caption); ++k)
        caption = QStringLiteral("%1 (%2)").arg(wanted).arg(k);
    return caption;
}

} // namespace

PanelLists::PanelLists(PanelModel &model)
    : FModel(model)
{
}

void PanelLists::addCaptionRows()
{
    for (int i = FCaptions.itemCount(); i < FModel.lineCount(); ++i) {
        const PanelLine &line = FModel.line(i);
        const QString own = line.Exists ? line.Caption : QString();
        const QString caption =
            freeCaption(FCaptions,
                        own.isEmpty() ? QCoreApplication::translate("PanelLists", "Line %1").arg(i + 1) : own);
        FCaptions.setValueOf(caption, line.Exists ? line.Dimension : QString());
    }
}

void PanelLists::applyCaptions()
{
    PanelModel &panel = FModel;
    const int lines = panel.lineCount();
    // Remembered top down, so the last line with a caption is its newest value.
    for (int i = 0; i < lines; ++i) {
        const PanelLine &line = panel.line(i);
        if (line.Exists)
            panel.values().remember(line.Caption, line.Text.isEmpty() ? NoValue : line.Text, panel.showsNumber(i));
    }

    const int items = FCaptions.itemCount();
    for (int j = 0; j < items; ++j) {
        const QString caption = FCaptions.keyAt(j);
        if (j < lines && panel.line(j).Exists) {
            panel.setCaption(j, caption);
            panel.setDimension(j, valueIgnoringCase(FCaptions, caption));
            const QString remembered = panel.values().recall(caption).value_or(QString());
            if (remembered.isEmpty())
                panel.setText(j, NoValue, false);
            else
                panel.setText(j, remembered, panel.values().recallsNumber(caption));
            panel.setFormat(j, QString());
        }
        // Every caption has a format string, also one beyond the last line. An item
        // just added has no key yet and gets one only when its caption is typed.
        if (caption.isEmpty())
            continue;
        const int format = itemIgnoringCase(FFormatStrings, caption);
        if (format < 0)
            FFormatStrings.setValueOf(caption, DefaultFormat);
        else if (FFormatStrings.valueAt(format).isEmpty())
            FFormatStrings.setValueAt(format, DefaultFormat);
    }
}

void PanelLists::applyFormatStrings()
{
    PanelModel &panel = FModel;
    const int items = FFormatStrings.itemCount();
    for (int i = 0; i < items; ++i) {
        const QString caption = FFormatStrings.keyAt(i);
        if (caption.isEmpty())
            continue;
        const QString format = valueIgnoringCase(FFormatStrings, caption);
        const std::optional<int> line = panel.findLine(caption);
        if (!line)
            continue;
        panel.setFormat(*line, format);
        if (format.isEmpty())
            continue;
        const QString text = panel.line(*line).Text;
        // Words and "-" stay as they are, and so does a number the format cannot take.
        if (const std::optional<double> number = ReadNumber(text)) {
            const FormatResult formatted = FormatFloat(format, *number);
            panel.setText(*line, formatted ? formatted.Text : text, true);
        }
    }
}

void PanelLists::applyButtonCaptions()
{
    for (int i = 0; i < FModel.buttonCount(); ++i) {
        const QString caption = FButtons.keyAt(i);
        if (!caption.isEmpty())
            FModel.setButton(i, {caption, FButtons.valueOf(caption)});
    }
}
