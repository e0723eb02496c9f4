#pragma once
// Runs an event handler's work so that no exception crosses the event loop: a
// failure becomes the application's standard error box and the program goes on.

#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QString>
#include <exception>
#include <utility>

template<class F>
void guarded(QWidget *parent, F &&f)
{
    try {
        std::forward<F>(f)();
    } catch (const std::exception &e) {
        MessageBoxes::showError(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        MessageBoxes::showError(parent, QCoreApplication::translate("ErrorGuard", "The operation failed with an error "
                                                                                  "that carries no description."));
    }
}
