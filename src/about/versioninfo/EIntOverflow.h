#pragma once
// An index or count beyond what a table holds. It is an overflow error, so callers
// may catch it as std::overflow_error.

#include <QString>
#include <stdexcept>

class EIntOverflow : public std::overflow_error
{
public:
    explicit EIntOverflow(const QString &message);

    QString message() const;
};
