#pragma once
// Runs the application's modal dialogs (font, colour, file). Tests replace the
// runner to fill a dialog and accept or reject it without an event loop of its own.

#include <functional>

class QDialog;

namespace ModalRunner {

using Runner = std::function<bool(QDialog *)>;

// nullptr restores the default: d->exec() == QDialog::Accepted.
void setRunner(Runner r);

// True when the user accepted the dialog.
bool run(QDialog *d);

} // namespace ModalRunner
