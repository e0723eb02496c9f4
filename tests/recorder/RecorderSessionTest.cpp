// The recorder on a session: its section, what it records, and what it refuses.
#include "AlarmModel.h"
#include "ConfigurationDocument.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "QtPrinters.h"
#include "Recorder.h"
#include "RecordingReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives the demo panel's text, or a null string when the file cannot be opened, so a caller has to
// test for empty before it trusts a comparison. The file is opened without QIODevice::Text and
// decoded as Latin-1, which keeps the \r\n line ends and turns each byte into one character.
QString demoText()
{
    QFile f(QStringLiteral(ORVANE_SOURCE_DIR "/examples/demo.arx"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// A session with a recorder, the demo panel applied as if read from file.
struct Panel
{
    // The session owns the recorder once it is attached. The raw pointer below is for the tests to
    // reach it and is valid only as long as the session keeps it.
    PanelSession session;
    Recorder *recorder = nullptr;
    // The document's text as stored before its sections are applied. Being a copy, it stays the
    // baseline for rebuilt(), which overwrites the store.
    QString read;

    // Loads the text in the order the recorder depends on: attach, name the file, store the text,
    // apply. The file name comes before applying because the default recording path is derived
    // from it. Tests that only compare text leave it empty.
    explicit Panel(const QString &text, const QString &file = QString())
    {
        // The pointer is taken before the move, since a moved unique_ptr is null.
        auto owned = std::make_unique<Recorder>(session);
        recorder = owned.get();
        // Attached ahead of applySections(), so that a Recorder section in the text finds the
        // recorder it is meant for.
        session.attach(std::move(owned));
        session.document().setFileName(file);
        session.document().store().SetArxXml(text);
        read = session.document().store().GetXml();
        session.document().applySections();
        session.applyConfiguration();
        // The recorder starts once the file is applied, on the next turn.
        QCoreApplication::processEvents();
    }
    // Collects the session's current settings, builds the document from them and returns the new
    // text. This changes the document's store, so a second call builds on the result of the first.
    QString rebuilt()
    {
        session.document().build(session.collectSettings());
        return session.document().store().GetXml();
    }
};

// Puts the section in front of the last closing ARX tag, which makes it the last child of the root
// element. It works on a copy and leaves the caller's text alone.
QString withSection(const QString &text, const QString &section)
{
    QString t = text;
    return t.insert(t.lastIndexOf(QStringLiteral("</ARX>")), section);
}

TEST(RecorderSession, APanelWithoutTheSectionBuildsAsItWasWrittenAndOneWithItKeepsIt)
{
    const QString demo = demoText();
    // Without the demo file the comparisons below would compare next to nothing, so the test stops
    // here.
    ASSERT_FALSE(demo.isEmpty());
    Panel plain(demo);
    EXPECT_FALSE(plain.recorder->isRecording());
    EXPECT_EQ(plain.rebuilt(), plain.read);
    EXPECT_FALSE(plain.rebuilt().contains(QStringLiteral("\"Recorder\"")));

    // Off, but in the file: written back as it was read.
    Panel kept(withSection(demo, QStringLiteral("  <ARX name=\"Recorder\">\r\n"
                                                "    <NTP_BOOL name=\"Enabled\" value=\"false\"/>\r\n"
                                                "    <NTP_TXT name=\"Mode\" value=\"interval 100\"/>\r\n"
                                                "  </ARX>\r\n")));
    // The mode is read although Enabled is false: being off must not lose the other settings.
    EXPECT_EQ(kept.recorder->settings().mode.kind, LineMode::Kind::Interval);
    EXPECT_TRUE(kept.rebuilt().contains(QStringLiteral("<ARX name=\"Recorder\">")));
    EXPECT_TRUE(kept.rebuilt().contains(QStringLiteral("interval 100")));

    // A section as this version writes it, with and without the InfluxDB keys,
    // is written back byte for byte.
    RecorderSettings s;
    s.mode = *parseLineMode(u"deadband 0.5");
    // A mode for one line, which takes precedence over the general mode above.
    s.lines = {{QStringLiteral("Torque"), *parseLineMode(u"interval 100")}};
    // Turns settings into a fragment that fits inside the panel's root. The XML declaration is
    // dropped because it may stand only at the start of a document, each line gets two more spaces
    // of indent, and the \r\n that split() removed is put back. SkipEmptyParts drops the empty
    // piece after the final line end.
    const auto section = [](const RecorderSettings &settings) {
        QString text;
        for (const QString &line : recorderSettingsToBag(settings).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (!line.startsWith(QStringLiteral("<?xml")))
                text += QStringLiteral("  ") + line + QStringLiteral("\r\n");
        return text;
    };
    Panel without(withSection(demo, section(s)));
    EXPECT_EQ(without.recorder->settings(), s);
    EXPECT_EQ(without.rebuilt(), without.read);
    EXPECT_FALSE(without.read.contains(QStringLiteral("Influx")));
    // The fields are filled by position; the fifth is the one written as InfluxToken. InfluxDB
    // itself is not turned on here, so the keys must be written because the target is set.
    s.influx.target = {QStringLiteral("http://127.0.0.1:8086"),
                       QStringLiteral("plant"),
                       QString(),
                       QString(),
                       QStringLiteral("t0ken"),
                       QStringLiteral("stand 3")};
    Panel with(withSection(demo, section(s)));
    EXPECT_EQ(with.recorder->settings(), s);
    EXPECT_EQ(with.rebuilt(), with.read);
    EXPECT_TRUE(with.read.contains(QStringLiteral("<NTP_TXT name=\"InfluxToken\" value=\"t0ken\"/>")));
}

TEST(RecorderSession, ValuesAreRecordedByTheirLinesModeWithTheRunsEvents)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    const QString demo = demoText();
    Panel p(withSection(demo, QStringLiteral("  <ARX name=\"Recorder\">\r\n"
                                             "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                                             "    <NTP_TXT name=\"Line1\" value=\"deadband 5|Torque\"/>\r\n"
                                             "  </ARX>\r\n")),
            file);
    ASSERT_TRUE(p.recorder->isRecording());
    // The section names no file, so the default one derived from the panel's file name is used.
    EXPECT_EQ(p.recorder->path(), RecorderSettings::defaultFile(file));
    PanelModel &model = p.session.model();
    // Both results are dereferenced unchecked, so the demo panel has to contain lines with these
    // captions.
    const int speed = *model.findLine(u"Speed");
    const int torque = *model.findLine(u"Torque");
    // Speed has no mode of its own and falls back to the general one, which keeps all four values
    // including the repeated 2.
    for (const char *v : {"1", "2", "2", "3"})
        model.receiveValue(speed, QString::fromLatin1(v));
    // With a deadband of 5, 10 is kept as the first, 12 is 2 away and dropped, 16 is 6 away and
    // kept, 14 is 2 from 16 and dropped, and 22 is 6 from 16 and kept: three samples.
    for (const char *v : {"10", "12", "16", "14", "22"})
        model.receiveValue(torque, QString::fromLatin1(v));
    EXPECT_TRUE(p.recorder->mark(QStringLiteral("valve open")));
    // Turned off: the writer puts down what waits and the recording ends.
    QSignalSpy changed(p.recorder, &Recorder::recordingChanged);
    RecorderSettings off = p.recorder->settings();
    off.enabled = false;
    // setSettings() returns a problem or nothing, so false means accepted. The reader below relies
    // on the recording being complete when this returns.
    ASSERT_FALSE(p.recorder->setSettings(off));
    EXPECT_FALSE(p.recorder->isRecording());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(p.recorder->mark(QStringLiteral("too late")));

    RecordingReader reader;
    ASSERT_FALSE(reader.open(RecorderSettings::defaultFile(file)));
    QStringList speeds, torques;
    // Empty arguments set no range and no choice of lines. Anything not captioned Speed lands in
    // torques, so a sample of some other line would upset the count of three.
    reader.samples({}, {}, {}, [&](const RecordingReader::Sample &s) {
        (s.caption == QStringLiteral("Speed") ? speeds : torques) << s.text.trimmed();
        return true;
    });
    // Every value, an equal one too; the deadband keeps moves beyond 5 from the last kept.
    EXPECT_EQ(speeds.size(), 4);
    EXPECT_EQ(torques.size(), 3) << torques.join(u' ').toStdString();
    QStringList kinds;
    for (const RecordingReader::Event &e : reader.events())
        kinds << e.kind + u':' + e.text;
    // An ASSERT because the list is indexed next. Three events also prove that the refused mark
    // left no trace.
    ASSERT_EQ(kinds.size(), 3) << kinds.join(u' ').toStdString();
    EXPECT_TRUE(kinds[0].startsWith(QStringLiteral("start:")));
    EXPECT_EQ(kinds[1], QStringLiteral("mark:valve open"));
    EXPECT_TRUE(kinds[2].startsWith(QStringLiteral("stop:")));
    // verify() lists the problems it finds; an empty list means none.
    EXPECT_EQ(reader.verify(), QStringList());
}

// Every change of a line's alarm is an event of the recording, in order, with
// who acted; while not recording none is kept.
TEST(RecorderSession, AlarmChangesAreEventsOfTheRecordingWithWhoActed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    Panel p(withSection(demoText(), QStringLiteral("  <ARX name=\"Recorder\">\r\n"
                                                   "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                                                   "  </ARX>\r\n")),
            file);
    ASSERT_TRUE(p.recorder->isRecording());
    PanelModel &model = p.session.model();
    AlarmModel &alarms = p.session.alarms();
    const int speed = *model.findLine(u"Speed");
    LineLimits limits;
    // The one limit set: 95 lies above it and raises the alarm, 10 lies below and clears it.
    limits.HighAlarm = 90;
    model.setLimits(speed, limits);
    model.receiveValue(speed, QStringLiteral("95"));
    // Acknowledged before the first flushPending(), so activation and acknowledgement fall into
    // the same turn. They must still come out as two events in this order.
    ASSERT_EQ(alarms.acknowledge(speed, QStringLiteral("anna")), AlarmModel::Result::Done);
    alarms.flushPending();
    model.receiveValue(speed, QStringLiteral("10"));
    alarms.flushPending();
    // The last argument says who acted. A name, a network peer and a protocol name are all taken
    // as plain text and must come back unchanged.
    ASSERT_EQ(alarms.shelve(speed, 60, QStringLiteral("127.0.0.1:4000")), AlarmModel::Result::Done);
    ASSERT_EQ(alarms.unshelve(speed, QStringLiteral("MQTT")), AlarmModel::Result::Done);
    RecorderSettings off = p.recorder->settings();
    off.enabled = false;
    ASSERT_FALSE(p.recorder->setSettings(off));
    // The recording has ended. The first call is refused because 10 is not in alarm; the second
    // does change the alarm, and must leave no event in the file.
    ASSERT_EQ(alarms.acknowledge(speed, QStringLiteral("late")), AlarmModel::Result::NotInAlarm);
    ASSERT_EQ(alarms.shelve(speed, 60, QStringLiteral("late")), AlarmModel::Result::Done);

    RecordingReader reader;
    ASSERT_FALSE(reader.open(RecorderSettings::defaultFile(file)));
    QStringList alarmEvents;
    for (const RecordingReader::Event &e : reader.events()) {
        // The start and stop events share the list and are not JSON alarm records.
        if (e.kind != PanelSession::AlarmEventKind)
            continue;
        const QJsonObject o = QJsonDocument::fromJson(e.text.toUtf8()).object();
        EXPECT_EQ(o.value(QStringLiteral("caption")).toString(), QStringLiteral("Speed")) << e.text.toStdString();
        // One line of text per event makes the whole sequence comparable at once. Changes that
        // nobody caused have an empty "by", and trimmed() removes the space it would leave at the
        // end.
        alarmEvents << QStringList{o.value(QStringLiteral("event")).toString(),
                                   o.value(QStringLiteral("state")).toString(),
                                   o.value(QStringLiteral("priority")).toString(),
                                   o.value(QStringLiteral("value")).toString(), o.value(QStringLiteral("by")).toString()}
                           .join(u' ')
                           .trimmed();
    }
    EXPECT_EQ(alarmEvents, (QStringList{
                               QStringLiteral("Activated ActiveUnacknowledged High 95.0"),
                               QStringLiteral("Acknowledged ActiveAcknowledged High 95.0 anna"),
                               QStringLiteral("Cleared Normal None 10.0"),
                               QStringLiteral("Shelved Normal None 10.0 127.0.0.1:4000"),
                               QStringLiteral("Unshelved Normal None 10.0 MQTT"),
                           }));
}

// The model folds a flood: a line's text is formatted when it is read, and a
// value that comes while one waits raises no change. Recording must not read
// the line for every value (that formatted each one on the GUI thread), yet
// its samples follow the line's caption, unit and format as they change.
TEST(RecorderSession, ValuesStillFoldInTheModelAndSamplesFollowTheLinesParts)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    Panel p(withSection(demoText(), QStringLiteral("  <ARX name=\"Recorder\">\r\n"
                                                   "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                                                   "  </ARX>\r\n")),
            file);
    ASSERT_TRUE(p.recorder->isRecording());
    PanelModel &model = p.session.model();
    const int speed = *model.findLine(u"Speed");
    int texts = 0;
    QObject::connect(&model, &PanelModel::lineChanged, &model, [&texts, speed](int index, PanelModel::LinePart what) {
        // The comparison yields a bool that is added as 0 or 1, so only text changes of this line
        // count.
        texts += index == speed && what == PanelModel::LinePart::Text;
    });
    // The first value teaches the recorder the line; a flood after it is one change.
    model.receiveValue(speed, QStringLiteral("-1"));
    // The first value's own changes are not what is measured, so counting starts after it.
    texts = 0;
    for (int i = 0; i < 100; ++i)
        model.receiveValue(speed, QString::number(i));
    // The first value of the flood raises the change and the other 99 find one already waiting. A
    // recorder that read the line for each value would push this towards 100.
    EXPECT_EQ(texts, 1);

    model.setDimension(speed, QStringLiteral("mph"));
    model.setFormat(speed, QStringLiteral("%5.2f"));
    model.receiveValue(speed, QStringLiteral("7"));
    model.setCaption(speed, QStringLiteral("Velocity"));
    model.receiveValue(speed, QStringLiteral("8"));
    RecorderSettings off = p.recorder->settings();
    off.enabled = false;
    ASSERT_FALSE(p.recorder->setSettings(off));

    RecordingReader reader;
    ASSERT_FALSE(reader.open(RecorderSettings::defaultFile(file)));
    std::vector<RecordingReader::Sample> all;
    reader.samples({}, {}, {}, [&all](const RecordingReader::Sample &s) {
        all.push_back(s);
        return true;
    });
    // One first value, 100 of the flood and two after it. Index 0 is the -1, 1 to 100 are the
    // flood, 101 is the 7 and 102 is the 8.
    ASSERT_EQ(all.size(), 103u);
    // The last flood value came before the changes, so it must keep the old caption and unit.
    EXPECT_EQ(all[100].caption, QStringLiteral("Speed"));
    EXPECT_NE(all[100].unit, QStringLiteral("mph"));
    // Texts are formatted in the locale, so the expected ones are put together with its decimal
    // point. The format's width of 5 pads "7.00" with one space in front.
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(all[101].caption, QStringLiteral("Speed"));
    EXPECT_EQ(all[101].unit, QStringLiteral("mph"));
    EXPECT_EQ(all[101].text, QStringLiteral(" 7") + point + QStringLiteral("00"));
    EXPECT_EQ(all[102].caption, QStringLiteral("Velocity"));
    EXPECT_EQ(all[102].unit, QStringLiteral("mph"));
    EXPECT_EQ(all[102].text, QStringLiteral(" 8") + point + QStringLiteral("00"));
}

TEST(RecorderSession, AFileThatIsNoRecordingIsRefusedOnceAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    const QString target = dir.filePath(QStringLiteral("notes.txt"));
    const QByteArray notes = QByteArray("These are my notes, not a recording.\n").repeated(10);
    {
        // The inner scope closes the file, so its content is on disk before the recorder opens it.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(notes);
    }
    Panel p(demoText(), file);
    QSignalSpy failed(p.recorder, &Recorder::failed);
    QSignalSpy reported(&p.session.document(), &ConfigurationDocument::problemReported);
    RecorderSettings s;
    s.enabled = true;
    // A relative name is resolved against the panel's folder, which makes this the same file as
    // target.
    s.file = QStringLiteral("notes.txt");
    // The settings themselves are valid and are accepted. That the file is no recording shows
    // later, through failed().
    ASSERT_FALSE(p.recorder->setSettings(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, 10000));
    // Gives a repeated attempt time to show itself; without this wait a count of one would prove
    // little.
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(reported.count(), 1);
    EXPECT_TRUE(failed[0][0].toString().contains(QStringLiteral("not a recording")))
        << failed[0][0].toString().toStdString();
    EXPECT_FALSE(p.recorder->isRecording());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), notes);
    // SQLite puts a -wal file beside a database it writes in write-ahead mode. None may appear
    // next to a file that was refused.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("-wal")));
    // The panel goes on.
    p.session.model().receiveValue(0, QStringLiteral("5"));
    EXPECT_EQ(p.session.model().line(0).Text.trimmed(), QStringLiteral("5") + QLocale().decimalPoint() + u'0');
}

} // namespace
