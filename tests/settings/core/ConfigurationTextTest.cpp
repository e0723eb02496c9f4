// The configuration file's bytes on disk.
#include "Arx.h"
#include "ConfigurationText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// A file larger than any configuration is refused from its size, before it is read.
TEST(ConfigurationText, AFileLargerThanAConfigurationIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.arx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>");
        ASSERT_TRUE(f.resize(200 * 1024 * 1024)); // sparse: no disk space, no time
    }
    const ConfigurationRead read = ReadConfigurationText(path);
    EXPECT_EQ(read.status, ConfigurationRead::Status::Unreadable);
    EXPECT_TRUE(read.error.contains(QString::number(TArx::MaxTextLength))) << read.error.toStdString();
    EXPECT_TRUE(read.text.isEmpty());
}
