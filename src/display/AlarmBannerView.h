#pragma once
// The alarm banner of the main window and the marks on the lines: the banner
// shows how many alarms are current and how many wait for acknowledgement, and
// the newest one (caption, state, value, time); each line whose alarm waits for
// acknowledgement has its value framed. While anything waits, and the panel's
// blink option is on, the banner and the frames blink; nothing else does, and
// the blink timer runs only then, and only while the window shows. A panel with no current alarm hides the
// banner, so it looks as it did without alarms.
//
// A click on the banner acknowledges the alarm it shows, a click on a line that
// line's alarm; both are acknowledged by the local user (localUser()).

#include <QObject>
#include <QString>
#include <QTimer>

class AlarmModel;
class LinesView;
class PanelModel;
class QLabel;
class QToolButton;
class TPanel;

class AlarmBannerView : public QObject
{
    Q_OBJECT
public:
    static constexpr int BlinkMs = 500;

    // banner: the strip in the main window, holding label (the text, a click
    // acknowledges) and listButton (opens the alarm list). All outlive the view.
    AlarmBannerView(AlarmModel &alarms, PanelModel &model, LinesView *lines, TPanel *banner, QLabel *label,
                    QToolButton *listButton);

    // Who acknowledges and shelves from this desktop: $USER, else $USERNAME, else "desktop".
    static QString localUser();

    // The line the banner shows: the newest current alarm that waits for
    // acknowledgement, else the newest current alarm; -1 for none.
    int shownLine() const;
    // The banner's text for the alarms as they are now.
    QString text() const;
    // Whether the blinking is in its lit half (always true while nothing blinks).
    bool lit() const { return FLit; }
    bool blinking() const { return FBlinkTimer.isActive(); }

    // Acknowledges the alarm the banner shows, one line's, or all; how many.
    int acknowledgeShown();
    int acknowledgeLine(int index);
    int acknowledgeAll();

Q_SIGNALS:
    void listRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void blink();
    void showPhase();

    AlarmModel &FAlarms;
    PanelModel &FModel;
    LinesView *FLines;
    TPanel *FBanner;
    QLabel *FLabel;
    QToolButton *FListButton;
    QTimer FBlinkTimer;
    bool FLit = true;
    // The time of the shown alarm as text, kept for the second it names.
    mutable qint64 FTimeSecond = 0;
    mutable QString FTimeText;
};
