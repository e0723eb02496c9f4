#pragma once
// The outcome of applying a format string: the text, or why it could not be made.

#include <QString>

enum class FormatError {
    None,
    Malformed,       // a "%" not followed by a complete specifier, or an unknown type letter
    ArgumentType,    // the type letter asks for another kind of argument ("%d" on a number)
    MissingArgument, // a specifier beyond the one argument ("%f%f", "%1:f")
    OutOfRange,      // a width or precision above 1000
    ValueOutOfRange, // the number rounded does not fit the integer type ("%u" on -1, "%d" on 1e20)
};

struct FormatResult
{
    QString Text; // the formatted text when ok()
    FormatError Error = FormatError::None;
    qsizetype Position = -1; // offset of the failing specifier's "%" in the format

    bool ok() const noexcept { return Error == FormatError::None; }
    explicit operator bool() const noexcept { return ok(); }

    // A sentence for the user naming the failing specifier ("" when ok()).
    QString errorText() const;
};
