/*
 * Steps and checks a whole number that lives as text in a line edit. The arrow buttons and the Up
 * and Down keys go through stepBy(), Enter and the end of editing through applyTypedText(); both
 * write by setPosition() and then emit Click(). FLastValid is where a step starts when the edit
 * holds no integer, while FApplied is what refused text is replaced with. Reading the position may
 * change the first but not the second.
 */
#include "TUpDown.h"

#include "MessageBoxes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(QLineEdit *associate, QWidget *parent)
    : QWidget(parent)
    , FAssociate(associate)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FUp = new QToolButton(this);
    FUp->setObjectName(QStringLiteral("up"));
    FUp->setArrowType(Qt::UpArrow);
    FDown = new QToolButton(this);
    FDown->setObjectName(QStringLiteral("down"));
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {FUp, FDown}) {
        b->setAutoRepeat(true);
        // Without focus of their own, the arrows leave it in the edit, so pressing one does not
        // finish editing.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFixedWidth(16);
        layout->addWidget(b);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(FUp, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { stepBy(-1); });
    if (FAssociate) {
        FAssociate->installEventFilter(this);
        connect(FAssociate, &QLineEdit::editingFinished, this, &TUpDown::applyTypedText);
    }
}

QSize TUpDown::sizeHint() const
{
    return QSize(16, FAssociate ? FAssociate->sizeHint().height() : 22);
}

int TUpDown::clamp(int v) const
{
    return std::clamp(v, FMin, FMax);
}

void TUpDown::setRange(int min, int max)
{
    if (min > max)
        std::swap(min, max);
    FMin = min;
    FMax = max;
    // The edit's text is not rewritten here: after setRange(0, 10) an edit showing 50 still shows
    // it, but is read as 10.
    FLastValid = clamp(FLastValid);
    FApplied = clamp(FApplied);
}

void TUpDown::setInputMinimum(int min)
{
    FInputMin = min;
}

std::optional<int> TUpDown::typed() const
{
    if (!FAssociate)
        return std::nullopt;
    bool ok = false;
    const int v = FAssociate->text().trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    // With the default range, 1500 reads as 1000. Text too large for an int fails the conversion
    // above and counts as no number.
    return clamp(v);
}

std::optional<int> TUpDown::Position() const
{
    const std::optional<int> v = typed();
    if (v)
        FLastValid = *v;
    return v;
}

void TUpDown::setPosition(int value)
{
    FLastValid = clamp(value);
    FApplied = FLastValid;
    if (!FAssociate)
        return;
    const QString text = QString::number(FLastValid);
    // Writing the same number again must not look like a change to the handlers.
    if (FAssociate->text() != text)
        FAssociate->setText(text);
}

void TUpDown::stepBy(int delta)
{
    const int current = Position().value_or(FLastValid);
    // Widened so that a step from a bound near INT_MAX cannot overflow.
    const int low = inputMinimum();
    // With range 0..1000, input minimum 10 and current 3, up wants 4 and is raised to 10, while
    // down wants 2 and stays at 3. From 10, down wants 9 and stays at 10.
    qint64 wanted = std::clamp<qint64>(qint64(current) + delta, FMin, FMax);
    // Up from a number below the input minimum (code set it) goes to the minimum;
    // down never goes lower than where it is.
    if (wanted < low)
        wanted = delta > 0 ? low : std::min(current, low);
    setPosition(int(wanted));
    Q_EMIT Click();
}

void TUpDown::applyTypedText()
{
    // The refusal's box takes the focus, which finishes editing once more.
    if (!FAssociate || FApplying || !isEnabled())
        return;
    FApplying = true;
    const QString typed = FAssociate->text().trimmed();
    bool ok = false;
    const int v = typed.toInt(&ok, 10);
    const int low = inputMinimum();
    // The typed number is compared unclamped, unlike in Position(): with a maximum of 1000, 1500
    // is refused rather than turned into 1000.
    if (ok && v >= low && v <= FMax) {
        // Compared before setPosition() overwrites FApplied. Typing 07 over an applied 7 rewrites
        // the edit as 7 without a Click().
        const bool changed = v != FApplied;
        setPosition(v);
        if (changed)
            Q_EMIT Click();
    } else {
        // The edit is put back before the box opens, so it holds the applied position while the
        // message is up; the message quotes the copy taken earlier.
        setPosition(FApplied);
        const QString text =
            typed.isEmpty()
                ? tr("Please enter a whole number from %1 to %2.").arg(low).arg(FMax)
                : tr("\"%1\" is not accepted: please enter a whole number from %2 to %3.").arg(typed).arg(low).arg(FMax);
        MessageBoxes::show({MessageBoxes::Kind::Warning, text, {MessageBoxes::Answer::Ok}, std::nullopt, window()});
    }
    FApplying = false;
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FAssociate && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            // Consumed, so the edit does not handle the key as well.
            return true;
        }
        // Enter applies the number and goes no further: in a dialog it would
        // press the default button as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyTypedText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
