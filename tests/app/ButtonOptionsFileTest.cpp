// The buttons' own options in the configuration file: which buttons ask before
// sending, read into the panel model and its list on the Buttons page, written
// back in a section of their own only when a button asks, with what this version
// does not know kept as read.
#include "FormsFixture.h"

#include "ArxXInifile.h"
#include "PanelConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>

namespace {

// Follows one option per button through the program: from the configuration file into the panel
// model and the check list, and from a tick in the list back to the file. Each case builds a file
// for three buttons, adds a section of its own where needed, starts the forms with it and compares
// what they show and save. Sections count buttons from 1 while the model and the list count from
// 0, so Button2 is item 1.
PanelConfig threeButtons()
{
    return PanelConfig()
        .number(QStringLiteral("NoOfButtons"), 3)
        .confirmClose(false)
        .autoSave(true)
        .button(QStringLiteral("Start"), QStringLiteral("Start;Stand=3"))
        .button(QStringLiteral("E-stop"), QStringLiteral("Stop;All"))
        .button(QStringLiteral("Reset"), QStringLiteral("Reset"));
}

// As the program writes it: button 2 asks.
const QByteArray SecondAsks = "  <ARX name=\"ButtonOptions\">\r\n"
                              "    <ARX name=\"Button2\">\r\n"
                              "      <NTP_BOOL name=\"AskBeforeSending\" value=\"true\"/>\r\n"
                              "    </ARX>\r\n"
                              "  </ARX>\r\n";

class ButtonOptionsFile : public FormsFixture
{
protected:
    // Looked up at each call, because DestroyForms and a second start replace the form that owns
    // the list.
    QListWidget *list() const { return frmConfiguration->AskBeforeSendingList; }
    PanelModel &model() const { return *frmConfiguration->FPanel; }
};

TEST_F(ButtonOptionsFile, AnAskingButtonIsReadShownAndWrittenBackInTheSameForm)
{
    startWith(threeButtons().section(SecondAsks).toArx());
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("2: E-stop"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model().buttonAsks(i), i == 1) << i;
        EXPECT_EQ(list()->item(i)->checkState(), i == 1 ? Qt::Checked : Qt::Unchecked) << i;
    }
    const QByteArray saved = saveNow();
    // The whole section is searched for as one block, so indentation, line ends and the order of
    // entries count too.
    EXPECT_TRUE(saved.contains(SecondAsks)) << saved.toStdString();
    // The first set of forms must be gone before the program is started again from the saved
    // bytes.
    DestroyForms();
    startWith(saved);
    // Saving what was just saved must give the same bytes, so repeated saving does not change the
    // file.
    EXPECT_EQ(saveNow(), saved);
}

TEST_F(ButtonOptionsFile, OnlyAPanelWithAnAskingButtonHasTheSection)
{
    startWith(threeButtons().toArx());
    // Kept as the reference for the last comparison of this case.
    const QByteArray plain = saveNow();
    EXPECT_FALSE(plain.contains("ButtonOptions"));

    // Ticked on the Buttons page, the section comes; unticked, the file is as before.
    list()->item(1)->setCheckState(Qt::Checked);
    // The tick reaches the model at once, before anything is saved.
    EXPECT_TRUE(model().buttonAsks(1));
    EXPECT_TRUE(saveNow().contains(SecondAsks));
    list()->item(1)->setCheckState(Qt::Unchecked);
    // Equality of the whole file shows that not even an empty section stays behind.
    EXPECT_EQ(saveNow(), plain);
}

TEST_F(ButtonOptionsFile, WhatThisVersionDoesNotKnowIsWrittenBackAsRead)
{
    // Three things to preserve: an entry beside the button sections, an extra entry inside
    // Button1, and a section for a ninth button on a panel that has three.
    const QByteArray newer = "  <ARX name=\"ButtonOptions\">\r\n"
                             "    <NTP_TXT name=\"Style\" value=\"red\"/>\r\n"
                             "    <ARX name=\"Button1\">\r\n"
                             "      <NTP_BOOL name=\"AskBeforeSending\" value=\"true\"/>\r\n"
                             "      <NTP_INT name=\"HoldSeconds\" value=\"2\"/>\r\n"
                             "    </ARX>\r\n"
                             "    <ARX name=\"Button9\">\r\n"
                             "      <NTP_BOOL name=\"AskBeforeSending\" value=\"true\"/>\r\n"
                             "    </ARX>\r\n"
                             "  </ARX>\r\n";
    startWith(threeButtons().section(newer).toArx());
    // Unknown entries are kept without a message, unlike the unreadable value in the last case.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(model().buttonAsks(0));

    // Takes the known option out of Button1, whose section must still stay for the sake of
    // HoldSeconds.
    list()->item(0)->setCheckState(Qt::Unchecked);
    const QByteArray saved = saveNow();
    for (const char *kept : {"<NTP_TXT name=\"Style\" value=\"red\"/>", "<NTP_INT name=\"HoldSeconds\" value=\"2\"/>",
                             "<ARX name=\"Button9\">"})
        EXPECT_TRUE(saved.contains(kept)) << kept << "\n" << saved.toStdString();
    // The one left belongs to Button9. That of Button1 went with the tick.
    EXPECT_EQ(saved.count("AskBeforeSending"), 1) << saved.toStdString();
}

TEST_F(ButtonOptionsFile, AnUnreadableOptionIsNamedAndTheFileIsKept)
{
    // The option is there, but as a text that is neither true nor false.
    const QByteArray bad = "  <ARX name=\"ButtonOptions\">\r\n"
                           "    <ARX name=\"Button3\">\r\n"
                           "      <NTP_TXT name=\"AskBeforeSending\" value=\"perhaps\"/>\r\n"
                           "    </ARX>\r\n"
                           "  </ARX>\r\n";
    startWith(threeButtons().section(bad).toArx());
    // Pending events have to run before the message is looked for.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1);
    const QString text = shown[0].request.text;
    EXPECT_TRUE(text.contains(QStringLiteral("button 3 (Reset)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AskBeforeSending"))) << text.toStdString();
    // A value that cannot be read leaves the button as one that does not ask.
    EXPECT_FALSE(model().buttonAsks(2));
    EXPECT_TRUE(frmMain->document().rejected());
}

} // namespace
