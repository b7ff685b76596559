/*
 * Checks that settings kept in an earlier file are taken over once into the file QSettings uses
 * now, and that neither place is used when something other than a regular file sits there. The
 * fixture sets an organisation name first, because both QSettings() and the clean-up find their
 * file through it. Each fixture test then prepares files on disk, calls the function under test
 * and looks at the result through fresh QSettings objects. The check of single paths needs no
 * fixture and works in a temporary folder.
 */
#include "ui/settings_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/view_settings.h"

namespace qbem::ui {
namespace {

// The settings under an organisation of their own for the test, and the earlier file beside them.
class SettingsPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setOrganizationName(QStringLiteral("QuenbyPlaceTest"));
    QFile::remove(QSettings().fileName());
    QFile::remove(earlierSettingsFile());
    // The link test creates its entry here directly, and linking does not make missing folders.
    QDir().mkpath(QFileInfo(earlierSettingsFile()).absolutePath());
  }
  // The files go before the name is cleared: afterwards QSettings() would name a different file
  // and this one would stay behind.
  void TearDown() override {
    QFile::remove(QSettings().fileName());
    QFile::remove(earlierSettingsFile());
    QCoreApplication::setOrganizationName(QString());
  }
};

TEST_F(SettingsPlaceTest, TheEarlierFileIsReadOnceIntoTheNewPlace) {
  EXPECT_TRUE(earlierSettingsFile().endsWith(QStringLiteral("/Unknown Organization/") +
                                             QFileInfo(QSettings().fileName()).fileName()));
  {
    // The block ends before the adoption so that the destructor writes both values to disk.
    QSettings old(earlierSettingsFile(), QSettings::NativeFormat);
    old.setValue(QStringLiteral("figures/kDouble/geometry"), QByteArray("kept place"));
    old.setValue(QStringLiteral("view/axes"), true);
  }
  ASSERT_TRUE(adoptEarlierSettings());
  EXPECT_EQ(QSettings().value(QStringLiteral("figures/kDouble/geometry")).toByteArray(), "kept place");
  EXPECT_TRUE(QSettings().value(QStringLiteral("view/axes")).toBool());
  EXPECT_TRUE(QFileInfo::exists(earlierSettingsFile()));  // left as it was

  // Once the new file exists, the earlier one is never read again.
  QSettings().setValue(QStringLiteral("view/axes"), false);
  // With false on disk, a second adoption would show itself by bringing back the earlier file's
  // true.
  QSettings().sync();
  EXPECT_FALSE(adoptEarlierSettings());
  EXPECT_FALSE(QSettings().value(QStringLiteral("view/axes")).toBool());
}

TEST_F(SettingsPlaceTest, ALinkInPlaceOfTheEarlierFileIsNotFollowed) {
  const QString elsewhere =
      QFileInfo(earlierSettingsFile()).absolutePath() + QStringLiteral("/elsewhere.conf");
  {
    QSettings other(elsewhere, QSettings::NativeFormat);
    other.setValue(QStringLiteral("view/axes"), true);
  }
  // The target is a readable settings file, so a link that was followed would show up as the key
  // view/axes.
  ASSERT_TRUE(QFile::link(elsewhere, earlierSettingsFile()));
  EXPECT_FALSE(adoptEarlierSettings());
  EXPECT_FALSE(QSettings().contains(QStringLiteral("view/axes")));
  // TearDown removes the link only, not what it points to.
  QFile::remove(elsewhere);
}

// What sits at the settings file's place decides whether it is used; a FIFO is looked at without
// waiting for a writer, so the window still appears.
TEST(SettingsFileTest, OnlyARegularFileOrNoneIsUsed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString regular = dir.filePath(QStringLiteral("regular.conf"));
  {
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString fifo = dir.filePath(QStringLiteral("fifo.conf"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir(dir.path()).mkdir(QStringLiteral("folder.conf"));
  const struct {
    const char* name;
    QString path;
    QString problem;
  } cases[] = {{"regular file", regular, QString()},
               {"nothing there", dir.filePath(QStringLiteral("none.conf")), QString()},
               {"FIFO", fifo, QStringLiteral("it is a FIFO")},
               {"device", QStringLiteral("/dev/null"), QStringLiteral("it is a device")},
               {"folder", dir.filePath(QStringLiteral("folder.conf")), QStringLiteral("it is a folder")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settingsFileProblem(c.path), c.problem);
  }
}

TEST_F(SettingsPlaceTest, AFifoAtTheSettingsPlaceSendsTheSessionsSettingsElsewhere) {
  // Taken before the guard runs, since QSettings() names another file afterwards.
  const QString place = QSettings().fileName();
  // mkfifo fails if anything already has that name.
  QFile::remove(place);
  QDir().mkpath(QFileInfo(place).absolutePath());
  ASSERT_EQ(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
  const QString message = guardSettingsFiles();
  EXPECT_TRUE(message.contains(place)) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("it is a FIFO"))) << message.toStdString();
  QSettings().setValue(QStringLiteral("view/axes"), true);
  QSettings().sync();
  EXPECT_NE(QSettings().fileName(), place);
  EXPECT_TRUE(QSettings().value(QStringLiteral("view/axes")).toBool());
  struct stat info {};
  // lstat examines the entry itself without opening it; opening a FIFO to read could wait for a
  // writer.
  ASSERT_EQ(::lstat(QFile::encodeName(place).constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));  // never replaced by a file
  // TearDown asks QSettings() for the path and now gets the substitute, so the FIFO has to be
  // removed here.
  QFile::remove(place);
}

}  // namespace
}  // namespace qbem::ui
