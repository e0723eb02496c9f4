/*
 * Writes, reads and carries over the flag that makes a panel button ask before sending. Buttons
 * are indexed from 0 in the model but numbered from 1 in section names, and buttonSection() gives
 * writer and reader the same name. Reading collects a message per faulty button, so one bad entry
 * does not cost the others their options.
 */
#include "ButtonOptionsSection.h"

#include "Arx.h"
#include "KeepUnknown.h"
#include "PanelModel.h"

#include <QObject>
#include <QRegularExpression>

namespace {

const QString ButtonPrefix = QStringLiteral("Button");
const QString AskKey = QStringLiteral("AskBeforeSending");

QString buttonSection(int index)
{
    return ButtonPrefix + QString::number(index + 1);
}

// The subsection of a button 1..count, named as this version writes it.
bool isButtonSection(const QString &name, int count)
{
    // At most nine digits are matched, so toInt() cannot overflow. "Button12" yields 12, while
    // "Button0" and "Button03" do not match.
    static const QRegularExpression button(QStringLiteral("^Button([1-9][0-9]{0,8})$"));
    const QRegularExpressionMatch match = button.match(name);
    return match.hasMatch() && match.captured(1).toInt() <= count;
}

QString buttonName(const PanelModel &model, int index)
{
    const QString caption = model.button(index).Caption;
    return caption.isEmpty() ? QObject::tr("button %1").arg(index + 1)
                             : QObject::tr("button %1 (%2)").arg(index + 1).arg(caption);
}

} // namespace

QString ButtonOptionsXml(const PanelModel &model)
{
    TArx bag;
    bag.SetName(ButtonOptionsSectionName);
    bool needed = false;
    for (int i = 0; i < model.buttonCount(); ++i) {
        // Only true is ever written; a button left out reads back as false.
        if (!model.buttonAsks(i))
            continue;
        needed = true;
        bag.AddSection(QString(), buttonSection(i));
        bag.AddBooleanProperty(buttonSection(i), AskKey, true);
    }
    return needed ? bag.ArxXml() : QString();
}

ButtonOptionsRead ReadButtonOptions(const TArx &store, const PanelModel &model)
{
    ButtonOptionsRead read;
    // Every button starts as false, so the early return and the skipped buttons below need no
    // further handling.
    read.Asks.resize(model.buttonCount(), false);
    const QString root = ButtonOptionsSectionName;
    if (!store.SectionExists(QString(), root))
        return read;
    for (int i = 0; i < model.buttonCount(); ++i) {
        const QString name = buttonSection(i);
        // Properties are addressed by dotted path, "ButtonOptions.Button2" for index 1, whereas
        // SectionExists() takes parent and name apart.
        const QString path = root + QLatin1Char('.') + name;
        if (!store.SectionExists(root, name) || !store.PropertyExists(path, AskKey))
            continue;
        try {
            // A throw happens before the assignment, so the button keeps false, as the message
            // says.
            read.Asks[i] = store.BooleanPropertyValue(path, AskKey);
        } catch (const ArxError &e) {
            read.Errors.append(
                QObject::tr("%1, %2: %3; it sends without asking").arg(buttonName(model, i), AskKey, e.message()));
        }
    }
    return read;
}

void KeepUnknownButtonOptions(TArx &store, const TArx &previous, int previousButtonCount)
{
    // The earlier button count decides which subsections are known: with 3 buttons then, Button3
    // is recognised and Button4 is not.
    KeepUnknownInSection(
        store, previous, ButtonOptionsSectionName,
        [previousButtonCount](const QString &name) { return isButtonSection(name, previousButtonCount); },
        [](const QString &) { return false; }, [](const QString &key) { return key == AskKey; });
}
