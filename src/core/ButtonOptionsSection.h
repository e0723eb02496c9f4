#pragma once
// The configuration section of the command buttons' own options:
//
//   <ARX name="ButtonOptions">
//     <ARX name="Button2">  AskBeforeSending (Boolean)
//
// Only buttons with an option set are listed, and a panel none of whose buttons
// asks has no section at all, so it saves as it did before the options existed.

#include <QList>
#include <QString>
#include <QStringList>

class PanelModel;
class TArx;

struct ButtonOptionsRead
{
    QList<bool> Asks; // one per button of the model; false where unset or unusable
    // One entry per button whose options could not be used, naming it.
    QStringList Errors;
};

inline const QString ButtonOptionsSectionName = QStringLiteral("ButtonOptions");

// The section's text as a bag of its own, or empty when the panel needs none.
QString ButtonOptionsXml(const PanelModel &model);
// The options in store's root section for the model's buttons; a subsection of
// no button is not used (and kept by KeepUnknownButtonOptions).
ButtonOptionsRead ReadButtonOptions(const TArx &store, const PanelModel &model);
// Copies into store's section what previous's section holds and this version does
// not write (unknown keys, subsections of no button), where store lacks it.
void KeepUnknownButtonOptions(TArx &store, const TArx &previous, int previousButtonCount);
