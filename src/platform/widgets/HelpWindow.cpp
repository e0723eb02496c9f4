/*
 * Builds a help window from a text browser and a find bar that stays hidden until the Find
 * shortcut opens it. Typing, Return and the arrow buttons all end in findText, whose flags say
 * whether to go past the present match and in which direction. The browser's text cursor is the
 * only search state: a search starts at its selection and leaves the match selected. placeOn fits
 * the window into a screen's free area and is called separately from construction.
 */
#include "HelpWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// A window not shown yet has no frame: room for a usual title bar and border.
constexpr QMargins AssumedFrame{8, 40, 8, 8};
}

HelpWindow::HelpWindow(QWidget *owner)
    : QWidget(owner, Qt::Window)
    , FBrowser(new QTextBrowser(this))
    , FFindBar(new QWidget(this))
    , FFindEdit(new QLineEdit(FFindBar))
    , FFindStatus(new QLabel(FFindBar))
{
    setObjectName(QStringLiteral("HelpWindow"));
    FBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    FBrowser->setOpenExternalLinks(true);
    FFindBar->setObjectName(QStringLiteral("HelpFindBar"));
    FFindEdit->setObjectName(QStringLiteral("HelpFindEdit"));
    FFindEdit->setPlaceholderText(tr("Find"));
    FFindEdit->setClearButtonEnabled(true);
    FFindStatus->setObjectName(QStringLiteral("HelpFindStatusLabel"));
    auto *previous = new QToolButton(FFindBar);
    previous->setObjectName(QStringLiteral("HelpFindPreviousButton"));
    previous->setArrowType(Qt::UpArrow);
    previous->setToolTip(tr("Previous (Shift+Return)"));
    auto *next = new QToolButton(FFindBar);
    next->setObjectName(QStringLiteral("HelpFindNextButton"));
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(tr("Next (Return)"));
    auto *close = new QToolButton(FFindBar);
    close->setObjectName(QStringLiteral("HelpFindCloseButton"));
    close->setText(tr("Close"));
    close->setToolTip(tr("Close the find bar (Esc)"));

    auto *bar = new QHBoxLayout(FFindBar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(new QLabel(tr("Find:"), FFindBar));
    bar->addWidget(FFindEdit, 1);
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addWidget(FFindStatus);
    bar->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FBrowser, 1);
    layout->addWidget(FFindBar);
    FFindBar->hide();

    auto *find = new QAction(tr("Find"), this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    addAction(find);
    // Escape closes the bar only while the focus is inside it; elsewhere in the window this
    // shortcut does not act.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), FFindBar);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Takes Shift+Return before the line edit sees it, which would emit returnPressed and search
    // forwards.
    auto *backwards = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), FFindEdit);
    backwards->setContext(Qt::WidgetShortcut);

    connect(find, &QAction::triggered, this, &HelpWindow::openFindBar);
    connect(escape, &QShortcut::activated, this, &HelpWindow::closeFindBar);
    connect(close, &QToolButton::clicked, this, &HelpWindow::closeFindBar);
    connect(FFindEdit, &QLineEdit::textEdited, this, [this] { findText(false, false); });
    connect(FFindEdit, &QLineEdit::returnPressed, this, [this] { findText(true, false); });
    connect(next, &QToolButton::clicked, this, [this] { findText(true, false); });
    connect(backwards, &QShortcut::activated, this, [this] { findText(true, true); });
    connect(previous, &QToolButton::clicked, this, [this] { findText(true, true); });
}

void HelpWindow::placeOn(const QScreen *screen, const QWidget *owner)
{
    const QRect free = screen->availableGeometry();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // A window without a native handle yet has no margins to report.
    if (frame.isNull())
        frame = AssumedFrame;
    // setGeometry leaves the frame out, so the limits do too. A free area of 1920 by 1040 at the
    // origin, less the assumed frame, leaves 1904 by 992 at (8, 40).
    const QRect room = free - frame;
    const QSize size = PreferredSize.boundedTo(room.size());
    QRect placed(QPoint(), size);
    placed.moveCenter(owner ? owner->window()->frameGeometry().center() : free.center());
    // The upper bound is the largest left edge that keeps the right edge in the room: with right()
    // at 1911 and a width of 800 it is 1112. The size was cut to the room first, so the bounds
    // cannot cross.
    placed.moveLeft(qBound(room.left(), placed.left(), room.right() - size.width() + 1));
    placed.moveTop(qBound(room.top(), placed.top(), room.bottom() - size.height() + 1));
    setGeometry(placed);
}

void HelpWindow::openFindBar()
{
    FFindBar->show();
    FFindEdit->setFocus(Qt::ShortcutFocusReason);
    // Typing then replaces the previous search text.
    FFindEdit->selectAll();
}

void HelpWindow::closeFindBar()
{
    FFindBar->hide();
    FFindStatus->clear();
    FBrowser->setFocus(Qt::OtherFocusReason);
}

void HelpWindow::findText(bool again, bool backward)
{
    const QString text = FFindEdit->text();
    FFindStatus->clear();
    if (text.isEmpty())
        return;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    const QTextCursor before = FBrowser->textCursor();
    QTextCursor from = before;
    // While typing, the search restarts at the beginning of the present match, so going from "he"
    // to "hel" can stay on the same word. A repeated search starts beyond the match, at its end
    // going forwards or its start going backwards.
    if (!again)
        from.setPosition(before.selectionStart());
    else
        from.setPosition(backward ? before.selectionStart() : before.selectionEnd());
    // QTextBrowser's find starts from the browser's own cursor, so the start position has to be
    // set there.
    FBrowser->setTextCursor(from);
    if (FBrowser->find(text, flags))
        return;
    // Nothing further on in this direction: wrap round and try once more from the opposite end of
    // the document.
    from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    FBrowser->setTextCursor(from);
    if (FBrowser->find(text, flags))
        return;
    // A failed search puts back the cursor and selection that were there before.
    FBrowser->setTextCursor(before);
    FFindStatus->setText(tr("\"%1\" not found").arg(text));
}
