#pragma once
// Which default QLocale is in force, told cheaply. Building a QLocale() takes a
// lock and counts references; per received packet that costs more than the
// packet's own lookup. Code that keeps what it derived from the default locale
// (folded captions, separators) asks for serial() and derives again when the
// serial changed.
//
// While a DefaultLocale::Turn is held, Qt is asked once, at the first serial():
// the packets of one read share that answer. Nothing the program does while it
// handles them changes the default locale; whoever does change it, changes it
// between turns and is followed from the next one on. Outside a turn, every
// serial() asks Qt.
//
// Header only, its state in one per-thread place however many libraries include
// it: the transport holds the turn, the libraries that read the locale ask.

#include <QLocale>
#include <QtGlobal>

namespace DefaultLocale {

namespace detail {

struct State
{
    QLocale Last;       // the default locale when last asked
    quint64 Serial = 1; // changes with Last
    int Depth = 0;      // turns held
    bool Asked = false; // asked within the turns held
};

inline State &state()
{
    thread_local State s;
    return s;
}

} // namespace detail

// Changes whenever the default locale differs from when it was last asked;
// never 0, so 0 can stand for "not derived yet".
inline quint64 serial()
{
    detail::State &s = detail::state();
    if (s.Depth > 0 && s.Asked)
        return s.Serial;
    const QLocale now;
    if (!(now == s.Last)) {
        s.Last = now;
        ++s.Serial;
    }
    s.Asked = s.Depth > 0;
    return s.Serial;
}

// The default locale as of serial() now.
inline const QLocale &current()
{
    serial();
    return detail::state().Last;
}

// Held while the packets of one read are handled (nestable).
class Turn
{
public:
    Turn() { ++detail::state().Depth; }
    ~Turn()
    {
        detail::State &s = detail::state();
        if (--s.Depth == 0)
            s.Asked = false;
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
};

} // namespace DefaultLocale
