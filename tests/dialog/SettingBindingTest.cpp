// The dialog's controls and the panel model's settings follow each other: a user's
// change of a control is in the settings at once, a change of the settings shows
// in the control, and applying a configuration puts its values in both.
#include "FormsFixture.h"

#include "ArxXInifile.h"
#include "PanelConfig.h"
#include "PanelModel.h"
#include "SettingControls.h"
#include "TUpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// One row of the control table, as the test reaches it: by the names only.
struct Row
{
    const char *key;
    const char *control;
    std::function<qint32(const PanelSettings &)> get; // a Boolean as 0 or 1
    std::function<void(PanelModel &, qint32)> set;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> table{
#define ORVANE_TEST_ROW(key, control)                                         \
    Row{#key, #control, [](const PanelSettings &s) { return qint32(s.key); }, \
        [](PanelModel &m, qint32 v) { m.setSetting<SettingId::key>(SettingField<SettingId::key>::Type(v)); }},
        ORVANE_SETTING_CONTROLS(ORVANE_TEST_ROW)
#undef ORVANE_TEST_ROW
    };
    return table;
}

const SettingKey &keyNamed(const QString &name)
{
    const auto &keys = SettingKeys();
    const auto k = std::find_if(keys.begin(), keys.end(), [&](const SettingKey &k) { return k.name == name; });
    Q_ASSERT(k != keys.end());
    return *k;
}

// The keys whose fields differ, in table order.
QStringList changedKeys(const PanelSettings &a, const PanelSettings &b)
{
    QStringList keys;
#define ORVANE_TEST_DIFF(key, type, def) \
    if (!(a.key == b.key))               \
        keys << QStringLiteral(#key);
    ORVANE_SETTING_KEYS(ORVANE_TEST_DIFF)
#undef ORVANE_TEST_DIFF
    return keys;
}

class SettingBinding : public FormsFixture
{
protected:
    void startWith(std::optional<PanelConfig> config = std::nullopt)
    {
        if (config) {
            ASSERT_TRUE(config->writeTo(panelFile()));
        }
        create();
        frmMain->StartTimerTimer();
        d = frmConfiguration;
    }

    PanelModel &model() const { return *d->FPanel; }
    const PanelSettings &settings() const { return d->FPanel->settings(); }

    // The dialog shown and active, on the pages that hold control.
    void reveal(QWidget *control)
    {
        d->show();
        for (QWidget *w = control; w && w != d; w = w->parentWidget()) {
            QWidget *stack = w->parentWidget();
            if (auto *pages = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr))
                pages->setCurrentWidget(w);
        }
        QApplication::setActiveWindow(d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }

    TfrmConfiguration *d = nullptr;
};

// What the control holds, read from the widget itself: an up-down by its edit's text.
std::optional<qint32> shownBy(QWidget *control)
{
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentIndex();
    if (auto *upDown = qobject_cast<TUpDown *>(control)) {
        bool ok = false;
        const int v = upDown->associate()->text().toInt(&ok);
        return ok ? std::optional<qint32>(v) : std::nullopt;
    }
    return std::nullopt;
}

TEST_F(SettingBinding, EachControlChangedByTheUserIsInTheSettingsAtOnceAndTheSettingsShowInIt)
{
    startWith();
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.key);
        auto *control = d->findChild<QWidget *>(QString::fromLatin1(row.control));
        ASSERT_NE(control, nullptr) << row.control;
        reveal(control);
        PanelSettings before = settings();
        const auto expectOnly = [&](qint32 value, const char *step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(row.get(settings()), value);
            EXPECT_EQ(changedKeys(before, settings()), QStringList{QString::fromLatin1(row.key)});
            before = settings();
        };

        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            const bool was = box->isChecked();
            // On the indicator: a check box may stretch beyond its text.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            ASSERT_NE(box->isChecked(), was);
            expectOnly(!was, "clicked");
            QTest::keyClick(box, Qt::Key_Space);
            expectOnly(was, "space");
            row.set(model(), !was);
            EXPECT_EQ(box->isChecked(), !was) << "from the settings";
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            const int was = combo->currentIndex();
            ASSERT_LT(was, combo->count() - 1);
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Down);
            expectOnly(was + 1, "next item");
            row.set(model(), 0);
            EXPECT_EQ(combo->currentIndex(), 0) << "from the settings";
            // A side outside the list selects nothing, also when nothing is selected already.
            for (const int side : {combo->count(), combo->count() + 1}) {
                row.set(model(), side);
                EXPECT_EQ(combo->currentIndex(), -1);
                EXPECT_EQ(row.get(settings()), -1);
            }
        } else {
            auto *upDown = qobject_cast<TUpDown *>(control);
            ASSERT_NE(upDown, nullptr);
            QLineEdit *edit = upDown->associate();
            const int typed = upDown->peekPosition() + 3;
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(typed));
            // Typed, not yet applied: the settings have it already.
            expectOnly(typed, "typed");
            QTest::mouseClick(upDown->findChild<QToolButton *>(QStringLiteral("up")), Qt::LeftButton);
            expectOnly(typed + 1, "arrow");
            // An emptied edit keeps its last number, as the screen does.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
            ASSERT_TRUE(edit->text().isEmpty());
            EXPECT_EQ(row.get(settings()), typed + 1);
            row.set(model(), typed + 5);
            EXPECT_EQ(shownBy(upDown), typed + 5) << "from the settings";
            // A number beyond the range: the setting takes what the up-down shows,
            // also when it shows its maximum already.
            for (const int beyond : {upDown->maximum() + 1, upDown->maximum() + 2}) {
                row.set(model(), beyond);
                EXPECT_EQ(shownBy(upDown), upDown->maximum());
                EXPECT_EQ(row.get(settings()), upDown->maximum());
            }
        }
    }
    EXPECT_TRUE(shown.isEmpty());
}

// Applying writes the settings and the controls show them, out-of-range values as
// the controls take them; the keys held elsewhere are in the settings too.
TEST_F(SettingBinding, ApplyingAConfigurationPutsItsValuesInTheSettingsAndTheControls)
{
    // Every control's key away from its default, the file's value as given.
    std::map<QString, qint32> stored;
    for (const Row &row : rows()) {
        const SettingKey &k = keyNamed(QString::fromLatin1(row.key));
        if (k.type == SettingType::Boolean)
            stored[k.name] = !k.defaultValue.toBool();
        else if (QString::fromLatin1(row.control).endsWith(u"ComboBox"))
            stored[k.name] = 2;
        else
            stored[k.name] = k.defaultValue.toInt() + 7;
    }
    const auto configOf = [](const std::map<QString, qint32> &values) {
        PanelConfig config;
        for (const auto &[key, value] : values) {
            if (keyNamed(key).type == SettingType::Boolean)
                config.flag(key, value != 0);
            else
                config.number(key, value);
        }
        return config.title(QStringLiteral("Kiln 4"));
    };
    std::map<QString, qint32> expected = stored;
    startWith(configOf(stored));

    const auto expectApplied = [&](const char *step) {
        SCOPED_TRACE(step);
        for (const Row &row : rows()) {
            SCOPED_TRACE(row.key);
            const qint32 value = expected.at(QString::fromLatin1(row.key));
            EXPECT_EQ(row.get(settings()), value);
            EXPECT_EQ(shownBy(d->findChild<QWidget *>(QString::fromLatin1(row.control))), value);
        }
    };
    expectApplied("from the file");
    EXPECT_EQ(settings().Title, QStringLiteral("Kiln 4"));
    EXPECT_EQ(frmMain->LineCount(), expected.at(QStringLiteral("NoOfLines")));

    // The same number for an edit the user emptied shows it again; a margin beyond
    // the range and a side outside the list are held as the controls take them.
    d->LineDistanseEdit->clear();
    stored[QStringLiteral("MarginAboveTitle")] = 5000;
    stored[QStringLiteral("PosShowButtons")] = 7;
    expected[QStringLiteral("MarginAboveTitle")] = d->MarginAboveTitleUpDown->maximum();
    expected[QStringLiteral("PosShowButtons")] = -1;
    frmMain->document().store().SetXml(QString::fromLatin1(configOf(stored).toArx()));
    frmMain->ApplyConfiguration();
    expectApplied("applied again");
    EXPECT_TRUE(shown.isEmpty());
}

// The settings follow the edit without taking over its memory: an arrow on an
// emptied count still starts from the count last applied, not from one only typed.
TEST_F(SettingBinding, FollowingATypedCountLeavesTheArrowsWhereTheyWere)
{
    startWith(PanelConfig().lines(3));
    reveal(d->NoOfLinesEdit);
    QLineEdit *edit = d->NoOfLinesEdit;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("8"));
    EXPECT_EQ(settings().NoOfLines, 8);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(settings().NoOfLines, 3);
    QTest::mouseClick(d->NoOfLinesUpDown->findChild<QToolButton *>(QStringLiteral("up")), Qt::LeftButton);
    EXPECT_EQ(frmMain->LineCount(), 4);
    EXPECT_EQ(settings().NoOfLines, 4);
}

} // namespace
