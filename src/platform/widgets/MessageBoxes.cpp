/*
 * Answers a message box request in one of three ways, tried in this order: the installed handler,
 * a line on standard error when headless, or a modal QMessageBox. The handler and the headless
 * flag are function-local statics, so one setting holds for the whole process. The button list is
 * settled before a box is built, and its first entry is both the default button and the headless
 * answer.
 */
#include "MessageBoxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace MessageBoxes {

namespace {

Handler &handler()
{
    static Handler h;
    return h;
}

QMessageBox::StandardButton standardButton(Answer a)
{
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon icon(Kind k)
{
    switch (k) {
    case Kind::Information:
        return QMessageBox::Information;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Confirmation:
        return QMessageBox::Question;
    case Kind::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QList<Answer> buttonsOf(const Request &r)
{
    if (!r.buttons.isEmpty())
        return r.buttons;
    if (r.kind == Kind::Confirmation)
        return {Answer::Yes, Answer::No};
    return {Answer::Ok};
}

// Cancel is looked for before No whatever the order of the list, so {No, Cancel} gives Cancel and
// {Yes, No} gives No.
Answer dismissAnswer(const QList<Answer> &buttons)
{
    for (Answer a : {Answer::Cancel, Answer::No})
        if (buttons.contains(a))
            return a;
    return Answer::Ok;
}

bool &headless()
{
    static bool on = false;
    return on;
}

} // namespace

void setHeadless(bool on)
{
    headless() = on;
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

Answer show(const Request &request)
{
    // The handler gets the request as the caller filled it: an empty button list has not been
    // replaced by the default one yet.
    if (handler())
        return handler()(request);

    const QList<Answer> buttons = buttonsOf(request);
    if (headless()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QGuiApplication::applicationDisplayName()),
                     qPrintable(request.text));
        // buttonsOf() gives at least one entry, so first() is valid. A confirmation without
        // buttons of its own answers Yes here.
        return buttons.first();
    }
    QMessageBox box(icon(request.kind), QGuiApplication::applicationDisplayName(), request.text, QMessageBox::NoButton,
                    request.parent);
    for (Answer a : buttons)
        box.addButton(standardButton(a));
    box.setDefaultButton(standardButton(buttons.first()));
    if (request.topLeft) {
        // Laid out first, so that showing it does not move it back to the centre.
        box.adjustSize();
        box.move(*request.topLeft);
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (Answer a : buttons)
        if (clicked && clicked == box.button(standardButton(a)))
            return a;
    return dismissAnswer(buttons);
}

void showError(QWidget *parent, const QString &text)
{
    show(Request{Kind::Error, text, {Answer::Ok}, std::nullopt, parent});
}

} // namespace MessageBoxes
