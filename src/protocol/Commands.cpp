// The six remote commands.
#include "ColorText.h"
#include "CommandTable.h"
#include "DecimalSeparator.h"
#include "Postrel.h"
#include "ProtocolWords.h"
#include "ReadNumber.h"
#include "TFrameAbout.h"
#include "TNumira.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "ValueFormat.h"

#include <QCheckBox>
#include <QLabel>

namespace {

namespace W = ProtocolWords;

// Words of the protocol from outside: compared whole, ASCII case ignored, locale never consulted.
constexpr auto same = &ProtocolWords::sameWord;

// The one entry of GetVersion and Show: no ";" after it.
QString singleEntry(QStringView key, QStringView result)
{
    QString entry = key.toString();
    entry += QLatin1Char('=');
    entry += result;
    return entry;
}

void addEntry(QString &parameters, const QString &key, QStringView result)
{
    parameters += key;
    parameters += QLatin1Char('=');
    parameters += result;
    parameters += QLatin1Char(';');
}

// The text a line shows for a received value: the number through the line's
// format, else the text through it, else the text as it came.
QString lineText(const QString &format, const QString &value)
{
    if (format.isEmpty())
        return value;
    if (const std::optional<double> number = ReadNumber(value)) {
        if (FormatResult r = FormatFloat(format, *number))
            return r.Text;
    }
    if (FormatResult r = FormatText(format, value))
        return r.Text;
    return value;
}

} // namespace

void TfrmConfiguration::ExecuteCommand(const QString &Source)
{
    // A copy: the list must stay as it is while the command runs, whatever it sends.
    const QList<ValueRec> values = FCollector.ValueList();
    QString P;

    // GetValue and GetTagColor: every parameter named "Value" asks for one line.
    // An answer past what a connection may queue is never sent (the transport
    // closes the connection instead), so it is not built past that either.
    const auto requests = [&](auto &&answer) {
        for (const ValueRec &v : values) {
            if (P.size() > postrel::MaxSendQueueBytes)
                break;
            if (!same(v.Name, W::Value)) {
                addEntry(P, v.Name, W::Error);
                continue;
            }
            TNumira *line = nullptr;
            if (!FindLineByCaption(v.Value, line) || !line) {
                addEntry(P, v.Value, W::Error);
                continue;
            }
            addEntry(P, v.Value, answer(line));
        }
    };

    switch (LookupCommand(FCollector.CurrentCommand())) {
    case CommandIndex::GetValue:
        requests([](const TNumira *line) {
            const QString shown = line->strValue();
            return shown.isEmpty() ? W::Error.toString() : DecimalToWire(shown);
        });
        SendResponse(Source, W::GetValueResponse.toString(), P);
        break;

    case CommandIndex::SetValue:
        for (const ValueRec &v : values) {
            TNumira *line = nullptr;
            if (!FindLineByCaption(v.Name, line) || !line) {
                addEntry(P, v.Name, W::Error);
                continue;
            }
            line->setStrValue(lineText(line->FormatString(), DecimalFromWire(v.Value)));
            if (SendSetValueOKCheckBox->isChecked())
                addEntry(P, v.Name, W::OK);
        }
        if (!P.isEmpty())
            SendResponse(Source, W::SetValueResponse.toString(), P);
        break;

    case CommandIndex::GetTagColor:
        requests([](const TNumira *line) { return TagColorText(line->TagColor()); });
        SendResponse(Source, W::GetTagColorResponse.toString(), P);
        break;

    case CommandIndex::SetTagColor:
        for (const ValueRec &v : values) {
            std::optional<TColor> color = ReadColorText(v.Value);
            if (!color)
                color = ReadColorText(QString(QLatin1String("cl") + v.Value));
            TNumira *line = nullptr;
            if (!color || !FindLineByCaption(v.Name, line) || !line) {
                addEntry(P, v.Name, W::Error);
                continue;
            }
            line->setTagColor(*color);
            if (SendSetValueOKCheckBox->isChecked())
                addEntry(P, v.Name, W::OK);
        }
        if (!P.isEmpty())
            SendResponse(Source, W::SetTagColorResponse.toString(), P);
        break;

    case CommandIndex::GetVersion:
        SendResponse(Source, W::GetVersionResponse.toString(),
                     singleEntry(W::Version, FrameAbout->LabelVersion->text()));
        break;

    case CommandIndex::Show: {
        if (values.isEmpty())
            return;
        for (const ValueRec &v : values) {
            if (!same(v.Name, W::Value))
                return;
        }
        const QString &argument = values.last().Value;
        const auto status = [](bool visible) {
            return singleEntry(W::Status, visible ? W::Visible : W::Hidden);
        };
        if (same(argument, W::Hide)) {
            frmMain->hide();
            SendResponse(Source, W::ShowResponse.toString(), status(false));
        } else if (same(argument, W::Normal)) {
            // Visible again in whatever state it had, minimised or maximised included.
            frmMain->setVisible(true);
            frmMain->raise();
            SendResponse(Source, W::ShowResponse.toString(), status(true));
        } else if (same(argument, W::Status)) {
            SendResponse(Source, W::ShowResponse.toString(), status(frmMain->isVisible()));
        }
        break;
    }

    case CommandIndex::Unknown:
        if (SendUnknownCmdCheckBox->isChecked() && !IsAnswerName(FCollector.CurrentCommand()))
            SendResponse(Source, W::UnknownCommand.toString(), QString());
        break;
    }
}
