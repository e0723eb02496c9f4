#pragma once
// The application's message boxes, behind a hook that tests (and only tests) set to
// answer them. Forms always call show(); nothing in them knows about tests.
// The caption is the application's display name.

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace MessageBoxes {

enum class Kind { Information, Warning, Confirmation, Error };
enum class Answer { Ok, Yes, No, Cancel };

struct Request
{
    Kind kind = Kind::Information;
    QString text;
    // Empty: OK alone, or Yes and No for a confirmation.
    QList<Answer> buttons;
    // Where the box's top-left corner goes; centred on the parent otherwise.
    std::optional<QPoint> topLeft;
    QWidget *parent = nullptr;
};

using Handler = std::function<Answer(const Request &)>;

// nullptr restores the real, modal QMessageBox.
void setHandler(Handler h);

// Shows the box and returns the button chosen. Closing the box without a button
// answers Cancel when offered, else No, else Ok.
Answer show(const Request &request);
// A run without a screen (a panel serving the protocol headless): nobody can read
// or answer a box, and a modal one would stop the run, so show() writes the text
// to standard error and answers with the request's first button instead.
void setHeadless(bool on);

// The application's standard error box: the error kind with one OK button.
void showError(QWidget *parent, const QString &text);

} // namespace MessageBoxes
