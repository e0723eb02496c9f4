/*
 * Shows the state of the lines' alarms in a banner and as marks on the line controls, and takes
 * the clicks that acknowledge them. Changes in the alarm model and the panel model lead to
 * refresh, which sets the text, shows or hides the banner, runs or stops the blink timer and ends
 * in showPhase, which draws. The timer only flips FLit and calls showPhase, so blinking does not
 * rebuild the text. Text, colour and a click on the banner all rely on shownLine, so the alarm
 * acknowledged is the one the banner names.
 */
#include "AlarmBannerView.h"

#include "AlarmModel.h"
#include "Dock.h"
#include "LinesView.h"
#include "PanelModel.h"
#include "TColor.h"
#include "TNumira.h"
#include "TPanel.h"
#include "WidgetLook.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// There is no default case, so a compiler can warn when a state is added. The texts use the
// class's tr because a free function has no translation context of its own.
QString stateText(AlarmState state)
{
    switch (state) {
    case AlarmState::ActiveUnacknowledged:
        return AlarmBannerView::tr("unacknowledged");
    case AlarmState::ActiveAcknowledged:
        return AlarmBannerView::tr("acknowledged");
    case AlarmState::ReturnedUnacknowledged:
        return AlarmBannerView::tr("returned, unacknowledged");
    case AlarmState::Normal:
        break;
    }
    return AlarmBannerView::tr("normal");
}

} // namespace

// The banner is the parent and so deletes this object with itself. The two models are held by
// reference and must outlive it.
AlarmBannerView::AlarmBannerView(AlarmModel &alarms, PanelModel &model, LinesView *lines, TPanel *banner, QLabel *label,
                                 QToolButton *listButton)
    : QObject(banner)
    , FAlarms(alarms)
    , FModel(model)
    , FLines(lines)
    , FBanner(banner)
    , FLabel(label)
    , FListButton(listButton)
{
    FBlinkTimer.setInterval(BlinkMs);
    connect(&FBlinkTimer, &QTimer::timeout, this, &AlarmBannerView::blink);
    connect(&FAlarms, &AlarmModel::alarmChanged, this, &AlarmBannerView::refresh);
    connect(&FAlarms, &AlarmModel::unacknowledgedChanged, this, &AlarmBannerView::refresh);
    connect(&FAlarms, &AlarmModel::optionsChanged, this, &AlarmBannerView::refresh);
    connect(&FModel, &PanelModel::limitColorsChanged, this, &AlarmBannerView::refresh);
    connect(&FModel, &PanelModel::lineChanged, this, [this](int, PanelModel::LinePart what) {
        // A line built anew, or renamed, shows its mark and caption again.
        if (what == PanelModel::LinePart::Exists || what == PanelModel::LinePart::Caption)
            refresh();
    });
    connect(FListButton, &QToolButton::clicked, this, &AlarmBannerView::listRequested);
    // Acknowledges the line that was clicked, which need not be the one the banner shows.
    connect(FLines, &LinesView::lineClicked, this, [this](int index) { acknowledgeLine(index); });
    WidgetLook::usePlainRoles(FBanner);
    WidgetLook::usePlainRoles(FLabel);
    FLabel->installEventFilter(this);
    // Hidden, the window blinks nothing: the timer waits for it to show again.
    FBanner->window()->installEventFilter(this);
    FLabel->setCursor(Qt::PointingHandCursor);
    refresh();
}

// Takes the first of the two variables that is not empty, else "desktop", so an acknowledgement is
// never made under an empty name.
QString AlarmBannerView::localUser()
{
    for (const char *name : {"USER", "USERNAME"}) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    return QStringLiteral("desktop");
}

int AlarmBannerView::shownLine() const
{
    // As currentAlarms() orders them, the last of the newest wins a tie: the
    // lower priority, then the higher index. Found without sorting, since the
    // banner asks at every change of an alarm.
    const auto later = [this](int candidate, int best) {
        const AlarmModel::LineAlarm &c = FAlarms.line(candidate);
        const AlarmModel::LineAlarm &b = FAlarms.line(best);
        if (c.SinceMs != b.SinceMs)
            return c.SinceMs > b.SinceMs;
        return int(c.Priority) <= int(b.Priority);
    };
    int newest = -1;
    int newestUnacknowledged = -1;
    for (int index = 0; index < FAlarms.lineCount(); ++index) {
        const AlarmModel::LineAlarm &a = FAlarms.line(index);
        if (a.State == AlarmState::Normal)
            continue;
        // The test for -1 must come first, since later would otherwise ask the model for line -1.
        if (newest < 0 || later(index, newest))
            newest = index;
        if (IsUnacknowledged(a.State) && (newestUnacknowledged < 0 || later(index, newestUnacknowledged)))
            newestUnacknowledged = index;
    }
    return newestUnacknowledged >= 0 ? newestUnacknowledged : newest;
}

// Returns an empty text when no line has an alarm, which is what refresh takes as the sign to hide
// the banner. Although const, it updates the cached time text.
QString AlarmBannerView::text() const
{
    int count = 0;
    for (int i = 0; i < FAlarms.lineCount(); ++i)
        count += FAlarms.line(i).State != AlarmState::Normal ? 1 : 0;
    const int index = shownLine();
    if (count == 0 || index < 0)
        return {};
    const AlarmModel::LineAlarm &a = FAlarms.line(index);
    const QString caption = FModel.line(index).Caption.isEmpty() ? tr("Line %1").arg(index + 1)
                                                                 : FModel.line(index).Caption;
    // The local time reads the time zone each time: once a second is enough for a text to the second.
    const qint64 second = a.SinceMs >= 0 ? a.SinceMs / 1000 : (a.SinceMs - 999) / 1000;
    // The division above rounds down below zero too: -1 gives second -1, where plain division
    // would give 0 and share the text of 0 to 999. The empty test covers the first call, when no
    // text has been made yet.
    if (second != FTimeSecond || FTimeText.isEmpty()) {
        FTimeSecond = second;
        FTimeText = QDateTime::fromMSecsSinceEpoch(a.SinceMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    }
    const QString &time = FTimeText;
    // count fills %n and picks the plural form. The last arg call replaces its five texts in one
    // pass, so a caption or value that itself contains "%4" is left as it is.
    return tr("%n alarm(s), %1 unacknowledged | %2: %3 %4, %5 at %6", nullptr, count)
        .arg(FAlarms.unacknowledgedCount())
        .arg(caption, a.Priority == AlarmPriority::High ? tr("alarm") : tr("warning"), stateText(a.State), a.Value,
             time);
}

int AlarmBannerView::acknowledgeShown()
{
    const int index = shownLine();
    return index >= 0 ? acknowledgeLine(index) : 0;
}

// Turns the result into a count, 1 or 0, to match what acknowledgeAll returns.
int AlarmBannerView::acknowledgeLine(int index)
{
    return FAlarms.acknowledge(index, localUser()) == AlarmModel::Result::Done ? 1 : 0;
}

int AlarmBannerView::acknowledgeAll()
{
    return FAlarms.acknowledgeAll(localUser());
}

bool AlarmBannerView::eventFilter(QObject *watched, QEvent *event)
{
    // A label has no click signal, hence the filter. The left press is used up here; other buttons
    // go on to the label.
    if (watched == FLabel && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        acknowledgeShown();
        return true;
    }
    // The filter was put on the window the banner had at construction; moved into another window,
    // the banner would no longer get these events.
    if (watched == FBanner->window() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        refresh();
    return QObject::eventFilter(watched, event);
}

void AlarmBannerView::refresh()
{
    const QString shown = text();
    FLabel->setText(shown);
    FBanner->setVisible(!shown.isEmpty());
    const bool blinks = FAlarms.blink() && FAlarms.unacknowledgedCount() > 0 && FBanner->window()->isVisible();
    // A running timer is left alone: started again at each change, it might never reach its
    // timeout while alarms keep changing, and the phase would jump.
    if (blinks && !FBlinkTimer.isActive()) {
        FLit = true;
        FBlinkTimer.start();
    } else if (!blinks) {
        // FLit goes back to true with the timer stopped, so alarms still waiting stay lit instead
        // of freezing in the dark phase.
        FBlinkTimer.stop();
        FLit = true;
    }
    showPhase();
}

void AlarmBannerView::blink()
{
    FLit = !FLit;
    showPhase();
}

void AlarmBannerView::showPhase()
{
    const int index = shownLine();
    // Without an alarm the banner is hidden and needs no colours, but the loop further down still
    // runs to take old marks off the lines.
    if (index >= 0) {
        const AlarmModel::LineAlarm &a = FAlarms.line(index);
        const TColor colour = a.Priority == AlarmPriority::High ? FModel.alarmColor() : FModel.warningColor();
        // The acknowledged banner keeps its colour; a waiting one blinks it off.
        const bool coloured = FLit || !IsUnacknowledged(a.State);
        QPalette palette = FBanner->palette();
        palette.setColor(QPalette::Window, ColorToQColor(colour));
        // White text only on a lit high-priority banner; a warning, or the dark phase, has black.
        palette.setColor(QPalette::WindowText,
                         coloured && a.Priority == AlarmPriority::High ? QColor(Qt::white) : QColor(Qt::black));
        // Set only when it changes: a palette set goes through every child and the style.
        if (palette != FBanner->palette() || palette != FLabel->palette() || coloured != FBanner->autoFillBackground()) {
            FBanner->setPalette(palette);
            FLabel->setPalette(palette);
            // Dark, the window's own background shows through.
            FBanner->setAutoFillBackground(coloured);
            FBanner->update();
        }
    }
    for (int i = 0; i < FAlarms.lineCount(); ++i) {
        if (TNumira *nx = FLines->line(i)) {
            const AlarmModel::LineAlarm &a = FAlarms.line(i);
            // An unacknowledged line's mark goes on and off in step with the banner; an
            // acknowledged or shelved line has none in either phase.
            nx->setAlarmMarked(IsUnacknowledged(a.State) && !a.Shelved && FLit);
        }
    }
}
