/*
 * The first call to dialog() builds the dialog and applies the setup; later calls return the same
 * one, unless it was destroyed meanwhile, when another is built.
 */
#include "TFileDialog.h"

#include <QFileDialog>

TFileDialog::TFileDialog(QWidget *parent, const QString &caption, const QString &filter, Setup setup)
    : QObject(parent)
    , FParent(parent)
    , FCaption(caption)
    , FFilter(filter)
    , FSetup(std::move(setup))
{
}

QFileDialog *TFileDialog::dialog()
{
    if (!FDialog) {
        FDialog = new QFileDialog(FParent, FCaption, QString(), FFilter);
        if (FSetup)
            FSetup(*FDialog);
    }
    return FDialog;
}
