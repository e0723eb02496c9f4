#pragma once
// The alarms of the panel's lines: each line's alarm state beside its limit
// state, acknowledgement, shelving, the history of changes and the unacknowledged
// alarms as a text to keep across a restart. Qt Core only; the desktop's banner
// and list, the web view and the commands all read and act on this object.
//
// States follow the line's limit state (PanelModel::limitState), judged with its
// priority (AlarmPriorityOf; warnings alarm on a line unless setWarningsAlarm
// turns them off):
//
//   Normal                 --active-->        ActiveUnacknowledged
//   ActiveUnacknowledged   --ack-->           ActiveAcknowledged
//   ActiveUnacknowledged   --back-->          ReturnedUnacknowledged
//   ActiveAcknowledged     --back-->          Normal
//   ActiveAcknowledged     --higher priority--> ActiveUnacknowledged
//   ReturnedUnacknowledged --ack-->           Normal
//   ReturnedUnacknowledged --active again-->  ActiveUnacknowledged
//
// A line's state changes at most once per frame (FrameMs): a limit state that
// changes again within the frame is judged once at its end, as it is then. A
// shelved line is Normal and out of the current alarms until its time is up or
// it is unshelved; its condition is then judged afresh. The alarm packet of a
// line is not held by shelving: it follows the limit state (RemoteCommands).
//
// Nothing here throws; an acknowledgement or a shelving that cannot be done
// changes nothing and says why in its result.

#include "AlarmHistory.h"
#include "AlarmState.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class PanelModel;

class AlarmModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int FrameMs = 16;
    // The shelving times offered; shelve() takes any time from 1 s to the longest.
    static constexpr int ShelveChoicesSeconds[] = {15 * 60, 60 * 60, 8 * 60 * 60};
    static constexpr int MaxShelveSeconds = 8 * 60 * 60;

    struct LineAlarm
    {
        AlarmState State = AlarmState::Normal;
        AlarmPriority Priority = AlarmPriority::None; // of the condition, while not Normal
        QString Value;                                // as the wire carries it, when the state changed
        qint64 SinceMs = 0;                           // when the state changed, since the epoch
        bool Shelved = false;
        qint64 ShelvedUntilMs = 0;
        QString ShelvedBy;
        QString AcknowledgedBy; // of the last acknowledgement of this alarm
        qint64 AcknowledgedMs = 0;
        bool WarningsAlarm = true;

        bool acknowledged() const { return !IsUnacknowledged(State); }
    };

    // Follows model's lines; the model outlives it.
    explicit AlarmModel(PanelModel &model, QObject *parent = nullptr);

    // The clock of every time here, milliseconds since the epoch; tests set their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    qint64 now() const;

    int lineCount() const { return int(FLines.size()); }
    // A line past the end reads as Normal.
    const LineAlarm &line(int index) const;
    // Whether a warning is an alarm (of Low priority) on the line; on by default.
    bool warningsAlarm(int index) const { return line(index).WarningsAlarm; }
    void setWarningsAlarm(int index, bool on);

    // The desktop's options for the panel, kept in the Alarms section: whether the
    // banner blinks while an alarm waits for acknowledgement (on by default), and
    // whether an alarm entering while the window is hidden or minimised is told
    // by a desktop notification (off by default).
    bool blink() const { return FBlink; }
    void setBlink(bool on);
    bool notify() const { return FNotify; }
    void setNotify(bool on);

    enum class Result { Done, NoSuchLine, NotInAlarm, AlreadyAcknowledged, BadTime };
    // by: who acknowledged (a user, a web token's name, a station).
    Result acknowledge(int index, const QString &by);
    // Every unacknowledged alarm; how many there were.
    int acknowledgeAll(const QString &by);
    // Takes the line out of annunciation for seconds (1 to MaxShelveSeconds).
    Result shelve(int index, int seconds, const QString &by);
    Result unshelve(int index, const QString &by);
    // Unshelves the lines whose time is up; a timer of the model calls it every second.
    void checkShelving();
    // Judges now the lines whose change waits for the end of their frame.
    void flushPending();

    // The lines in alarm, not Normal and not shelved: the highest priority
    // first, then the oldest.
    QList<int> currentAlarms() const;
    int unacknowledgedCount() const;

    AlarmHistory &history() { return FHistory; }
    const AlarmHistory &history() const { return FHistory; }

    // The unacknowledged alarms as JSON, to be kept beside the configuration; an
    // empty text when there are none.
    QByteArray unacknowledgedJson() const;
    // Takes back what unacknowledgedJson() wrote, by caption, for the lines that
    // are Normal and not shelved now; how many it took, or why the text is unusable.
    struct RestoreResult
    {
        int restored = 0;
        QString error;
    };
    RestoreResult restore(const QByteArray &json);

Q_SIGNALS:
    // The line's state, priority, acknowledgement or shelving changed.
    void alarmChanged(int index);
    void recordAdded(const AlarmRecord &record);
    // The set of unacknowledged alarms or their states changed.
    void unacknowledgedChanged();
    // blink() or notify() changed.
    void optionsChanged();

private:
    LineAlarm *at(int index);
    void onLineChanged(int index, int what);
    void onLineCount(int count);
    void noteCondition(int index);
    void evaluate(int index);
    void setState(int index, AlarmState state, AlarmPriority priority, AlarmEvent event, const QString &by = {});
    void record(int index, AlarmEvent event, const QString &by);
    AlarmPriority condition(int index) const;

    PanelModel &FModel;
    std::vector<LineAlarm> FLines;
    // When each line's state last changed by its condition, by the clock.
    std::vector<qint64> FChangedMs;
    QSet<int> FPending;
    QTimer FFrameTimer;
    QTimer FShelveTimer;
    AlarmHistory FHistory;
    Clock FClock;
    bool FBlink = true;
    bool FNotify = false;
};
