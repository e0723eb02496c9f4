#include "CommandExecutor.h"

#include "ColorText.h"
#include "CommandTable.h"
#include "DecimalSeparator.h"
#include "PanelModel.h"
#include "ProtocolWords.h"

#include <QScopedValueRollback>

#include <algorithm>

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

void addEntry(QString &parameters, QStringView key, QStringView result)
{
    // Sized once and written in place: an answer of many entries costs no append per part.
    const qsizetype at = parameters.size();
    // The 2 extra characters are "=" and ";": key "A" with result "OK" adds 5, giving "A=OK;". The
    // resize may move the buffer, so key and result must not be views of parameters itself.
    parameters.resize(at + key.size() + result.size() + 2);
    QChar *out = std::copy(key.begin(), key.end(), parameters.data() + at);
    *out++ = QLatin1Char('=');
    out = std::copy(result.begin(), result.end(), out);
    *out = QLatin1Char(';');
}

CommandAnswer answer(QStringView responseName, QString parameters)
{
    return {responseName.toString(), std::move(parameters)};
}

// SetValue and SetTagColor answer only when there is something to say.
std::optional<CommandAnswer> answerIfAny(QStringView responseName, QString parameters)
{
    if (parameters.isEmpty())
        return std::nullopt;
    return answer(responseName, std::move(parameters));
}

} // namespace

// The model is held by reference and must outlive the executor.
CommandExecutor::CommandExecutor(PanelModel &model, qint64 answerLimit)
    : FModel(model)
    , FAnswerLimit(answerLimit)
{
}

std::optional<CommandAnswer> CommandExecutor::run(const QString &command, const QList<ValueRec> &values)
{
    switch (LookupCommand(command)) {
    case CommandIndex::GetValue:
        return getValue(values);
    case CommandIndex::SetValue:
        return setValue(values);
    case CommandIndex::GetTagColor:
        return getTagColor(values);
    case CommandIndex::SetTagColor:
        return setTagColor(values);
    case CommandIndex::GetVersion:
        return getVersion();
    case CommandIndex::Show:
        return show(values);
    // Run by the owner of the alarms (AlarmCommands), not on the panel model.
    case CommandIndex::AckAlarm:
    case CommandIndex::ShelveAlarm:
    case CommandIndex::UnshelveAlarm:
    case CommandIndex::Unknown:
        break;
    }
    return unknown(command);
}

// GetValue and GetTagColor: every parameter named "Value" asks for one line.
template<class Answer>
void CommandExecutor::request(QStringView name, QStringView value, Answer &&answer, QString &P) const
{
    if (!same(name, W::Value)) {
        addEntry(P, name, W::Error);
        return;
    }
    const std::optional<int> line = FModel.findLine(value);
    if (!line) {
        addEntry(P, value, W::Error);
        return;
    }
    addEntry(P, value, answer(FModel, *line));
}

template<class Values, class Answer>
void CommandExecutor::requests(const Values &values, Answer &&answer, QString &P, qsizetype start) const
{
    for (const auto &v : values) {
        // The check comes before each entry, so the text can end up past the limit, which marks it
        // as too long. With a limit of 10 and entries of 6 characters, two are written (12) and
        // the third is not. Subtracting start leaves out the response name that runInPlace() has
        // already put in P.
        if (P.size() - start > FAnswerLimit)
            break;
        // The callable is passed on without forwarding because the next parameter uses it again.
        request(v.Name, v.Value, answer, P);
    }
}

namespace {

QString valueAnswer(const PanelModel &model, int line)
{
    return model.line(line).Text.isEmpty() ? W::Error.toString() : model.wireText(line);
}

} // namespace

std::optional<CommandAnswer> CommandExecutor::getValue(const QList<ValueRec> &values) const
{
    QString P;
    requests(values, valueAnswer, P, 0);
    return answer(W::GetValueResponse, std::move(P));
}

void CommandExecutor::setOne(QStringView name, QStringView value, QString &P)
{
    const std::optional<int> line = FModel.findLine(name);
    if (!line) {
        addEntry(P, name, W::Error);
        return;
    }
    // The model copies the value's characters, so this room is used again by
    // the next value, and a flood of values costs no memory per value.
    thread_local QString received;
    DecimalFromWire(value, received);
    FModel.receiveValue(*line, received);
    if (FModel.sendSetValueOK())
        addEntry(P, name, W::OK);
}

std::optional<CommandAnswer> CommandExecutor::setValue(const QList<ValueRec> &values)
{
    QString P;
    // Parameters take effect one by one in the order received. An unknown name does not undo or
    // stop the others, and a line named twice receives both values.
    for (const ValueRec &v : values)
        setOne(v.Name, v.Value, P);
    return answerIfAny(W::SetValueResponse, std::move(P));
}

std::optional<QString> CommandExecutor::runInPlace(CommandIndex index, std::span<const ValueView> values)
{
    if (index != CommandIndex::GetValue && index != CommandIndex::SetValue)
        return std::nullopt;
    // The body as ResponseBody makes it, built in one string: the name, ";" and the entries.
    // The string is kept between commands: once the caller let go of the last
    // answer, its room is used again instead of a new one per command. A command
    // run while one is being answered (nothing does that now) gets its own.
    const QStringView name = ResponseNameOf(index);
    thread_local QString kept;
    thread_local bool building = false;
    QString own;
    QString &body = building ? own : kept;
    const QScopedValueRollback<bool> busy(building, true);
    body.resize(0);
    // reserve() moves the characters again whenever the room is not larger than asked.
    if (const qsizetype room = name.size() + 1 + 24 * qsizetype(values.size()); body.capacity() <= room)
        body.reserve(2 * room);
    body += name;
    body += QLatin1Char(';');
    const qsizetype start = body.size();
    if (index == CommandIndex::GetValue) {
        requests(values, valueAnswer, body, start);
    } else {
        for (const ValueView &v : values)
            setOne(v.Name, v.Value, body);
    }
    if (body.size() == start) {
        if (index == CommandIndex::SetValue)
            return QString(); // nothing to say
        body.chop(1);
    }
    return body;
}

std::optional<CommandAnswer> CommandExecutor::getTagColor(const QList<ValueRec> &values) const
{
    QString P;
    requests(
        values, [](const PanelModel &model, int line) { return TagColorText(model.line(line).TagColor); }, P, 0);
    return answer(W::GetTagColorResponse, std::move(P));
}

std::optional<CommandAnswer> CommandExecutor::setTagColor(const QList<ValueRec> &values)
{
    QString P;
    for (const ValueRec &v : values) {
        // The text is tried as it stands first, then with "cl" in front, so a "Red" that is not
        // read directly is tried as "clRed".
        std::optional<TColor> color = ReadColorText(v.Value);
        if (!color)
            color = ReadColorText(QString(QLatin1String("cl") + v.Value));
        // An unreadable color skips the search and shares the error entry of an unknown line, so
        // the color is known to be set wherever line is.
        const std::optional<int> line = color ? FModel.findLine(v.Name) : std::nullopt;
        if (!line) {
            addEntry(P, v.Name, W::Error);
            continue;
        }
        FModel.setTagColor(*line, *color);
        if (FModel.sendSetValueOK())
            addEntry(P, v.Name, W::OK);
    }
    return answerIfAny(W::SetTagColorResponse, std::move(P));
}

std::optional<CommandAnswer> CommandExecutor::getVersion() const
{
    return answer(W::GetVersionResponse, singleEntry(W::Version, FModel.versionLine()));
}

std::optional<CommandAnswer> CommandExecutor::show(const QList<ValueRec> &values)
{
    if (values.isEmpty())
        return std::nullopt;
    for (const ValueRec &v : values) {
        // All names are checked before the window is touched, so one foreign parameter leaves the
        // whole command without effect or answer.
        if (!same(v.Name, W::Value))
            return std::nullopt;
    }
    // With several parameters the last one decides: Hide followed by Normal asks for the window to
    // be shown. The empty check above keeps last() valid.
    const QString &argument = values.last().Value;
    const auto status = [](bool visible) {
        return answer(W::ShowResponse, singleEntry(W::Status, visible ? W::Visible : W::Hidden));
    };
    if (same(argument, W::Hide)) {
        // The answer states the visibility just requested and does not ask the model again; the
        // Status query below reads it from the model.
        FModel.requestShow(false);
        return status(false);
    }
    if (same(argument, W::Normal)) {
        FModel.requestShow(true);
        return status(true);
    }
    if (same(argument, W::Status))
        return status(FModel.windowVisible());
    return std::nullopt;
}

std::optional<CommandAnswer> CommandExecutor::unknown(const QString &command) const
{
    if (!FModel.sendUnknownCommand() || IsAnswerName(command))
        return std::nullopt;
    return answer(W::UnknownCommand, QString());
}
