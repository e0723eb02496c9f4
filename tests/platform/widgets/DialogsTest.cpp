/*
 * Tests message boxes and the font and colour dialogs with nobody there to answer. A handler given
 * to MessageBoxes::setHandler records each request and returns a preset answer. A runner given to
 * ModalRunner::setRunner receives the dialog, edits its controls and returns true for accepted or
 * false for cancelled. Both hooks outlive a single test, so the fixtures clear them with nullptr
 * in TearDown. RealMessageBoxTest installs no hook and clicks a real QMessageBox from a timer.
 */
#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "TColorDialog.h"
#include "TFontDialog.h"

#include "QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using MessageBoxes::Answer;
using MessageBoxes::Kind;

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler keeps a pointer to this fixture, which gtest destroys after TearDown; left
        // installed, it would let a later test write into a dead object.
        MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
            requests.push_back(r);
            return answer;
        });
    }
    void TearDown() override { MessageBoxes::setHandler(nullptr); }

    std::vector<MessageBoxes::Request> requests;
    // Returned for every request whatever buttons it offers, so the error box with only Ok is
    // answered Yes as well.
    Answer answer = Answer::Yes;
};

TEST_F(MessageBoxTest, TheHookSeesTheRequestAndAnswersIt)
{
    QWidget parent;
    const Answer a = MessageBoxes::show({Kind::Confirmation,
                                         QStringLiteral("Do you want to terminate the application?"),
                                         {Answer::Yes, Answer::No},
                                         QPoint(200, 141),
                                         &parent});
    EXPECT_EQ(a, Answer::Yes);
    MessageBoxes::showError(&parent, QStringLiteral("Broken"));
    // Stops the test on a wrong count, since the indexing below would otherwise read past the end.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].topLeft, QPoint(200, 141));
    EXPECT_EQ(requests[1].kind, Kind::Error);
    EXPECT_EQ(requests[1].text, QStringLiteral("Broken"));
    EXPECT_EQ(requests[1].buttons, QList<Answer>{Answer::Ok});
    EXPECT_EQ(requests[1].parent, &parent);
}

TEST_F(MessageBoxTest, GuardedTurnsExceptionsIntoTheErrorBox)
{
    // Has no base class, so guarded cannot reach it through std::exception and there is no what()
    // to show; the test asks only that the box has some text.
    struct Odd
    {
    };
    // A body that returns normally must raise no box.
    guarded(nullptr, [] {});
    EXPECT_TRUE(requests.empty());
    // The bytes C3 A4 are the UTF-8 form of U+00E4. Decoded as Latin-1 they would become two
    // characters and the comparison below would fail.
    guarded(nullptr, [] { throw std::runtime_error("Datei \xc3\xa4.arx fehlt"); });
    guarded(nullptr, [] { throw Odd{}; });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, Kind::Error);
    EXPECT_EQ(requests[0].text, QStringLiteral(u"Datei \u00e4.arx fehlt"));
    EXPECT_FALSE(requests[1].text.isEmpty());
}

TEST(RealMessageBoxTest, IsPlacedCaptionedAndAnsweredByItsButtons)
{
    // The request carries no title, so the caption is expected to come from here.
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    QPoint seenPos;
    QString seenTitle;
    // The box is modal: answer it from the event loop it runs.
    QTimer poll;
    // Ticks arrive inside the event loop that show() runs. Until the box is the active modal
    // widget the tick returns and the next one, 10 ms later, looks again.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the click, so no later tick acts on a box that is closing. Position and
        // title are also read first, while the box is certain to exist.
        poll.stop();
        seenPos = box->pos();
        seenTitle = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    poll.start(10);
    // The button list is empty, yet the poll clicks No: a Confirmation has to bring its own
    // buttons.
    const Answer a = MessageBoxes::show({Kind::Confirmation, QStringLiteral("Quit?"), {}, QPoint(200, 141), nullptr});
    EXPECT_EQ(a, Answer::No);
    EXPECT_EQ(seenPos, QPoint(200, 141));
    EXPECT_EQ(seenTitle, QStringLiteral("Orvane"));
}

class DialogRunnerTest : public ::testing::Test
{
protected:
    void TearDown() override { ModalRunner::setRunner(nullptr); }
};

TEST_F(DialogRunnerTest, FontDialogIsFilledAndReadBack)
{
    TFontDialog dialog;
    EXPECT_EQ(dialog.FontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dialog.FontSize(), 8);
    EXPECT_EQ(dialog.FontColor(), clBlack);

    int runs = 0;
    ModalRunner::setRunner([&](QDialog *d) {
        ++runs;
        // One runner serves both dialogs. The click on FontColorButton below runs the colour
        // dialog while the font dialog is still running, which enters this lambda a second time;
        // the cast tells the two apart, and runs ends at 2.
        if (auto *colour = qobject_cast<TColorDialog *>(d)) {
            colour->setCurrentColor(QColor(0xff, 0, 0));
            return true;
        }
        d->findChild<QFontComboBox *>(QStringLiteral("FontNameComboBox"))->setEditText(QStringLiteral("Tahoma"));
        d->findChild<QSpinBox *>(QStringLiteral("FontSizeSpinBox"))->setValue(16);
        d->findChild<QPushButton *>(QStringLiteral("FontColorButton"))->click();
        return true;
    });
    ASSERT_TRUE(dialog.execute());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(dialog.FontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dialog.FontSize(), 16);
    EXPECT_EQ(dialog.FontColor(), clRed);

    // Cancelled after changes: the dialog holds what it had before.
    ModalRunner::setRunner([](QDialog *d) {
        d->findChild<QSpinBox *>(QStringLiteral("FontSizeSpinBox"))->setValue(30);
        d->findChild<QFontComboBox *>(QStringLiteral("FontNameComboBox"))->setEditText(QStringLiteral("Other"));
        return false;
    });
    EXPECT_FALSE(dialog.execute());
    EXPECT_EQ(dialog.FontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dialog.FontSize(), 16);
    EXPECT_EQ(dialog.FontColor(), clRed);
}

TEST_F(DialogRunnerTest, FontDialogKeepsANameThisDesktopLacks)
{
    TFontDialog dialog;
    // A font combo box lists the installed families, so a name read back from a matching list
    // entry would be lost here.
    dialog.setFontName(QStringLiteral("Times New Roman MT Extra Bold"));
    EXPECT_EQ(dialog.FontName(), QStringLiteral("Times New Roman MT Extra Bold"));
}

// The panel draws a font's name, size and colour only: the dialog offers no style
// to choose, and its sample shows the style the caller draws with.
TEST_F(DialogRunnerTest, FontDialogOffersNameSizeAndColourOnly)
{
    TFontDialog dialog;
    EXPECT_TRUE(dialog.findChildren<QCheckBox *>().isEmpty());
    dialog.setFontName(QStringLiteral("DejaVu Sans"));
    dialog.setFontSize(20);
    const auto *sample = dialog.findChild<QLabel *>(QStringLiteral("SampleLabel"));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->font().pointSize(), 20);
    EXPECT_FALSE(sample->font().bold());
    QFont bold;
    bold.setBold(true);
    bold.setUnderline(true);
    // The font passed in is underlined as well as bold, but only the bold may reach the sample.
    dialog.setSampleStyle(bold);
    EXPECT_TRUE(sample->font().bold());
    EXPECT_FALSE(sample->font().underline());
    EXPECT_FALSE(sample->font().italic());
}

TEST_F(DialogRunnerTest, ColourDialogKeepsAnUnchangedSystemColour)
{
    const struct
    {
        TColor preset;
        // Without a value the dialog is accepted untouched.
        std::optional<QColor> picked;
        // A TColor has blue in its high byte and red in its low one: red 0x12, green 0x34 and blue
        // 0x56 give 0x563412.
        TColor expected;
    } rows[] = {
        {clBtnFace, std::nullopt, clBtnFace},
        {clSilver, std::nullopt, clSilver},
        {clBtnFace, QColor(0x12, 0x34, 0x56), 0x563412},
    };
    {
        // Green is chosen and then cancelled, so the preset must come back as clBtnFace itself and
        // not as the RGB value it is displayed with.
        TColorDialog cancelled;
        cancelled.setColor(clBtnFace);
        ModalRunner::setRunner([](QDialog *d) {
            static_cast<TColorDialog *>(d)->setCurrentColor(Qt::green);
            return false;
        });
        EXPECT_FALSE(cancelled.execute());
        EXPECT_EQ(cancelled.Color(), clBtnFace);
    }
    for (const auto &r : rows) {
        TColorDialog dialog;
        dialog.setColor(r.preset);
        // Captures the row by reference, so each pass installs its own runner before execute().
        ModalRunner::setRunner([&](QDialog *d) {
            if (r.picked)
                static_cast<TColorDialog *>(d)->setCurrentColor(*r.picked);
            return true;
        });
        ASSERT_TRUE(dialog.execute());
        EXPECT_EQ(dialog.Color(), r.expected);
    }
}

} // namespace
