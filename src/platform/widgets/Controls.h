#pragma once
// How forms hear about control changes.
//
// Applying a configuration writes the dialog's controls from code, and the form's
// handlers must run exactly as if the user had made the change. Qt emits these
// signals for programmatic changes too, and only when the value really changes:
//
//   QLineEdit::textChanged          (not textEdited: that one is for typing only)
//   QCheckBox::toggled              (not clicked: setChecked does not click)
//   QComboBox::currentIndexChanged  (not activated: that one is for the user only)
//   TUpDown::Click                  (an arrow press, after the edit was written)
//
// So forms connect their change handlers to exactly these signals. Writing the
// same value again fires none of them.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "TUpDown.h"
