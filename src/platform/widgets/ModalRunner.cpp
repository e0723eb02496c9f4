/*
 * Each run goes through one process-wide runner, and an empty one falls back to the dialog's own
 * exec().
 */
#include "ModalRunner.h"

#include <QDialog>

namespace ModalRunner {

namespace {

Runner &runner()
{
    static Runner r;
    return r;
}

} // namespace

void setRunner(Runner r)
{
    runner() = std::move(r);
}

bool run(QDialog *d)
{
    if (runner())
        return runner()(d);
    return d->exec() == QDialog::Accepted;
}

} // namespace ModalRunner
