#pragma once
// The six remote commands on the panel model and the answer to any other (the
// alarm commands, AckAlarm, ShelveAlarm and UnshelveAlarm, are answered as unknown
// here: the alarm model runs them, AlarmCommands).
//
// run() takes a command as the collector assembled it (name and parameters,
// exactly as received) and changes the model as the command says; it returns the
// answer to send back, or nothing when the command is not answered. The answer
// texts are the protocol's: values go out with "." as the decimal separator
// whatever the locale, "Error" entries name what could not be found or read, and
// an answer is never given to an answer (two panels would answer each other for
// ever). Nothing is thrown.

#include "CommandTable.h"
#include "ValueRec.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

class PanelModel;

// An answer: the response name and its parameters, "Name=Result;" each (empty
// for none); ResponsePacket() makes the packet text of it.
struct CommandAnswer
{
    QString ResponseName;
    QString Parameters;

    friend bool operator==(const CommandAnswer &, const CommandAnswer &) = default;
};

// A parameter as a view of the packet it came in.
struct ValueView
{
    QStringView Name;
    QStringView Value;
};

class CommandExecutor
{
public:
    // answerLimit: the most characters a connection may queue. GetValue and
    // GetTagColor stop adding entries once past it: such an answer is never sent
    // whole (the transport refuses it), so it is not built either.
    CommandExecutor(PanelModel &model, qint64 answerLimit);

    std::optional<CommandAnswer> run(const QString &command, const QList<ValueRec> &values);

    std::optional<CommandAnswer> getValue(const QList<ValueRec> &values) const;
    std::optional<CommandAnswer> setValue(const QList<ValueRec> &values);
    std::optional<CommandAnswer> getTagColor(const QList<ValueRec> &values) const;
    std::optional<CommandAnswer> setTagColor(const QList<ValueRec> &values);
    std::optional<CommandAnswer> getVersion() const;
    std::optional<CommandAnswer> show(const QList<ValueRec> &values);
    std::optional<CommandAnswer> unknown(const QString &command) const;

    // The two commands of a flood, SetValue and GetValue (as LookupCommand
    // names them), with their parameters read in place: the effect run() has,
    // and its answer as the body ResponseBody() makes of it (empty: no answer).
    // Nothing, and no effect, for any other command.
    std::optional<QString> runInPlace(CommandIndex command, std::span<const ValueView> values);

private:
    template<class Answer>
    void request(QStringView name, QStringView value, Answer &&answer, QString &P) const;
    // The entries of GetValue or GetTagColor appended to P, whose entries begin
    // at start; they stop once past the answer limit.
    template<class Values, class Answer>
    void requests(const Values &values, Answer &&answer, QString &P, qsizetype start) const;
    // SetValue for one parameter: the line's value, and its entry in P.
    void setOne(QStringView name, QStringView value, QString &P);

    PanelModel &FModel;
    qint64 FAnswerLimit;
};
